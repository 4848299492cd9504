#include "ui/list_models.h"

#include <algorithm>
#include <climits>

#include "ui/window_widgets.h"

namespace norvala {

namespace {

int ClampRows(std::size_t n) { return static_cast<int>(std::min<std::size_t>(n, INT_MAX)); }

}  // namespace

OutputsModel::OutputsModel(const DecoderCore& core, QObject* parent) : QAbstractListModel(parent), core_(core) {}

int OutputsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant OutputsModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  const std::string line = core_.Outputs()[static_cast<std::size_t>(index.row())];
  return Latin1(line);
}

void OutputsModel::Sync() {
  const int n = ClampRows(core_.Outputs().size());
  if (n <= rows_) return;  // only ever appended to
  beginInsertRows(QModelIndex(), rows_, n - 1);
  rows_ = n;
  endInsertRows();
}

HexDumpModel::HexDumpModel(const DecoderCore& core, QObject* parent) : QAbstractListModel(parent), core_(core) {}

int HexDumpModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant HexDumpModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  std::string line;
  core_.AppendHexDumpLine(static_cast<std::size_t>(index.row()), line);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return Latin1(line);
}

void HexDumpModel::Sync() {
  const int n = ClampRows(core_.HexDumpCount());
  if (n < rows_) {
    Reload();
    return;
  }
  if (n == rows_) return;
  beginInsertRows(QModelIndex(), rows_, n - 1);
  rows_ = n;
  endInsertRows();
}

void HexDumpModel::Reload() {
  beginResetModel();
  rows_ = ClampRows(core_.HexDumpCount());
  endResetModel();
}

}  // namespace norvala
