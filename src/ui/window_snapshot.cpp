// The "S" button: the client area copied into Picture2's image, saved as a
// BMP named after the log, and handed to the converter.

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QLabel>

#include "base/replacing_file.h"
#include "ui/form1.h"

namespace norvala {

void Form1::Command2_Click() {
  // As many pixels as Picture2 has, from the client area's top left corner.
  // Rendering the widgets rather than reading the screen gives the same
  // pixels, also where another window covers this one, and works on any
  // platform; device pixels stay 1:1 with the layout's pixels.
  const QSize size = picture2_->size();
  picture2Image_ = QImage(size, QImage::Format_RGB32);
  picture2Image_.fill(client_->palette().color(QPalette::Window));
  client_->render(&picture2Image_, QPoint(), QRegion(QRect(QPoint(), size)));

  // Encoded in memory, then written whole through the one replacing writer:
  // a picture that cannot be written whole leaves an earlier one as it was.
  const auto writeBmp = [this](const std::string& path, std::string& reason) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "BMP");
    if (!writer.write(picture2Image_)) {
      reason = writer.errorString().toLocal8Bit().toStdString();
      return false;
    }
    return WriteWholeFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                          /*syncToDisk=*/true, reason);
  };
  const SnapshotResult result = SaveSnapshot(ImagePath(), CurrentLogPath(), writeBmp, programStarter_);
  label3_->setText(QFile::decodeName(QByteArray::fromStdString(result.status)));
}

}  // namespace norvala
