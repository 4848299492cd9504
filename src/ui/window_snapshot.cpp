// The "S" button: the client area copied into Picture2's image, saved as a
// BMP named after the log, and handed to the converter.

#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QSaveFile>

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

  // Written beside its target and renamed into place: a picture that cannot
  // be written whole leaves an earlier one as it was.
  const auto writeBmp = [this](const std::string& path, std::string& reason) {
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::WriteOnly)) {
      reason = file.errorString().toLocal8Bit().toStdString();
      return false;
    }
    QImageWriter writer(&file, "BMP");
    if (!writer.write(picture2Image_)) {
      reason = writer.errorString().toLocal8Bit().toStdString();
      return false;
    }
    if (!file.commit()) {
      reason = file.errorString().toLocal8Bit().toStdString();
      return false;
    }
    return true;
  };
  const SnapshotResult result = SaveSnapshot(ImagePath(), CurrentLogPath(), writeBmp, programStarter_);
  label3_->setText(QFile::decodeName(QByteArray::fromStdString(result.status)));
}

}  // namespace norvala
