#pragma once
// List2 (Outputs) and List6 (HexDump) as Qt models over the core's lists:
// a view asks for the rows it shows, so a batch of a million frames costs
// the window nothing per frame. Texts are single-byte (Latin-1).

#include <QAbstractListModel>

#include "core/decoder_core.h"

namespace norvala {

// List2: the TLM and CAM lines of every batch since start-up (append-only).
class OutputsModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit OutputsModel(const DecoderCore& core, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Takes up the lines the core has added since the last call.
  void Sync();

 private:
  const DecoderCore& core_;
  int rows_ = 0;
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

 private:
  const DecoderCore& core_;
  int rows_ = 0;
};

}  // namespace norvala
