#include "kiss/satnogs_export.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kiss/kiss_writer.h"
#include "kiss/time_stamp.h"

namespace norvala {

namespace {

constexpr std::array<std::int8_t, 256> kHexValue = [] {
  std::array<std::int8_t, 256> t{};
  t.fill(-1);
  for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a' + 10);
  return t;
}();

bool IsHexDigit(std::uint8_t c) { return kHexValue[c] >= 0; }
bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

int Number(const std::uint8_t* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) v = v * 10 + (p[i] - '0');
  return v;
}

// "YYYY-MM-DD HH:MM:SS|": digits and separators only.
bool HasTimeForm(const std::uint8_t* t) {
  static constexpr char kForm[] = "dddd-dd-dd dd:dd:dd|";
  for (std::size_t i = 0; i < kExportHexStart; ++i) {
    if (kForm[i] == 'd' ? !IsDigit(t[i]) : t[i] != static_cast<std::uint8_t>(kForm[i])) return false;
  }
  return true;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// A time of the form that is a time: a date of the calendar from 1970 on
// (SiDS timestamps count from there), hours to 23, minutes and seconds to 59.
bool IsTime(const std::uint8_t* t) {
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int year = Number(t, 4), month = Number(t + 5, 2), day = Number(t + 8, 2);
  if (year < 1970 || month < 1 || month > 12 || day < 1) return false;
  const int days = month == 2 && LeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
  return day <= days && Number(t + 11, 2) <= 23 && Number(t + 14, 2) <= 59 && Number(t + 17, 2) <= 59;
}

// The stamp frame of a time: 9, "DD-Mon-YYYY HH:MM:SS.00 UTC", a line feed,
// as a recorder writes a text stamp.
void MakeStampFrame(const std::uint8_t* t, std::array<std::uint8_t, kExportStampFrameLength>& out) {
  static constexpr const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const int month = Number(t + 5, 2);
  char* s = reinterpret_cast<char*>(out.data());
  s[0] = static_cast<char>(kStampCommand);
  s[1] = static_cast<char>(t[8]);
  s[2] = static_cast<char>(t[9]);
  s[3] = '-';
  std::memcpy(s + 4, kMonths + 3 * (month - 1), 3);
  s[7] = '-';
  std::memcpy(s + 8, t, 4);          // year
  std::memcpy(s + 12, t + 10, 9);    // " HH:MM:SS"
  std::memcpy(s + 21, ".00 UTC", 7);
  s[28] = '\n';
}

}  // namespace

std::string_view ExportFaultText(ExportFault fault) {
  switch (fault) {
    case ExportFault::BadTime: return "bad time";
    case ExportFault::TooLong: return "frame over 512 bytes";
    case ExportFault::NoFrame: return "no frame";
    case ExportFault::BadHexDigit: return "bad hex digit";
    case ExportFault::OddLength: return "odd length";
  }
  return "bad line";
}

Result<std::size_t> FileBytes::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd_, out + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return ErrnoFailure();
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

Result<std::size_t> MemoryBytes::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t n) {
  if (offset >= bytes_.size()) return std::size_t{0};
  const std::size_t take = std::min<std::uint64_t>(n, bytes_.size() - offset);
  std::memcpy(out, bytes_.data() + offset, take);
  return take;
}

bool DecodeHexDigits(const std::uint8_t* digits, std::size_t n, std::uint8_t* out) {
  int bad = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const int hi = kHexValue[digits[2 * i]];
    const int lo = kHexValue[digits[2 * i + 1]];
    bad |= hi | lo;  // negative once any digit was not one
    out[i] = static_cast<std::uint8_t>(hi << 4 | (lo & 0x0F));
  }
  return bad >= 0;
}

// --- Lines ------------------------------------------------------------------

ExportLineScanner::ExportLineScanner(PositionedBytes& bytes, std::uint64_t size, bool reversed, std::size_t block)
    : bytes_(bytes), size_(size), reversed_(reversed), block_(std::max<std::size_t>(block, 1)) {}

bool ExportLineScanner::Failed(Failure why) {
  reading_ = std::move(why);
  done_ = true;
  return false;
}

bool ExportLineScanner::Fill(std::uint64_t from, std::size_t n) {
  if (buf_.size() < n) buf_.resize(n);
  const Result<std::size_t> got = bytes_.ReadAt(from, buf_.data(), n);
  if (!got.ok()) return Failed(got.failure());
  // The file as it was when its reading began; one that became shorter
  // since cannot give its lines.
  if (got.value() < n) return Failed({"the log became shorter while it was read", 0});
  bufAt_ = from;
  bufLen_ = n;
  return true;
}

bool ExportLineScanner::FillFrom(std::uint64_t at) {
  return Fill(at, static_cast<std::size_t>(std::min<std::uint64_t>(block_, size_ - at)));
}

bool ExportLineScanner::FillBefore(std::uint64_t at) {
  const std::uint64_t from = at > block_ ? at - block_ : 0;
  return Fill(from, static_cast<std::size_t>(at - from));
}

bool ExportLineScanner::MakeLine(std::uint64_t start, std::uint64_t end, Line& line) {
  line.offset = start;
  line.length = end - start;
  const auto h = static_cast<std::size_t>(std::min<std::uint64_t>(line.length, kExportLongestLine));
  if (Held(start, h)) {
    line.head = std::span<const std::uint8_t>(buf_.data() + (start - bufAt_), h);
  } else {
    // A line across two blocks: its head read on its own.
    const Result<std::size_t> got = bytes_.ReadAt(start, head_.data(), h);
    if (!got.ok()) return Failed(got.failure());
    if (got.value() < h) return Failed({"the log became shorter while it was read", 0});
    line.head = std::span<const std::uint8_t>(head_.data(), h);
  }
  ++met_;
  return true;
}

bool ExportLineScanner::Next(Line& line) {
  if (done_) return false;
  return reversed_ ? NextBack(line) : NextForward(line);
}

bool ExportLineScanner::NextForward(Line& line) {
  if (next_ >= size_) {
    done_ = true;
    return false;
  }
  const std::uint64_t start = next_;
  std::uint64_t p = start;
  std::uint64_t end = size_;
  for (;;) {
    if (p >= bufAt_ + bufLen_ || p < bufAt_) {
      if (!FillFrom(p)) return false;
    }
    const std::uint8_t* from = buf_.data() + (p - bufAt_);
    const void* nl = std::memchr(from, '\n', static_cast<std::size_t>(bufAt_ + bufLen_ - p));
    if (nl != nullptr) {
      end = bufAt_ + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(nl) - buf_.data());
      break;
    }
    p = bufAt_ + bufLen_;
    if (p >= size_) break;
  }
  next_ = end + 1;
  passed_ = std::min(next_, size_);
  return MakeLine(start, end, line);
}

bool ExportLineScanner::NextBack(Line& line) {
  if (!started_) {
    started_ = true;
    next_ = size_;
    if (size_ == 0) {
      done_ = true;
      return false;
    }
    // A "\n" that ends the file ends its last line; nothing follows it.
    if (!FillBefore(size_)) return false;
    if (buf_[bufLen_ - 1] == '\n') next_ = size_ - 1;
  }
  const std::uint64_t end = next_;
  std::uint64_t p = end;
  std::uint64_t start = 0;
  bool first = true;  // no "\n" before it: the file's first line
  while (p > 0) {
    if (!(p > bufAt_ && p <= bufAt_ + bufLen_)) {
      if (!FillBefore(p)) return false;
    }
    const void* nl = ::memrchr(buf_.data(), '\n', static_cast<std::size_t>(p - bufAt_));
    if (nl != nullptr) {
      const std::uint64_t at = bufAt_ + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(nl) - buf_.data());
      start = at + 1;
      next_ = at;
      first = false;
      break;
    }
    p = bufAt_;
  }
  if (first) done_ = true;
  passed_ = first ? size_ : size_ - next_;
  // The block read last holds the line's start; its head may reach past it.
  if (!MakeLine(start, end, line)) return false;
  return true;
}

Result<std::uint64_t> ExportLineScanner::CountRest() {
  if (done_) return std::uint64_t{0};
  // Forward the rest is [next_, size_); back it is [0, next_), whose last
  // line ends at next_.
  const std::uint64_t from = reversed_ ? 0 : next_;
  const std::uint64_t to = reversed_ ? (started_ ? next_ : size_) : size_;
  if (from >= to && (!reversed_ || !started_)) return std::uint64_t{0};
  std::uint64_t newlines = 0;
  std::uint8_t last = 0;
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(block_, std::max<std::uint64_t>(to - from, 1))));
  for (std::uint64_t at = from; at < to;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), to - at));
    const Result<std::size_t> got = bytes_.ReadAt(at, block.data(), n);
    if (!got.ok()) return got.failure();
    if (got.value() < n) return Failure{"the log became shorter while it was read", 0};
    newlines += static_cast<std::uint64_t>(std::count(block.data(), block.data() + n, static_cast<std::uint8_t>('\n')));
    last = block[n - 1];
    at += n;
  }
  if (reversed_) {
    // Not begun: the whole file, whose final "\n" ends its last line.
    if (!started_) return newlines + (last == '\n' ? 0 : 1);
    return newlines + 1;
  }
  return newlines + (last == '\n' ? 0 : 1);
}

bool HasExportForm(const ExportLineScanner::Line& line) {
  const auto& h = line.head;
  if (h.size() <= kExportHexStart || !HasTimeForm(h.data())) return false;
  std::size_t end = h.size();
  if (line.length == h.size() && h[end - 1] == '\r') --end;
  if (end <= kExportHexStart) return false;
  return std::all_of(h.begin() + kExportHexStart, h.begin() + static_cast<std::ptrdiff_t>(end), IsHexDigit);
}

Result<bool> IsSatnogsExport(PositionedBytes& bytes, std::uint64_t size) {
  // Only the first non-empty line is looked at, and of it no more than a
  // line of the export can hold: a KISS log is told apart by its first byte,
  // however long it runs without a line feed.
  std::vector<std::uint8_t> block(std::size_t{64} << 10);
  std::uint64_t at = 0;
  while (at < size) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - at));
    const Result<std::size_t> got = bytes.ReadAt(at, block.data(), want);
    if (!got.ok()) return got.failure();
    const std::size_t n = got.value();
    if (n == 0) return false;
    // Empty lines ("\n", "\r\n") before it.
    std::size_t i = 0;
    while (i < n && (block[i] == '\n' || (block[i] == '\r' && i + 1 < n && block[i + 1] == '\n'))) {
      i += block[i] == '\r' ? 2 : 1;
    }
    if (i > 0) {
      at += i;  // the line is read again from its start
      continue;
    }
    const std::uint8_t* line = block.data();
    const std::size_t held = n;
    const void* nl = std::memchr(line, '\n', held);
    ExportLineScanner::Line first;
    first.offset = at;
    if (nl != nullptr) {
      first.length = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(nl) - line);
    } else {
      // Runs on past what was read (then it is longer than anything held) or ends the file.
      first.length = at + n < size ? held + 1 : held;
    }
    first.head = std::span<const std::uint8_t>(line, static_cast<std::size_t>(std::min<std::uint64_t>(first.length, std::min(held, kExportLongestLine))));
    return HasExportForm(first);
  }
  return false;
}

std::string ExportBadLinesText(const ExportBadLines& bad) {
  std::string out = std::to_string(bad.count) + (bad.count == 1 ? " bad line left out" : " bad lines left out");
  for (std::size_t i = 0; i < bad.named.size(); ++i) {
    out += i == 0 ? ": " : ", ";
    out += "line " + std::to_string(bad.named[i].line) + " (";
    out += ExportFaultText(bad.named[i].fault);
    out += ')';
  }
  if (bad.count > bad.named.size()) out += ", and " + std::to_string(bad.count - bad.named.size()) + " more";
  return out;
}

// --- The reader ---------------------------------------------------------------

SatnogsExportReader::SatnogsExportReader(PositionedBytes& bytes, std::uint64_t size, std::size_t block)
    : bytes_(bytes), size_(size), block_(block) {}

bool SatnogsExportReader::Parse(const ExportLineScanner::Line& line, std::optional<ExportFault>& fault) {
  const auto& h = line.head;
  fault.reset();
  if (h.size() < kExportHexStart || !HasTimeForm(h.data())) {
    fault = ExportFault::BadTime;
    return false;
  }
  // Lines that share a second share the stamp frame made for the first.
  const bool sameTime = haveTime_ && std::memcmp(h.data(), time_.data(), kExportTimeLength) == 0;
  if (!sameTime && !IsTime(h.data())) {
    fault = ExportFault::BadTime;
    return false;
  }
  std::uint64_t digits = line.length - kExportHexStart;
  if (line.length == h.size() && h.back() == '\r') --digits;
  if (digits > 2 * kExportFrameLimit) {
    fault = ExportFault::TooLong;
    return false;
  }
  if (digits == 0) {
    fault = ExportFault::NoFrame;
    return false;
  }
  const std::uint8_t* hex = h.data() + kExportHexStart;
  if (digits % 2 != 0) {
    fault = std::all_of(hex, hex + digits, IsHexDigit) ? ExportFault::OddLength : ExportFault::BadHexDigit;
    return false;
  }
  const auto n = static_cast<std::size_t>(digits / 2);
  if (!DecodeHexDigits(hex, n, frame_.data() + 1)) {
    fault = ExportFault::BadHexDigit;
    return false;
  }
  frame_[0] = 0;  // a data frame's command byte
  frameLength_ = 1 + n;
  if (!sameTime) {
    std::memcpy(time_.data(), h.data(), kExportTimeLength);
    haveTime_ = true;
    MakeStampFrame(h.data(), stamp_);
  }
  return true;
}

Status SatnogsExportReader::Begin() {
  // The first and the last good line, each looked for from its end of the file.
  std::optional<std::array<std::uint8_t, kExportTimeLength>> firstTime, lastTime;
  for (const bool back : {false, true}) {
    ExportLineScanner lines(bytes_, size_, back, back ? 64 * 1024 : block_);
    ExportLineScanner::Line line;
    std::optional<ExportFault> fault;
    while (lines.Next(line)) {
      if (line.length == 0 || (line.length == 1 && line.head[0] == '\r')) continue;
      haveTime_ = false;
      if (Parse(line, fault)) {
        auto& found = back ? lastTime : firstTime;
        found.emplace();
        std::memcpy(found->data(), line.head.data(), kExportTimeLength);
        break;
      }
    }
    if (!lines.Reading().ok()) {
      failed_ = lines.Reading();
      return failed_;
    }
    if (!firstTime) break;  // no good line at all: read forward, counting the bad ones
  }
  haveTime_ = false;
  reversed_ = firstTime && lastTime && *lastTime < *firstTime;
  scanner_.emplace(bytes_, size_, reversed_, block_);
  return Status();
}

void SatnogsExportReader::Tally(std::uint64_t index, ExportFault fault) {
  ++badCount_;
  if (!reversed_) {
    if (named_.size() < ExportBadLines::kNamed) named_.emplace_back(index, fault);
    return;
  }
  // Read back, the lines met last are the file's first.
  named_.emplace_back(index, fault);
  if (named_.size() > ExportBadLines::kNamed) named_.erase(named_.begin());
}

bool SatnogsExportReader::Next(Item& item) {
  if (!scanner_) return false;
  ExportLineScanner::Line line;
  std::optional<ExportFault> fault;
  while (scanner_->Next(line)) {
    if (line.length == 0 || (line.length == 1 && line.head[0] == '\r')) continue;
    if (!Parse(line, fault)) {
      Tally(scanner_->Met() - 1, *fault);
      continue;
    }
    item.stamp = stamp_;
    item.frame = std::span<const std::uint8_t>(frame_.data(), frameLength_);
    item.hexOffset = line.offset + kExportHexStart;
    return true;
  }
  return false;
}

const Status& SatnogsExportReader::Reading() const { return scanner_ ? scanner_->Reading() : failed_; }

std::uint64_t SatnogsExportReader::Passed() const { return scanner_ ? scanner_->Passed() : 0; }

ExportBadLines SatnogsExportReader::BadLines() {
  ExportBadLines bad;
  bad.count = badCount_;
  if (named_.empty()) return bad;
  std::uint64_t total = scanner_->Met();
  if (reversed_) {
    // A line's number counts from the file's start: the lines not met yet
    // (a reading stopped early) are counted first.
    const Result<std::uint64_t> rest = scanner_->CountRest();
    if (rest.ok()) total += rest.value();
  }
  for (auto it = named_.rbegin(); reversed_ && it != named_.rend(); ++it) bad.named.push_back({total - it->first, it->second});
  for (const auto& [index, fault] : named_) {
    if (!reversed_) bad.named.push_back({index + 1, fault});
  }
  return bad;
}

// --- As a KISS log --------------------------------------------------------------

ExportAsKiss::ExportAsKiss(PositionedBytes& bytes, std::uint64_t size, std::size_t block)
    : reader_(bytes, size, block) {}

bool ExportAsKiss::Refill() {
  if (at_ < pending_.size()) return true;
  pending_.clear();
  at_ = 0;
  SatnogsExportReader::Item item;
  // A few lines at a time: their frames stay small.
  while (!ended_ && pending_.size() < 4096) {
    if (!reader_.Next(item)) {
      ended_ = true;
      break;
    }
    AppendKissFrame(pending_, item.stamp);
    AppendKissFrame(pending_, item.frame);
  }
  return !pending_.empty();
}

bool ExportAsKiss::Ended() { return !Refill(); }

Result<std::size_t> ExportAsKiss::Read(std::uint8_t* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n && Refill()) {
    const std::size_t take = std::min(n - got, pending_.size() - at_);
    std::memcpy(out + got, pending_.data() + at_, take);
    at_ += take;
    got += take;
  }
  // A read that failed is said once the frames before it are handed on.
  if (got == 0 && !reader_.Reading().ok()) return reader_.Reading().failure();
  return got;
}

}  // namespace norvala
