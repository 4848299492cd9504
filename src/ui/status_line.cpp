#include "ui/status_line.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

#include "ui/status_fit.h"

namespace norvala {

namespace {

constexpr int kGap = 8;  // between parts

}  // namespace

StatusLine::StatusLine(QWidget* parent) : QWidget(parent), message_(new QLabel(this)), health_(new QLabel(this)) {
  setObjectName(QStringLiteral("StatusLine"));
  message_->setObjectName(QStringLiteral("Label3"));
  health_->setObjectName(QStringLiteral("LinkHealth"));
  health_->hide();
}

void StatusLine::AddPart(QWidget* part) {
  part->setParent(this);
  parts_.push_back(part);
  LayOut();
}

void StatusLine::SetMessage(const QString& text, const QString& elidableFolder) {
  text_ = text;
  folder_ = elidableFolder;
  LayOut();
}

void StatusLine::SetHealth(std::vector<std::string> forms, const QString& tip) {
  forms_ = std::move(forms);
  health_->setToolTip(tip);
  health_->setVisible(!forms_.empty());
  LayOut();
}

bool StatusLine::event(QEvent* e) {
  // A part's text or visibility changed (its owner's doing), or the line's width.
  if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Resize) {
    // A text set on the message label itself (cleared, say) is the message.
    if (message_->text() != shown_) {
      text_ = message_->text();
      folder_.clear();
    }
    LayOut();
  }
  return QWidget::event(e);
}

int StatusLine::LeastMessageWidth(bool wholeHead) const {
  const QFontMetrics fm(message_->font());
  const int whole = fm.horizontalAdvance(text_);
  const int at = folder_.isEmpty() ? -1 : static_cast<int>(text_.lastIndexOf(folder_));
  if (at < 0) return wholeHead ? whole : std::min(whole, width() / 3);
  // What stands before the folder, whole or down to its first word or so
  // ("Live: ") and the folder's lead (" | recording to "); the folder at its
  // least, and the file name.
  const QString head = text_.left(at);
  const qsizetype cut = std::max<qsizetype>(0, head.lastIndexOf(QStringLiteral(" | ")));
  const QString start = wholeHead ? head : head.left(std::min<qsizetype>(cut, 6)) + QStringLiteral("\u2026") + head.mid(cut);
  return std::min(whole, fm.horizontalAdvance(start + QStringLiteral("\u2026/") + text_.mid(at + folder_.size())));
}

QString StatusLine::Elided(int room) const {
  const QFontMetrics fm(message_->font());
  const int at = folder_.isEmpty() ? -1 : static_cast<int>(text_.lastIndexOf(folder_));
  if (fm.horizontalAdvance(text_) <= room) return text_;
  if (at < 0) return fm.elidedText(text_, Qt::ElideRight, room);
  // The folder gives way before anything else, so that a file name after it
  // stays whole; then the end of what stands before it.
  QString head = text_.left(at);
  const QString tail = text_.mid(at + folder_.size());
  const int others = fm.horizontalAdvance(head) + fm.horizontalAdvance(tail);
  QString folder = fm.elidedText(folder_, Qt::ElideMiddle, std::max(0, room - others));
  if (folder.isEmpty()) folder = QStringLiteral("\u2026/");
  const int rest = room - fm.horizontalAdvance(folder) - fm.horizontalAdvance(tail);
  if (fm.horizontalAdvance(head) > rest) {
    // What leads up to the folder ("| recording to ") stays, and so does the
    // start of the line; the end of what lies between gives way.
    const qsizetype cut = std::max<qsizetype>(0, head.lastIndexOf(QStringLiteral(" | ")));
    const QString lead = head.mid(cut);
    head = fm.elidedText(head.left(cut), Qt::ElideRight, std::max(0, rest - fm.horizontalAdvance(lead))) + lead;
  }
  return head + folder + tail;
}

void StatusLine::LayOut() {
  // Setting the parts' texts asks for another layout; one pass is enough.
  if (layingOut_) return;
  layingOut_ = true;
  const int h = height();
  int right = width();
  // The right-hand parts take what their texts need, at most a quarter each
  // (their tooltips have the rest).
  for (auto it = parts_.rbegin(); it != parts_.rend(); ++it) {
    QWidget* part = *it;
    if (part->isHidden()) continue;
    const int w = std::min(part->sizeHint().width(), width() / 4);
    right -= w;
    part->setGeometry(right, 0, w, h);
    right -= kGap;
  }
  int messageRoom = std::max(0, right);
  if (!forms_.empty()) {
    // The health part gives up detail first so that the message is whole;
    // failing that, so that what stands before the folder is; failing that,
    // so that the message keeps its least.
    const QFontMetrics fm(health_->font());
    const auto width = [&fm](const std::string& s) { return fm.horizontalAdvance(QString::fromStdString(s)); };
    const int wants[] = {QFontMetrics(message_->font()).horizontalAdvance(text_), LeastMessageWidth(true),
                         LeastMessageWidth(false)};
    std::size_t form = 0;
    for (const int want : wants) {
      form = LongestFitting(forms_, right - kGap - want, width);
      if (width(forms_[form]) <= right - kGap - want) break;
    }
    const QString text = QString::fromStdString(forms_[form]);
    const int w = std::min(width(forms_[form]), std::max(0, right - kGap - LeastMessageWidth(false)));
    health_->setText(fm.horizontalAdvance(text) <= w ? text : fm.elidedText(text, Qt::ElideRight, w));
    health_->setGeometry(right - w, 0, w, h);
    messageRoom = std::max(0, right - w - kGap);
  }
  message_->setGeometry(0, 0, messageRoom, h);
  shown_ = Elided(messageRoom);
  message_->setText(shown_);
  layingOut_ = false;
}

}  // namespace norvala
