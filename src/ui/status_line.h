#pragma once
// The window's status line: parts side by side, each in a space of its own,
// none over another. From the left: the message (Label3), the live link's
// health, then the parts added on the right (the forwarding's counts, the
// alarm badge), each shown only while it has something to say. The message
// keeps a recording's file name whole; the health part gives up detail
// before it would be cut.

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

class QLabel;

namespace norvala {

class StatusLine : public QWidget {
 public:
  explicit StatusLine(QWidget* parent);

  QLabel* Message() const { return message_; }
  QLabel* Health() const { return health_; }
  // A part at the right end, after those added before; shown and hidden by
  // its owner.
  void AddPart(QWidget* part);

  // The message; where it is too narrow, `elidableFolder` (a part of text)
  // loses its middle first, then what stands before the folder's lead.
  void SetMessage(const QString& text, const QString& elidableFolder);
  // The health in its forms, most detail first; none hides the part.
  void SetHealth(std::vector<std::string> forms, const QString& tip);

  void LayOut();

 protected:
  bool event(QEvent* e) override;

 private:
  // The message elided into `room` pixels.
  QString Elided(int room) const;
  // The message's width with its folder at its least, and with what stands
  // before the folder whole or down to its start.
  int LeastMessageWidth(bool wholeHead) const;

  QLabel* message_;
  QLabel* health_;
  std::vector<QWidget*> parts_;
  QString text_;
  QString folder_;
  QString shown_;  // what LayOut last put on message_
  std::vector<std::string> forms_;
  bool layingOut_ = false;
};

}  // namespace norvala
