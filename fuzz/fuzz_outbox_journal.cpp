// An outbox journal of any content, as a crash, a full disk or a hand could
// leave it. Read, it is compacted and read again: the same queue in the same
// order, the same states, the same payloads read back. Whatever it holds,
// reading it never fails but for the file system.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz_check.h"
#include "net/outbox.h"

namespace {

using namespace norvala;

constexpr std::int64_t kToday = 20436;

using State = std::map<std::string, std::tuple<int, std::string>>;  // id -> state, payload

State Snapshot(const OutboxJournal& j, const std::vector<FrameId>& ids) {
  State s;
  for (const FrameId& id : ids) {
    const OutboxJournal::Entry* e = j.Find(id);
    FUZZ_CHECK(e != nullptr);
    std::string payload = "(none)";
    if (e->state != OutboxState::Acknowledged) {
      const Result<std::string> read = j.Payload(id);
      FUZZ_CHECK(read.ok());
      payload = read.value();
    }
    s[IdText(id)] = {static_cast<int>(e->state), payload};
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzFolder folder("norvala-fuzz-journal");
  const std::string path = (folder.path / "d.journal").string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto opened = OutboxJournal::Open(path, "http://127.0.0.1/sids", kToday);
  FUZZ_CHECK(opened.ok());
  std::unique_ptr<OutboxJournal> j = std::move(opened).value();
  const std::vector<FrameId> queued = j->QueuedInOrder();
  FUZZ_CHECK(queued.size() == j->Count(OutboxState::Queued));
  // Every identity the journal knows, whatever its state: the queued ones in
  // order, then those the file names in answered lines.
  std::vector<FrameId> known = queued;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (std::size_t at = 0; (at = text.find(' ', at)) != std::string::npos; ++at) {
    if (at + 33 > text.size()) break;
    const std::string hex = text.substr(at + 1, 32);
    if (hex.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
    const FrameId id{std::strtoull(hex.substr(0, 16).c_str(), nullptr, 16), std::strtoull(hex.substr(16).c_str(), nullptr, 16)};
    if (j->Find(id) != nullptr) known.push_back(id);
  }
  const State before = Snapshot(*j, known);
  const std::size_t counts[3] = {j->Count(OutboxState::Queued), j->Count(OutboxState::Acknowledged),
                                 j->Count(OutboxState::Rejected)};

  FUZZ_CHECK(j->Compact(kToday).ok());
  j.reset();
  opened = OutboxJournal::Open(path, "http://127.0.0.1/sids", kToday);
  FUZZ_CHECK(opened.ok());
  j = std::move(opened).value();
  FUZZ_CHECK(j->QueuedInOrder() == queued);
  FUZZ_CHECK(j->Count(OutboxState::Queued) == counts[0]);
  FUZZ_CHECK(j->Count(OutboxState::Acknowledged) == counts[1]);
  FUZZ_CHECK(j->Count(OutboxState::Rejected) == counts[2]);
  FUZZ_CHECK(Snapshot(*j, known) == before);
  // Read once more without a rewrite: nothing moves.
  j.reset();
  opened = OutboxJournal::Open(path, "http://127.0.0.1/sids", kToday);
  FUZZ_CHECK(opened.ok());
  FUZZ_CHECK(opened.value()->QueuedInOrder() == queued);
  return 0;
}
