#pragma once
// Telemetry > "Station and forwarding...": the station file, the SiDS
// destinations (each with an on/off switch), the InfluxDB URL and token;
// and the forwarding of the window's frames and records to them through
// the outbox. The status line shows, per destination, the frames sent,
// queued and rejected, the last server answers in its tooltip.

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "net/forwarder.h"

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QWidget;

namespace norvala {

class Forwarding;
class NetworkSharingHost;

class NetworkSharing : public QObject {
  Q_OBJECT

 public:
  struct Destination {
    QString url;
    bool on = true;
  };
  struct Settings {
    QList<Destination> sids;
    QString influx;
    bool influxOn = true;
    QString token;    // kept in a file of its own, mode 0600
    QString consent;  // "yes", "no", or "" (not asked yet)
  };

  // The counts and what stops the forwarding are said in `statusLine`, a
  // part of the window's status line shown only while there is something to say.
  NetworkSharing(NetworkSharingHost& window, QMenu* telemetry, QLabel* statusLine);
  ~NetworkSharing() override;

  // $XDG_CONFIG_HOME/norvala-decoder: station.ini, network.conf, influx-token.
  static QString ConfigFolder();
  Settings Load() const;
  // false with `error` when a file could not be written.
  bool Save(const Settings& settings, QString* error);

  // The dialog; on OK the station and the settings are saved and applied.
  void ShowSettings();
  // Forwards to the destinations switched on, asking once before anything
  // is first sent whether the callsign and position may be shared.
  void Apply();
  bool Forwarding() const { return forwarding_ != nullptr; }
  std::vector<DestinationStatus> Destinations() const;

  QAction* SettingsAction() const { return settings_; }
  // Tests answer the questions here, and fill in the dialog (return false
  // to cancel it) instead of a modal run.
  std::function<bool(QWidget*, const QString&)> ask;
  std::function<bool(QDialog&)> runDialog;

 signals:
  // The status line shows new counts.
  void StatusShown();

 private:
  void Stop();
  void ShowStatus();
  // Shows the forwarding's part of the status line.
  void Say(const QString& text, const QString& tip = QString());

  NetworkSharingHost& window_;
  QLabel* statusLine_;
  QAction* settings_ = nullptr;
  std::unique_ptr<norvala::Forwarding> forwarding_;
  // What the forwarding told as it started (an outbox narrowed to the
  // user), at the head of the status line's tooltip.
  QString told_;
  QTimer statusTimer_;
};

}  // namespace norvala
