/*
 * Keeps an outbox: a locked folder with one journal per destination URL. A journal is an
 * append-only text file of lines "type id day payload answer check". Load replays it into an
 * in-memory entry table, indexed by an open-addressing hash of identities, that keeps only the
 * file offsets of each payload and answer; these are read back on demand from the file or from the
 * unflushed buffer. Add, Acknowledge, Reject and RetryRejected append a line, then Apply the same
 * change in memory, and Sync flushes and syncs it. Compact rewrites the file whole, without
 * superseded lines or expired answered items, and recomputes every offset.
 */
#include "net/outbox.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <filesystem>

#include "base/path_text.h"
#include "base/read_file.h"
#include "base/replacing_file.h"
#include "base/text_conversions.h"
#include "net/web_url.h"

namespace norvala {

namespace {

// A 128-bit unsigned integer, through a compiler extension, holds the identity hash's whole state.
__extension__ typedef unsigned __int128 Wide;

constexpr Wide kFnvPrime = (static_cast<Wide>(0x0000000001000000ULL) << 64) | 0x000000000000013BULL;
constexpr Wide kFnvOffset = (static_cast<Wide>(0x6c62272e07bb0142ULL) << 64) | 0x62b821756295c58dULL;

void AppendHexOf(std::string& out, std::string_view bytes) {
  // An empty field is written "-", so every field keeps at least one character and SplitSpaces
  // still finds six parts.
  if (bytes.empty()) {
    out += '-';
    return;
  }
  const std::size_t at = out.size();
  // The string grows once, then two hex digits per byte are written in place.
  out.resize(at + 2 * bytes.size());
  char* p = out.data() + at;
  for (unsigned char c : bytes) p = WriteHex2(p, c);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> FromHex(std::string_view hex) {
  // "-" decodes to empty bytes; an odd length or any non-hex digit gives nullopt, and both letter
  // cases are accepted.
  if (hex == "-") return std::string();
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out(hex.size() / 2, '\0');
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int a = HexValue(hex[2 * i]);
    const int b = HexValue(hex[2 * i + 1]);
    if (a < 0 || b < 0) return std::nullopt;
    out[i] = static_cast<char>(a * 16 + b);
  }
  return out;
}

std::optional<std::uint64_t> Hex64(std::string_view hex) {
  // At most 16 hex digits fit 64 bits; an empty field is refused.
  if (hex.empty() || hex.size() > 16) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : hex) {
    const int d = HexValue(c);
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<unsigned>(d);
  }
  return v;
}

std::string Check(std::string_view body) {
  // Only the hash's low 32 bits are printed, always as exactly 8 hex digits, so the buffer of 17
  // is never short.
  const FrameId id = IdHasher().Add(body).Id();
  char text[17];
  std::snprintf(text, sizeof text, "%08llx", static_cast<unsigned long long>(id.lo & 0xffffffffULL));
  return text;
}

std::vector<std::string_view> SplitSpaces(std::string_view line) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  // Using <= keeps a trailing empty field: "a b " splits into "a", "b" and "", an empty line into
  // one "", and two spaces in a row give an empty part.
  while (at <= line.size()) {
    const auto space = line.find(' ', at);
    const auto end = space == std::string_view::npos ? line.size() : space;
    parts.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

std::string HexOf(std::string_view bytes) {
  // Unlike AppendHexOf this gives "" for no bytes, which AppendJournalLine then writes as "-".
  if (bytes.empty()) return {};
  std::string hex;
  AppendHexOf(hex, bytes);
  return hex;
}

// Whether a journal field is "-" or bytes in hex.
bool IsHexField(std::string_view field) {
  if (field == "-") return true;
  if (field.empty() || field.size() % 2 != 0) return false;
  return std::all_of(field.begin(), field.end(), [](char c) { return HexValue(c) >= 0; });
}

// Where a line's payload and answer hex lie, from the line's start.
struct LineLayout {
  std::size_t payloadAt = 0;
  std::size_t answerAt = 0;
  std::size_t length = 0;
};

LineLayout LayoutOf(std::int64_t day, std::size_t payloadHex, std::size_t answerHex) {
  LineLayout l;
  // The type and a space take 2, the id 32, then a space, the day's digits and a space. For day
  // 19000: payloadAt 41; with 10 payload hex and no answer, answerAt 41+10+1 = 52 and length
  // 52+1+1+8+1 = 63. It must match what AppendJournalLine writes, character for character.
  l.payloadAt = 2 + 32 + 1 + std::to_string(day).size() + 1;
  l.answerAt = l.payloadAt + std::max<std::size_t>(payloadHex, 1) + 1;
  l.length = l.answerAt + std::max<std::size_t>(answerHex, 1) + 1 + 8 + 1;
  return l;
}

// Appends "type id day payload answer check\n" to out, payload and answer
// given in hex ("" for none, written "-").
void AppendJournalLine(std::string& out, char type, const FrameId& id, std::int64_t day, std::string_view payloadHex,
                       std::string_view answerHex) {
  // at marks where this line starts, so the check covers this line alone even when out holds
  // earlier lines.
  const std::size_t at = out.size();
  out += type;
  out += ' ';
  out += IdText(id);
  out += ' ';
  out += std::to_string(day);
  out += ' ';
  out += payloadHex.empty() ? std::string_view("-") : payloadHex;
  out += ' ';
  out += answerHex.empty() ? std::string_view("-") : answerHex;
  out += ' ';
  // The check covers the line up to and including the space before it, the same span Load cuts off
  // by the check field's length.
  out += Check(std::string_view(out).substr(at));
  out += '\n';
}

std::string JournalLine(char type, const FrameId& id, std::int64_t day, std::string_view payload,
                        std::string_view answer) {
  std::string line;
  AppendJournalLine(line, type, id, day, HexOf(payload), HexOf(answer));
  return line;
}

std::size_t IdHash(const FrameId& id) {
  // Both halves go into the slot index, so identities alike in one half still spread.
  std::uint64_t h = id.lo ^ (id.hi * 0x9E3779B97F4A7C15ULL);
  h ^= h >> 29;
  return static_cast<std::size_t>(h);
}

// Entries are indexed by 32-bit positions.
constexpr std::size_t kMaxEntries = 0xFFFFFFF0u;
// A line's hex fields are at most this long; a longer one is no line of ours.
constexpr std::size_t kMaxPayloadHex = 1u << 30;
// An answer's hex length must fit the 16-bit answerHex of an entry.
constexpr std::size_t kMaxAnswerHex = 0xFFFF;

// The outbox's own files: the lock, the journals and the temporary files of
// their rewrites. Other files someone put there are not ours to change.
bool IsOutboxFile(const std::string& name) {
  return name == "lock" || name.ends_with(".journal") || (name.starts_with(".norvala-") && name.ends_with(".tmp"));
}

// Narrows the folder to 0700 and its own files to 0600. What was narrowed,
// to be said when the folder is an earlier one; "" when nothing was.
Result<std::string> NarrowOutbox(const std::string& folder) {
  // One directory descriptor keeps fchmod, fstatat and fchmodat all working on the same folder.
  const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st {};
  if (!dir.Valid() || ::fstat(dir.Get(), &st) != 0) {
    return Failure{"cannot open the outbox " + folder + ": " + std::strerror(errno), errno};
  }
  // Any group or other permission bit makes the folder count as open to others.
  const bool folderWide = (st.st_mode & 077) != 0;
  if (folderWide && ::fchmod(dir.Get(), 0700) != 0) {
    return Failure{"cannot narrow the outbox " + folder + " to mode 0700: " + std::strerror(errno), errno};
  }
  std::size_t files = 0;
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = item.path().filename().string();
    if (!IsOutboxFile(name)) continue;
    struct stat f {};
    // Symbolic links and files that are not regular are left as they are.
    if (::fstatat(dir.Get(), name.c_str(), &f, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(f.st_mode)) continue;
    // Files already private are not counted, so the report names only what changed.
    if ((f.st_mode & 077) == 0) continue;
    if (::fchmodat(dir.Get(), name.c_str(), 0600, 0) != 0) {
      return Failure{"cannot narrow " + folder + "/" + name + " to mode 0600: " + std::strerror(errno), errno};
    }
    ++files;
  }
  if (ec) return Failure{"cannot read the outbox " + folder + ": " + ec.message(), ec.value()};
  std::string said;
  if (folderWide) said = "the folder to 0700";
  // For example "the folder to 0700, 2 files to 0600", or "" when nothing changed.
  if (files > 0) said += (said.empty() ? "" : ", ") + std::to_string(files) + (files == 1 ? " file" : " files") + " to 0600";
  return said;
}

std::string FolderOf(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  // Only an absolute value of the variable is used; otherwise the folder is under HOME.
  if (value != nullptr && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + fallback;
}

}  // namespace

IdHasher::IdHasher() : hi_(static_cast<std::uint64_t>(kFnvOffset >> 64)), lo_(static_cast<std::uint64_t>(kFnvOffset)) {}

IdHasher& IdHasher::Add(std::string_view bytes) {
  // Each byte is xored into the state, which is then multiplied by kFnvPrime modulo 2^128; the
  // state carries over, so Add(a).Add(b) equals adding a and b joined.
  Wide h = (static_cast<Wide>(hi_) << 64) | lo_;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= kFnvPrime;
  }
  hi_ = static_cast<std::uint64_t>(h >> 64);
  lo_ = static_cast<std::uint64_t>(h);
  return *this;
}

IdHasher& IdHasher::AddNumber(std::uint64_t v) {
  char bytes[8];
  // Least significant byte first whatever the host's order, so a number gives the same identity on
  // every machine.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(v >> (8 * i));
  return Add(std::string_view(bytes, 8));
}

FrameId IdHasher::Id() const { return {hi_, lo_}; }

std::string IdText(const FrameId& id) {
  char text[33];
  // hi comes first; Load reads the first 16 digits back as hi.
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(id.hi),
                static_cast<unsigned long long>(id.lo));
  return text;
}

// Whole days since the Unix epoch, UTC.
std::int64_t TodayDays() { return static_cast<std::int64_t>(std::time(nullptr)) / 86400; }

// --- OutboxJournal ---------------------------------------------------------

// Reads hex fields back in large blocks, for passes over many entries in
// the order of the file (compaction, the queue at the start).
class OutboxJournal::Reader {
 public:
  explicit Reader(const OutboxJournal& journal) : j_(journal) {}

  // Offsets at or past written_ lie in pending_, not yet written; a span that starts in the file
  // and runs past written_ is refused as Missing. File spans are read in blocks of at least 1 MiB,
  // reused while the next span falls inside.
  Result<std::string_view> Hex(std::uint64_t at, std::size_t length) {
    if (length == 0) return std::string_view();
    if (at >= j_.written_) {
      const std::uint64_t off = at - j_.written_;
      if (off + length > j_.pending_.size()) return j_.Missing();
      return std::string_view(j_.pending_).substr(static_cast<std::size_t>(off), length);
    }
    if (at + length > j_.written_) return j_.Missing();
    if (at < bufAt_ || at + length > bufAt_ + buf_.size()) {
      // The block stops at written_: at 100 with written_ 5000 and length 60, 4900 bytes are read.
      const std::uint64_t want = std::min<std::uint64_t>(j_.written_ - at, std::max<std::size_t>(length, 1u << 20));
      buf_.resize(static_cast<std::size_t>(want));
      if (Status read = j_.ReadAt(at, buf_.data(), buf_.size()); !read.ok()) {
        buf_.clear();
        return std::move(read).failure();
      }
      bufAt_ = at;
    }
    return std::string_view(buf_).substr(static_cast<std::size_t>(at - bufAt_), length);
  }

 private:
  const OutboxJournal& j_;
  std::string buf_;
  std::uint64_t bufAt_ = 0;
};

OutboxJournal::~OutboxJournal() {
  (void)Flush();  // nothing is left to tell of a failure here
}

Result<std::unique_ptr<OutboxJournal>> OutboxJournal::Open(const std::string& path, const std::string& url,
                                                           std::int64_t today) {
  std::unique_ptr<OutboxJournal> journal(new OutboxJournal(path, url));
  // today_ dates the lines appended later; Load gets the same day for its expiry test.
  journal->today_ = today;
  if (Status loaded = journal->Load(today); !loaded.ok()) return std::move(loaded).failure();
  return journal;
}

Failure OutboxJournal::Missing() const {
  return Failure{"cannot read " + path_ + ": the journal no longer holds what it held", EIO};
}

Status OutboxJournal::ReadAt(std::uint64_t at, char* out, std::size_t n) const {
  if (!readFd_.Valid()) return Failure{"cannot read " + path_ + ": not open", EBADF};
  // Short reads and EINTR are retried; end of file before n bytes means the file no longer holds
  // what the entries point at.
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(readFd_.Get(), out + done, n - done, static_cast<off_t>(at + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failure{"cannot read " + path_ + ": " + std::strerror(errno), errno};
    if (got == 0) return Missing();
    done += static_cast<std::size_t>(got);
  }
  return Status();
}

Result<std::string> OutboxJournal::ReadHex(std::uint64_t at, std::size_t hexLength) const {
  Reader reader(*this);
  Result<std::string_view> hex = reader.Hex(at, hexLength);
  if (!hex.ok()) return std::move(hex).failure();
  return std::string(hex.value());
}

Status OutboxJournal::Load(std::int64_t today) {
  Result<OpenedFile> opened = OpenRegularFile(path_);
  if (opened.ok()) {
    readFd_ = std::move(opened.value().fd);
  } else if (opened.errnum() != ENOENT) {
    return Failure{"cannot read " + path_ + ": " + opened.error(), opened.errnum()};
  }

  std::size_t superseded = 0;
  bool expired = false;
  // A last line without its line feed was torn by a crash: it is left out,
  // and the rewrite below drops it from the file.
  bool torn = false;
  // Lines are read a block at a time: the file may be far larger than
  // memory should hold.
  std::string text;
  std::uint64_t textAt = 0;  // where text starts in the file
  std::vector<char> block(1 << 20);
  while (readFd_.Valid()) {
    const ssize_t n = ::read(readFd_.Get(), block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure{std::string("cannot read ") + path_ + ": " + std::strerror(errno), errno};
    if (n == 0) break;
    text.append(block.data(), static_cast<std::size_t>(n));
    // written_ counts every byte read, so after Load it is the file's size, where appended lines
    // begin.
    written_ += static_cast<std::uint64_t>(n);
    std::size_t start = 0;
    for (;;) {
      const auto end = text.find('\n', start);
      if (end == std::string::npos) break;
      const std::string_view line(text.data() + start, end - start);
      const std::uint64_t lineAt = textAt + start;
      start = end + 1;
      const auto parts = SplitSpaces(line);
      // A line must have six fields, a one-character type, a 32-digit id, a matching check and hex
      // fields within their limits; any other sets torn, so the file is rewritten without it.
      if (parts.size() != 6 || parts[0].size() != 1 || parts[1].size() != 32 ||
          Check(line.substr(0, line.size() - parts[5].size())) != parts[5] || parts[3].size() > kMaxPayloadHex ||
          parts[4].size() > kMaxAnswerHex) {
        torn = true;  // garbled: rewrite without it
        continue;
      }
      const auto hi = Hex64(parts[1].substr(0, 16));
      const auto lo = Hex64(parts[1].substr(16));
      char* dayEnd = nullptr;
      const long long day = std::strtoll(std::string(parts[2]).c_str(), &dayEnd, 10);
      // A line with a bad id or non-hex fields is skipped without counting in lines_.
      if (!hi || !lo || !IsHexField(parts[3]) || !IsHexField(parts[4])) continue;
      ++lines_;
      // The 'D' header carries the URL, not an item: counted as a line, not applied.
      if (parts[0][0] == 'D') continue;
      const FrameId id{*hi, *lo};
      const std::size_t payloadHex = parts[3] == "-" ? 0 : parts[3].size();
      const std::size_t answerHex = parts[4] == "-" ? 0 : parts[4].size();
      // Field pointers minus the line's start plus the line's file offset give absolute offsets to
      // the hex.
      const std::uint64_t payloadAt = lineAt + static_cast<std::uint64_t>(parts[3].data() - line.data());
      const std::uint64_t answerAt = lineAt + static_cast<std::uint64_t>(parts[4].data() - line.data());
      if (const Entry* known = FindEntry(id)) {
        ++superseded;
        // This program queues an identity once, with one payload, and queues
        // it again only when it was rejected, with that payload. Any other
        // queueing line, however well its check reads, would send other bytes
        // under a frame's identity or bring back an answered frame: set aside.
        if (parts[0][0] == 'Q') {
          // Queueing an acknowledged identity again always counts as other bytes.
          bool other = known->state == OutboxState::Acknowledged;
          if (!other && payloadHex > 0) {
            const Result<std::string> before = ReadHex(known->payloadAt, known->payloadHex);
            if (!before.ok()) return std::move(before).failure();
            // Decoded bytes are compared, so the same payload in other letter case is no conflict.
            other = FromHex(before.value()) != FromHex(parts[3]);
          }
          if (other) {
            ++setAside_;
            continue;
          }
        }
      }
      Apply(parts[0][0], id, day, payloadAt, payloadHex, answerAt, answerHex);
    }
    text.erase(0, start);
    textAt += start;
  }
  // Leftover text has no line feed: the last line was torn.
  if (!text.empty()) torn = true;
  for (const Entry& e : entries_) {
    // Only answered items expire; a queued one stays however old.
    if (e.state != OutboxState::Queued && today - e.day > kOutboxKeepDays) expired = true;
  }
  // A rewrite follows for a new file (to write its header), a torn or garbled line, an expired
  // item, or more than 1000 superseded lines beyond the entries; otherwise the file is opened for
  // appending as it is.
  if (lines_ == 0 || torn || expired || superseded > entries_.size() + 1000) return Compact(today);
  return OpenForAppend();
}

void OutboxJournal::SetState(Entry& e, OutboxState state) {
  // counts_ is indexed by state and moves with every state change, so Count needs no scan.
  --counts_[static_cast<std::size_t>(e.state)];
  e.state = state;
  ++counts_[static_cast<std::size_t>(state)];
}

std::size_t OutboxJournal::Slot(const FrameId& id) const {
  // slots_ has a power-of-two size, so the mask wraps the linear probe; a slot holds position + 1,
  // with 0 for empty.
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = IdHash(id) & mask;
  while (slots_[i] != 0 && !(entries_[slots_[i] - 1].id == id)) i = (i + 1) & mask;
  return i;
}

void OutboxJournal::Index(std::size_t position) {
  // Moved entries are not indexed and do not count toward the load. With 1024 slots, the table is
  // rebuilt once 768 live entries are reached.
  const std::size_t live = entries_.size() - moved_;
  if (slots_.empty() || live * 4 >= slots_.size() * 3) {
    Reindex();
    return;
  }
  slots_[Slot(entries_[position].id)] = static_cast<std::uint32_t>(position + 1);
}

void OutboxJournal::Reindex() {
  std::size_t size = 1024;
  while (size < 2 * (entries_.size() - moved_)) size *= 2;
  slots_.assign(size, 0);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // Only the newest copy of each identity is indexed, so lookups never find a moved one.
    if (!entries_[i].moved) slots_[Slot(entries_[i].id)] = static_cast<std::uint32_t>(i + 1);
  }
}

OutboxJournal::Entry* OutboxJournal::FindEntry(const FrameId& id) {
  if (slots_.empty()) return nullptr;
  const std::uint32_t at = slots_[Slot(id)];
  return at == 0 ? nullptr : &entries_[at - 1];
}

const OutboxJournal::Entry* OutboxJournal::Find(const FrameId& id) const {
  return const_cast<OutboxJournal*>(this)->FindEntry(id);
}

void OutboxJournal::Apply(char type, const FrameId& id, std::int64_t day, std::uint64_t payloadAt,
                          std::size_t payloadHex, std::uint64_t answerAt, std::size_t answerHex) {
  // Days beyond 32 bits are clamped rather than wrapped.
  const auto day32 = static_cast<std::int32_t>(std::clamp<std::int64_t>(day, INT32_MIN, INT32_MAX));
  Entry* e = FindEntry(id);
  if (e == nullptr) {
    // An unknown identity becomes an entry only by a queue, reject or acknowledge line.
    if (type != 'Q' && type != 'R' && type != 'A') return;
    // Positions are stored as 32-bit position + 1, so no entries are added past kMaxEntries.
    if (entries_.size() >= kMaxEntries) return;
    Entry fresh;
    fresh.id = id;
    fresh.seq = nextSeq_++;
    ++counts_[0];
    entries_.push_back(fresh);
    Index(entries_.size() - 1);
    e = &entries_.back();
  }
  e->day = day32;
  // A line without payload, such as an answer, leaves the payload's offset as it was.
  if (payloadHex > 0) {
    e->payloadAt = payloadAt;
    e->payloadHex = static_cast<std::uint32_t>(payloadHex);
  }
  switch (type) {
    case 'Q':
      // Already queued: a second queue line changes nothing more.
      if (e->state != OutboxState::Queued) {
        // Queued again: to the end of the queue, where its arrival now is.
        SetState(*e, OutboxState::Queued);
        Entry again = *e;
        again.seq = nextSeq_++;
        again.answerAt = 0;
        again.answerHex = 0;
        // moved is set before push_back, which may reallocate and leave e dangling; the index then
        // points the identity at the new copy.
        e->moved = true;
        ++moved_;
        entries_.push_back(again);
        Index(entries_.size() - 1);
      }
      break;
    case 'A':
      SetState(*e, OutboxState::Acknowledged);
      // An acknowledged item loses its payload: the next Compact writes "-", so its bytes are gone
      // from the file.
      e->payloadHex = 0;
      e->answerHex = 0;
      break;
    case 'R':
      SetState(*e, OutboxState::Rejected);
      e->answerAt = answerAt;
      e->answerHex = static_cast<std::uint16_t>(answerHex);
      // Remembered for LastRejection.
      lastRejected_ = id;
      anyRejected_ = true;
      break;
    default:
      break;
  }
}

Status OutboxJournal::OpenForAppend() {
  pending_.clear();
  broken_ = Status();
  // O_APPEND puts every write at the end; O_NOFOLLOW refuses a symbolic link at the journal's
  // path.
  fd_.Reset(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd_.Valid()) broken_ = Failure{"cannot write " + path_ + ": " + std::strerror(errno), errno};
  return broken_;
}

Status OutboxJournal::OpenForRead() {
  readFd_.Reset(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!readFd_.Valid()) return Failure{"cannot read " + path_ + ": " + std::strerror(errno), errno};
  return Status();
}

Status OutboxJournal::Append(char type, const FrameId& id, std::string_view payloadHex, std::string_view answerHex,
                             std::uint64_t* payloadAt, std::uint64_t* answerAt) {
  if (!fd_.Valid()) return Broken();
  // The line's start is taken before appending, so the layout's offsets become absolute offsets
  // that Reader resolves in the file or in pending_.
  const std::uint64_t lineAt = Size();
  AppendJournalLine(pending_, type, id, today_, payloadHex, answerHex);
  const LineLayout layout = LayoutOf(today_, payloadHex.size(), answerHex.size());
  if (payloadAt != nullptr) *payloadAt = lineAt + layout.payloadAt;
  if (answerAt != nullptr) *answerAt = lineAt + layout.answerAt;
  ++lines_;
  // Large writes; whole lines only, so a crash tears at most the last one.
  return pending_.size() < (1u << 20) ? Status() : Flush();
}

Status OutboxJournal::Flush() {
  if (!fd_.Valid()) return Broken();
  if (pending_.empty()) return Status();
  const Status written = WriteAllToFd(fd_.Get(), pending_.data(), pending_.size());
  if (!written.ok()) {
    // The buffered lines stay, so that their payloads still read back.
    broken_ = Failure{"cannot write " + path_ + ": " + written.error(), written.errnum()};
    // With fd_ closed, every later Append and Flush returns broken_.
    fd_.Reset();  // nothing more goes after a failed write
    return broken_;
  }
  // written_ moves only after a successful write, so Reader looks for these bytes in the file only
  // once they are there.
  written_ += pending_.size();
  pending_.clear();
  return broken_;
}

Status OutboxJournal::Broken() const {
  // Without a recorded failure the journal was never opened for writing.
  return broken_.ok() ? Status(Failure{"cannot write " + path_ + ": not open", EBADF}) : broken_;
}

bool OutboxJournal::Fits(std::size_t payloadSize) {
  // A payload of n bytes takes 2n hex digits and no answer.
  const std::uint64_t line = LayoutOf(today_, 2 * payloadSize, 0).length;
  if (Size() + line <= maxBytes_) return true;
  // Compacting drops superseded lines and the payloads of answered items;
  // only when that frees a good share, not once for every item offered.
  if (Superseded() == 0 || Superseded() < lines_ / 16) return false;
  if (!Compact(today_).ok()) return false;
  return Size() + line <= maxBytes_;
}

Status OutboxJournal::Add(const FrameId& id, std::string_view payload) {
  // Any identity already known is refused, whatever its state, before the size check; its errnum
  // is 0.
  if (FindEntry(id) != nullptr) return Failure{"already in the outbox", 0};
  if (entries_.size() >= kMaxEntries || Size() + LayoutOf(today_, 2 * payload.size(), 0).length > maxBytes_) {
    return Failure{"the outbox for " + path_ + " is full", EFBIG};
  }
  std::uint64_t at = 0;
  if (Status s = Append('Q', id, HexOf(payload), {}, &at, nullptr); !s.ok()) return s;
  Apply('Q', id, today_, at, payload.empty() ? 0 : 2 * payload.size(), 0, 0);
  return Status();
}

Status OutboxJournal::Acknowledge(const FrameId& id) {
  if (Status s = Append('A', id, {}, {}, nullptr, nullptr); !s.ok()) return s;
  Apply('A', id, today_, 0, 0, 0, 0);
  return Status();
}

Status OutboxJournal::Reject(const FrameId& id, std::string_view answer) {
  // An empty answer would read back as none; a rejection always says something.
  std::string said = answer.empty() ? std::string("(no answer text)") : std::string(answer);
  // Capped at 32767 bytes, so the hex (at most 65534 digits) fits the 16-bit field and Load's
  // limit.
  if (said.size() > kMaxAnswerHex / 2) said.resize(kMaxAnswerHex / 2);
  const std::string hex = HexOf(said);
  std::uint64_t at = 0;
  if (Status s = Append('R', id, {}, hex, nullptr, &at); !s.ok()) return s;
  Apply('R', id, today_, 0, 0, at, hex.size());
  return Status();
}

Status OutboxJournal::Sync() {
  if (Status s = Flush(); !s.ok()) return s;
  // Data reaches the disk only after the flush above.
  if (::fdatasync(fd_.Get()) != 0) return Failure{"cannot sync " + path_ + ": " + std::strerror(errno), errno};
  return Status();
}

std::size_t OutboxJournal::RetryRejected() {
  std::size_t n = 0;
  // In the order they arrived; those queued again go after them.
  const std::size_t end = entries_.size();
  // end is fixed first, so the copies Apply appends in this loop are not visited again.
  for (std::size_t i = 0; i < end; ++i) {
    const Entry& e = entries_[i];
    if (e.moved || e.state != OutboxState::Rejected) continue;
    const FrameId id = e.id;
    const Result<std::string> hex = ReadHex(e.payloadAt, e.payloadHex);
    // A failed read or append stops the loop; n counts only those queued again, and anyRejected_
    // is cleared all the same.
    if (!hex.ok()) break;
    std::uint64_t at = 0;
    if (!Append('Q', id, hex.value(), {}, &at, nullptr).ok()) break;
    Apply('Q', id, today_, at, hex.value().size(), 0, 0);
    ++n;
  }
  anyRejected_ = false;
  return n;
}

Result<std::string> OutboxJournal::Payload(const FrameId& id) const {
  const Entry* e = Find(id);
  if (e == nullptr) return Failure{"not in the outbox", 0};
  const Result<std::string> hex = ReadHex(e->payloadAt, e->payloadHex);
  if (!hex.ok()) return std::move(hex).failure();
  // No payload reads back as empty bytes.
  auto bytes = FromHex(hex.value().empty() ? std::string_view("-") : std::string_view(hex.value()));
  if (!bytes) return Missing();
  return std::move(*bytes);
}

std::vector<FrameId> OutboxJournal::QueuedInOrder() const {
  std::vector<FrameId> ids;
  ids.reserve(Count(OutboxState::Queued));
  for (const Entry& e : entries_) {
    // entries_ is in order of appending, and moved copies are skipped, so a requeued item sits
    // where it was last queued.
    if (!e.moved && e.state == OutboxState::Queued) ids.push_back(e.id);
  }
  return ids;
}

Status OutboxJournal::ForEachQueued(const std::function<void(const FrameId&, std::string_view)>& each) const {
  // One Reader serves the whole pass, so entries in file order come from a few large reads.
  Reader reader(*this);
  for (const Entry& e : entries_) {
    if (e.moved || e.state != OutboxState::Queued) continue;
    const Result<std::string_view> hex = reader.Hex(e.payloadAt, e.payloadHex);
    if (!hex.ok()) return std::move(hex).failure();
    const auto bytes = FromHex(hex.value().empty() ? std::string_view("-") : hex.value());
    if (!bytes) return Missing();
    each(e.id, *bytes);
  }
  return Status();
}

std::string OutboxJournal::LastRejection() const {
  if (!anyRejected_) return {};
  const Entry* e = Find(lastRejected_);
  // The last rejected item may since have been queued again or acknowledged; then there is nothing
  // to say.
  if (e == nullptr || e->state != OutboxState::Rejected) return {};
  const Result<std::string> hex = ReadHex(e->answerAt, e->answerHex);
  if (!hex.ok()) return {};
  return FromHex(hex.value().empty() ? std::string_view("-") : std::string_view(hex.value())).value_or(std::string());
}

Status OutboxJournal::Compact(std::int64_t today) {
  // What is superseded or past its days goes first, in place: the entries
  // may be many, and are not copied.
  const std::size_t before = entries_.size();
  std::erase_if(entries_, [&](const Entry& e) {
    // A moved copy was never counted apart from its newer copy, so only expired entries come off
    // counts_.
    if (e.moved) return true;
    if (e.state != OutboxState::Queued && today - e.day > kOutboxKeepDays) {
      --counts_[static_cast<std::size_t>(e.state)];
      return true;
    }
    return false;
  });
  moved_ = 0;
  // Erasing shifted positions, so the index is rebuilt.
  if (entries_.size() != before) Reindex();

  // The payloads and answers are read from the journal being replaced, in
  // its order; the offsets change only once the new one is in place.
  Reader reader(*this);
  ReplacingFile file(path_);
  Status s = file.Open();
  // The header line has a zero id and the URL as payload; AllDestinations reads it back from the
  // first line.
  std::string block = JournalLine('D', FrameId{}, today, url_, {});
  std::size_t lines = 1;
  for (const Entry& e : entries_) {
    const char type = e.state == OutboxState::Queued ? 'Q' : e.state == OutboxState::Acknowledged ? 'A' : 'R';
    Result<std::string_view> payload = reader.Hex(e.payloadAt, e.payloadHex);
    if (!payload.ok()) return std::move(payload).failure();
    const std::string payloadHex(payload.value());  // the reader's block may move for the answer
    Result<std::string_view> answer = reader.Hex(e.answerAt, e.answerHex);
    if (!answer.ok()) return std::move(answer).failure();
    AppendJournalLine(block, type, e.id, e.day, payloadHex, answer.value());
    ++lines;
    // Written in blocks of about 1 MiB; after a failed write the rest is built but not written,
    // and the failure is returned below.
    if (block.size() > (1u << 20)) {
      if (s.ok()) s = file.Write(block.data(), block.size());
      block.clear();
    }
  }
  if (s.ok()) s = file.Write(block.data(), block.size());
  if (s.ok()) s = file.Commit(/*syncToDisk=*/true);
  if (!s.ok()) return Failure{"cannot write " + path_ + ": " + s.error(), s.errnum()};

  // The same layout the lines were written in.
  std::uint64_t at = LayoutOf(today, 2 * url_.size(), 0).length;
  // Offsets follow the new file line by line. A header of length 60 puts an entry of day 19000
  // with 10 payload hex at 60 + 41 = 101 and the next line at 60 + 63; offsets with no field stay
  // 0.
  for (Entry& e : entries_) {
    const LineLayout layout = LayoutOf(e.day, e.payloadHex, e.answerHex);
    e.payloadAt = e.payloadHex > 0 ? at + layout.payloadAt : 0;
    e.answerAt = e.answerHex > 0 ? at + layout.answerAt : 0;
    at += layout.length;
  }
  // The new file holds no superseded lines: lines_ counts the header and one line per entry.
  lines_ = lines;
  written_ = at;
  // The read descriptor moves to the new file; if it cannot open, the journal is broken and
  // accepts no appends.
  if (Status read = OpenForRead(); !read.ok()) {
    broken_ = read;
    fd_.Reset();
    return read;
  }
  return OpenForAppend();
}

// --- Outbox ----------------------------------------------------------------

Outbox::~Outbox() {
  journals_.clear();  // before the lock goes
}

std::string Outbox::DefaultFolder() {
  // With XDG_STATE_HOME=/x this is /x/norvala-decoder/outbox.
  return FolderOf("XDG_STATE_HOME", "/.local/state") + "/norvala-decoder/outbox";
}

Result<std::unique_ptr<Outbox>> Outbox::Open(const std::string& folder) {
  std::error_code ec;
  // Whether the folder was there decides whether narrowing it is worth telling.
  const bool earlier = std::filesystem::exists(folder, ec);
  std::filesystem::create_directories(folder, ec);
  if (ec) return Failure{"cannot make the outbox " + folder + ": " + ec.message(), ec.value()};
  // Before the lock: a lock file made now is 0600, and a later one of a
  // wider folder is narrowed with the rest.
  Result<std::string> narrowed = NarrowOutbox(folder);
  if (!narrowed.ok()) return std::move(narrowed).failure();
  const std::string lockPath = folder + "/lock";
  UniqueFd fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.Valid()) return Failure{"cannot open the outbox " + folder + ": " + std::strerror(errno), errno};
  // A non-blocking exclusive lock: a second process fails at once with "in use"; the lock lasts
  // while lockFd_ is open.
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    if (e == EWOULDBLOCK) return Failure{"the outbox " + folder + " is in use by another process", e};
    return Failure{"cannot lock the outbox " + folder + ": " + std::strerror(e), e};
  }
  std::unique_ptr<Outbox> outbox(new Outbox());
  outbox->folder_ = folder;
  // A folder just made had the umask's mode: narrowing it is no news.
  if (earlier && !narrowed.value().empty()) {
    outbox->narrowed_ = "the outbox " + folder + " was open to other users: narrowed " + narrowed.value();
  }
  outbox->lockFd_ = std::move(fd);
  // The day is taken once, here: every journal opened later dates its lines and expiries by it.
  outbox->today_ = TodayDays();
  return outbox;
}

void Outbox::SetMaxBytes(std::uint64_t bytes) {
  maxBytes_ = bytes;
  // Journals already open get the limit now; later ones get it in Destination.
  for (auto& [url, journal] : journals_) journal->SetMaxBytes(bytes);
}

Result<OutboxJournal*> Outbox::Destination(const std::string& url) {
  // One journal per URL string: asking again returns the same object.
  if (const auto found = journals_.find(url); found != journals_.end()) return found->second.get();
  // The URL is checked before any file is made for it.
  if (Result<WebUrl> web = ParseWebUrl(url); !web.ok()) return std::move(web).failure();
  char name[40];
  const FrameId id = IdHasher().Add(url).Id();
  // The file is named by the low 64 bits of the URL's hash, as 16 hex digits.
  std::snprintf(name, sizeof name, "%016llx.journal", static_cast<unsigned long long>(id.lo));
  const std::string path = folder_ + "/" + name;
  // A new journal is written whole by the replacing writer, which keeps the
  // mode of the file it replaces: made 0600 here first, it stays so. One
  // that is there already (or anything else of that name) is left to Open.
  if (const UniqueFd made(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
      !made.Valid() && errno != EEXIST) {
    return Failure{"cannot write " + path + ": " + std::strerror(errno), errno};
  }
  auto journal = OutboxJournal::Open(path, url, today_);
  if (!journal.ok()) return std::move(journal).failure();
  journal.value()->SetMaxBytes(maxBytes_);
  return journals_.emplace(url, std::move(journal).value()).first->second.get();
}

Outbox::Destinations Outbox::AllDestinations() {
  std::vector<std::string> urls;
  Destinations all;
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator(folder_, ec)) {
    // Only regular files ending in .journal are considered.
    if (item.path().extension() != ".journal" || !item.is_regular_file()) continue;
    // The URL is the first line's payload.
    const Result<OpenedFile> opened = OpenRegularFile(item.path().string());
    if (!opened.ok()) continue;
    // One read of up to 64 KiB is taken for the header line.
    std::string head(1 << 16, '\0');
    const ssize_t n = ::read(opened->fd.Get(), head.data(), head.size());
    head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    const std::string_view first(head.data(), std::min(head.find('\n'), head.size()));
    const auto parts = SplitSpaces(first);
    if (parts.size() == 6 && parts[0] == "D") {
      const auto url = FromHex(parts[3]);
      // A URL that does not decode, or is empty, is skipped without a word.
      if (!url || url->empty()) continue;
      // A journal whose URL no longer parses is reported in refused and never opened.
      if (const Result<WebUrl> web = ParseWebUrl(*url); !web.ok()) {
        all.refused.push_back(PrintablePath(item.path().string()) + ": " + web.error());
        continue;
      }
      urls.push_back(*url);
    }
  }
  // Sorted, so the order does not depend on the directory's.
  std::sort(urls.begin(), urls.end());
  std::sort(all.refused.begin(), all.refused.end());
  for (const auto& url : urls) {
    Result<OutboxJournal*> j = Destination(url);
    if (j.ok()) {
      all.journals.push_back(j.value());
    } else {
      // Each failure overwrites the last; only the final one is kept.
      all.status = std::move(j).failure();
    }
  }
  return all;
}

}  // namespace norvala
