#include "ui/tabs/hexdump_tab.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>

#include "core/decode/decoder_core.h"
#include "ui/list_models.h"
#include "ui/window_widgets.h"

namespace norvala {

namespace {

// A right-aligned label whose text stands on its lower edge: digits have no
// descent, so all of them show in the few rows below what covers its top.
class BottomLineLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics fm(font());
    p.drawText(width() - fm.horizontalAdvance(text()), height(), text());
  }
};

}  // namespace

std::string HexDumpFilterText(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (const QChar c : text) bytes += c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '\0';
  return bytes;
}

HexDumpTab::HexDumpTab(DecoderCore& core, QWidget* page) : QObject(page), core_(core) {
  model_ = new HexDumpModel(core_, this);
  list_ = MakeList(page, model_, Twips(120, 480, 10935, 4680));
  list_->setObjectName(QStringLiteral("List6"));
  list_->setItemDelegate(new WidestLineDelegate([model = model_] { return model->WidestLine(); }, list_));
  filterBox_ = new QCheckBox(QStringLiteral("filter for string:"), page);
  filterBox_->setObjectName(QStringLiteral("Check2"));
  // Up to the filter box: the laid-out 1335 twips clip the caption's colon.
  filterBox_->setGeometry(Twips(120, 5280, 1425, 195));
  filterText_ = new QLineEdit(page);
  filterText_->setObjectName(QStringLiteral("Text6"));
  filterText_->setGeometry(Twips(1560, 5280, 4335, 285));
  // textChanged, not textEdited: File > Open emptying the box filters too.
  connect(filterText_, &QLineEdit::textChanged, this, &HexDumpTab::FilterChanged);
  // The number of lines the list holds. Its place reaches into the list's
  // lower edge: it lies beneath the list, so that the list's scroll bar and
  // its arrow stay in reach, and shows its digits in the strip below it.
  count_ = new BottomLineLabel(page);
  count_->setGeometry(Twips(9960, 5040, 975, 255));
  count_->setObjectName(QStringLiteral("Label13"));
  count_->stackUnder(list_);
}

void HexDumpTab::ShowCount() { ShowFitted(count_, QString::number(model_->rowCount())); }

void HexDumpTab::Reload() {
  model_->Reload();
  ShowCount();
}

void HexDumpTab::Sync() {
  model_->Sync();
  ShowCount();
}

void HexDumpTab::Clear() {
  model_->Reload();
  filterText_->clear();
  filterBox_->setChecked(false);
}

void HexDumpTab::FilterChanged() {
  // Only narrows: lines taken out come back with the next File > Open alone.
  if (filterBox_->isChecked()) core_.FilterHexDump(HexDumpFilterText(filterText_->text()));
  Reload();
}

}  // namespace norvala
