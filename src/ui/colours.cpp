/*
 * Maps the user's colour choice to and from its settings name, builds explicit light and dark
 * palettes for Fusion, and derives each colour the window picks itself from a palette, so that it
 * reads on a light or a dark one. IsDark splits palettes by window lightness, and Mix blends two
 * colours for the grid, axis and stale-text shades. ApplyColourChoice keeps static state: the
 * style and palette in force while System was chosen, captured on leaving System, so that choosing
 * System again restores them.
 */
#include "ui/colours.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace norvala {

namespace {

// `a` moved the share `t` (0..1) of the way to `b`.
QColor Mix(const QColor& a, const QColor& b, double t) {
  // Rounds to nearest by adding 0.5 before truncating: a=0, b=255, t=0.5 gives 127.5 + 0.5, so
  // 128. Alpha is not mixed, so the result is opaque.
  const auto channel = [t](int x, int y) { return static_cast<int>(x + (y - x) * t + 0.5); };
  return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

}  // namespace

// System and any value outside the enum both end at the final return, "system".
QString ColourChoiceName(ColourChoice choice) {
  switch (choice) {
    case ColourChoice::Light:
      return QStringLiteral("light");
    case ColourChoice::Dark:
      return QStringLiteral("dark");
    case ColourChoice::System:
      break;
  }
  return QStringLiteral("system");
}

// The comparison is case-sensitive: "Light" or an empty name reads as System.
ColourChoice ColourChoiceFromName(const QString& name) {
  if (name == QLatin1String("light")) return ColourChoice::Light;
  if (name == QLatin1String("dark")) return ColourChoice::Dark;
  return ColourChoice::System;
}

// The nine-colour constructor fills every colour group; the setColor calls below without a group
// also set all groups.
QPalette LightPalette() {
  // Fusion's own light palette.
  QPalette p(QColor(0, 0, 0), QColor(239, 239, 239), QColor(255, 255, 255), QColor(159, 159, 159),
             QColor(184, 184, 184), QColor(0, 0, 0), QColor(255, 255, 255), QColor(255, 255, 255),
             QColor(239, 239, 239));
  p.setColor(QPalette::Midlight, QColor(202, 202, 202));
  p.setColor(QPalette::Shadow, QColor(118, 118, 118));
  p.setColor(QPalette::AlternateBase, QColor(247, 247, 247));
  p.setColor(QPalette::ToolTipBase, QColor(255, 255, 220));
  p.setColor(QPalette::ToolTipText, QColor(0, 0, 0));
  p.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
  p.setColor(QPalette::Highlight, QColor(48, 140, 198));
  p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
  p.setColor(QPalette::Link, QColor(0, 0, 255));
  p.setColor(QPalette::LinkVisited, QColor(255, 0, 255));
  // The Disabled overrides must come after the all-group settings above, which would otherwise
  // overwrite them.
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, QColor(190, 190, 190));
  }
  p.setColor(QPalette::Disabled, QPalette::Base, QColor(239, 239, 239));
  p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(145, 145, 145));
  return p;
}

QPalette DarkPalette() {
  const QColor text(230, 230, 230);
  QPalette p(text, QColor(60, 60, 64), QColor(90, 90, 95), QColor(20, 20, 22), QColor(28, 28, 30), text,
             QColor(255, 255, 255), QColor(30, 30, 32), QColor(45, 45, 48));
  p.setColor(QPalette::Midlight, QColor(72, 72, 76));
  p.setColor(QPalette::Shadow, QColor(0, 0, 0));
  p.setColor(QPalette::AlternateBase, QColor(40, 40, 43));
  p.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
  p.setColor(QPalette::Highlight, QColor(47, 102, 179));
  p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
  p.setColor(QPalette::Link, QColor(120, 175, 255));
  p.setColor(QPalette::LinkVisited, QColor(190, 145, 255));
  p.setColor(QPalette::BrightText, QColor(255, 110, 110));
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, QColor(125, 125, 125));
  }
  p.setColor(QPalette::Disabled, QPalette::Base, QColor(45, 45, 48));
  p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
  return p;
}

// For example, the dark palette's window (60, 60, 64) has a lightness of about 62 and counts as
// dark; the light one's (239, 239, 239) does not.
bool IsDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

QPalette CurrentPalette(const QWidget* widget) {
  // resolve fills every role not set on the widget itself from the application's palette for that
  // widget.
  return widget->palette().resolve(QApplication::palette(widget));
}

LevelLook LookOf(AlarmLevel level, bool dark) {
  // One row per level, ok first. Tints light enough for black text on a
  // light palette and dark enough for light text on a dark one; strong
  // colours that stand out from the white or the dark chart and boxes; a
  // border whose style and width grow with the severity and a sign of its
  // own, so that the level reads without colour too.
  struct Row {
    QRgb lightTint, lightStrong, darkTint, darkStrong;
    const char16_t* mark;
    const char* border;
    int width;
  };
  // Indexed by the AlarmLevel value, so the rows must follow the enum's order. The first row's
  // tints are never read, because the tint stays an invalid QColor for Ok.
  static constexpr Row kRows[kAlarmLevelCount] = {
      {0, qRgb(0, 0, 0), 0, qRgb(230, 230, 230), u"", "none", 0},
      {qRgb(214, 234, 255), qRgb(30, 100, 200), qRgb(28, 58, 102), qRgb(110, 170, 255), u"!", "dotted", 2},
      {qRgb(255, 232, 130), qRgb(184, 134, 11), qRgb(92, 76, 0), qRgb(235, 200, 60), u"!!", "dashed", 2},
      {qRgb(255, 204, 153), qRgb(230, 110, 0), qRgb(110, 54, 0), qRgb(255, 150, 60), u"!!!", "solid", 2},
      {qRgb(255, 190, 190), qRgb(210, 0, 0), qRgb(120, 28, 28), qRgb(255, 100, 100), u"\u2716", "solid", 3},
      {qRgb(240, 190, 255), qRgb(140, 0, 170), qRgb(88, 32, 110), qRgb(220, 130, 255), u"\u2716\u2716", "double", 3},
  };
  const Row& r = kRows[static_cast<std::size_t>(level)];
  QColor tint;
  if (level != AlarmLevel::Ok) tint = QColor(dark ? r.darkTint : r.lightTint);
  return {tint, QColor(dark ? r.darkStrong : r.lightStrong), QString::fromUtf16(r.mark), QString::fromLatin1(r.border),
          r.width};
}

// The charted colours replace the palette's ones first, and stale then blends whichever text is in
// force. For example, charted on a light palette: black text halfway to (255, 255, 192) gives
// (128, 128, 96).
BoxColours ValueBoxColours(const QPalette& palette, bool charted, bool stale) {
  // The old window's yellow on a light palette; a muted one, still light,
  // on a dark palette, so that the charted box stands out from the dark ones.
  BoxColours c{palette.color(QPalette::Base), palette.color(QPalette::Text)};
  if (charted) c = IsDark(palette) ? BoxColours{QColor(214, 200, 100), QColor(0, 0, 0)}
                                   : BoxColours{QColor(255, 255, 192), QColor(0, 0, 0)};
  if (stale) c.text = Mix(c.text, c.back, 0.5);
  return c;
}

ChartColours ChartColoursFor(const QPalette& palette) {
  const QColor back = palette.color(QPalette::Base);
  const QColor text = palette.color(QPalette::Text);
  ChartColours c;
  c.background = back;
  c.text = text;
  // On a white base with black text, grid is 15% of the way, (217, 217, 217), and axis 55%, (115,
  // 115, 115).
  c.grid = Mix(back, text, 0.15);
  c.axis = Mix(back, text, 0.55);
  if (IsDark(palette)) {
    c.series = QColor(90, 150, 230);
    c.seriesEdge = QColor(160, 200, 255);
    c.overlay = QColor(245, 150, 60);
    c.separator = QColor(240, 100, 100);
  } else {
    c.series = QColor(58, 110, 180);
    c.seriesEdge = QColor(24, 58, 110);
    c.overlay = QColor(214, 110, 20);
    c.separator = QColor(200, 40, 40);
  }
  return c;
}

void ApplyColourChoice(ColourChoice choice) {
  // What System gives back: the style and palette in force before Light or
  // Dark replaced them.
  static ColourChoice inForce = ColourChoice::System;
  static QString systemStyle;
  static QPalette systemPalette;
  // Repeating the choice in force changes nothing, and so does a first call with System.
  if (choice == inForce) return;
  // The system style and palette are captured only when leaving System. A switch from Light to
  // Dark thus keeps them, instead of saving Fusion as the system look.
  if (inForce == ColourChoice::System) {
    systemStyle = QApplication::style()->name();
    systemPalette = QApplication::palette();
  }
  const QString style = choice == ColourChoice::System ? systemStyle : QStringLiteral("fusion");
  // The style is recreated only when its name differs, compared without case. If QStyleFactory
  // cannot make the style, the current one stays and only the palette changes.
  if (QApplication::style()->name().compare(style, Qt::CaseInsensitive) != 0) {
    if (QStyle* made = QStyleFactory::create(style)) QApplication::setStyle(made);
  }
  switch (choice) {
    case ColourChoice::System:
      QApplication::setPalette(systemPalette);
      break;
    case ColourChoice::Light:
      QApplication::setPalette(LightPalette());
      break;
    case ColourChoice::Dark:
      QApplication::setPalette(DarkPalette());
      break;
  }
  inForce = choice;
}

}  // namespace norvala
