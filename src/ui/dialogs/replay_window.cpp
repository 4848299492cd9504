/*
 * Builds a small tool window of replay controls. User actions go out through the std::function
 * members, each called only when it is set. The window keeps no replay state of its own: the
 * button text, the position and the slider all come from the last Show call. Signals are blocked
 * while Show moves the handle, so only the user's moves reach seek.
 */
#include "ui/dialogs/replay_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "base/saturating.h"

namespace norvala {

ReplayWindow::ReplayWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName(QStringLiteral("ReplayWindow"));
  setWindowTitle(QStringLiteral("Replay"));
  auto* grid = new QGridLayout(this);
  log_ = new QLabel(this);
  log_->setObjectName(QStringLiteral("ReplayLog"));
  grid->addWidget(log_, 0, 0, 1, 4);
  // Starts as Pause to match State's default of playing, and Show replaces it.
  play_ = new QPushButton(QStringLiteral("&Pause"), this);
  play_->setObjectName(QStringLiteral("ReplayPlay"));
  grid->addWidget(play_, 1, 0);
  speed_ = new QComboBox(this);
  speed_->setObjectName(QStringLiteral("ReplaySpeed"));
  // The items follow the order of kSpeeds, so index 3, "As fast as possible", picks 0.
  speed_->addItems({QStringLiteral("\u00d71"), QStringLiteral("\u00d710"), QStringLiteral("\u00d7100"),
                    QStringLiteral("As fast as possible")});
  // The speed box under its caption, whose mnemonic reaches it.
  auto* speedRow = new QHBoxLayout;
  auto* speedCaption = new QLabel(QStringLiteral("&Speed:"), this);
  speedCaption->setBuddy(speed_);
  speedRow->addWidget(speedCaption);
  speedRow->addWidget(speed_);
  grid->addLayout(speedRow, 1, 1);
  position_ = new QLabel(this);
  position_->setObjectName(QStringLiteral("ReplayPosition"));
  position_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(position_, 1, 3);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("ReplaySlider"));
  slider_->setMinimumWidth(360);
  slider_->setEnabled(false);  // until the log's length is known
  // The range is in seconds, so a page step jumps one minute.
  slider_->setPageStep(60);
  grid->addWidget(slider_, 2, 0, 1, 4);
  time_ = new QLabel(this);
  time_->setObjectName(QStringLiteral("ReplayTime"));
  grid->addWidget(time_, 3, 0, 1, 4);
  grid->setColumnStretch(2, 1);

  connect(play_, &QPushButton::clicked, this, [this] {
    if (playPause) playPause();
  });
  connect(speed_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The index is -1 when the box is emptied, and that case is skipped.
    if (index >= 0 && speedChosen) speedChosen(kSpeeds[index]);
  });
  // A drag jumps when let go; a click beside the handle or a key at once.
  connect(slider_, &QSlider::sliderReleased, this, [this] {
    if (seek) seek(slider_->sliderPosition());
  });
  connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
    // By the time this signal fires, sliderPosition already holds the new place, though value does
    // not yet. SliderMove is left out because drags are sought only on release.
    if (action != QAbstractSlider::SliderMove && !slider_->isSliderDown() && seek) seek(slider_->sliderPosition());
  });
}

void ReplayWindow::closeEvent(QCloseEvent* event) {
  // Escape also comes here, because it calls close().
  if (closed) closed();
  event->accept();
}

void ReplayWindow::keyPressEvent(QKeyEvent* event) {
  // Only a bare Escape closes; Escape with any modifier goes to the base class.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

QString ReplayWindow::Clock(double seconds) {
  // Negative times show as 0, and fractions are dropped: 59.9 gives "0:59".
  const auto s = static_cast<long long>(std::floor(std::max(seconds, 0.0)));
  // 7384.6 seconds gives "2:03:04"; under an hour the minutes are not padded, so 65 gives "1:05".
  if (s >= 3600) {
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
  }
  return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

void ReplayWindow::Show(const State& state) {
  log_->setText(state.log);
  play_->setText(state.playing ? QStringLiteral("&Pause") : QStringLiteral("&Play"));
  // At the end the play button is disabled.
  play_->setEnabled(!state.ended);
  QString where = Clock(state.position);
  // With no duration yet only the position shows, such as "1:05"; with one it reads like "1:05 /
  // 10:00 (end)".
  if (state.duration >= 0) where += QStringLiteral(" / ") + Clock(state.duration);
  if (state.ended) where += QStringLiteral(" (end)");
  position_->setText(where);
  // An empty time clears the line rather than leaving the caption alone.
  time_->setText(state.timeText.isEmpty() ? QString() : QStringLiteral("Log time: ") + state.timeText);
  // The slider stays disabled until the first duration arrives, and Show never disables it again.
  if (state.duration >= 0) {
    slider_->setEnabled(true);
    // The user's drag is left alone; otherwise the handle follows the replay.
    if (!slider_->isSliderDown()) {
      const QSignalBlocker quiet(slider_);
      // Seconds of a log as long as any, held to what a slider takes.
      slider_->setRange(0, SaturatingInteger<int>(std::ceil(state.duration)));
      slider_->setValue(SaturatingInteger<int>(std::floor(state.position)));
    }
  }
}

}  // namespace norvala
