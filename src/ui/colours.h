#pragma once
// The window's colours in one place: the user's choice of colours (View >
// Colours: System, Light or Dark), the palettes Light and Dark give, and
// every colour the window picks itself (level tints and marks, the charted
// channel's highlight, a stale value's text, the charts), each suited to the
// palette it is drawn on, light or dark.

#include <QColor>
#include <QPalette>
#include <QString>

#include "core/health/limits.h"

class QWidget;

namespace norvala {

enum class ColourChoice { System, Light, Dark };
// The name the settings file keeps ("system", "light", "dark"); a name it
// does not know reads as System.
QString ColourChoiceName(ColourChoice choice);
ColourChoice ColourChoiceFromName(const QString& name);

// The explicit palettes of Light and Dark, for the Fusion style.
QPalette LightPalette();
QPalette DarkPalette();
// Whether a palette is a dark one: its window darker than mid-grey.
bool IsDark(const QPalette& palette);
// The palette a widget is about to have: the roles set on it, the rest from
// the application's palette as it is now. A change of the application's
// palette reaches the widgets a turn of the event loop later; colours
// chosen at once (a new window, the choice's own handler) read this.
QPalette CurrentPalette(const QWidget* widget);

// How a level looks wherever the window shows it, on a light or a dark
// palette: the tint behind a value at that level (invalid for ok, which
// keeps the palette's own colours), the strong colour of its border and
// chart line, and marks that need no colour (a sign, a border's style and
// width). Text on a tint is the palette's text colour: light tints on a
// light palette, dark ones on a dark one.
struct LevelLook {
  QColor tint;
  QColor strong;
  QString mark;         // "" for ok
  QString borderStyle;  // a CSS border style: dotted, dashed, solid, double
  int borderWidth = 0;
};
LevelLook LookOf(AlarmLevel level, bool dark);

// A value box's back and text colours: the palette's base and text, or the
// charted channel's yellow highlight; a stale value's text half way to the
// back colour.
struct BoxColours {
  QColor back;
  QColor text;
};
BoxColours ValueBoxColours(const QPalette& palette, bool charted, bool stale);

// The charts' colours on a palette: the background (the palette's base), the
// labels, the grid, the series, the second series and the pass separators.
struct ChartColours {
  QColor background;
  QColor text;
  QColor grid;
  QColor axis;
  QColor series;
  QColor seriesEdge;
  QColor overlay;
  QColor separator;
};
ChartColours ChartColoursFor(const QPalette& palette);

// Sets the application's style and palette for a choice: Light and Dark use
// Fusion with their palette; System gives back the style and palette the
// application had before the first choice was applied.
void ApplyColourChoice(ColourChoice choice);

}  // namespace norvala
