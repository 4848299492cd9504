#include "net/outbox.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

__extension__ typedef unsigned __int128 Wide;

constexpr Wide kFnvPrime = (static_cast<Wide>(0x0000000001000000ULL) << 64) | 0x000000000000013BULL;
constexpr Wide kFnvOffset = (static_cast<Wide>(0x6c62272e07bb0142ULL) << 64) | 0x62b821756295c58dULL;

void AppendHexOf(std::string& out, std::string_view bytes) {
  if (bytes.empty()) {
    out += '-';
    return;
  }
  const std::size_t at = out.size();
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
  const FrameId id = IdHasher().Add(body).Id();
  char text[17];
  std::snprintf(text, sizeof text, "%08llx", static_cast<unsigned long long>(id.lo & 0xffffffffULL));
  return text;
}

std::vector<std::string_view> SplitSpaces(std::string_view line) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  while (at <= line.size()) {
    const auto space = line.find(' ', at);
    const auto end = space == std::string_view::npos ? line.size() : space;
    parts.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

std::string JournalLine(char type, const FrameId& id, std::int64_t day, std::string_view payload,
                        std::string_view answer) {
  std::string line;
  line.reserve(64 + 2 * (payload.size() + answer.size()));
  line += type;
  line += ' ';
  line += IdText(id);
  line += ' ';
  line += std::to_string(day);
  line += ' ';
  AppendHexOf(line, payload);
  line += ' ';
  AppendHexOf(line, answer);
  line += ' ';
  line += Check(line);
  line += '\n';
  return line;
}

// The outbox's own files: the lock, the journals and the temporary files of
// their rewrites. Other files someone put there are not ours to change.
bool IsOutboxFile(const std::string& name) {
  return name == "lock" || name.ends_with(".journal") || (name.starts_with(".norvala-") && name.ends_with(".tmp"));
}

// Narrows the folder to 0700 and its own files to 0600. What was narrowed,
// to be said when the folder is an earlier one; "" when nothing was.
Result<std::string> NarrowOutbox(const std::string& folder) {
  const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st {};
  if (!dir.Valid() || ::fstat(dir.Get(), &st) != 0) {
    return Failure{"cannot open the outbox " + folder + ": " + std::strerror(errno), errno};
  }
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
    if (::fstatat(dir.Get(), name.c_str(), &f, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(f.st_mode)) continue;
    if ((f.st_mode & 077) == 0) continue;
    if (::fchmodat(dir.Get(), name.c_str(), 0600, 0) != 0) {
      return Failure{"cannot narrow " + folder + "/" + name + " to mode 0600: " + std::strerror(errno), errno};
    }
    ++files;
  }
  if (ec) return Failure{"cannot read the outbox " + folder + ": " + ec.message(), ec.value()};
  std::string said;
  if (folderWide) said = "the folder to 0700";
  if (files > 0) said += (said.empty() ? "" : ", ") + std::to_string(files) + (files == 1 ? " file" : " files") + " to 0600";
  return said;
}

std::string FolderOf(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + fallback;
}

}  // namespace

IdHasher::IdHasher() : hi_(static_cast<std::uint64_t>(kFnvOffset >> 64)), lo_(static_cast<std::uint64_t>(kFnvOffset)) {}

IdHasher& IdHasher::Add(std::string_view bytes) {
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
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(v >> (8 * i));
  return Add(std::string_view(bytes, 8));
}

FrameId IdHasher::Id() const { return {hi_, lo_}; }

std::string IdText(const FrameId& id) {
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(id.hi),
                static_cast<unsigned long long>(id.lo));
  return text;
}

std::int64_t TodayDays() { return static_cast<std::int64_t>(std::time(nullptr)) / 86400; }

// --- OutboxJournal ---------------------------------------------------------

OutboxJournal::~OutboxJournal() {
  (void)Flush();  // nothing is left to tell of a failure here
}

Result<std::unique_ptr<OutboxJournal>> OutboxJournal::Open(const std::string& path, const std::string& url,
                                                           std::int64_t today) {
  std::unique_ptr<OutboxJournal> journal(new OutboxJournal(path, url));
  journal->today_ = today;
  if (Status loaded = journal->Load(today); !loaded.ok()) return std::move(loaded).failure();
  return journal;
}

Status OutboxJournal::Load(std::int64_t today) {
  std::string text;
  const Result<OpenedFile> opened = OpenRegularFile(path_);
  if (opened.ok()) {
    char block[1 << 16];
    for (;;) {
      const ssize_t n = ::read(opened->fd.Get(), block, sizeof block);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Failure{std::string("cannot read ") + path_ + ": " + std::strerror(errno), errno};
      if (n == 0) break;
      text.append(block, static_cast<std::size_t>(n));
    }
  } else if (opened.errnum() != ENOENT) {
    return Failure{"cannot read " + path_ + ": " + opened.error(), opened.errnum()};
  }

  std::size_t superseded = 0;
  bool expired = false;
  std::size_t start = 0;
  // A last line without its line feed was torn by a crash: it is left out,
  // and the rewrite below drops it from the file.
  bool torn = false;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string::npos) {
      torn = true;
      break;
    }
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    const auto parts = SplitSpaces(line);
    if (parts.size() != 6 || parts[0].size() != 1 || parts[1].size() != 32 ||
        Check(line.substr(0, line.size() - parts[5].size())) != parts[5]) {
      torn = true;  // garbled: rewrite without it
      continue;
    }
    const auto hi = Hex64(parts[1].substr(0, 16));
    const auto lo = Hex64(parts[1].substr(16));
    auto payload = FromHex(parts[3]);
    auto answer = FromHex(parts[4]);
    char* dayEnd = nullptr;
    const long long day = std::strtoll(std::string(parts[2]).c_str(), &dayEnd, 10);
    if (!hi || !lo || !payload || !answer) continue;
    ++lines_;
    if (parts[0][0] == 'D') continue;
    const FrameId id{*hi, *lo};
    if (const auto known = entries_.find(id); known != entries_.end()) {
      ++superseded;
      // This program queues an identity once, with one payload, and queues
      // it again only when it was rejected, with that payload. Any other
      // queueing line, however well its check reads, would send other bytes
      // under a frame's identity or bring back an answered frame: set aside.
      const Entry& e = known->second;
      if (parts[0][0] == 'Q' && (e.state == OutboxState::Acknowledged || (!payload->empty() && *payload != e.payload))) {
        ++setAside_;
        continue;
      }
    }
    Apply(parts[0][0], id, day, std::move(*payload), std::move(*answer));
  }
  for (const auto& [id, e] : entries_) {
    if (e.state != OutboxState::Queued && today - e.day > kOutboxKeepDays) expired = true;
  }
  if (lines_ == 0 || torn || expired || superseded > entries_.size() + 1000) return Compact(today);
  return OpenForAppend();
}

void OutboxJournal::SetState(Entry& e, OutboxState state) {
  --counts_[static_cast<std::size_t>(e.state)];
  e.state = state;
  ++counts_[static_cast<std::size_t>(state)];
}

void OutboxJournal::Apply(char type, const FrameId& id, std::int64_t day, std::string payload, std::string answer) {
  auto found = entries_.find(id);
  if (found == entries_.end()) {
    if (type != 'Q' && type != 'R' && type != 'A') return;
    Entry e;
    e.state = OutboxState::Queued;
    e.day = day;
    e.seq = nextSeq_++;
    e.payload = std::move(payload);
    ++counts_[0];
    found = entries_.emplace(id, std::move(e)).first;
    queued_.emplace(found->second.seq, id);
    payload.clear();
  }
  Entry& e = found->second;
  e.day = day;
  if (!payload.empty()) e.payload = std::move(payload);
  switch (type) {
    case 'Q':
      if (e.state != OutboxState::Queued) {
        SetState(e, OutboxState::Queued);
        e.seq = nextSeq_++;
        queued_.emplace(e.seq, id);
        e.answer.clear();
      }
      break;
    case 'A':
      if (e.state == OutboxState::Queued) queued_.erase(e.seq);
      SetState(e, OutboxState::Acknowledged);
      e.payload.clear();
      e.payload.shrink_to_fit();
      e.answer.clear();
      break;
    case 'R':
      if (e.state == OutboxState::Queued) queued_.erase(e.seq);
      SetState(e, OutboxState::Rejected);
      e.answer = std::move(answer);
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
  fd_.Reset(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd_.Valid()) broken_ = Failure{"cannot write " + path_ + ": " + std::strerror(errno), errno};
  return broken_;
}

Status OutboxJournal::Append(char type, const FrameId& id, std::string_view payload, std::string_view answer) {
  if (!fd_.Valid()) return Broken();
  pending_ += JournalLine(type, id, today_, payload, answer);
  ++lines_;
  // Large writes; whole lines only, so a crash tears at most the last one.
  return pending_.size() < (1u << 20) ? Status() : Flush();
}

Status OutboxJournal::Flush() {
  if (!fd_.Valid()) return Broken();
  if (pending_.empty()) return Status();
  const Status written = WriteAllToFd(fd_.Get(), pending_.data(), pending_.size());
  pending_.clear();
  if (!written.ok()) {
    broken_ = Failure{"cannot write " + path_ + ": " + written.error(), written.errnum()};
    fd_.Reset();  // nothing more goes after a failed write
  }
  return broken_;
}

Status OutboxJournal::Broken() const {
  return broken_.ok() ? Status(Failure{"cannot write " + path_ + ": not open", EBADF}) : broken_;
}

Status OutboxJournal::Add(const FrameId& id, std::string_view payload) {
  if (entries_.count(id) != 0) return Failure{"already in the outbox", 0};
  if (Status s = Append('Q', id, payload, {}); !s.ok()) return s;
  Apply('Q', id, today_, std::string(payload), {});
  return Status();
}

Status OutboxJournal::Acknowledge(const FrameId& id) {
  if (Status s = Append('A', id, {}, {}); !s.ok()) return s;
  Apply('A', id, today_, {}, {});
  return Status();
}

Status OutboxJournal::Reject(const FrameId& id, std::string_view answer) {
  // An empty answer would read back as none; a rejection always says something.
  const std::string said = answer.empty() ? std::string("(no answer text)") : std::string(answer);
  if (Status s = Append('R', id, {}, said); !s.ok()) return s;
  Apply('R', id, today_, {}, said);
  return Status();
}

Status OutboxJournal::Sync() {
  if (Status s = Flush(); !s.ok()) return s;
  if (::fdatasync(fd_.Get()) != 0) return Failure{"cannot sync " + path_ + ": " + std::strerror(errno), errno};
  return Status();
}

std::size_t OutboxJournal::RetryRejected() {
  std::vector<FrameId> rejected;
  for (const auto& [id, e] : entries_) {
    if (e.state == OutboxState::Rejected) rejected.push_back(id);
  }
  // In the order they first arrived.
  std::sort(rejected.begin(), rejected.end(),
            [this](const FrameId& a, const FrameId& b) { return entries_[a].seq < entries_[b].seq; });
  std::size_t n = 0;
  for (const auto& id : rejected) {
    if (!Append('Q', id, entries_[id].payload, {})) break;
    Apply('Q', id, today_, {}, {});
    ++n;
  }
  anyRejected_ = false;
  return n;
}

const OutboxJournal::Entry* OutboxJournal::Find(const FrameId& id) const {
  const auto found = entries_.find(id);
  return found == entries_.end() ? nullptr : &found->second;
}

std::vector<FrameId> OutboxJournal::QueuedInOrder() const {
  std::vector<FrameId> ids;
  ids.reserve(queued_.size());
  for (const auto& [seq, id] : queued_) ids.push_back(id);
  return ids;
}

std::string OutboxJournal::LastRejection() const {
  if (!anyRejected_) return {};
  const Entry* e = Find(lastRejected_);
  return e != nullptr && e->state == OutboxState::Rejected ? e->answer : std::string();
}

Status OutboxJournal::Compact(std::int64_t today) {
  std::vector<std::pair<std::uint64_t, FrameId>> order;
  order.reserve(entries_.size());
  for (auto it = entries_.begin(); it != entries_.end();) {
    const Entry& e = it->second;
    if (e.state != OutboxState::Queued && today - e.day > kOutboxKeepDays) {
      --counts_[static_cast<std::size_t>(e.state)];
      it = entries_.erase(it);
      continue;
    }
    order.emplace_back(e.seq, it->first);
    ++it;
  }
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  ReplacingFile file(path_);
  Status s = file.Open();
  std::string block = JournalLine('D', FrameId{}, today, url_, {});
  std::size_t lines = 1;
  for (const auto& [seq, id] : order) {
    const Entry& e = entries_[id];
    const char type = e.state == OutboxState::Queued ? 'Q' : e.state == OutboxState::Acknowledged ? 'A' : 'R';
    block += JournalLine(type, id, e.day, e.payload, e.answer);
    ++lines;
    if (block.size() > (1u << 20)) {
      if (s.ok()) s = file.Write(block.data(), block.size());
      block.clear();
    }
  }
  if (s.ok()) s = file.Write(block.data(), block.size());
  if (s.ok()) s = file.Commit(/*syncToDisk=*/true);
  if (!s.ok()) return Failure{"cannot write " + path_ + ": " + s.error(), s.errnum()};
  lines_ = lines;
  return OpenForAppend();
}

// --- Outbox ----------------------------------------------------------------

Outbox::~Outbox() {
  journals_.clear();  // before the lock goes
}

std::string Outbox::DefaultFolder() {
  return FolderOf("XDG_STATE_HOME", "/.local/state") + "/norvala-decoder/outbox";
}

Result<std::unique_ptr<Outbox>> Outbox::Open(const std::string& folder) {
  std::error_code ec;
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
  outbox->today_ = TodayDays();
  return outbox;
}

Result<OutboxJournal*> Outbox::Destination(const std::string& url) {
  if (const auto found = journals_.find(url); found != journals_.end()) return found->second.get();
  if (Result<WebUrl> web = ParseWebUrl(url); !web.ok()) return std::move(web).failure();
  char name[40];
  const FrameId id = IdHasher().Add(url).Id();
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
  return journals_.emplace(url, std::move(journal).value()).first->second.get();
}

Outbox::Destinations Outbox::AllDestinations() {
  std::vector<std::string> urls;
  Destinations all;
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator(folder_, ec)) {
    if (item.path().extension() != ".journal" || !item.is_regular_file()) continue;
    // The URL is the first line's payload.
    const Result<OpenedFile> opened = OpenRegularFile(item.path().string());
    if (!opened.ok()) continue;
    std::string head(1 << 16, '\0');
    const ssize_t n = ::read(opened->fd.Get(), head.data(), head.size());
    head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    const std::string_view first(head.data(), std::min(head.find('\n'), head.size()));
    const auto parts = SplitSpaces(first);
    if (parts.size() == 6 && parts[0] == "D") {
      const auto url = FromHex(parts[3]);
      if (!url || url->empty()) continue;
      if (const Result<WebUrl> web = ParseWebUrl(*url); !web.ok()) {
        all.refused.push_back(PrintablePath(item.path().string()) + ": " + web.error());
        continue;
      }
      urls.push_back(*url);
    }
  }
  std::sort(urls.begin(), urls.end());
  std::sort(all.refused.begin(), all.refused.end());
  for (const auto& url : urls) {
    Result<OutboxJournal*> j = Destination(url);
    if (j.ok()) {
      all.journals.push_back(j.value());
    } else {
      all.status = std::move(j).failure();
    }
  }
  return all;
}

}  // namespace norvala
