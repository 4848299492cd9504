#pragma once
// List2 (Outputs) and List6 (HexDump) as Qt models over the core's lists:
// a view asks for the rows it shows, so a batch of a million frames costs
// the window nothing per frame. Texts are single-byte (Latin-1).

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <functional>

#include "core/decode/decoder_core.h"

namespace norvala {

// List2: the TLM and CAM lines of every batch since start-up (a live
// session drops the oldest beyond its cap).
class OutputsModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit OutputsModel(const DecoderCore& core, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Takes up the lines the core has added since the last call.
  void Sync();
  // Reads the list anew (after the core started over).
  void Reload();
  // The length of the longest line, in characters. Lines are measured when
  // a view asks, not as they come: the list is often not shown at all.
  int WidestLine() const;

 private:
  const DecoderCore& core_;
  int rows_ = 0;
  mutable int widest_ = 0;
  mutable int measured_ = 0;  // rows measured for widest_
  std::uint64_t dropped_ = 0;  // the core's OutputsDropped() last seen
  int removing_ = 0;           // rows the core dropped, while their removal is announced
};

// List6: the tagged hex dump line of each data frame of the batch, as the
// HexDump filter leaves them. Lines are shown without their CR LF.
class HexDumpModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit HexDumpModel(const DecoderCore& core, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Takes up lines appended since the last call.
  void Sync();
  // Reads the list anew (after it was cleared or narrowed).
  void Reload();
  // The length of the longest line, in characters, or a little more: the
  // longest payload's dump behind the widest prefix. Found from the frames'
  // lengths, so that no line is written out to measure it.
  int WidestLine() const;

 signals:
  // A row's log no longer holds the bytes decoded from it.
  void BytesGone();

 private:
  void TakeUp(int first, int last);

  const DecoderCore& core_;
  int rows_ = 0;
  std::uint64_t dropped_ = 0;  // the core's HexDumpDropped() last seen
  int removing_ = 0;           // rows the core dropped, while their removal is announced
  // The rows with the longest payload and with the highest frame number.
  int longestRow_ = -1;
  int highestRow_ = -1;
};

// Sizes every line of a list to its model's widest line, so that the list
// scrolls sideways to the end of its longest line whichever row the view
// measures; one size for all rows keeps a million of them fast. For lists
// in a fixed-pitch face.
class WidestLineDelegate : public QStyledItemDelegate {
 public:
  WidestLineDelegate(std::function<int()> widestLine, QObject* parent)
      : QStyledItemDelegate(parent), widestLine_(std::move(widestLine)) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  std::function<int()> widestLine_;
};

}  // namespace norvala
