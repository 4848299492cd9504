/*
 * Two Qt list models show the core's output lines and hex dump lines without copying the lists,
 * and a delegate sizes their rows. rowCount reports a count that Sync keeps in step, and data
 * fetches each line from the core only when a view asks for it. Sync first retires the rows the
 * core dropped from the front, by comparing the core's drop counter with the last value seen, and
 * then announces the rows appended since. Reload resets the whole model. WidestLine gives a width
 * in characters, and WidestLineDelegate multiplies it by the width of '0' to give every row one
 * size.
 */
#include "ui/list_models.h"

#include <algorithm>
#include <climits>

#include "ui/window_widgets.h"

namespace norvala {

namespace {

// Qt counts rows in int, so a larger size is capped, e.g. 3000000000 becomes 2147483647.
int ClampRows(std::size_t n) { return static_cast<int>(std::min<std::size_t>(n, INT_MAX)); }

}  // namespace

OutputsModel::OutputsModel(const DecoderCore& core, QObject* parent) : QAbstractListModel(parent), core_(core) {}

// A flat list: only the invisible root has children.
int OutputsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant OutputsModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  // While dropped rows are being removed, the rows still have their old numbers.
  const int row = index.row() - removing_;
  if (row < 0) return {};
  const std::string line = core_.Outputs()[static_cast<std::size_t>(row)];
  return Latin1(line);
}

void OutputsModel::Reload() {
  beginResetModel();
  rows_ = 0;
  widest_ = 0;
  measured_ = 0;
  // The drop counter is taken as it stands now, so that drops from before the reset are not
  // removed again from the emptied model. Sync then inserts every line.
  dropped_ = core_.OutputsDropped();
  endResetModel();
  Sync();
}

void OutputsModel::Sync() {
  // A live session drops the oldest lines beyond its cap.
  const std::uint64_t dropped = core_.OutputsDropped() - dropped_;
  if (dropped > 0) {
    // Only rows the model had announced can be removed, e.g. 5 lines dropped with rows_ at 2
    // removes 2.
    const int gone = static_cast<int>(std::min<std::uint64_t>(dropped, static_cast<std::uint64_t>(rows_)));
    dropped_ = core_.OutputsDropped();
    if (gone > 0) {
      removing_ = gone;
      beginRemoveRows(QModelIndex(), 0, gone - 1);
      rows_ -= gone;
      // The measured mark moves down with the rows, so that lines already measured are not
      // measured again.
      measured_ = std::max(measured_ - gone, 0);
      // Cleared before endRemoveRows, because from then on the view numbers rows as the core does.
      removing_ = 0;
      endRemoveRows();
    }
  }
  const int n = ClampRows(core_.Outputs().size());
  // A count that is not above rows_ has nothing to insert.
  if (n <= rows_) return;
  beginInsertRows(QModelIndex(), rows_, n - 1);
  rows_ = n;
  endInsertRows();
}

int OutputsModel::WidestLine() const {
  // Only the rows not yet measured are read, and the mutable cache lets a const call keep them.
  for (; measured_ < rows_; ++measured_) {
    widest_ = std::max(widest_, ClampRows(core_.Outputs().LineLength(static_cast<std::size_t>(measured_))));
  }
  return widest_;
}

HexDumpModel::HexDumpModel(const DecoderCore& core, QObject* parent) : QAbstractListModel(parent), core_(core) {}

int HexDumpModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant HexDumpModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  // While dropped rows are being removed, the rows still have their old numbers.
  const int row = index.row() - removing_;
  if (row < 0) return {};
  std::string line;
  // The signal is emitted through a const_cast because data is const. The line is still shown with
  // whatever was appended.
  if (!core_.AppendHexDumpLine(static_cast<std::size_t>(row), line)) emit const_cast<HexDumpModel*>(this)->BytesGone();
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return Latin1(line);
}

void HexDumpModel::Sync() {
  // A live session drops the oldest frames beyond its cap.
  const std::uint64_t dropped = core_.HexDumpDropped() - dropped_;
  if (dropped > 0) {
    const int gone = static_cast<int>(std::min<std::uint64_t>(dropped, static_cast<std::uint64_t>(rows_)));
    dropped_ = core_.HexDumpDropped();
    if (gone > 0) {
      removing_ = gone;
      beginRemoveRows(QModelIndex(), 0, gone - 1);
      rows_ -= gone;
      // Both marks move down with the rows. If either now falls among the dropped rows (e.g.
      // longestRow_ 1 with 3 gone gives -2), both are found again over all remaining rows.
      longestRow_ -= gone;
      highestRow_ -= gone;
      removing_ = 0;
      endRemoveRows();
      if (longestRow_ < 0 || highestRow_ < 0) {
        longestRow_ = highestRow_ = -1;
        if (rows_ > 0) TakeUp(0, rows_ - 1);
      }
    }
  }
  const int n = ClampRows(core_.HexDumpCount());
  // Fewer lines than rows means the list was cleared or narrowed, which inserts cannot express.
  if (n < rows_) {
    Reload();
    return;
  }
  if (n == rows_) return;
  // The new rows are taken up before they are announced, so that a view sizing them during the
  // insert already sees their width.
  TakeUp(rows_, n - 1);
  beginInsertRows(QModelIndex(), rows_, n - 1);
  rows_ = n;
  endInsertRows();
}

void HexDumpModel::Reload() {
  beginResetModel();
  dropped_ = core_.HexDumpDropped();
  rows_ = ClampRows(core_.HexDumpCount());
  longestRow_ = -1;
  highestRow_ = -1;
  // Runs inside the reset, so WidestLine is right when views reread.
  if (rows_ > 0) TakeUp(0, rows_ - 1);
  endResetModel();
}

void HexDumpModel::TakeUp(int first, int last) {
  // Maps a row to its frame index and then to that frame's listing.
  const auto entry = [this](int row) {
    return core_.Listed(static_cast<std::size_t>(core_.HexDumpFrame(static_cast<std::size_t>(row))));
  };
  // The longest and highest so far are held here, not looked up per row:
  // rows read in order are found without a search.
  std::uint16_t longest = longestRow_ < 0 ? 0 : entry(longestRow_).payloadLength;
  std::uint64_t highest = highestRow_ < 0 ? 0 : entry(highestRow_).number;
  for (int row = first; row <= last; ++row) {
    const ListedFrame e = entry(row);
    // The comparison is strict, so on a tie the first row read keeps the mark.
    if (longestRow_ < 0 || e.payloadLength > longest) {
      longestRow_ = row;
      longest = e.payloadLength;
    }
    if (highestRow_ < 0 || e.number > highest) {
      highestRow_ = row;
      highest = e.number;
    }
  }
}

int HexDumpModel::WidestLine() const {
  // Gives 0 with no rows, or when the mark lies beyond the rows.
  if (longestRow_ < 0 || longestRow_ >= rows_) return 0;
  // A line is its prefix (tag and frame number) and its payload's dump; the
  // prefix grows only with the number.
  const auto parts = [this](int row) {
    std::string line;
    core_.AppendHexDumpLine(static_cast<std::size_t>(row), line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::string dump;
    core_.AppendPayloadDump(static_cast<std::size_t>(core_.HexDumpFrame(static_cast<std::size_t>(row))), dump);
    // The prefix is the line less its payload dump, e.g. 30 characters of line with a 20-character
    // dump leaves a prefix of 10.
    return std::pair{line.size() - dump.size(), dump.size()};
  };
  const std::size_t dump = parts(longestRow_).second;
  const std::size_t prefix = parts(highestRow_).first;
  // The widest prefix, taken from the highest frame number, plus the longest dump. The sum may
  // exceed every real line.
  return ClampRows(prefix + dump);
}

QSize WidestLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QSize base = QStyledItemDelegate::sizeHint(option, index);
  const QFontMetrics fm(option.font);
  const int ownText = fm.horizontalAdvance(index.data().toString());
  const int widest = fm.horizontalAdvance(QLatin1Char('0')) * widestLine_();
  // The row's own text width is swapped for the widest line's, and the style's padding is kept.
  // E.g. base 120, own text 80 and widest 300 give 340. The result is never narrower than base.
  return {std::max(base.width(), base.width() - ownText + widest), base.height()};
}

}  // namespace norvala
