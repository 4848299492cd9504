// The HexDump tab (the list of data frames, its filter and its count) and
// the Telemetry menu's payload files. Both work on the core's lists; the
// window only forwards the command and shows the outcome.

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>

#include "ui/form1.h"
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

void Form1::BuildHexDumpTab(QWidget* page) {
  ui_.List6Model = new HexDumpModel(core_, this);
  ui_.List6 = MakeList(page, ui_.List6Model, Twips(120, 480, 10935, 4680));
  ui_.List6->setObjectName(QStringLiteral("List6"));
  // Said once the view has painted, never from inside its painting.
  connect(ui_.List6Model, &HexDumpModel::BytesGone, this, &Form1::SayLogChanged, Qt::QueuedConnection);
  ui_.List6->setItemDelegate(
      new WidestLineDelegate([model = ui_.List6Model] { return model->WidestLine(); }, ui_.List6));
  ui_.Check2 = new QCheckBox(QStringLiteral("filter for string:"), page);
  ui_.Check2->setObjectName(QStringLiteral("Check2"));
  // Up to the filter box: the laid-out 1335 twips clip the caption's colon.
  ui_.Check2->setGeometry(Twips(120, 5280, 1425, 195));
  ui_.Text6 = new QLineEdit(page);
  ui_.Text6->setObjectName(QStringLiteral("Text6"));
  ui_.Text6->setGeometry(Twips(1560, 5280, 4335, 285));
  // textChanged, not textEdited: File > Open emptying the box filters too.
  connect(ui_.Text6, &QLineEdit::textChanged, this, &Form1::Text6_Change);
  // The number of lines the list holds. Its place reaches into the list's
  // lower edge: it lies beneath the list, so that the list's scroll bar and
  // its arrow stay in reach, and shows its digits in the strip below it.
  ui_.Label13 = new BottomLineLabel(page);
  ui_.Label13->setGeometry(Twips(9960, 5040, 975, 255));
  ui_.Label13->setObjectName(QStringLiteral("Label13"));
  ui_.Label13->stackUnder(ui_.List6);
}

void Form1::HexDumpChanged() {
  ui_.List6Model->Reload();
  ShowFitted(ui_.Label13, QString::number(ui_.List6Model->rowCount()));
}

void Form1::Text6_Change() {
  // Only narrows: lines taken out come back with the next File > Open alone.
  if (ui_.Check2->isChecked()) core_.FilterHexDump(HexDumpFilterText(ui_.Text6->text()));
  HexDumpChanged();
  SayLogChanged();
}

void Form1::SayLogChanged() {
  const std::string log = core_.TakeChangedLog();
  if (log.empty()) return;
  SetStatus(QStringLiteral("The log %1 changed since it was decoded: its rows show that the bytes are gone")
                .arg(QFile::decodeName(QByteArray::fromStdString(log))));
}

void Form1::WritePayloadFile_Click(PayloadForm form) {
  const PayloadFileResult result = WritePayloadFile(core_, form);
  // A changed log is said by the failure itself.
  if (!result.written.ok()) core_.TakeChangedLog();
  // A file written says nothing, as before; only a failure is reported.
  if (!result.written.ok()) SetStatus(QFile::decodeName(QByteArray::fromStdString(result.written.error())));
}

}  // namespace norvala
