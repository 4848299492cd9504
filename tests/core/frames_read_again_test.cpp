// The frame lists keep no copy of a log's bytes: payloads are read again
// from the log. These tests hold the lists of a decoded file against the
// same bytes decoded from memory (where the lists keep the payloads), and
// show what a log changed since it was decoded does to its rows.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/decode/decoder_core.h"
#include "core/out/payload_export.h"
#include "support/decode.h"
#include "support/kiss_log_builder.h"

namespace norvala {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::KissLogBuilder;
using test::TempDir;

struct Rows {
  std::vector<std::string> hexDump;
  std::vector<std::string> payloads;
  std::vector<std::string> times;
};

Rows RowsOf(const DecoderCore& core) {
  Rows rows;
  for (std::size_t r = 0; r < core.HexDumpCount(); ++r) rows.hexDump.push_back(core.HexDumpLine(r));
  for (std::size_t i = 0; i < core.FrameCount(); ++i) {
    rows.payloads.push_back(core.PayloadDumpOf(i));
    rows.times.push_back(std::string(core.TimeOf(i)));
  }
  return rows;
}

Bytes Counting(std::size_t n, std::uint8_t from = 0) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(from + i);
  return b;
}

// Logs whose frames test the reading again: escapes everywhere (FEND and
// FESC bytes in the payload, a FESC before an ordinary byte, one that ends
// a frame), frames too short for a payload, frames past 512 bytes, runs of
// empty frames, stamps between frames, and a frame long enough to start a
// new run of the list's entries.
std::vector<std::pair<std::string, KissLogBuilder>> HostileLogs() {
  std::vector<std::pair<std::string, KissLogBuilder>> logs;
  {
    KissLogBuilder log;
    for (int k = 0; k < 300; ++k) log.Frame(Counting(static_cast<std::size_t>(k % 90 + 1), static_cast<std::uint8_t>(k)));
    logs.emplace_back("every length, every byte value, FEND and FESC escaped", std::move(log));
  }
  {
    KissLogBuilder log;
    log.Raw({0xC0, 0xC0, 0xC0});
    for (int k = 0; k < 70; ++k) {
      Bytes raw = {0xC0};
      for (int i = 0; i < 40; ++i) raw.push_back(i % 3 == 0 ? 0xDB : static_cast<std::uint8_t>(0x41 + i));  // FESC then a plain byte
      raw.push_back(0xDB);  // a FESC that ends the frame
      raw.push_back(0xC0);
      log.Raw(raw).Raw({0xC0});
    }
    logs.emplace_back("bare FESCs and empty frames", std::move(log));
  }
  {
    KissLogBuilder log;
    log.Utc("15-Nov-2014 10:23:45.67").Frame(test::EpsFrame());
    log.Frame(Counting(2000, 7)).Frame(test::ComFrame());
    log.Frame(Bytes(600 * 1024, 0xC0)).Frame(test::CdhsFrame());  // every byte escaped: far past a run's reach
    for (int k = 0; k < 130; ++k) {
      if (k % 40 == 0) log.Timestamp("T" + std::to_string(k));
      log.Frame(test::TlmFrame()).Frame(Bytes{1}).Frame(test::CamFrame(1, 160u * static_cast<unsigned>(k)));
    }
    logs.emplace_back("long frames, stamps, short frames, chunks", std::move(log));
  }
  return logs;
}

TEST(FramesReadAgain, AFileListsTheSameRowsAsItsBytesInMemory) {
  TempDir dir;
  for (const auto& [name, log] : HostileLogs()) {
    SCOPED_TRACE(name);
    const auto path = log.WriteTo(dir / "log.kss");
    const auto memory = test::DecodedBatch(log);
    DecoderCore file;
    file.BeginBatch();
    const FileResult read = file.DecodeLogFile(path.string());
    ASSERT_TRUE(read.read.ok()) << read.read.error();
    ASSERT_GT(file.FrameCount(), 0u);
    const Rows expected = RowsOf(*memory);
    const Rows got = RowsOf(file);
    EXPECT_EQ(got.hexDump, expected.hexDump);
    EXPECT_EQ(got.payloads, expected.payloads);
    EXPECT_EQ(got.times, expected.times);
    // Read backwards too: no row depends on the one read before it.
    for (std::size_t i = file.FrameCount(); i-- > 0;) ASSERT_EQ(file.PayloadDumpOf(i), expected.payloads[i]) << i;
    EXPECT_EQ(file.TakeChangedLog(), "");
  }
}

// A live session's frames are read again from its recording, while the
// session goes on and its last run of frames still grows; bytes fed that
// the recording does not hold as they are (or a frame begun in an earlier
// feed) keep their payloads in memory.
TEST(FramesReadAgain, ALiveSessionReadsItsFramesFromItsRecording) {
  TempDir dir;
  for (const auto& [name, log] : HostileLogs()) {
    SCOPED_TRACE(name);
    const Bytes& bytes = log.bytes();
    const auto memory = test::DecodedBatch(log);
    const fs::path recording = dir / (std::string(name) + ".kss");
    std::ofstream out(recording, std::ios::binary);
    DecoderCore live;
    live.BeginLive();
    std::mt19937 random(11);
    std::size_t piece = 0;
    for (std::size_t at = 0; at < bytes.size(); ++piece) {
      const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + random() % 3000);
      out.write(reinterpret_cast<const char*>(bytes.data() + at), static_cast<std::streamsize>(n));
      out.flush();
      const DecoderCore::Recorded recorded{recording.string(), at};
      live.FeedLive(bytes.data() + at, n, piece % 3 == 2 ? nullptr : &recorded);
      at += n;
      if (live.FrameCount() > 0) {
        const std::size_t last = live.FrameCount() - 1;
        ASSERT_EQ(live.PayloadDumpOf(last), memory->PayloadDumpOf(last)) << last;
      }
    }
    const Rows expected = RowsOf(*memory);
    const Rows got = RowsOf(live);
    EXPECT_EQ(got.payloads, expected.payloads);
    EXPECT_EQ(got.hexDump, expected.hexDump);
    EXPECT_EQ(live.TakeChangedLog(), "");

    // Gone from the recording: its rows say so, those kept in memory do not.
    out.close();
    fs::resize_file(recording, 0);
    const Rows after = RowsOf(live);
    std::size_t gone = 0;
    for (std::size_t i = 0; i < after.payloads.size(); ++i) {
      if (after.payloads[i] == DecoderCore::kLogChanged) {
        ++gone;
      } else {
        EXPECT_EQ(after.payloads[i], expected.payloads[i]) << i;
      }
    }
    EXPECT_GT(gone, 0u);
    EXPECT_EQ(live.TakeChangedLog(), recording.string());
  }
}

TEST(FramesReadAgain, ALogStartedPartWayAndOneThatGrewStillRead) {
  TempDir dir;
  KissLogBuilder first;
  for (int k = 0; k < 100; ++k) first.Frame(Counting(40, static_cast<std::uint8_t>(k)));
  const auto path = first.WriteTo(dir / "log.kss");
  const std::uint64_t size = fs::file_size(path);
  KissLogBuilder more;
  for (int k = 0; k < 100; ++k) more.Frame(Counting(30, static_cast<std::uint8_t>(3 * k)));
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(more.bytes().data()), static_cast<std::streamsize>(more.bytes().size()));
  }
  // Decoded from where the first part ends, as a session's recording is.
  DecoderCore core;
  core.BeginBatch();
  const FileResult read = core.DecodeLogFile(path.string(), size);
  ASSERT_TRUE(read.read.ok()) << read.read.error();
  const auto memory = test::DecodedBatch(more);
  EXPECT_EQ(RowsOf(core).payloads, RowsOf(*memory).payloads);
  // Appended to after it was decoded: the rows are still its bytes.
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(first.bytes().data()), static_cast<std::streamsize>(first.bytes().size()));
  }
  EXPECT_EQ(RowsOf(core).payloads, RowsOf(*memory).payloads);
  EXPECT_EQ(core.TakeChangedLog(), "");
}

TEST(FramesReadAgain, ALogChangedSinceItWasDecodedShowsNoWrongByte) {
  struct Case {
    const char* name;
    void (*change)(const fs::path& log, std::uint64_t firstPayloadByte);
  };
  const Case cases[] = {
      {"one payload byte rewritten in place",
       [](const fs::path& log, std::uint64_t at) {
         std::fstream f(log, std::ios::binary | std::ios::in | std::ios::out);
         f.seekp(static_cast<std::streamoff>(at));
         f.put('\x55');
       }},
      {"rewritten in place and grown",
       [](const fs::path& log, std::uint64_t at) {
         std::fstream f(log, std::ios::binary | std::ios::in | std::ios::out);
         f.seekp(static_cast<std::streamoff>(at));
         f.put('\x55');
         f.seekp(0, std::ios::end);
         f.write("\xC0\x01\x02\xC0", 4);
       }},
      {"truncated", [](const fs::path& log, std::uint64_t) { fs::resize_file(log, fs::file_size(log) / 2); }},
      {"removed", [](const fs::path& log, std::uint64_t) { fs::remove(log); }},
      {"replaced by a copy of itself",
       [](const fs::path& log, std::uint64_t) {
         const fs::path copy = log.string() + ".new";
         fs::copy_file(log, copy);
         fs::rename(copy, log);
       }},
  };
  TempDir dir;
  KissLogBuilder log;
  for (int k = 0; k < 200; ++k) log.Frame(Counting(60, static_cast<std::uint8_t>(k)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = log.WriteTo(dir / "log.kss");
    DecoderCore core;
    core.BeginBatch();
    core.SetCurrentLogPath(path.string());
    const FileResult read = core.DecodeLogFile(path.string());
    ASSERT_TRUE(read.read.ok()) << read.read.error();
    const Rows before = RowsOf(core);
    // The first frame's payload begins after its FEND and 17 bytes.
    c.change(path, 1 + 17);
    const Rows after = RowsOf(core);
    ASSERT_EQ(after.payloads.size(), before.payloads.size());
    std::size_t gone = 0;
    for (std::size_t i = 0; i < after.payloads.size(); ++i) {
      // Each row is its decoded bytes or says they are gone: never other bytes.
      if (after.payloads[i] != before.payloads[i]) {
        EXPECT_EQ(after.payloads[i], DecoderCore::kLogChanged) << i;
        EXPECT_NE(after.hexDump[i].find(DecoderCore::kLogChanged), std::string::npos) << i;
        EXPECT_EQ(after.hexDump[i].substr(0, after.hexDump[i].find(':')), before.hexDump[i].substr(0, before.hexDump[i].find(':')));
        ++gone;
      }
    }
    EXPECT_GT(gone, 0u);
    // Said once, naming the log.
    EXPECT_EQ(core.TakeChangedLog(), path.string());
    RowsOf(core);
    EXPECT_EQ(core.TakeChangedLog(), "");
    // A payload file is not written from bytes that are gone.
    const PayloadFileResult written = WritePayloadFile(core, PayloadForm::Plain);
    ASSERT_FALSE(written.written.ok());
    EXPECT_NE(written.written.error().find("changed since it was decoded"), std::string::npos) << written.written.error();
    EXPECT_FALSE(fs::exists(written.path));
    fs::remove(path);
  }
}

TEST(FramesReadAgain, TheHexDumpFilterMatchesTheBytesReadAgain) {
  TempDir dir;
  KissLogBuilder log;
  std::mt19937 random(7);
  for (int k = 0; k < 500; ++k) {
    Bytes b(30 + random() % 50);
    for (auto& x : b) x = static_cast<std::uint8_t>(random());
    log.Frame(b);
  }
  const auto path = log.WriteTo(dir / "log.kss");
  for (const char* needle : {"C0", "DB", "|1", "A5 5"}) {
    SCOPED_TRACE(needle);
    auto memory = test::DecodedBatch(log);
    DecoderCore file;
    file.BeginBatch();
    const FileResult read = file.DecodeLogFile(path.string());
    ASSERT_TRUE(read.read.ok()) << read.read.error();
    memory->FilterHexDump(needle);
    file.FilterHexDump(needle);
    EXPECT_GT(file.HexDumpCount(), 0u);
    EXPECT_EQ(RowsOf(file).hexDump, RowsOf(*memory).hexDump);
  }
}

}  // namespace
}  // namespace norvala
