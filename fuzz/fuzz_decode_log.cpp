// Arbitrary bytes as a log, through the whole core: framing, every decoder,
// camera chunks, the frame lists, the hex dump filter, the box texts, the
// JSON of norvala-decode, and a render with its export held in memory. Besides the sanitizers, every run is compared with
// the plain reading in kiss_reference.h, so a wrong frame, a lost frame or a
// byte of an earlier frame showing up in a later one stops the fuzzer too.

#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/out/batch_json.h"
#include "fuzz_check.h"
#include "images/image_render.h"
#include "core/decode/decoder_core.h"
#include "kiss/kiss_framer.h"
#include "decode_checks.h"
#include "kiss_reference.h"

namespace {

using namespace norvala;

// Checks what a window would be told while a file is decoded.
class WatchingObserver : public CoreObserver {
 public:
  void BusyPointer(bool busy) override { busy_ = busy; }
  void ProgressStart(std::uint64_t maximum) override {
    maximum_ = maximum;
    value_ = 0;
  }
  void ProgressValue(std::uint64_t value) override {
    // The bar counts de-escaped bytes against the raw length: it only grows
    // and never passes its maximum.
    FUZZ_CHECK(value >= value_);
    FUZZ_CHECK(value <= maximum_);
    value_ = value;
  }
  void FileSummary() override {
    FUZZ_CHECK(busy_);
    ++summaries_;
  }
  int summaries_ = 0;

 private:
  bool busy_ = false;
  std::uint64_t maximum_ = 0;
  std::uint64_t value_ = 0;
};

// The checks that walk all 1,228,800 cells or a whole view carry neither
// coverage callbacks nor AddressSanitizer's checks of each read (each reads
// one span of known size): with them they cost more than the decoding they
// check, without them they are vector loops.
#if defined(__clang__)
#define WHOLE_STORE_WALK __attribute__((no_sanitize("coverage", "address")))
#else
#define WHOLE_STORE_WALK
#endif

WHOLE_STORE_WALK void CheckImageStore(const DecoderCore& core) {
  // After a batch start every cell is -32768; chunks only write pixel
  // values 0..1023, and never slot 0. Through a plain pointer: the span's
  // calls, like any library call, are not inlined into a function without
  // the sanitizers.
  const auto cells = core.Images().Cells();
  const std::int16_t* c = cells.data();
  const std::size_t n = cells.size();
  int highest = -32768;
  int highestOfSlotZero = -32768;
  for (std::size_t i = 0; i < n; i += ImageStore::kSlots) {
    highestOfSlotZero = c[i] > highestOfSlotZero ? c[i] : highestOfSlotZero;
    for (std::size_t s = 1; s < ImageStore::kSlots; ++s) highest = c[i + s] > highest ? c[i + s] : highest;
  }
  FUZZ_CHECK(highest <= -32768 + 1023);
  FUZZ_CHECK(highestOfSlotZero == -32768);
}

WHOLE_STORE_WALK bool AllZero(const std::uint8_t* bytes, std::size_t n) {
  std::uint8_t any = 0;
  for (std::size_t i = 0; i < n; ++i) any |= bytes[i];
  return any == 0;
}

// Reads a JSON text without building it: whether it is valid, and the number
// of elements of each array at the top level, by key.
class TopLevelArrays : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::map<std::string, std::size_t> sizes;

  bool null() override { return Element(); }
  bool boolean(bool) override { return Element(); }
  bool number_integer(number_integer_t) override { return Element(); }
  bool number_unsigned(number_unsigned_t) override { return Element(); }
  bool number_float(number_float_t, const string_t&) override { return Element(); }
  bool string(string_t&) override { return Element(); }
  bool binary(binary_t&) override { return Element(); }
  bool start_object(std::size_t) override { return Open(false); }
  bool start_array(std::size_t) override { return Open(true); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool key(string_t& k) override {
    if (open_.size() == 1) key_ = k;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool Element() {
    if (open_.size() == 2 && open_.back()) ++sizes[key_];
    return true;
  }
  bool Open(bool array) {
    Element();
    if (open_.size() == 1 && array) sizes[key_] = 0;
    open_.push_back(array);
    return true;
  }
  bool Close() {
    open_.pop_back();
    return true;
  }
  std::vector<bool> open_;  // the containers now open: true for an array
  std::string key_;         // the last key of the top level
};

void CheckJson(const DecoderCore& core, const std::vector<BatchFile>& files) {
  std::ostringstream out;
  WriteBatchJson(core, files, out);
  TopLevelArrays doc;
  FUZZ_CHECK(nlohmann::json::sax_parse(out.str(), &doc));
  FUZZ_CHECK(doc.sizes.count("payloads") && doc.sizes["payloads"] == core.FrameCount());
  FUZZ_CHECK(doc.sizes.count("hexdump") && doc.sizes["hexdump"] == core.HexDumpCount());
  FUZZ_CHECK(doc.sizes.count("outputs") && doc.sizes["outputs"] == core.Outputs().size());
  FUZZ_CHECK(doc.sizes.count("boxes") && doc.sizes["boxes"] == 99u);
  std::ostringstream summary;
  WriteBatchSummary(core, files, summary);
  FUZZ_CHECK(!summary.str().empty());
}

void CheckFilter(DecoderCore& core, std::string_view needle) {
  std::vector<std::string> before;
  for (std::size_t r = 0; r < core.HexDumpCount(); ++r) before.push_back(core.HexDumpLine(r));
  core.FilterHexDump(needle);
  std::size_t kept = 0;
  for (const auto& line : before) {
    if (line.find(needle) == std::string::npos) continue;
    FUZZ_CHECK(kept < core.HexDumpCount());
    FUZZ_CHECK(core.HexDumpLine(kept) == line);
    ++kept;
  }
  FUZZ_CHECK(kept == core.HexDumpCount());
}

// A render of a slot chosen by the input, behind a header taken from the
// input, with the export held in memory: it must be exactly header and
// cells, whatever the previous run's export held.
void CheckRender(const DecoderCore& core, const std::uint8_t* data, std::size_t size) {
  static std::string exported;
  const std::string header(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, data[1] % 48));

  ImageExportState state;
  state.headerText = header;
  state.inMemory = &exported;
  // Kept from run to run as the window keeps them: a render draws every
  // pixel of the views it draws, so nothing checked shows an earlier input.
  static RenderedViews views;
  const int slot = data[0] % 6 - 1;  // -1 .. 4: two slots that hold no picture
  RenderImage(core.Images(), slot, StartupGains(), state, views);
  FUZZ_CHECK(views.exportOutcome.written.ok());
  FUZZ_CHECK(views.main.width == kMainViewWidth && views.main.height == kMainViewHeight);
  FUZZ_CHECK(views.thumbnailsDrawn == (slot >= 1 && slot <= 3));
  if (slot < 0 || slot >= ImageStore::kSlots) {
    // No cell has a value: the carry stays at its start, black.
    FUZZ_CHECK(AllZero(views.main.rgb.data(), views.main.rgb.size()));
  }
  FUZZ_CHECK(exported.size() == header.size() + kExportCellBytes);
  FUZZ_CHECK(exported.compare(0, header.size(), header) == 0);
  // Cells are 16-bit little-endian in the export, as they are in memory here.
  static_assert(std::endian::native == std::endian::little);
  FUZZ_CHECK(std::memcmp(exported.data() + header.size(), core.Images().Cells().data(), kExportCellBytes) == 0);
}

// Framing in small blocks must give the frames of the plain reading: a
// block may end anywhere, between FESC and its partner too.
void CheckBlockFraming(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::size_t block = 1 + data[0] % 61;
  std::vector<reference::Bytes> want;
  for (const auto& raw : reference::RawFrames(data, size)) want.push_back(reference::DeEscape(raw));
  std::size_t seen = 0;
  KissFramer framer;
  for (std::size_t at = 0; at < size; at += block) {
    framer.Feed(data + at, std::min(block, size - at), [&](const std::uint8_t* head, std::uint64_t length) {
      FUZZ_CHECK(seen < want.size());
      const auto& w = want[seen++];
      FUZZ_CHECK(length == w.size());
      FUZZ_CHECK(std::equal(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(w.size(), 512)), head));
    });
  }
  FUZZ_CHECK(seen == want.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckBlockFraming(data, size);

  // One core for the whole run, put back to its start state for each input:
  // a finding depends on its input alone, and replays with a new core.
  static const auto core = std::make_unique<DecoderCore>();
  core->ResetToStart();
  WatchingObserver observer;
  core->SetObserver(&observer);
  std::array<std::uint8_t, 512> buffer{};
  Totals totals;

  // A batch of two files holding the same bytes: the second starts with the
  // time text and the frame buffer the first left behind.
  std::vector<BatchFile> files;
  core->BeginBatch();
  core->DecodeLogBytes(data, size);
  const auto first = reference::Decode(data, size, "", buffer);
  totals.Add(first);
  CheckFile(*core, first, 0, 0);
  CheckCounts(*core, totals);
  files.push_back({"first.kss", {{}, size}, core->FramesInFile()});

  core->DecodeLogBytes(data, size);
  const auto second = reference::Decode(data, size, first.timeText, buffer);
  totals.Add(second);
  CheckFile(*core, second, first.frames.size(), first.frames.size());
  CheckCounts(*core, totals);
  files.push_back({"second.kss", {{}, size}, core->FramesInFile()});
  FUZZ_CHECK(observer.summaries_ == 2);
  FUZZ_CHECK(static_cast<std::int64_t>(core->Outputs().size()) == totals.tlm + totals.cam);

  if (totals.cam > 0) {
    // Only chunks make a picture depend on the input; a render of the
    // cleared store is the same for every input and costs the most.
    CheckImageStore(*core);
    CheckRender(*core, data, size);
  }
  CheckJson(*core, files);

  if (size >= 3 && core->HexDumpCount() > 0) {
    // Narrow the hex dump twice, by pieces of its own lines chosen by the
    // input: across tag, number, dump and line end alike. An empty text
    // is in every line.
    CheckFilter(*core, "");
    for (int round = 0; round < 2 && core->HexDumpCount() > 0; ++round) {
      const std::string line = core->HexDumpLine(data[round] % core->HexDumpCount());
      const std::size_t from = data[size - 1 - round] % line.size();
      CheckFilter(*core, std::string_view(line).substr(from, 1 + data[2] % 14));
    }
  }

  core->SetObserver(nullptr);
  return 0;
}
