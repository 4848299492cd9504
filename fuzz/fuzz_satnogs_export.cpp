// Any bytes as a SatNOGS DB frame export, checked against a second reading.
// The plain reading below splits the text at its line feeds, tells good
// lines from bad ones by the rules written out again, picks the order from
// the first and last good line, and builds the KISS log of a text stamp and
// a data frame per good line. Then:
//   - the file decoded through the core lists the same frames, times, tags,
//     payloads (read again from the file's digits) and records as that KISS
//     log decoded from memory, and names the same bad lines;
//   - the reader, in blocks of a size the input picks, and the export read
//     as KISS bytes (for the merge and the replay) give that log's frames
//     and bytes;
//   - a file whose first non-empty line lacks the form is a KISS log.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/decode/decoder_core.h"
#include "fuzz_check.h"
#include "kiss/kiss_writer.h"
#include "kiss/satnogs_export.h"

namespace {

using namespace norvala;
using Bytes = std::vector<std::uint8_t>;

struct PlainLine {
  std::uint64_t number;  // from 1
  std::string text;      // without "\n" and one CR before it
};

std::vector<PlainLine> Lines(std::string_view text) {
  std::vector<PlainLine> lines;
  std::size_t start = 0;
  for (std::uint64_t number = 1; start < text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back({number, std::move(line)});
    start = end + 1;
  }
  return lines;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Hex(char c) { return Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int Value(char c) { return Digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
int Num(const std::string& s, std::size_t at, std::size_t n) { return std::stoi(s.substr(at, n)); }

bool TimeForm(const std::string& s) {
  if (s.size() < 20) return false;
  for (std::size_t i = 0; i < 20; ++i) {
    const char want = "0000-00-00 00:00:00|"[i];
    if (want == '0' ? !Digit(s[i]) : s[i] != want) return false;
  }
  return true;
}

bool RealTime(const std::string& s) {
  const int y = Num(s, 0, 4), m = Num(s, 5, 2), d = Num(s, 8, 2);
  if (y < 1970 || m < 1 || m > 12 || d < 1) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  const int days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return d <= days[m - 1] && Num(s, 11, 2) < 24 && Num(s, 14, 2) < 60 && Num(s, 17, 2) < 60;
}

std::optional<ExportFault> Fault(const std::string& s) {
  if (!TimeForm(s) || !RealTime(s)) return ExportFault::BadTime;
  const std::string hex = s.substr(20);
  if (hex.size() > 1024) return ExportFault::TooLong;
  if (hex.empty()) return ExportFault::NoFrame;
  for (const char c : hex) {
    if (!Hex(c)) return ExportFault::BadHexDigit;
  }
  if (hex.size() % 2 != 0) return ExportFault::OddLength;
  return std::nullopt;
}

struct Plain {
  bool isExport = false;
  Bytes kiss;  // the KISS log the good lines make
  std::vector<std::pair<std::string, Bytes>> frames;  // time text and the whole data frame, in reading order
  std::vector<ExportBadLine> bad;
};

Plain Read(std::string_view text) {
  Plain p;
  const auto lines = Lines(text);
  // The form of the first non-empty line; of a line too long to be good,
  // its first 1,045 bytes (a CR at the end of a longer one counts in them).
  for (const auto& l : lines) {
    if (l.text.empty()) continue;
    std::string head = l.text;
    if (head.size() > kExportLongestLine) head.resize(kExportLongestLine);
    p.isExport = TimeForm(head) && head.size() > 20;
    for (std::size_t i = 20; p.isExport && i < head.size(); ++i) p.isExport = Hex(head[i]);
    break;
  }
  if (!p.isExport) return p;
  std::vector<const PlainLine*> good;
  for (const auto& l : lines) {
    if (l.text.empty()) continue;
    if (const auto f = Fault(l.text)) {
      p.bad.push_back({l.number, *f});
    } else {
      good.push_back(&l);
    }
  }
  const bool back = !good.empty() && good.back()->text.substr(0, 19) < good.front()->text.substr(0, 19);
  if (back) std::reverse(good.begin(), good.end());
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (const PlainLine* l : good) {
    const std::string& s = l->text;
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%s-%s-%s %s.00 UTC", s.substr(8, 2).c_str(), kMonths[Num(s, 5, 2) - 1],
                  s.substr(0, 4).c_str(), s.substr(11, 8).c_str());
    std::string stampText = "\t";  // command byte 9
    stampText.append(stamp, 27);
    stampText += '\n';
    const Bytes stampFrame(stampText.begin(), stampText.end());
    Bytes frame(1 + (s.size() - 20) / 2, 0);
    for (std::size_t i = 20; i + 1 < s.size(); i += 2) {
      frame[1 + (i - 20) / 2] = static_cast<std::uint8_t>(Value(s[i]) << 4 | Value(s[i + 1]));
    }
    AppendKissFrame(p.kiss, stampFrame);
    AppendKissFrame(p.kiss, frame);
    p.frames.emplace_back(stamp, std::move(frame));
  }
  return p;
}

void CheckBadLines(const ExportBadLines& got, const std::vector<ExportBadLine>& want) {
  FUZZ_CHECK(got.count == want.size());
  FUZZ_CHECK(got.named.size() == std::min(want.size(), ExportBadLines::kNamed));
  for (std::size_t i = 0; i < got.named.size(); ++i) {
    FUZZ_CHECK(got.named[i].line == want[i].line);
    FUZZ_CHECK(got.named[i].fault == want[i].fault);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzFolder folder("fuzz_satnogs_export");
  static const auto fromFile = std::make_unique<DecoderCore>();
  static const auto fromKiss = std::make_unique<DecoderCore>();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Plain want = Read(text);

  const std::string path = (folder.path / "export.txt").string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    FUZZ_CHECK(static_cast<bool>(out.flush()));
  }
  fromFile->ResetToStart();
  fromFile->BeginBatch();
  const FileResult result = fromFile->DecodeLogFile(path);
  FUZZ_CHECK(result.read.ok());
  FUZZ_CHECK((result.form == LogForm::SatnogsExport) == want.isExport);
  if (!want.isExport) return 0;
  FUZZ_CHECK(result.bytes == size);
  CheckBadLines(result.badLines, want.bad);

  fromKiss->ResetToStart();
  fromKiss->BeginBatch();
  fromKiss->DecodeLogBytes(want.kiss.data(), want.kiss.size());
  FUZZ_CHECK(fromFile->FramesInFile() == static_cast<std::int64_t>(want.frames.size()));
  FUZZ_CHECK(fromKiss->FrameCount() == fromFile->FrameCount());
  for (std::size_t i = 0; i < fromFile->FrameCount(); ++i) {
    const FrameEntry a = fromFile->Entry(i), b = fromKiss->Entry(i);
    FUZZ_CHECK(a.number == b.number && a.tag == b.tag && a.payloadLength == b.payloadLength);
    FUZZ_CHECK(fromFile->TimeOf(i) == fromKiss->TimeOf(i));
    FUZZ_CHECK(fromFile->TimeOf(i) == want.frames[i].first);
    // Read again from the file's digits, and checked against what was decoded.
    FUZZ_CHECK(fromFile->PayloadDumpOf(i) == fromKiss->PayloadDumpOf(i));
  }
  FUZZ_CHECK(fromFile->TakeChangedLog().empty());
  FUZZ_CHECK(fromFile->TimeText() == fromKiss->TimeText());
  const RecordStores& r = fromFile->Records();
  const RecordStores& k = fromKiss->Records();
  FUZZ_CHECK(r.EpsCount == k.EpsCount && r.ComCount == k.ComCount && r.CdhsCount == k.CdhsCount &&
             r.AdcsCount == k.AdcsCount && r.CamCount == k.CamCount);
  FUZZ_CHECK(fromFile->Outputs().size() == fromKiss->Outputs().size());

  // The reader in small blocks, from memory: the same frames and bad lines.
  const std::size_t block = 1 + (size > 0 ? data[size / 2] % 61 : 0);
  MemoryBytes bytes(std::span<const std::uint8_t>(data, size));
  SatnogsExportReader reader(bytes, size, block);
  FUZZ_CHECK(reader.Begin().ok());
  SatnogsExportReader::Item item;
  std::size_t n = 0;
  while (reader.Next(item)) {
    FUZZ_CHECK(n < want.frames.size());
    FUZZ_CHECK(item.TimeText() == want.frames[n].first);
    FUZZ_CHECK(Bytes(item.frame.begin(), item.frame.end()) == want.frames[n].second);
    ++n;
  }
  FUZZ_CHECK(reader.Reading().ok() && n == want.frames.size());
  CheckBadLines(reader.BadLines(), want.bad);

  // As KISS bytes, in reads of an odd size: the plain reading's log.
  MemoryBytes again(std::span<const std::uint8_t>(data, size));
  ExportAsKiss kiss(again, size);
  FUZZ_CHECK(kiss.Begin().ok());
  Bytes made;
  std::array<std::uint8_t, 97> piece{};
  for (;;) {
    const auto got = kiss.Read(piece.data(), piece.size());
    FUZZ_CHECK(got.ok());
    if (got.value() == 0) break;
    made.insert(made.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got.value()));
  }
  FUZZ_CHECK(made == want.kiss);
  return 0;
}
