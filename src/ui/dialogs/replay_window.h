#pragma once
// The controls of a replay (Telemetry > "Replay log..."): play and pause,
// the speed, and a slider that jumps to a place in the log. It only shows
// what the live session tells it and hands the user's choices back.

#include <QString>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace norvala {

class ReplayWindow : public QWidget {
  Q_OBJECT

 public:
  // The speeds offered, in the order of the box; 0 is as fast as possible.
  static constexpr double kSpeeds[] = {1, 10, 100, 0};

  explicit ReplayWindow(QWidget* parent);

  struct State {
    QString log;       // the file's name
    double position = 0;  // replay seconds
    double duration = -1;  // < 0: not measured yet
    bool playing = true;
    bool ended = false;
    QString timeText;  // the newest frame's time
  };
  void Show(const State& state);

  QPushButton* PlayButton() const { return play_; }
  QComboBox* SpeedBox() const { return speed_; }
  QSlider* Slider() const { return slider_; }
  QLabel* PositionLabel() const { return position_; }

  // The user's choices.
  std::function<void()> playPause;
  std::function<void(double speed)> speedChosen;
  std::function<void(double seconds)> seek;
  // Closed by the user: the replay ends.
  std::function<void()> closed;

  // "12:05" or "1:02:05".
  static QString Clock(double seconds);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Escape closes the window, as it closes a dialog.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* log_ = nullptr;
  QPushButton* play_ = nullptr;
  QComboBox* speed_ = nullptr;
  QSlider* slider_ = nullptr;
  QLabel* position_ = nullptr;
  QLabel* time_ = nullptr;
};

}  // namespace norvala
