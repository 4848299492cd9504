// The "S" button: the client area copied into Picture2's image, saved as a
// BMP named after the log, and handed to the converter.

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QPushButton>

#include "base/replacing_file.h"
#include "ui/form1.h"
#include "ui/window_widgets.h"
#include "ui/local_path.h"

namespace norvala {

void Form1::BuildSnapshotButton() {
  ui_.Command2 = new QPushButton(QStringLiteral("S"), ui_.Client);
  ui_.Command2->setObjectName(QStringLiteral("Command2"));
  ui_.Command2->setGeometry(Twips(120, 11640, 495, 315));
  connect(ui_.Command2, &QPushButton::clicked, this, &Form1::Command2_Click);

  // The snapshot's off-screen buffer: never shown, always as large as the
  // client area.
  ui_.Picture2 = new QWidget(ui_.Client);
  ui_.Picture2->setObjectName(QStringLiteral("Picture2"));
  ui_.Picture2->hide();
  ui_.Picture2->setGeometry(ui_.Client->rect());
}

void Form1::Command2_Click() {
  // As many pixels as Picture2 has, from the client area's top left corner.
  // Rendering the widgets rather than reading the screen gives the same
  // pixels, also where another window covers this one, and works on any
  // platform; device pixels stay 1:1 with the layout's pixels.
  const QSize size = ui_.Picture2->size();
  picture2Image_ = QImage(size, QImage::Format_RGB32);
  picture2Image_.fill(ui_.Client->palette().color(QPalette::Window));
  ui_.Client->render(&picture2Image_, QPoint(), QRegion(QRect(QPoint(), size)));

  // Encoded in memory, then written whole through the one replacing writer:
  // a picture that cannot be written whole leaves an earlier one as it was.
  const auto writeBmp = [this](const std::string& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "BMP");
    if (!writer.write(picture2Image_)) return Status(Failure{writer.errorString().toLocal8Bit().toStdString(), 0});
    return WriteWholeFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                          /*syncToDisk=*/true);
  };
  const SnapshotResult result = SaveSnapshot(ImagePath(), CurrentLogPath(), writeBmp, programStarter_);
  SetStatus(PathText(result.status));
}

}  // namespace norvala
