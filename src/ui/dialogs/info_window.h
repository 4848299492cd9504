#pragma once
// The Info window: modeless, built anew each time it opens.

#include <QWidget>

class QLabel;
class QLineEdit;

namespace norvala {

inline constexpr char kProgramVersion[] = "1.6.4";
inline constexpr char kVersionDate[] = "11 November 2014";
// Where the project lives and where problems are reported.
inline constexpr char kProjectAddress[] = NORVALA_PROJECT_ADDRESS;

class InfoWindow : public QWidget {
  Q_OBJECT

 public:
  explicit InfoWindow(QWidget* parent);
  QLabel* Title() const { return title_; }
  QLabel* VersionLine() const { return version_; }
  QLineEdit* TimeOffset() const { return timeOffset_; }
  QLabel* Picture() const { return picture_; }
  // The maker, the project's address and how to report a problem.
  QLabel* MakerLine() const { return maker_; }
  QLabel* AddressLine() const { return address_; }
  QLabel* ReportLine() const { return report_; }

 private:
  QLabel* title_;
  QLabel* version_;
  QLineEdit* timeOffset_;
  QLabel* picture_;
  QLabel* maker_;
  QLabel* address_;
  QLabel* report_;
};

}  // namespace norvala
