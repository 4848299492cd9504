#pragma once
// All decoding state of the program: the frame buffer, the time text, the
// frame lists, the record stores, the image store and the value-box texts.
// A window shows this state; it never owns any of it.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "decoders/record_stores.h"
#include "images/cam_coverage.h"
#include "images/image_store.h"
#include "kiss/frame_buffer.h"
#include "kiss/kiss_framer.h"
#include "kiss/satnogs_export.h"
#include "base/text_list.h"
#include "core/decode/frame_list.h"
#include "core/decode/output_list.h"
#include "core/decode/packet_tests.h"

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

// One listed data frame: an item of the frame time list and the payload
// list and, while in the batch, of the hex dump list.
struct FrameEntry {
  std::uint64_t number;         // FramesInFile when listed
  std::uint32_t timeIndex;      // into the time-text pool
  std::uint16_t payloadLength;  // bytes at positions 18 .. min(L - 1, 512)
  PacketTag tag;
};

struct FileResult;

// Where a record, chunk or frame came from.
struct RecordPlace {
  std::string_view file;      // the log's path as the batch was given it
  std::uint64_t frame;        // the data frame's number in its file (0 for a timestamp frame)
  std::string_view timeText;  // the time text the record is stamped with
};

struct CamChunkSeen {
  std::int64_t number;  // the camera chunk counter after this chunk
  unsigned slot;
  std::uint32_t address;
  std::uint32_t length;
  std::string_view line;  // its Outputs line
};

// A telemetry request: its Outputs line and the identifiers the line names.
struct RequestSeen {
  std::string_view line;
  std::string_view frameIds;
  std::string_view commandIds;
};

// One frame as the reader framed it, for accounts of a log.
struct FrameSeen {
  std::uint64_t length;       // de-escaped length
  const std::uint8_t* head;   // its first min(length, 512) bytes
  bool timestamp;
  std::uint16_t tests;        // bit i: row i of kPacketTests passed
  PacketTag tag;
};

// One housekeeping record as every sink sees it: its kind, its channels'
// range in the channel table, and their values.
class RecordSeen {
 public:
  explicit RecordSeen(const EpsRecord& r) : kind_(RecordKind::Eps), eps_(&r) {}
  explicit RecordSeen(const ComRecord& r) : kind_(RecordKind::Com), com_(&r) {}
  explicit RecordSeen(const CdhsRecord& r) : kind_(RecordKind::Cdhs), cdhs_(&r) {}
  explicit RecordSeen(const AdcsRecord& r) : kind_(RecordKind::Adcs), adcs_(&r) {}

  RecordKind Kind() const { return kind_; }
  // The kind's channels, in table order (an EPS record's time, channel 0, is
  // no value of its own).
  int First() const { return ChannelRangeOf(kind_).first; }
  int Last() const { return ChannelRangeOf(kind_).last; }
  double Value(int channel) const {
    switch (kind_) {
      case RecordKind::Eps: return eps_->Slot(channel);
      case RecordKind::Com: return com_->Slot(channel);
      case RecordKind::Cdhs: return cdhs_->Slot(channel);
      case RecordKind::Adcs: return adcs_->Slot(channel);
    }
    return 0;
  }
  // The record itself, for what only its kind has (the on-board clock,
  // CDHS's whole numbers, the sun values); null for another kind.
  const EpsRecord* Eps() const { return eps_; }
  const CdhsRecord* Cdhs() const { return cdhs_; }
  const AdcsRecord* Adcs() const { return adcs_; }

  struct Range {
    int first;
    int last;
  };
  static Range ChannelRangeOf(RecordKind kind) {
    static const std::array<Range, 4> ranges = [] {
      std::array<Range, 4> r{};
      r.fill({kChannelCount, 0});
      for (int ch = 1; ch < kChannelCount; ++ch) {
        Range& k = r[static_cast<std::size_t>(ChannelTable[static_cast<std::size_t>(ch)].kind)];
        k.first = std::min(k.first, ch);
        k.last = std::max(k.last, ch);
      }
      return r;
    }();
    return ranges[static_cast<std::size_t>(kind)];
  }

 private:
  RecordKind kind_;
  const EpsRecord* eps_ = nullptr;
  const ComRecord* com_ = nullptr;
  const CdhsRecord* cdhs_ = nullptr;
  const AdcsRecord* adcs_ = nullptr;
};

// Whoever wants every record as it is decoded: exports stream from here and
// keep nothing per record (the record stores keep only the first 500).
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void OnRecord(const RecordPlace& /*at*/, const RecordSeen& /*record*/) {}
  virtual void OnCamChunk(const RecordPlace& /*at*/, const CamChunkSeen& /*chunk*/) {}
  virtual void OnRequest(const RecordPlace& /*at*/, const RequestSeen& /*request*/) {}
  // Every frame, after its records.
  virtual void OnFrame(const RecordPlace& /*at*/, const FrameSeen& /*frame*/) {}
  // Around each log file that DecodeLogFile reads.
  virtual void OnFileStart(std::string_view /*path*/) {}
  virtual void OnFileEnd(std::string_view /*path*/, const FileResult& /*result*/) {}
  // Whether this sink reads CamChunkSeen::line and RequestSeen's texts.
  // Writing them costs more than decoding the frame; when no sink reads
  // them they are left empty.
  virtual bool ReadsOutputsLines() const { return true; }
};

// Hands everything on to several sinks, in order.
class RecordSinks : public RecordSink {
 public:
  void Add(RecordSink* sink) {
    sinks_.push_back(sink);
    readsLines_ = readsLines_ || sink->ReadsOutputsLines();
  }
  bool Empty() const { return sinks_.empty(); }
  void OnRecord(const RecordPlace& at, const RecordSeen& r) override { for (auto* s : sinks_) s->OnRecord(at, r); }
  void OnCamChunk(const RecordPlace& at, const CamChunkSeen& c) override { for (auto* s : sinks_) s->OnCamChunk(at, c); }
  void OnRequest(const RecordPlace& at, const RequestSeen& r) override { for (auto* s : sinks_) s->OnRequest(at, r); }
  void OnFrame(const RecordPlace& at, const FrameSeen& f) override { for (auto* s : sinks_) s->OnFrame(at, f); }
  void OnFileStart(std::string_view path) override { for (auto* s : sinks_) s->OnFileStart(path); }
  void OnFileEnd(std::string_view path, const FileResult& r) override { for (auto* s : sinks_) s->OnFileEnd(path, r); }
  bool ReadsOutputsLines() const override { return readsLines_; }

 private:
  std::vector<RecordSink*> sinks_;
  bool readsLines_ = false;
};

// What became of one file.
struct FileResult {
  Status read;  // why the file could not be read, or not to its end
  std::uint64_t bytes = 0;
  std::uint64_t from = 0;  // where in the file the reading began
  bool cancelled = false;  // the cancel hook stopped the reading
  bool live = false;  // the bytes came from a live session: there is no file to read again
  LogForm form = LogForm::Kiss;  // told by the file's content
  ExportBadLines badLines{};     // an export's lines that were left out
};

class DecoderCore {
 public:
  DecoderCore();
  ~DecoderCore();
  DecoderCore(const DecoderCore&) = delete;
  DecoderCore& operator=(const DecoderCore&) = delete;

  void SetObserver(CoreObserver* observer) { observer_ = observer ? observer : &silent_; }
  // Every record, chunk, request and frame from now on also goes to sink
  // (nullptr: none). Records past the 500th of a kind are then decoded too.
  void SetRecordSink(RecordSink* sink) {
    sink_ = sink;
    records_.DecodePastCapacity(sink != nullptr);
  }

  // --- Batches -----------------------------------------------------------
  // Counters and values to 0, boxes 1..97 emptied; texts stay.
  void ResetRecords();
  void ClearImageStore(std::int16_t value) { images_.Clear(value); }
  // What File > Open clears before it asks for files: records, image store
  // (every pixel 0), FramesInFile, the hex dump list.
  void BeginBatch();
  // Everything as a new core has it, the image store included: one core can
  // serve many runs that must not see each other (the fuzzer's inputs).
  void ResetToStart();
  void SetCurrentLogPath(std::string path) { currentLogPath_ = std::move(path); }
  const std::string& CurrentLogPath() const { return currentLogPath_; }

  // Decodes one log file, from byte `from` on (a recording that a session
  // appended to) and before byte `to` (a cancelled batch read again), and
  // ends with the summary after a file. A SatNOGS export (told by its first
  // line, when read from its start) decodes as the KISS log of a text stamp
  // and a data frame per line would; its `to` counts the bytes in reading
  // order, which runs from its end when its lines run newest first.
  FileResult DecodeLogFile(const std::string& path, std::uint64_t from = 0, std::uint64_t to = UINT64_MAX);
  // Asked before each block a log file is read in: true stops the file there
  // (its summary still runs) with FileResult::cancelled. Empty: never.
  void SetCancelHook(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }
  // Decodes bytes held in memory as one log file (framing, decoding, lists, summary).
  void DecodeLogBytes(const std::uint8_t* data, std::size_t n);

  // --- Live sessions -----------------------------------------------------
  // A live session is one batch that grows: BeginBatch, then the record
  // stores keep the newest 500 records of each kind, and the frame lists the
  // newest LiveFrameCap() data frames (and as many Outputs lines), so that
  // memory stays flat however long it runs. Logs decoded from files keep
  // every frame.
  static constexpr std::size_t kLiveFrameCap = 1'000'000;
  void BeginLive();
  std::size_t LiveFrameCap() const { return liveFrameCap_; }
  // Another cap for the live sessions to come (tests use small ones).
  void SetLiveFrameCap(std::size_t cap) { liveFrameCap_ = std::max<std::size_t>(cap, 1); }
  // Data frames and Outputs lines dropped from the front of the lists since
  // start-up: a view that shows the lists starts again when these change.
  std::uint64_t FramesDropped() const { return framesDropped_; }
  std::uint64_t OutputsDropped() const { return outputsDropped_; }
  std::uint64_t HexDumpDropped() const { return hexDumpDropped_; }
  // Where bytes fed to a live session lie in its recording: data[0] at
  // `offset` of the file `path`, byte for byte, and written there already.
  struct Recorded {
    std::string path;
    std::uint64_t offset = 0;
  };
  // Decodes whole KISS frames as a log's; FramesInFile counts on. Frames of
  // recorded bytes are read again from the recording when shown, as a log
  // file's are; the others keep their payloads in memory.
  void FeedLive(const std::uint8_t* data, std::size_t n, const Recorded* recorded = nullptr);
  // The value boxes from the newest records, then the observer's summary.
  void ShowLiveSummary() { ShowFileSummary(); }
  // The session's end, for the record sink: it counts as one file of `bytes`.
  void EndLive(std::uint64_t bytes);
  // Only the box texts and Label4's text from the newest records: a window
  // following a live session refreshes without the summary's other steps.
  void UpdateBoxes();

  // --- State -------------------------------------------------------------
  const FrameBuffer& Frame() const { return frame_; }
  const std::string& TimeText() const { return timeText_; }
  std::int64_t FramesInFile() const { return framesInFile_; }
  const RecordStores& Records() const { return records_; }
  const ImageStore& Images() const { return images_; }
  ImageStore& Images() { return images_; }
  // Chunks and cells written per picture slot in the current batch.
  const CamCoverage& Coverage() const { return coverage_; }
  // The time text of a slot's last chunk (empty before any).
  std::string_view CoverageTime(int slot) const {
    const std::uint32_t t = coverage_.LastTime(slot);
    return t == CamCoverage::kNoTime ? std::string_view() : timePool_[t];
  }

  // The value-box texts (channels 0..98) and the on-board time label.
  const std::string& BoxText(int channel) const { return boxes_[static_cast<std::size_t>(channel)]; }
  // The value a box's text shows (empty while the box is empty): its alarm level is the value's.
  std::optional<double> BoxValue(int channel) const { return boxValues_[static_cast<std::size_t>(channel)]; }
  const std::string& ObcLabel() const { return obcLabel_; }

  // --- Frame lists -------------------------------------------------------
  // The outputs list: TLM and CAM lines of every batch since start-up.
  const OutputList& Outputs() const { return outputs_; }
  // The frame time list and the payload list: one item per data frame since start-up.
  std::size_t FrameCount() const { return frames_.size(); }
  FrameEntry Entry(std::size_t i) const;
  // An entry without its time (which takes a search): for views that look
  // at every new row.
  ListedFrame Listed(std::size_t i) const { return frames_.At(i); }
  std::string_view TimeOf(std::size_t i) const { return timePool_[TimeIndexOf(i)]; }
  // A frame's payload as hex: false (and the words that say so) when its log
  // no longer holds the bytes that were decoded.
  static constexpr std::string_view kLogChanged = "(log changed since it was decoded)";
  std::string PayloadDumpOf(std::size_t i) const;
  bool AppendPayloadDump(std::size_t i, std::string& out) const;
  // The hex dump list: the frames of the current batch, as narrowed by the filter.
  std::size_t HexDumpCount() const { return hexDumpFiltered_ ? hexDump_.size() : frames_.size() - HexDumpStart(); }
  std::string HexDumpLine(std::size_t row) const;
  bool AppendHexDumpLine(std::size_t row, std::string& out) const;
  std::uint64_t HexDumpFrame(std::size_t row) const {
    return hexDumpFiltered_ ? hexDump_[row] - framesDropped_ : HexDumpStart() + row;
  }
  // Keeps only the hex dump lines that contain needle (case-sensitive).
  void FilterHexDump(std::string_view needle);
  // A log changed under its listed frames since they were decoded: the
  // first such log's path, said once (empty when none).
  std::string TakeChangedLog() { return frames_.TakeChanged(); }

  // The memory each list of rows holds (for the benchmarks).
  struct ListMemory {
    std::uint64_t entries = 0;
    std::uint64_t payloads = 0;
    std::uint64_t times = 0;
    std::uint64_t outputs = 0;
    std::uint64_t hexDump = 0;
    std::uint64_t Total() const { return entries + payloads + times + outputs + hexDump; }
  };
  ListMemory ListBytes() const {
    return {frames_.BytesHeld(), 0, timePool_.BytesHeld() + timeRuns_.BytesHeld(), outputs_.BytesHeld(),
            hexDump_.BytesHeld()};
  }

 private:
  void HandleFrame(const std::uint8_t* bytes, std::uint64_t length);
  void DecodeExport(int fd, const std::string& path, LogIdentity identity, std::uint64_t size, std::uint64_t to,
                    FileResult& result);
  void HandleTimestamp(std::uint64_t length);
  void HandleDataFrame(std::uint64_t length);
  // The current time text as the pool's last entry.
  void ListTime();
  // In a live session, drops the oldest frames and lines beyond the cap.
  void KeepLiveCap();
  void ShowFileSummary();
  // Hands on what passed packet test `test` made: coverage, sink events.
  void AfterTest(std::size_t test, const RecordPlace& at, std::span<const std::uint8_t> payload);
  std::uint32_t TimeIndexOf(std::size_t i) const;
  // The first frame of the batch still listed.
  std::size_t HexDumpStart() const {
    return hexDumpFirst_ > framesDropped_ ? static_cast<std::size_t>(hexDumpFirst_ - framesDropped_) : 0;
  }

  CoreObserver silent_;
  CoreObserver* observer_ = &silent_;
  RecordSink* sink_ = nullptr;
  std::function<bool()> cancelled_;

  FrameBuffer frame_;
  KissFramer liveFramer_;
  std::uint64_t liveFed_ = 0;  // bytes fed to liveFramer_ since it was reset
  // The recording that fed bytes were last said to lie in, as it was then.
  std::string liveRecording_;
  std::optional<LogIdentity> liveRecordingIdentity_;
  std::string timeText_;
  bool timeListed_ = true;  // the pool's last entry is timeText_
  std::int64_t framesInFile_ = 0;
  std::uint64_t progress_ = 0;
  // The reader tells the progress itself, in the file's bytes (an export's
  // frames are not its bytes).
  bool progressByFile_ = false;
  RecordStores records_;
  ImageStore images_;
  CamCoverage coverage_;
  std::string currentLogPath_;

  TextList timePool_;
  // Request lines share their time text with the pool.
  OutputList outputs_{timePool_};
  // The newest Outputs line, written for a record sink.
  std::string sinkLine_;
  FrameList frames_;
  // The time of the frames from `first` (by number since start-up) on, up
  // to the next run: times change far less often than frames come.
  struct TimeRun {
    std::uint64_t first;
    std::uint32_t timeIndex;
  };
  ChunkedVector<TimeRun, 4096> timeRuns_;
  mutable std::size_t timeRunHint_ = 0;  // the run TimeIndexOf found last
  // The hex dump list is every frame of the batch from hexDumpFirst_ (by
  // number since start-up) on, until a filter narrows it to hexDump_.
  std::uint64_t hexDumpFirst_ = 0;
  bool hexDumpFiltered_ = false;
  ChunkedVector<std::uint64_t> hexDump_;
  // Where the frame being handled lies in its log (frames from a file).
  std::uint64_t frameOffset_ = 0;
  bool liveCapped_ = false;
  std::size_t liveFrameCap_ = kLiveFrameCap;
  std::uint64_t framesDropped_ = 0;
  std::uint64_t outputsDropped_ = 0;
  std::uint64_t hexDumpDropped_ = 0;
  static constexpr std::size_t kPoolTrimEvery = 65536;
  std::size_t dropsSincePoolTrim_ = 0;

  std::array<std::string, 99> boxes_;
  std::array<std::optional<double>, 99> boxValues_{};
  std::string obcLabel_;
};

}  // namespace norvala
