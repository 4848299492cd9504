#pragma once
// Every record as it is decoded, streamed into eps.csv, com.csv, cdhs.csv and
// adcs.csv through a RecordSink.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/buffered_writer.h"
#include "base/result.h"
#include "core/decode/decoder_core.h"
#include "core/out/export_place.h"
#include "core/out/position_text.h"

namespace norvala {

// eps.csv, com.csv, cdhs.csv and adcs.csv in a folder.
class CsvExport : public RecordSink {
 public:
  static constexpr std::array<RecordKind, 4> kKinds{RecordKind::Eps, RecordKind::Com, RecordKind::Cdhs,
                                                    RecordKind::Adcs};
  // With an orbit, the place of each record follows its time.
  explicit CsvExport(const std::string& folder, RecordOrbit* orbit = nullptr);
  // Creates the folder when missing and the four temporary files, and writes the header rows.
  Status Open();
  // Renames all four files into place, only when every write succeeded.
  Status Finish();
  std::int64_t Rows(RecordKind kind) const { return rows_[static_cast<std::size_t>(kind)]; }

  void OnRecord(const RecordPlace& at, const RecordSeen& r) override;

 private:
  std::string& BeginRow(RecordKind kind, const RecordPlace& at);
  void EndRow(RecordKind kind, std::string& row);

  std::string folder_;
  std::array<std::unique_ptr<BufferedWriter>, 4> files_;
  std::array<std::int64_t, 4> rows_{};
  ExportPlaceCache place_;
  RecordOrbit* orbit_;
  PositionTextCache position_;
  Status opened_;
};

}  // namespace norvala
