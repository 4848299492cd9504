// The HexDump tab's filter and the Telemetry menu's payload files. Both work
// on the core's lists; the window only forwards the command and shows the
// outcome.

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include "ui/form1.h"

namespace norvala {

std::string HexDumpFilterText(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (const QChar c : text) bytes += c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '\0';
  return bytes;
}

void Form1::Text6_Change() {
  // Only narrows: lines taken out come back with the next File > Open alone.
  if (check2_->isChecked()) core_.FilterHexDump(HexDumpFilterText(text6_->text()));
  HexDumpChanged();
}

void Form1::WritePayloadFile_Click(PayloadForm form) {
  const PayloadFileResult result = WritePayloadFile(core_, form);
  // A file written says nothing, as before; only a failure is reported.
  if (!result.status.empty()) label3_->setText(QFile::decodeName(QByteArray::fromStdString(result.status)));
}

}  // namespace norvala
