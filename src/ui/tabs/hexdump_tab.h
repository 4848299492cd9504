#pragma once
// The HexDump tab: the tagged hex dump line of every data frame (List6), the
// filter that narrows it (Check2, Text6) and the number of its lines
// (Label13). It owns its widgets and reads the core's list; Form1 places it
// and forwards File > Open's clearing.

#include <QObject>
#include <QString>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QWidget;

namespace norvala {

class DecoderCore;
class HexDumpModel;

// The filter box's text as the single-byte text the HexDump lines are made
// of. A character that no single-byte text holds can occur in no line; it
// becomes NUL, which no line holds either, not Latin-1's "?" substitute.
std::string HexDumpFilterText(const QString& text);

class HexDumpTab : public QObject {
  Q_OBJECT

 public:
  // Builds the tab's widgets on `page`.
  HexDumpTab(DecoderCore& core, QWidget* page);

  QListView* List6() const { return list_; }
  HexDumpModel* List6Model() const { return model_; }
  QCheckBox* Check2() const { return filterBox_; }
  QLineEdit* Text6() const { return filterText_; }
  QLabel* Label13() const { return count_; }

  // The core narrowed or cleared the list: read it anew, with its count.
  void Reload();
  // Lines the core added at the end: taken up, with the count.
  void Sync();
  // Before a new batch: every line read anew, the filter text emptied (its
  // change handling runs when it held text) and the filter box unticked.
  void Clear();
  // Every change of the filter text: narrows the list while the filter box
  // is ticked, then shows the count.
  void FilterChanged();

 private:
  void ShowCount();

  DecoderCore& core_;
  HexDumpModel* model_ = nullptr;
  QListView* list_ = nullptr;
  QCheckBox* filterBox_ = nullptr;
  QLineEdit* filterText_ = nullptr;
  QLabel* count_ = nullptr;
};

}  // namespace norvala
