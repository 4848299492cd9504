#pragma once
// Small widgets that stand in for the old platform's controls: the tab strip
// SSTab, the frames around the panels, and picture boxes that keep a copy of
// what is drawn on them.

#include <QFont>
#include <QFrame>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <string_view>
#include <vector>

#include "core/view/window_rules.h"

class QAbstractItemModel;
class QLabel;
class QLineEdit;
class QAbstractItemView;
class QListView;
class QScrollBar;
class QTabBar;

namespace norvala {

// A rectangle as the layout gives it, in twips.
inline QRect Twips(int left, int top, int width, int height) {
  return {Px(left), Px(top), Px(width), Px(height)};
}

// The client area of the window's fixed layout: the least size of the window's.
inline constexpr int kClientWidth = 760;
inline constexpr int kClientHeight = 805;

// Beyond the right edge of the client area, as on the old platform, and
// hidden so that neither the pointer nor the keyboard reaches it.
void PlaceOutOfSight(QWidget* w);

// A single-byte text of the core as shown: one character per byte.
inline QString Latin1(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

// The fixed-pitch face of the lists.
QFont FixedPitchFont();
// A label at `geometry`, its text vertically centred.
QLabel* MakeLabel(QWidget* parent, const QString& text, QRect geometry, Qt::Alignment align = Qt::AlignLeft);
// A list over `model`: one line per row, never elided, in the fixed-pitch face.
QListView* MakeList(QWidget* parent, QAbstractItemModel* model, QRect geometry);
// Whether a list is scrolled to its end (or has nothing to scroll): a live
// session's list left there follows the rows that arrive.
bool AtListEnd(const QAbstractItemView& view);
// A horizontal slider that reports its value on a click or when the thumb
// is let go, not while it is dragged (the old platform's Change event).
QScrollBar* MakeSlider(QWidget* parent, int minimum, int maximum, int value, QRect geometry);

// Whether a box or label shows all of its text at its size and font.
bool ShowsWholeText(const QWidget* w, const QString& text);
// Sets `text` and, when it would be cut, a smaller or narrower face of the
// widget's font in which it fits (down to 8 pixels, 62 % wide), so that no
// value is ever cut; the whole text is also the tooltip. For value boxes
// (QLineEdit), labels and option buttons or check boxes.
void ShowFitted(QWidget* w, const QString& text);
// A value box's tooltip is its whole value followed by its notes, each on a
// line of its own: how old the value is, then its level. Setting one note
// keeps the others; an empty note is taken away.
inline constexpr char kAgeNote[] = "ageNote";
inline constexpr char kLevelNote[] = "levelNote";
void SetBoxNote(QWidget* box, const char* which, const QString& note);
// A value box's look follows three properties of it: whether its channel
// is the charted one (the yellow highlight behind the value), its value's
// level (an int, none for ok: a tint and a border whose style and width are
// the level's mark) and whether its value is stale (grey slanted text). The
// charted box keeps its highlight at any level, with the level's border
// around it, so that both show. ShowValueBox draws the box from them and
// from the window's palette, light or dark.
inline constexpr char kBoxCharted[] = "charted";
inline constexpr char kBoxLevel[] = "alarmLevel";
inline constexpr char kBoxStale[] = "stale";
void ShowValueBox(QLineEdit* box);
// Fits the widget's own caption, as ShowFitted.
void FitCaption(QWidget* w);

// The tab strip SSTab1: one row of tabs across the top; every page covers
// the whole control, so that positions inside a page are measured from the
// control's top left corner, as on the old platform.
class TabStrip : public QWidget {
  Q_OBJECT

 public:
  explicit TabStrip(QWidget* parent = nullptr);
  QWidget* AddPage(const QString& caption);
  int Count() const { return static_cast<int>(pages_.size()); }
  QWidget* Page(int i) const { return pages_[static_cast<std::size_t>(i)]; }
  QString Caption(int i) const;
  int CurrentIndex() const;
  void SetCurrentIndex(int i);
  QTabBar* Bar() const { return bar_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowPage(int i);
  QTabBar* bar_;
  std::vector<QWidget*> pages_;
};

// A frame (the old platform's Frame control): an etched border with a bold
// grey caption at its top left. Children are placed from the frame's own
// top left corner, caption area included.
class Panel : public QWidget {
  Q_OBJECT

 public:
  explicit Panel(const QString& caption, QWidget* parent = nullptr);
  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  // The caption's grey: darker on a light window, lighter on a dark one.
  static QColor CaptionColour(const QPalette& palette);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
};

// A picture box that keeps a copy of its picture and shows it again at
// every repaint. The picture is drawn at the inner area's top left corner,
// at its own size, or stretched over the inner area when `stretch` is set
// (the thumbnails' 160 x 120 scale).
class ImageView : public QFrame {
  Q_OBJECT

 public:
  explicit ImageView(bool stretch, QWidget* parent = nullptr);
  void SetImage(QImage image);
  const QImage& Image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool stretch_;
  QImage image_;
};

}  // namespace norvala
