#pragma once
// All decoding state of the program: the frame buffer, the time text, the
// frame lists, the record stores, the image store and the value-box texts.
// A window shows this state; it never owns any of it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "decoders/record_stores.h"
#include "images/image_store.h"
#include "kiss/frame_buffer.h"
#include "base/text_list.h"

namespace norvala {

// How the core reaches whoever shows it, without knowing any window.
class CoreObserver {
 public:
  virtual ~CoreObserver() = default;
  // Busy pointer on (decoding starts) or off.
  virtual void BusyPointer(bool /*busy*/) {}
  // Let pending window events run once.
  virtual void LetEventsRun() {}
  // Progress bar shown with this maximum (the file's length), value 0.
  virtual void ProgressStart(std::uint64_t /*maximum*/) {}
  // Progress bar value (de-escaped bytes so far); called once per frame.
  virtual void ProgressValue(std::uint64_t /*value*/) {}
  // The box texts of a finished file are ready; the window runs the rest of
  // its summary (sun chart, output count, progress hidden, pointer, channel 3,
  // frame count).
  virtual void FileSummary() {}
};

enum class PacketTag : std::uint8_t { Unk, Eps, Adc, Com, Cdh, Tlm, Cam };
std::string_view PacketTagText(PacketTag tag);

// One listed data frame (an item of List4, List5 and, while in the batch, List6).
struct FrameEntry {
  std::uint64_t payloadOffset;  // into the payload arena
  std::uint64_t number;         // FramesInFile when listed
  std::uint32_t timeIndex;      // into the time-text pool
  std::uint16_t payloadLength;  // bytes at positions 18 .. min(L - 1, 512)
  PacketTag tag;
};

// What became of one file.
struct FileResult {
  bool readable = true;
  std::string error;  // why not, when not readable
  std::uint64_t bytes = 0;
};

class DecoderCore {
 public:
  DecoderCore();
  ~DecoderCore();
  DecoderCore(const DecoderCore&) = delete;
  DecoderCore& operator=(const DecoderCore&) = delete;

  void SetObserver(CoreObserver* observer) { observer_ = observer ? observer : &silent_; }

  // --- Batches -----------------------------------------------------------
  // Counters and values to 0, boxes 1..97 emptied; texts stay.
  void ResetRecords();
  void ClearImageStore(std::int16_t value) { images_.Clear(value); }
  // What File > Open clears before it asks for files: records, image store
  // (every pixel 0), FramesInFile, List6.
  void BeginBatch();
  void SetCurrentLogPath(std::string path) { currentLogPath_ = std::move(path); }
  const std::string& CurrentLogPath() const { return currentLogPath_; }

  // Decodes one log file and ends with the summary after a file.
  FileResult DecodeLogFile(const std::string& path);
  // Decodes bytes held in memory as one log file (framing, decoding, lists, summary).
  void DecodeLogBytes(const std::uint8_t* data, std::size_t n);

  // --- State -------------------------------------------------------------
  const FrameBuffer& Frame() const { return frame_; }
  const std::string& TimeText() const { return timeText_; }
  std::int64_t FramesInFile() const { return framesInFile_; }
  const RecordStores& Records() const { return records_; }
  const ImageStore& Images() const { return images_; }
  ImageStore& Images() { return images_; }

  // Value-box texts Text1(0..98) and the on-board time label Label4.
  const std::string& BoxText(int channel) const { return boxes_[static_cast<std::size_t>(channel)]; }
  const std::string& ObcLabel() const { return label4_; }

  // --- Frame lists -------------------------------------------------------
  // List2: TLM and CAM lines of every batch since start-up.
  const TextList& Outputs() const { return outputs_; }
  // List4 / List5: one item per data frame since start-up.
  std::size_t FrameCount() const { return frames_.size(); }
  const FrameEntry& Entry(std::size_t i) const { return frames_[i]; }
  std::string_view TimeOf(std::size_t i) const { return timePool_[frames_[i].timeIndex]; }
  std::string PayloadDumpOf(std::size_t i) const;
  void AppendPayloadDump(std::size_t i, std::string& out) const;
  // List6: the frames of the current batch, as narrowed by the filter.
  std::size_t HexDumpCount() const { return hexDump_.size(); }
  std::string HexDumpLine(std::size_t row) const;
  void AppendHexDumpLine(std::size_t row, std::string& out) const;
  std::uint64_t HexDumpFrame(std::size_t row) const { return hexDump_[row]; }
  // Keeps only the List6 lines that contain needle (case-sensitive).
  void FilterHexDump(std::string_view needle);

 private:
  void HandleFrame(const std::uint8_t* bytes, std::uint64_t length);
  void HandleTimestamp(std::uint64_t length);
  void HandleDataFrame(std::uint64_t length);
  void ShowFileSummary();

  CoreObserver silent_;
  CoreObserver* observer_ = &silent_;

  FrameBuffer frame_;
  std::string timeText_;
  bool timeListed_ = true;  // the pool's last entry is timeText_
  std::int64_t framesInFile_ = 0;
  std::uint64_t progress_ = 0;
  RecordStores records_;
  ImageStore images_;
  std::string currentLogPath_;

  TextList outputs_;
  TextList timePool_;
  ByteArena payloads_;
  ChunkedVector<FrameEntry> frames_;
  ChunkedVector<std::uint64_t> hexDump_;

  std::array<std::string, 99> boxes_;
  std::string label4_;
};

}  // namespace norvala
