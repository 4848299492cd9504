/*
 * Keeps alarm changes in a deque bounded by kept_, oldest first, while open_ counts unacknowledged
 * changes to a level other than ok, per level. Rows are addressed newest first, so Row and
 * Acknowledge index from the back. Counts outlive a change's eviction; only Acknowledge,
 * AcknowledgeAll and Clear lower them.
 */
#include "core/health/alarm_list.h"

#include "base/csv_text.h"
#include "core/decode/batch_run.h"
#include "core/decode/export_names.h"
#include "base/text_conversions.h"

namespace norvala {

void AlarmList::OnAlarm(const RecordPlace& at, const AlarmChange& change) {
  // At the bound the oldest entry goes, but its open count stays.
  if (entries_.size() == kept_) {
    entries_.pop_front();
    ++dropped_;
  }
  entries_.push_back(AlarmEntry{std::string(at.timeText), change, false});
  // A return to ok needs no acknowledging and is never counted open.
  if (change.level != AlarmLevel::Ok) ++open_[static_cast<std::size_t>(change.level)];
}

void AlarmList::Clear() {
  entries_.clear();
  dropped_ = 0;
  open_.fill(0);
}

void AlarmList::Acknowledge(std::size_t row) {
  if (row >= entries_.size()) return;
  // Row 0 is the newest: with 3 entries, row 0 reads index 2.
  AlarmEntry& e = entries_[entries_.size() - 1 - row];
  // A second acknowledgement would count down twice, so it does nothing.
  if (e.acknowledged) return;
  e.acknowledged = true;
  if (e.change.level != AlarmLevel::Ok) --open_[static_cast<std::size_t>(e.change.level)];
}

void AlarmList::AcknowledgeAll() {
  for (AlarmEntry& e : entries_) e.acknowledged = true;
  // Zeroing also covers changes no longer kept, which no row can reach.
  open_.fill(0);
}

std::optional<AlarmLevel> AlarmList::WorstUnacknowledged() const {
  // Scans from the highest level index down and stops before index 0.
  for (int l = kAlarmLevelCount - 1; l > 0; --l) {
    if (open_[static_cast<std::size_t>(l)] > 0) return static_cast<AlarmLevel>(l);
  }
  return std::nullopt;
}

std::string AlarmList::Csv() const {
  std::string out = "utc,channel,name,value,previous,level,acknowledged\r\n";
  for (const AlarmEntry& e : entries_) {
    // The time text holds one character per log byte, so it is converted before being written.
    AppendCsvText(out, Latin1ToUtf8(e.timeText));
    out += ',';
    // A pass alarm leaves the channel field empty.
    if (e.change.channel != kPassAlarm) out += std::to_string(e.change.channel);
    out += ',';
    AppendCsvText(out, AlarmName(e.change));
    out += ',';
    AppendNumber(out, e.change.value);
    out += ',';
    out += AlarmLevelName(e.change.previous);
    out += ',';
    out += AlarmLevelName(e.change.level);
    out += e.acknowledged ? ",yes\r\n" : ",no\r\n";
  }
  return out;
}

const std::string& AlarmName(const AlarmChange& change) {
  static const std::string kPass = "pass";
  return change.channel == kPassAlarm ? kPass : ChannelExportName(change.channel);
}

void AppendAlarmFields(std::string& line, const AlarmChange& change) {
  line += AlarmName(change);
  line += '\t';
  AppendNumber(line, change.value);
  line += '\t';
  line += AlarmLevelName(change.previous);
  line += " -> ";
  line += AlarmLevelName(change.level);
}

}  // namespace norvala
