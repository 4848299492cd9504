#include "ui/tabs/channel_panels.h"

// The panels and their channel rows are a table; the selection is exclusive
// over all 99 buttons across panels, so it is kept here, not by Qt.

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "ui/window_widgets.h"

namespace norvala {

namespace {

// Channel rows: 240 twips apart from y = 360 inside their panel.
constexpr int kRowTop = 360;
constexpr int kRowPitch = 240;
constexpr int kRowHeight = 240;
constexpr int kEmptyRow = -1;

struct PanelSpec {
  int frame;  // FrameN
  const char* caption;
  int tab;  // page of SSTab1
  int left, top, width, height;
  std::vector<int> rows;  // channel per row, kEmptyRow for an empty row
};

// The panels and their channel rows, top to bottom.
const std::vector<PanelSpec>& Panels() {
  static const std::vector<PanelSpec> panels = [] {
    auto range = [](int first, int last) {
      std::vector<int> v;
      for (int c = first; c <= last; ++c) v.push_back(c);
      return v;
    };
    auto join = [](std::initializer_list<std::vector<int>> parts) {
      std::vector<int> v;
      for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
      return v;
    };
    const std::vector<int> gap{kEmptyRow};
    return std::vector<PanelSpec>{
        {1, "EPS ", 0, 120, 480, 2655, 5055, range(27, 45)},
        {2, "Power", 0, 2880, 480, 2655, 5055, join({range(16, 23), gap, range(4, 12)})},
        {3, "SPB / MPPT", 0, 5640, 480, 2655, 5055,
         {1, 2, 3, kEmptyRow, 13, 14, 15, kEmptyRow, 24, 25, 26, kEmptyRow, 46, 47, 48, kEmptyRow, 50, 49}},
        {4, "COM HK", 0, 8400, 480, 2655, 5055, {51, 54, 56, 57, 58, kEmptyRow, 52, 53, 55}},
        {6, "CDHS HK", 1, 120, 480, 5415, 5055, join({{59}, range(60, 65), gap, range(68, 77)})},
        {7, "Gyro 0", 4, 120, 480, 2655, 1335, range(80, 82)},
        {8, "Gyro 1", 4, 2880, 480, 2655, 1335, range(83, 85)},
        {9, "Gyro 2", 4, 5640, 480, 2655, 1335, range(86, 88)},
        {10, "Gyro 3", 4, 8400, 480, 2655, 1335, range(89, 91)},
        {11, "Magn 0", 4, 120, 1920, 2655, 1335, range(92, 94)},
        {12, "Magn 1", 4, 2880, 1920, 2655, 1335, range(95, 97)},
        {13, "ADCS Temps", 4, 5640, 1920, 2775, 1335, {78, 79, 98}},
    };
  }();
  return panels;
}

// Where the rows of a panel put their three widgets (twips).
struct RowGeometry {
  int optionLeft, optionWidth, boxLeft, boxWidth, unitLeft, unitWidth;
};

RowGeometry RowGeometryFor(int frame, int channel) {
  if (frame == 6) {
    if (channel == 59) return {120, 1575, 1800, 3135, 5040, 255};
    return {120, 3495, 3720, 1215, 5040, 255};
  }
  const int boxWidth = (channel == 49 || channel == 50) ? 855 : 615;
  return {120, 1335, 1560, boxWidth, 2280, 255};
}

void SetCharted(QLineEdit* box, bool charted) {
  if (box->property(kBoxCharted).toBool() == charted) return;
  box->setProperty(kBoxCharted, charted);
  ShowValueBox(box);
}

}  // namespace

ChannelPanels::ChannelPanels(const std::array<QWidget*, 6>& pages, QWidget* client) : QObject(client) {
  for (const PanelSpec& entry : Panels()) {
    auto* panel = new Panel(QString::fromLatin1(entry.caption), pages[static_cast<std::size_t>(entry.tab)]);
    panel->setObjectName(QStringLiteral("Frame%1").arg(entry.frame));
    panel->setGeometry(Twips(entry.left, entry.top, entry.width, entry.height));
    frames_[static_cast<std::size_t>(entry.frame)] = panel;
  }

  std::array<bool, kChannelCount> placed{};
  for (const PanelSpec& entry : Panels()) {
    Panel* panel = frames_[static_cast<std::size_t>(entry.frame)];
    for (std::size_t row = 0; row < entry.rows.size(); ++row) {
      const int channel = entry.rows[row];
      if (channel == kEmptyRow) continue;
      MakeRow(panel, channel, entry.frame, kRowTop + kRowPitch * static_cast<int>(row));
      placed[static_cast<std::size_t>(channel)] = true;
    }
  }
  // Channels 0, 66 and 67 have no visible row: their widgets exist, out of
  // sight and out of reach.
  for (std::size_t c = 0; c < placed.size(); ++c) {
    if (placed[c]) continue;
    MakeRow(client, static_cast<int>(c), 0, 0);
    PlaceOutOfSight(option1_[c]);
    PlaceOutOfSight(text1_[c]);
    if (unit_[c] != nullptr) PlaceOutOfSight(unit_[c]);
  }

  // The on-board time of the last EPS record, under the COM panel's rows.
  label4_ = MakeLabel(frames_[4], QString(), Twips(120, 4440, 2295, 255));
  label4_->setObjectName(QStringLiteral("Label4"));
  QFont bold = client->font();
  bold.setPointSizeF(9.75);
  bold.setBold(true);
  label4_->setFont(bold);
}

void ChannelPanels::MakeRow(QWidget* parent, int channel, int frame, int top) {
  const auto c = static_cast<std::size_t>(channel);
  const Channel& ch = ChannelTable[c];
  const RowGeometry g = RowGeometryFor(frame, channel);
  auto* option = new QRadioButton(Latin1(ch.caption), parent);
  option->setObjectName(QStringLiteral("Option1_%1").arg(channel));
  // The selection is made exclusive over all 99 buttons by Select, across panels.
  option->setAutoExclusive(false);
  option->setGeometry(Twips(g.optionLeft, top, g.optionWidth, kRowHeight));
  connect(option, &QRadioButton::clicked, this, [this, channel] {
    if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) {
      emit OverlayClicked(channel);
    } else {
      emit SelectClicked(channel);
    }
  });
  option1_[c] = option;

  auto* box = new QLineEdit(parent);
  box->setObjectName(QStringLiteral("Text1_%1").arg(channel));
  box->setGeometry(Twips(g.boxLeft, top, g.boxWidth, kRowHeight));
  box->setTextMargins(1, 0, 1, 0);
  // Shown values: selectable for copying with the mouse, never edited and
  // no Tab stop (the option buttons are the keyboard's path).
  box->setReadOnly(true);
  box->setFocusPolicy(Qt::ClickFocus);
  ShowValueBox(box);
  text1_[c] = box;

  if (ch.unitLabel != UnitLabel::Absent) {
    auto* unit = new QLabel(Latin1(ch.unit), parent);
    unit->setObjectName(QStringLiteral("Unit_%1").arg(channel));
    unit->setGeometry(Twips(g.unitLeft, top, g.unitWidth, kRowHeight));
    unit_[c] = unit;
    if (ch.unitLabel == UnitLabel::Hidden) PlaceOutOfSight(unit);
  }
}

Panel* ChannelPanels::Frame(int n) const {
  return n >= 0 && n < static_cast<int>(frames_.size()) ? frames_[static_cast<std::size_t>(n)] : nullptr;
}

void ChannelPanels::Select(int channel) {
  if (channel < 0 || channel >= kChannelCount) return;
  selected_ = channel;
  for (std::size_t i = 0; i < option1_.size(); ++i) {
    if (static_cast<int>(i) == channel) continue;
    SetCharted(text1_[i], false);
    option1_[i]->setChecked(false);
  }
  const auto c = static_cast<std::size_t>(channel);
  option1_[c]->setChecked(true);
  SetCharted(text1_[c], true);
}

void ChannelPanels::KeepSelectionTicked(int channel) {
  if (channel < 0 || channel >= kChannelCount) return;
  option1_[static_cast<std::size_t>(channel)]->setChecked(channel == selected_);
}

}  // namespace norvala
