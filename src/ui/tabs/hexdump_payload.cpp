// The HexDump tab in the window (its list, filter and count are a
// HexDumpTab) and the Telemetry menu's payload files. Both work on the core's
// lists; the window only forwards the command and shows the outcome.

#include "ui/form1.h"
#include "ui/tabs/hexdump_tab.h"
#include "ui/list_models.h"
#include "ui/local_path.h"

namespace norvala {

void Form1::BuildHexDumpTab(QWidget* page) {
  hexDump_ = new HexDumpTab(core_, page);
  ui_.List6 = hexDump_->List6();
  ui_.List6Model = hexDump_->List6Model();
  ui_.Check2 = hexDump_->Check2();
  ui_.Text6 = hexDump_->Text6();
  ui_.Label13 = hexDump_->Label13();
  // Said once the view has painted, never from inside its painting.
  connect(ui_.List6Model, &HexDumpModel::BytesGone, this, &Form1::SayLogChanged, Qt::QueuedConnection);
}

void Form1::HexDumpChanged() { hexDump_->Reload(); }

void Form1::Text6_Change() {
  hexDump_->FilterChanged();
  SayLogChanged();
}

void Form1::SayLogChanged() {
  const std::string log = core_.TakeChangedLog();
  if (log.empty()) return;
  SetStatus(QStringLiteral("The log %1 changed since it was decoded: its rows show that the bytes are gone")
                .arg(PathText(log)));
}

void Form1::WritePayloadFile_Click(PayloadForm form) {
  const PayloadFileResult result = WritePayloadFile(core_, form);
  // A changed log is said by the failure itself.
  if (!result.written.ok()) core_.TakeChangedLog();
  // A file written says nothing, as before; only a failure is reported.
  if (!result.written.ok()) SetStatus(PathText(result.written.error()));
}

}  // namespace norvala
