/*
 * Keeps the station and forwarding settings and runs forwarding for the window. The settings live
 * in network.conf, an INI file, and in a separate influx-token file, both in the station file's
 * folder; Load and Save read and write them together. ShowSettings edits the station and these
 * settings in a dialog and then calls Apply. Apply stops any running forwarding, checks the
 * addresses, the consent and the station, starts a Forwarding and hands its sink to the window.
 * Counts arriving from the forwarder's thread start a 250 ms single-shot timer on this object's
 * thread, and its ShowStatus writes them into the status line.
 */
#include "ui/dialogs/network_sharing.h"
#include "ui/local_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <cerrno>
#include <filesystem>

#include "base/read_file.h"
#include "base/replacing_file.h"
#include "net/forwarding.h"
#include "orbit/station.h"
#include "net/web_url.h"
#include "ui/dialogs/network_sharing_host.h"

namespace norvala {

namespace {


// Labels a destination in the status line by host and port only, e.g. host ::1 with port 8086
// gives [::1]:8086, and port 0 gives just the host. An address ParseWebUrl rejects falls back to
// MaskedUrl.
QString Short(const std::string& url) {
  const Result<WebUrl> web = ParseWebUrl(url);
  if (!web.ok()) return QString::fromStdString(MaskedUrl(url));
  const QString host = QString::fromStdString(web->host);
  return (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host) +
         (web->port > 0 ? QLatin1Char(':') + QString::number(web->port) : QString());
}

// Why settings cannot be used: a destination that is no http or https URL,
// or a token no header can carry; "" when they can.
QString Refused(const NetworkSharing::Settings& s) {
  ForwardingPlan all;  // the switched off destinations too
  for (const auto& d : s.sids) all.sids.push_back(d.url.toStdString());
  all.influx = s.influx.toStdString();
  all.influxToken = s.token.toStdString();
  // The text of CheckAddresses' error becomes the refusal, shown as it stands.
  const Status checked = CheckAddresses(all);
  return checked.ok() ? QString() : QString::fromStdString(checked.error());
}

// Return or Enter in a field clicks `button` and goes no further.
class EnterClicks : public QObject {
 public:
  // button_ is not owned. The filter is parented to the field it watches, so it is destroyed along
  // with that field.
  EnterClicks(QPushButton* button, QObject* parent) : QObject(parent), button_(button) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        button_->click();
        // Returning true consumes the key, so the dialog's default button never receives it.
        return true;
      }
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  QPushButton* button_;
};

}  // namespace

NetworkSharing::NetworkSharing(NetworkSharingHost& window, QMenu* telemetry, QLabel* statusLine)
    : QObject(window.Widget()), window_(window), statusLine_(statusLine) {
  telemetry->addSeparator();
  settings_ = telemetry->addAction(QStringLiteral("Station and &forwarding…"));
  settings_->setObjectName(QStringLiteral("MnuStationForwarding"));
  connect(settings_, &QAction::triggered, this, &NetworkSharing::ShowSettings);
  // The counts change with every answer: shown a few times a second at most.
  statusTimer_.setSingleShot(true);
  statusTimer_.setInterval(250);
  connect(&statusTimer_, &QTimer::timeout, this, &NetworkSharing::ShowStatus);
  // Default prompts: a Yes/No message box and a modal exec. Tests replace these members.
  ask = [](QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, QStringLiteral("Share with the network"), question) == QMessageBox::Yes;
  };
  runDialog = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
  Apply();
}

// Stop detaches the window's sink before the forwarder is destroyed.
NetworkSharing::~NetworkSharing() { Stop(); }

QString NetworkSharing::ConfigFolder() {
  // The configuration shares the folder of the default station file.
  return PathText(std::filesystem::path(DefaultStationPath()).parent_path().string());
}

NetworkSharing::Settings NetworkSharing::Load() const {
  QSettings file(ConfigFolder() + QStringLiteral("/network.conf"), QSettings::IniFormat);
  Settings s;
  // Destinations are stored as two lists: every URL in order, and the switched-off subset. A URL
  // found in both lists loads as off.
  const QStringList urls = file.value(QStringLiteral("sids/urls")).toStringList();
  const QStringList off = file.value(QStringLiteral("sids/off")).toStringList();
  for (const QString& url : urls) s.sids.push_back({url, !off.contains(url)});
  s.influx = file.value(QStringLiteral("influx/url")).toString();
  // influx/on defaults to true when the key is absent.
  s.influxOn = file.value(QStringLiteral("influx/on"), true).toBool();
  s.consent = file.value(QStringLiteral("sharing/consent")).toString();
  // The token comes from its own file, read with a 64 KiB limit and trimmed. If the read fails,
  // the token stays empty.
  const Result<std::string> token = ReadSmallFile(PathBytes(ConfigFolder() + QStringLiteral("/influx-token")), 64 * 1024);
  if (token.ok()) s.token = QString::fromUtf8(QByteArray::fromStdString(token.value())).trimmed();
  return s;
}

bool NetworkSharing::Save(const Settings& s, QString* error) {
  std::filesystem::create_directories(PathBytes(ConfigFolder()));
  {
    QSettings file(ConfigFolder() + QStringLiteral("/network.conf"), QSettings::IniFormat);
    QStringList urls;
    QStringList off;
    for (const auto& d : s.sids) {
      urls << d.url;
      if (!d.on) off << d.url;
    }
    file.setValue(QStringLiteral("sids/urls"), urls);
    file.setValue(QStringLiteral("sids/off"), off);
    file.setValue(QStringLiteral("influx/url"), s.influx);
    file.setValue(QStringLiteral("influx/on"), s.influxOn);
    file.setValue(QStringLiteral("sharing/consent"), s.consent);
    file.sync();
    if (file.status() != QSettings::NoError) {
      if (error != nullptr) *error = QStringLiteral("network.conf not written");
      return false;
    }
  }
  // The token file is made 0600 before the token is in it, and the replacing
  // writer keeps that mode.
  const std::string tokenPath = PathBytes(ConfigFolder() + QStringLiteral("/influx-token"));
  if (const UniqueFd fd(::open(tokenPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)); fd.Valid()) {
    ::fchmod(fd.Get(), 0600);
  }
  if (const Result<void> written = WriteWholeFile(tokenPath, s.token.toStdString(), /*syncToDisk=*/true); !written.ok()) {
    if (error != nullptr) *error = QStringLiteral("influx-token not written: ") + QString::fromStdString(written.error());
    return false;
  }
  ::chmod(tokenPath.c_str(), 0600);
  return true;
}

void NetworkSharing::ShowSettings() {
  // A missing or unreadable station file gives a default station, so the fields start blank.
  Settings s = Load();
  const std::string stationPath = DefaultStationPath();
  const Result<std::string> stationFile = ReadSmallFile(stationPath, 1 << 20);
  Station station = stationFile.ok() ? ParseStation(stationFile.value()).station : Station{};

  QDialog dialog(window_.Widget());
  dialog.setObjectName(QStringLiteral("StationDialog"));
  dialog.setWindowTitle(QStringLiteral("Station and forwarding"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  // Each field is a named line edit added to the form and owned by the dialog.
  auto field = [&](const char* name, const QString& label, const QString& value) {
    auto* edit = new QLineEdit(value, &dialog);
    edit->setObjectName(QString::fromLatin1(name));
    form->addRow(label, edit);
    return edit;
  };
  auto* callsign = field("Callsign", QStringLiteral("Ca&llsign"), QString::fromStdString(station.callsign));
  // A coordinate is shown with five decimals; an unset one leaves its field empty.
  auto* latitude = field("Latitude", QStringLiteral("L&atitude (°, north positive)"),
                         station.latitude ? QString::number(*station.latitude, 'f', 5) : QString());
  auto* longitude = field("Longitude", QStringLiteral("Lon&gitude (°, east positive)"),
                          station.longitude ? QString::number(*station.longitude, 'f', 5) : QString());
  auto* norad = field("NoradId", QStringLiteral("Catalogue &number (NORAD)"), QString::fromStdString(station.noradId));

  auto* listLabel = new QLabel(QStringLiteral("&SiDS servers (ticked: frames are sent)"), &dialog);
  layout->addWidget(listLabel);
  auto* model = new QStandardItemModel(&dialog);
  for (const auto& d : s.sids) {
    auto* item = new QStandardItem(d.url);
    item->setCheckable(true);
    item->setCheckState(d.on ? Qt::Checked : Qt::Unchecked);
    model->appendRow(item);
  }
  auto* list = new QListView(&dialog);
  list->setObjectName(QStringLiteral("Destinations"));
  list->setModel(model);
  listLabel->setBuddy(list);
  layout->addWidget(list);
  auto* addRow = new QHBoxLayout;
  auto* newUrl = new QLineEdit(&dialog);
  newUrl->setObjectName(QStringLiteral("NewDestination"));
  newUrl->setPlaceholderText(QStringLiteral("https://db.satnogs.org/api/telemetry/"));
  auto* add = new QPushButton(QStringLiteral("A&dd"), &dialog);
  add->setObjectName(QStringLiteral("AddDestination"));
  auto* remove = new QPushButton(QStringLiteral("&Remove"), &dialog);
  remove->setObjectName(QStringLiteral("RemoveDestination"));
  auto* newLabel = new QLabel(QStringLiteral("New &URL"), &dialog);
  newLabel->setBuddy(newUrl);
  addRow->addWidget(newLabel);
  addRow->addWidget(newUrl);
  addRow->addWidget(add);
  addRow->addWidget(remove);
  layout->addLayout(addRow);
  // Why the last entry was refused; empty while none was.
  auto* refusal = new QLabel(&dialog);
  refusal->setObjectName(QStringLiteral("Refusal"));
  refusal->setWordWrap(true);
  // Add ignores an empty URL or one already listed. A URL that ParseWebUrl rejects stays in the
  // field, with the reason shown below the list.
  connect(add, &QPushButton::clicked, &dialog, [=] {
    const QString url = newUrl->text().trimmed();
    if (url.isEmpty() || !model->findItems(url).isEmpty()) return;
    if (const Result<WebUrl> web = ParseWebUrl(url.toStdString()); !web.ok()) {
      refusal->setText(QStringLiteral("Not added: ") + QString::fromStdString(web.error()));
      return;
    }
    refusal->clear();
    auto* item = new QStandardItem(url);
    item->setCheckable(true);
    item->setCheckState(Qt::Checked);
    model->appendRow(item);
    newUrl->clear();
  });
  // Enter in the field adds what it holds; it does not press OK, which
  // would close the dialog and lose the URL typed.
  newUrl->installEventFilter(new EnterClicks(add, newUrl));
  connect(remove, &QPushButton::clicked, &dialog, [=] {
    // Remove acts only on the current row; with no row selected it does nothing.
    if (list->currentIndex().isValid()) model->removeRow(list->currentIndex().row());
  });

  auto* influxForm = new QFormLayout;
  layout->addLayout(influxForm);
  auto* influx = new QLineEdit(s.influx, &dialog);
  influx->setObjectName(QStringLiteral("InfluxUrl"));
  influx->setPlaceholderText(QStringLiteral("http://localhost:8086/write?db=norvala"));
  // Each URL field shows its placeholder whole.
  for (QLineEdit* url : {newUrl, influx}) {
    // The minimum width is the placeholder's advance plus four average characters of margin.
    url->setMinimumWidth(url->fontMetrics().horizontalAdvance(url->placeholderText()) + 4 * url->fontMetrics().averageCharWidth());
  }
  influxForm->addRow(QStringLiteral("&InfluxDB write URL"), influx);
  auto* influxOn = new QCheckBox(QStringLiteral("&Write records to InfluxDB"), &dialog);
  influxOn->setObjectName(QStringLiteral("InfluxOn"));
  influxOn->setChecked(s.influxOn);
  influxForm->addRow(QString(), influxOn);
  auto* token = new QLineEdit(s.token, &dialog);
  token->setObjectName(QStringLiteral("InfluxToken"));
  token->setEchoMode(QLineEdit::Password);
  influxForm->addRow(QStringLiteral("InfluxDB &token"), token);
  auto* consent = new QCheckBox(QStringLiteral("&My callsign and position may be shared"), &dialog);
  consent->setObjectName(QStringLiteral("Consent"));
  consent->setChecked(s.consent == QStringLiteral("yes"));
  layout->addWidget(consent);
  layout->addWidget(refusal);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
  // The destinations and the token as the dialog holds them.
  const auto entered = [=](Settings settings) {
    settings.sids.clear();
    for (int row = 0; row < model->rowCount(); ++row) {
      const QStandardItem* item = model->item(row);
      settings.sids.push_back({item->text().trimmed(), item->checkState() == Qt::Checked});
    }
    settings.influx = influx->text().trimmed();
    settings.influxOn = influxOn->isChecked();
    settings.token = token->text().trimmed();
    return settings;
  };
  // OK keeps the dialog open while an entry is refused, and says why.
  connect(buttons, &QDialogButtonBox::accepted, &dialog, [=, &dialog] {
    // Checks the entries as they would be saved; on a refusal the dialog stays open with the
    // reason shown.
    if (const QString why = Refused(entered(s)); !why.isEmpty()) {
      refusal->setText(why);
      return;
    }
    dialog.accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);

  // Cancel leaves the files and any running forwarding as they were.
  if (!runDialog(dialog)) return;
  // Checked again after the dialog closes, because runDialog is a replaceable member and may
  // accept without the OK handler running.
  if (const QString why = Refused(entered(s)); !why.isEmpty()) {
    Say(QStringLiteral("Not saved: ") + why);
    return;
  }

  station.callsign = callsign->text().trimmed().toStdString();
  // Latitude, longitude and NORAD number are checked by parsing them as a small station INI, so
  // they follow the station file's own rules. The callsign is taken as typed, only trimmed.
  const ParsedStation parsed =
      ParseStation("[station]\nlatitude = " + latitude->text().trimmed().toStdString() +
                   "\nlongitude = " + longitude->text().trimmed().toStdString() +
                   "\nnorad_id = " + norad->text().trimmed().toStdString() + "\n");
  const Station& read = parsed.station;
  const std::vector<std::string>& problems = parsed.problems;
  station.latitude = read.latitude;
  station.longitude = read.longitude;
  station.noradId = read.noradId;
  // Problems found by the parser do not stop the save; the first one is reported at the end.
  s = entered(s);
  // Unticking takes the consent back; ticking gives it. Untouched and never
  // asked, the question comes before the first send.
  if (consent->isChecked()) {
    s.consent = QStringLiteral("yes");
  } else if (s.consent == QStringLiteral("yes")) {
    s.consent = QStringLiteral("no");
  }

  // The station file is written first; if that fails, network.conf and the token are left
  // untouched.
  std::filesystem::create_directories(std::filesystem::path(stationPath).parent_path());
  QString error;
  if (const Result<void> written = WriteWholeFile(stationPath, StationIniText(station), /*syncToDisk=*/true); !written.ok()) {
    Say(QStringLiteral("station.ini not written: ") + QString::fromStdString(written.error()));
    return;
  }
  if (!Save(s, &error)) {
    Say(error);
    return;
  }
  // Restarts forwarding from the files just written.
  Apply();
  // Reported after Apply, so this message replaces whatever Apply put in the status line.
  if (!problems.empty()) Say(QStringLiteral("Not a valid value: ") + QString::fromStdString(problems.front()));
}

void NetworkSharing::Say(const QString& text, const QString& tip) {
  statusLine_->setText(text);
  // With no tip given, the tooltip repeats the text.
  statusLine_->setToolTip(tip.isEmpty() ? text : tip);
  statusLine_->show();
}

void NetworkSharing::Stop() {
  // The status line is cleared even when nothing was running.
  statusLine_->hide();
  statusLine_->clear();
  if (!forwarding_) return;
  // The sink is detached before Finish, so the window stops handing records to a forwarder that is
  // shutting down.
  window_.SetSharingSink(nullptr);
  forwarding_->Finish(0);  // the answers in flight are journaled; the rest stays queued
  forwarding_.reset();
}

void NetworkSharing::Apply() {
  // Every Apply starts from a stopped state and rebuilds forwarding from the saved files alone.
  Stop();
  Settings s = Load();
  std::vector<std::string> sids;
  for (const auto& d : s.sids) {
    // Only ticked, non-empty SiDS URLs count. With none of them and Influx off or without a URL,
    // forwarding stays off without a message.
    if (d.on && !d.url.isEmpty()) sids.push_back(d.url.toStdString());
  }
  const bool influx = s.influxOn && !s.influx.isEmpty();
  if (sids.empty() && !influx) return;
  // Settings written by hand or by an older version: nothing goes anywhere
  // until they are mended.
  if (const QString why = Refused(s); !why.isEmpty()) {
    Say(QStringLiteral("Forwarding off: ") + why);
    return;
  }

  // The question is asked only while no answer is recorded. The answer is saved at once, so it is
  // not asked again at the next Apply.
  if (s.consent.isEmpty()) {
    const bool yes = ask(window_.Widget(), QStringLiteral("The frames and records sent to the servers carry your "
                                                          "callsign, and the SiDS forms your position. May they be "
                                                          "shared?"));
    s.consent = yes ? QStringLiteral("yes") : QStringLiteral("no");
    QString error;
    Save(s, &error);
  }
  if (s.consent != QStringLiteral("yes")) {
    Say(QStringLiteral("Forwarding off: sharing the callsign and position was declined"));
    return;
  }
  // As norvala-decode: no station file is no station, but one that cannot be
  // read, or whose callsign no line protocol carries, stops the forwarding
  // rather than send untagged.
  const std::string stationPath = DefaultStationPath();
  const Result<std::string> stationFile = ReadSmallFile(stationPath, 1 << 20);
  std::optional<Station> station;
  if (stationFile.ok()) {
    const ParsedStation parsed = ParseStation(stationFile.value());
    if (parsed.callsignRefused) {
      Say(QStringLiteral("Forwarding off: ") + PathText(stationPath) + QStringLiteral(": ") +
          QString::fromLatin1(kCallsignRule));
      return;
    }
    station = parsed.station;
  } else if (stationFile.errnum() != ENOENT) {
    Say(QStringLiteral("Forwarding off: cannot read the station file ") + PathText(stationPath) + QStringLiteral(": ") +
        QString::fromStdString(stationFile.error()));
    return;
  }
  if (!sids.empty()) {
    // A station lacking what SiDS needs drops only the SiDS destinations. Influx still starts when
    // it is on, and the message lists every missing item, comma-separated.
    if (const auto missing = StationLacks(station); !missing.empty()) {
      std::string text;
      for (const auto& m : missing) text += (text.empty() ? "" : ", ") + m;
      Say(QStringLiteral("SiDS forwarding off: the station lacks ") + QString::fromStdString(text));
      sids.clear();
      if (!influx) return;
    }
  }

  ForwardingPlan plan;
  plan.station = station;
  plan.sids = sids;
  if (influx) {
    plan.influx = s.influx.toStdString();
    plan.influxToken = s.token.toStdString();
  }
  plan.live = true;  // a window's session has no end to wait for
  ForwardingHooks hooks;
  // told_ gathers the forwarder's messages for this run, one per line, and heads the status
  // tooltip.
  told_.clear();
  hooks.tell = [this](const std::string& text) {
    told_ += (told_.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromStdString(text);
  };
  // Counts arrive on the forwarder's thread; the window shows them on its own.
  hooks.onChange = [this] {
    // Queued to this object's thread. The timer is started only when idle, so a burst of changes
    // gives at most one ShowStatus per 250 ms.
    QMetaObject::invokeMethod(this, [this] {
      if (!statusTimer_.isActive()) statusTimer_.start();
    }, Qt::QueuedConnection);
  };
  Result<std::unique_ptr<norvala::Forwarding>> started = StartForwarding(plan, std::move(hooks));
  if (!started.ok()) {
    Say(QStringLiteral("Forwarding off: ") + QString::fromStdString(started.error()));
    return;
  }
  // The forwarder is owned here; the window holds only its sink, which Stop clears again.
  forwarding_ = std::move(started).value();
  window_.SetSharingSink(forwarding_->Sink());
  // Shows the starting counts at once instead of waiting for the first change.
  ShowStatus();
}

std::vector<DestinationStatus> NetworkSharing::Destinations() const {
  // Empty while forwarding is off.
  return forwarding_ ? forwarding_->Destinations() : std::vector<DestinationStatus>{};
}

// Builds one status line for all destinations, joined by " | ", and a tooltip with one line per
// destination.
void NetworkSharing::ShowStatus() {
  if (!forwarding_) return;
  QString text;
  QString tip;
  const std::vector<DestinationStatus> destinations = forwarding_->Destinations();
  for (std::size_t i = 0; i < destinations.size(); ++i) {
    const DestinationStatus& d = destinations[i];
    if (!text.isEmpty()) text += QStringLiteral(" | ");
    text += Short(d.url) + QStringLiteral(": ");
    // A failing destination says so first, where a glance finds it; its
    // counts would read as if all were well.
    if (!d.lastFailure.empty()) text += QStringLiteral("\u26a0 ") + QString::fromStdString(d.lastFailure) + QStringLiteral(", ");
    // For example, "host:8086: 12 sent, 3 queued, 0 rejected".
    text += QString::number(d.sent) + QStringLiteral(" sent, ") + QString::number(d.queued) +
            QStringLiteral(" queued, ") + QString::number(d.rejected) + QStringLiteral(" rejected");
    if (d.notQueued > 0) {
      const std::string_view items = forwarding_->Items(i);  // "records" for InfluxDB, as norvala-decode says
      text += QStringLiteral(", ") + QString::number(d.notQueued) + QLatin1Char(' ') +
              QString::fromLatin1(items.data(), static_cast<qsizetype>(items.size())) +
              QStringLiteral(" not queued: the outbox for ") + QString::fromStdString(MaskedUrl(d.url)) +
              QStringLiteral(" is full");
    }
    if (!tip.isEmpty()) tip += QLatin1Char('\n');
    tip += QString::fromStdString(MaskedUrl(d.url)) + QStringLiteral(": ") +
           (d.lastAnswer.empty() ? QStringLiteral("no answer yet") : QString::fromStdString(d.lastAnswer));
    // The last failure is added only when it differs from the last answer, so one failure is not
    // said twice.
    if (!d.lastError.empty() && d.lastError != d.lastAnswer) {
      tip += QStringLiteral("; last failure: ") + QString::fromStdString(d.lastError);
    }
  }
  // The forwarder's messages, when there are any, come before the per-destination lines in the
  // tooltip.
  Say(text, told_.isEmpty() ? tip : told_ + QLatin1Char('\n') + tip);
  // Emitted after every update of the status line.
  emit StatusShown();
}

}  // namespace norvala
