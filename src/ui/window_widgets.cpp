#include "ui/window_widgets.h"

#include <QFontDatabase>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

#include "ui/colours.h"

namespace norvala {

namespace {

// The page of a tab strip: the tab widget's frame below the tabs.
class TabPage : public QWidget {
 public:
  TabPage(QTabBar* bar, QWidget* parent) : QWidget(parent), bar_(bar) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QStyleOptionTabWidgetFrame opt;
    opt.initFrom(this);
    const int top = bar_->height() - 1;
    opt.rect = QRect(0, top, width(), height() - top);
    opt.shape = QTabBar::RoundedNorth;
    opt.tabBarSize = bar_->size();
    opt.leftCornerWidgetSize = QSize(0, 0);
    opt.rightCornerWidgetSize = QSize(0, 0);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, this);
  }

 private:
  QTabBar* bar_;
};

}  // namespace

QFont FixedPitchFont() {
  QFont f;
  if (QFontDatabase::families().contains(QStringLiteral("Courier New"))) {
    f = QFont(QStringLiteral("Courier New"));
  } else {
    f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  }
  f.setPointSizeF(8.25);
  return f;
}

void PlaceOutOfSight(QWidget* w) {
  w->move(kClientWidth + 40, w->y());
  w->hide();
}

QLabel* MakeLabel(QWidget* parent, const QString& text, QRect geometry, Qt::Alignment align) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(geometry);
  label->setAlignment(align | Qt::AlignVCenter);
  return label;
}

QListView* MakeList(QWidget* parent, QAbstractItemModel* model, QRect geometry) {
  auto* view = new QListView(parent);
  view->setGeometry(geometry);
  view->setModel(model);
  view->setUniformItemSizes(true);
  view->setFont(FixedPitchFont());
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  view->setTextElideMode(Qt::ElideNone);
  // Laid out in one pass: a batched layout starts again with every row a
  // live session adds, and the rows it has not reached cannot be scrolled to.
  view->setLayoutMode(QListView::SinglePass);
  return view;
}

bool AtListEnd(const QAbstractItemView& view) {
  const QScrollBar* bar = view.verticalScrollBar();
  return bar->value() >= bar->maximum();
}

QScrollBar* MakeSlider(QWidget* parent, int minimum, int maximum, int value, QRect geometry) {
  auto* bar = new QScrollBar(Qt::Horizontal, parent);
  bar->setRange(minimum, maximum);
  bar->setValue(value);
  bar->setTracking(false);
  bar->setGeometry(geometry);
  return bar;
}

bool ShowsWholeText(const QWidget* w, const QString& text) {
  if (const auto* box = qobject_cast<const QLineEdit*>(w)) {
    // The inner width a line edit gives its text: frame, text margins and
    // its own 2-pixel margin on each side.
    const int frame = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) : 0;
    const QMargins m = box->textMargins();
    const int room = box->width() - 2 * frame - m.left() - m.right() - 4;
    return QFontMetrics(box->font()).horizontalAdvance(text) <= room;
  }
  if (const auto* label = qobject_cast<const QLabel*>(w)) {
    // The label's own measure of its text, bearings included.
    if (label->text() == text) return label->sizeHint().width() <= label->width();
    const QMargins m = label->contentsMargins();
    const int room = label->width() - m.left() - m.right() - 2 * label->margin();
    return QFontMetrics(label->font()).boundingRect(text).width() <= room;
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
    // The indicator and its spacing, then the caption.
    const int textWidth = QFontMetrics(button->font()).horizontalAdvance(button->text());
    const int chrome = button->sizeHint().width() - textWidth;
    return chrome + QFontMetrics(button->font()).horizontalAdvance(text) <= button->width();
  }
  return true;
}

namespace {

void FitFont(QWidget* w, const QString& text) {
  // Back to the inherited face, then only as small as needed. A widget with
  // a style sheet (a value box with a level's border) would take an unset
  // font from the application, not from its parent: it is given its
  // parent's face.
  const bool sheet = w->testAttribute(Qt::WA_StyleSheet) && w->parentWidget() != nullptr;
  w->setFont(sheet ? w->parentWidget()->font() : QFont());
  if (ShowsWholeText(w, text)) return;
  const QFont base = w->parentWidget() != nullptr ? w->parentWidget()->font() : w->font();
  const int pixels = base.pixelSize() > 0 ? base.pixelSize() : 11;
  for (int px = pixels; px >= 8; --px) {
    for (int stretch : {85, 75, 68, 62}) {
      QFont f = base;
      f.setPixelSize(px);
      f.setStretch(stretch);
      w->setFont(f);
      if (ShowsWholeText(w, text)) return;
    }
  }
}

}  // namespace

namespace {

QString TipWithNotes(const QWidget* w, const QString& text) {
  QString tip = text;
  for (const char* which : {kAgeNote, kLevelNote}) {
    const QString note = w->property(which).toString();
    if (note.isEmpty()) continue;
    if (!tip.isEmpty()) tip += QLatin1Char('\n');
    tip += note;
  }
  return tip;
}

}  // namespace

void ShowFitted(QWidget* w, const QString& text) {
  const QString tip = TipWithNotes(w, text);
  if (auto* box = qobject_cast<QLineEdit*>(w)) {
    if (box->text() == text && box->toolTip() == tip) return;
    FitFont(w, text);
    box->setText(text);
    box->setCursorPosition(0);
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    if (label->text() == text && label->toolTip() == tip) return;
    label->setText(text);
    FitFont(w, text);
  }
  w->setToolTip(tip);
}

void SetBoxNote(QWidget* box, const char* which, const QString& note) {
  if (box->property(which).toString() == note && box->property(which).isValid() == !note.isEmpty()) return;
  box->setProperty(which, note.isEmpty() ? QVariant() : QVariant(note));
  const auto* edit = qobject_cast<QLineEdit*>(box);
  box->setToolTip(TipWithNotes(box, edit != nullptr ? edit->text() : box->toolTip()));
}

void ShowValueBox(QLineEdit* box) {
  // The window's palette: when it changes, the window has it before the
  // widgets inside it do.
  const QPalette around = CurrentPalette(box->window());
  const bool charted = box->property(kBoxCharted).toBool();
  const BoxColours colours = ValueBoxColours(around, charted, box->property(kBoxStale).toBool());
  // A level's tint, or the charted highlight, and the level's border; the
  // text keeps the palette's colour, which a stale value greys.
  QString sheet;
  const QVariant level = box->property(kBoxLevel);
  if (level.isValid()) {
    const LevelLook look = LookOf(static_cast<AlarmLevel>(level.toInt()), IsDark(around));
    sheet = QStringLiteral("QLineEdit { background: %1; border: %2px %3 %4; padding: 0px; }")
                .arg((charted ? colours.back : look.tint).name())
                .arg(look.borderWidth)
                .arg(look.borderStyle)
                .arg(look.strong.name());
  }
  // The style sheet first: taking one away gives the box back the palette
  // it had when the sheet came, which the palette below then replaces. A
  // new sheet also gives the box the application's font, and its border
  // takes room from the value: the value is fitted again.
  if (box->styleSheet() != sheet) {
    box->setStyleSheet(sheet);
    FitFont(box, box->text());
    if (box->property(kBoxStale).toBool()) {
      QFont slanted = box->font();
      slanted.setItalic(true);
      box->setFont(slanted);
    }
  }
  QPalette pal = around;
  pal.setColor(QPalette::Base, colours.back);
  pal.setColor(QPalette::Text, colours.text);
  if (box->palette() != pal) box->setPalette(pal);
}

void FitCaption(QWidget* w) {
  QString text;
  if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
  if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
  FitFont(w, text);
  w->setToolTip(text);
}

TabStrip::TabStrip(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)) {
  bar_->setExpanding(true);
  bar_->setDrawBase(false);
  bar_->setUsesScrollButtons(false);
  bar_->setElideMode(Qt::ElideNone);
  connect(bar_, &QTabBar::currentChanged, this, &TabStrip::ShowPage);
}

QWidget* TabStrip::AddPage(const QString& caption) {
  auto* page = new TabPage(bar_, this);
  page->setGeometry(rect());
  pages_.push_back(page);
  bar_->addTab(caption);
  bar_->raise();
  ShowPage(bar_->currentIndex());
  return page;
}

QString TabStrip::Caption(int i) const { return bar_->tabText(i); }
int TabStrip::CurrentIndex() const { return bar_->currentIndex(); }
void TabStrip::SetCurrentIndex(int i) { bar_->setCurrentIndex(i); }

void TabStrip::ShowPage(int i) {
  for (std::size_t k = 0; k < pages_.size(); ++k) pages_[k]->setVisible(static_cast<int>(k) == i);
  bar_->raise();
}

void TabStrip::resizeEvent(QResizeEvent*) {
  bar_->setGeometry(0, 0, width(), bar_->sizeHint().height());
  for (auto* page : pages_) page->setGeometry(rect());
}

Panel::Panel(const QString& caption, QWidget* parent) : QWidget(parent), caption_(caption) {}

void Panel::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void Panel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QFont bold = font();
  bold.setBold(true);
  const QFontMetrics fm(bold);
  const int top = fm.height() / 2;
  const QRect box = rect().adjusted(0, top, -1, -1);
  // Etched border: a dark line with a light one inside it.
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(box.adjusted(0, 0, -1, -1));
  p.setPen(palette().color(QPalette::Light));
  p.drawRect(box.adjusted(1, 1, 0, 0));
  if (!caption_.isEmpty()) {
    const int textWidth = fm.horizontalAdvance(caption_);
    const QRect textRect(6, 0, textWidth + 4, fm.height());
    p.fillRect(textRect, palette().color(QPalette::Window));
    p.setFont(bold);
    p.setPen(CaptionColour(palette()));
    p.drawText(textRect, Qt::AlignCenter, caption_);
  }
}

QColor Panel::CaptionColour(const QPalette& palette) {
  return palette.color(QPalette::Window).lightness() < 128 ? QColor(0xc0, 0xc0, 0xc0) : QColor(0x80, 0x80, 0x80);
}

ImageView::ImageView(bool stretch, QWidget* parent) : QFrame(parent), stretch_(stretch) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
}

void ImageView::SetImage(QImage image) {
  image_ = std::move(image);
  update();
}

void ImageView::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  const QRect inner = contentsRect();
  if (!image_.isNull()) {
    p.save();
    p.setClipRect(inner);
    if (stretch_) {
      p.drawImage(inner, image_);
    } else {
      p.drawImage(inner.topLeft(), image_);
    }
    p.restore();
  }
  // With the keyboard's focus: a ring in the desktop's highlight colour.
  if (hasFocus()) {
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.drawRect(rect().adjusted(1, 1, -1, -1));
  }
}

}  // namespace norvala
