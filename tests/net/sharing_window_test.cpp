// The window's Telemetry > "Station and forwarding...", on Qt's offscreen
// platform: the station file and settings it writes, the token file's mode,
// the one question before anything is sent, destinations switched on and
// off, and the counts in the status line, against the test SiDS server.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSet>
#include <QStandardItemModel>
#include <QTest>

#include "orbit/station.h"
#include "support/cancelling_dialog.h"
#include "support/files.h"
#include "support/kiss_log_builder.h"
#include "support/test_http_server.h"
#include "ui/form1.h"
#include "ui/dialogs/network_sharing.h"

namespace norvala {
namespace {

using test::KissLogBuilder;

class SharingWindowTest : public ::testing::Test {
 protected:
  SharingWindowTest() {
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((dir_ / "config").string()));
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString((dir_ / "state").string()));
    ConfSettings settings{dir_.path().string() + "/", true};
    window_ = std::make_unique<Form1>(core_, settings, std::make_unique<test::CancellingDialog>(),
                                      [](QWidget*, const QString&) {});
    window_->show();
    sharing().ask = [this](QWidget*, const QString& question) {
      questions_.push_back(question);
      return answer_;
    };
  }
  ~SharingWindowTest() override {
    window_.reset();
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_STATE_HOME");
  }
  NetworkSharing& sharing() { return *window_->Sharing(); }

  // Telemetry > "Station and forwarding...", filled in as a user would.
  void Settle(const std::vector<std::pair<std::string, bool>>& destinations, const QString& token) {
    sharing().runDialog = [&](QDialog& d) {
      d.findChild<QLineEdit*>(QStringLiteral("Callsign"))->setText(QStringLiteral("N0CALL"));
      d.findChild<QLineEdit*>(QStringLiteral("Latitude"))->setText(QStringLiteral("49.73145"));
      d.findChild<QLineEdit*>(QStringLiteral("Longitude"))->setText(QStringLiteral("-8.95564"));
      d.findChild<QLineEdit*>(QStringLiteral("NoradId"))->setText(QStringLiteral("99901"));
      auto* list = d.findChild<QListView*>(QStringLiteral("Destinations"));
      auto* model = qobject_cast<QStandardItemModel*>(list->model());
      for (const auto& [url, on] : destinations) {
        d.findChild<QLineEdit*>(QStringLiteral("NewDestination"))->setText(QString::fromStdString(url));
        d.findChild<QPushButton*>(QStringLiteral("AddDestination"))->click();
        model->item(model->rowCount() - 1)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
      }
      d.findChild<QLineEdit*>(QStringLiteral("InfluxToken"))->setText(token);
      return true;
    };
    sharing().SettingsAction()->trigger();
  }

  [[nodiscard]] bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
  }

  // Five EPS frames; another `first` gives frames the outbox has not seen.
  QString Log(int first = 0) {
    KissLogBuilder log;
    log.Utc("14-Mar-2024 09:41:07.08");
    for (int i = first; i < first + 5; ++i) log.Frame(test::EpsFrame().S16LE(26, static_cast<std::int16_t>(i)));
    return QString::fromStdString(log.WriteTo(dir_ / ("pass" + std::to_string(first) + ".kss")).string());
  }

  test::TempDir dir_;
  DecoderCore core_;
  std::unique_ptr<Form1> window_;
  QStringList questions_;
  bool answer_ = true;
};

TEST_F(SharingWindowTest, SavesTheStationAsksOnceAndForwardsToTheDestinationsSwitchedOn) {
  test::TestHttpServer on;
  test::TestHttpServer off;
  Settle({{on.Url(), true}, {off.Url(), false}}, QStringLiteral("s3cret"));
  EXPECT_EQ(questions_.size(), 1);
  ASSERT_TRUE(sharing().Forwarding()) << window_->Ui().SharingStatus->text().toStdString();

  const Station station = ParseStation(test::ReadFile(dir_ / "config/norvala-decoder/station.ini")).station;
  EXPECT_EQ(station.callsign, "N0CALL");
  EXPECT_DOUBLE_EQ(*station.latitude, 49.73145);
  EXPECT_DOUBLE_EQ(*station.longitude, -8.95564);
  EXPECT_EQ(station.noradId, "99901");
  const auto token = dir_ / "config/norvala-decoder/influx-token";
  EXPECT_EQ(test::ReadFile(token), "s3cret");
  struct stat st {};
  ASSERT_EQ(::stat(token.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(sharing().Load().sids.size(), 2);

  window_->OpenFiles({Log()});
  ASSERT_TRUE(WaitFor([&] { return on.Acknowledged().size() == 5; })) << on.Count();
  ASSERT_TRUE(WaitFor([&] { return window_->Ui().SharingStatus->text().contains(QStringLiteral("5 sent")); }))
      << window_->Ui().SharingStatus->text().toStdString();
  const QString host = QStringLiteral("127.0.0.1:") + QString::number(on.port());
  EXPECT_EQ(window_->Ui().SharingStatus->text(), host + QStringLiteral(": 5 sent, 0 queued, 0 rejected"));
  EXPECT_TRUE(window_->Ui().SharingStatus->toolTip().contains(QStringLiteral("HTTP 201"))) <<
      window_->Ui().SharingStatus->toolTip().toStdString();
  EXPECT_EQ(off.Count(), 0u);
  EXPECT_NE(on.Requests().front().body.find("source=N0CALL"), std::string::npos);

  // Saved again: no second question, and the same log sends nothing new.
  Settle({}, QStringLiteral("s3cret"));
  EXPECT_EQ(questions_.size(), 1);
  window_->OpenFiles({Log()});
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(on.Count(), 5u);
}

TEST_F(SharingWindowTest, AFailingServerShowsInTheStatusLineAtAGlance) {
  std::atomic<int> status{500};
  auto server = std::make_unique<test::TestHttpServer>(
      [&](const test::HttpSeen&, std::size_t) { return test::HttpReply{status.load(), "database down", 0}; });
  const QString host = QStringLiteral("127.0.0.1:") + QString::number(server->port());
  Settle({{server->Url(), true}}, QString());
  ASSERT_TRUE(sharing().Forwarding()) << window_->Ui().SharingStatus->text().toStdString();
  const QLabel& line = *window_->Ui().SharingStatus;

  window_->OpenFiles({Log()});
  ASSERT_TRUE(WaitFor([&] { return line.text().contains(QStringLiteral("HTTP 500")); })) << line.text().toStdString();
  EXPECT_EQ(line.text(), host + QStringLiteral(": \u26a0 HTTP 500, 0 sent, 5 queued, 0 rejected"));
  EXPECT_TRUE(line.toolTip().contains(QStringLiteral("HTTP 500: database down"))) << line.toolTip().toStdString();

  // Answering again: the mark goes.
  status = 201;
  ASSERT_TRUE(WaitFor([&] { return line.text().contains(QStringLiteral("5 sent")); })) << line.text().toStdString();
  EXPECT_EQ(line.text(), host + QStringLiteral(": 5 sent, 0 queued, 0 rejected"));

  // Stopped: what arrives stays queued, and the line says why.
  server.reset();
  window_->OpenFiles({Log(100)});
  ASSERT_TRUE(WaitFor([&] { return line.text().contains(QStringLiteral("no connection")); })) << line.text().toStdString();
  EXPECT_EQ(line.text(), host + QStringLiteral(": \u26a0 no connection, 5 sent, 5 queued, 0 rejected"));
  EXPECT_TRUE(line.toolTip().contains(QStringLiteral("onnect"))) << "curl's own words: " << line.toolTip().toStdString();
}

TEST_F(SharingWindowTest, EnterInTheUrlFieldAddsItAndEveryCaptionHasItsOwnMnemonic) {
  test::TestHttpServer server;
  bool accepted = true;
  QStringList captions;
  std::vector<std::pair<int, int>> urlFields;  // the placeholder's width, the field's
  sharing().runDialog = [&](QDialog& d) {
    d.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    auto* model = qobject_cast<QStandardItemModel*>(d.findChild<QListView*>(QStringLiteral("Destinations"))->model());
    auto* url = d.findChild<QLineEdit*>(QStringLiteral("NewDestination"));
    url->setFocus();
    url->setText(QString::fromStdString(server.Url()));
    QTest::keyClick(url, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible()) << "Enter in the URL field does not press OK";
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->item(0)->text().toStdString(), server.Url());
    EXPECT_TRUE(url->text().isEmpty());
    for (const QLabel* label : d.findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) captions << label->text();
    }
    for (const QAbstractButton* button : d.findChildren<QAbstractButton*>()) captions << button->text();
    for (const char* name : {"NewDestination", "InfluxUrl"}) {
      const auto* field = d.findChild<QLineEdit*>(QString::fromLatin1(name));
      urlFields.emplace_back(field->fontMetrics().horizontalAdvance(field->placeholderText()), field->width());
    }
    // Elsewhere Enter is OK, as in any dialog.
    auto* callsign = d.findChild<QLineEdit*>(QStringLiteral("Callsign"));
    callsign->setText(QStringLiteral("N0CALL"));
    callsign->setFocus();
    QTest::keyClick(callsign, Qt::Key_Return);
    accepted = d.result() == QDialog::Accepted;
    return accepted;
  };
  sharing().SettingsAction()->trigger();
  EXPECT_TRUE(accepted);
  ASSERT_EQ(sharing().Load().sids.size(), 1);
  EXPECT_EQ(sharing().Load().sids.front().url.toStdString(), server.Url());

  // Every label and button says which Alt+letter reaches it, no letter twice.
  ASSERT_GE(captions.size(), 14) << captions.join(QStringLiteral(" / ")).toStdString();
  QSet<QChar> letters;
  for (const QString& caption : captions) {
    SCOPED_TRACE(caption.toStdString());
    const qsizetype at = caption.indexOf(QLatin1Char('&'));
    ASSERT_TRUE(at >= 0 && at + 1 < caption.size());
    const QChar letter = caption.at(at + 1).toLower();
    EXPECT_FALSE(letters.contains(letter)) << "Alt+" << QString(letter).toStdString() << " twice";
    letters.insert(letter);
  }
  for (const auto& [placeholder, field] : urlFields) EXPECT_GT(field, placeholder) << "the placeholder shows whole";
}

TEST_F(SharingWindowTest, DeclinedSharingSendsNothing) {
  answer_ = false;
  test::TestHttpServer server;
  Settle({{server.Url(), true}}, QString());
  EXPECT_EQ(questions_.size(), 1);
  EXPECT_FALSE(sharing().Forwarding());
  EXPECT_EQ(window_->Ui().SharingStatus->text(),
            QStringLiteral("Forwarding off: sharing the callsign and position was declined"));
  window_->OpenFiles({Log()});
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(server.Count(), 0u);
  // Not asked again on the next save.
  Settle({}, QString());
  EXPECT_EQ(questions_.size(), 1);
}

TEST_F(SharingWindowTest, AStationFileThatCannotBeReadOrACallsignNoLineCarriesStopsTheForwarding) {
  test::TestHttpServer server;
  Settle({{server.Url(), true}}, QString());
  NetworkSharing::Settings settings = sharing().Load();
  settings.influx = QString::fromStdString(server.Url("/write?db=n"));
  QString error;
  ASSERT_TRUE(sharing().Save(settings, &error)) << error.toStdString();
  sharing().Apply();
  ASSERT_EQ(sharing().Destinations().size(), 2u) << window_->Ui().SharingStatus->text().toStdString();

  const std::filesystem::path station = dir_ / "config/norvala-decoder/station.ini";
  const std::string written = test::ReadFile(station);
  struct Case {
    const char* what;
    std::string text;  // station.ini's; none: a folder stands there
    std::string said;
  };
  const Case cases[] = {
      {"a callsign ending in a backslash",
       "[station]\ncallsign = N0CALL\\\nlatitude = 1\nlongitude = 2\nnorad_id = 99901\n",
       "Forwarding off: " + station.string() +
           ": callsign: 1 to 32 characters, no control character and no backslash at the end"},
      {"a callsign with a control character", "[station]\ncallsign = N0\x01" "CALL\n",
       "Forwarding off: " + station.string() +
           ": callsign: 1 to 32 characters, no control character and no backslash at the end"},
      {"a folder", "", "Forwarding off: cannot read the station file " + station.string() + ": is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(station);
    if (c.text.empty()) {
      std::filesystem::create_directory(station);
    } else {
      test::WriteFile(station, c.text);
    }
    sharing().Apply();
    // Not even InfluxDB, untagged.
    EXPECT_FALSE(sharing().Forwarding());
    EXPECT_EQ(window_->Ui().SharingStatus->text().toStdString(), c.said);
    std::filesystem::remove_all(station);
    test::WriteFile(station, written);
    sharing().Apply();
    EXPECT_EQ(sharing().Destinations().size(), 2u) << window_->Ui().SharingStatus->text().toStdString();
  }
  // No station file at all is no station: InfluxDB goes on, SiDS does not.
  std::filesystem::remove(station);
  sharing().Apply();
  ASSERT_EQ(sharing().Destinations().size(), 1u) << window_->Ui().SharingStatus->text().toStdString();
  EXPECT_NE(sharing().Destinations().front().url.find("/write?db=n"), std::string::npos);
}

TEST_F(SharingWindowTest, AnOutboxOthersCouldReadIsNarrowedAndSaidInTheTooltip) {
  test::TestHttpServer server;
  Settle({{server.Url(), true}}, QString());
  ASSERT_TRUE(sharing().Forwarding()) << window_->Ui().SharingStatus->text().toStdString();
  const std::filesystem::path outbox = dir_ / "state/norvala-decoder/outbox";
  const QString narrowed = QString::fromStdString("the outbox " + outbox.string() + " was open to other users: narrowed");
  EXPECT_FALSE(window_->Ui().SharingStatus->toolTip().contains(narrowed));

  ASSERT_EQ(::chmod(outbox.c_str(), 0755), 0);
  sharing().Apply();
  ASSERT_TRUE(sharing().Forwarding()) << window_->Ui().SharingStatus->text().toStdString();
  const QString tip = window_->Ui().SharingStatus->toolTip();
  EXPECT_TRUE(tip.startsWith(narrowed)) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("no answer yet"))) << "the destinations follow: " << tip.toStdString();
  struct stat st {};
  ASSERT_EQ(::stat(outbox.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Said for the start that narrowed it, not again.
  sharing().Apply();
  EXPECT_FALSE(window_->Ui().SharingStatus->toolTip().contains(narrowed));
}

TEST_F(SharingWindowTest, OnlyWebUrlsAreTakenAndPasswordsAreNotShown) {
  test::TestHttpServer listener;  // sees any byte sent to it, whatever the protocol
  const std::string at = "127.0.0.1:" + std::to_string(listener.port());
  const std::string good = "http://alice:s3cret@" + at + "/sids";
  const std::vector<std::string> refused = {
      "gopher://" + at + "/_SET%20key%20pwned%0D%0A", "file:///etc/passwd", "ftp://alice:s3cret@" + at + "/x",
      "dict://" + at + "/stat", "telnet://" + at, "http://[::1", at + "/sids", "http://" + at + "/a b"};
  std::vector<QString> said;
  sharing().runDialog = [&](QDialog& d) {
    d.findChild<QLineEdit*>(QStringLiteral("Callsign"))->setText(QStringLiteral("N0CALL"));
    d.findChild<QLineEdit*>(QStringLiteral("Latitude"))->setText(QStringLiteral("49.73145"));
    d.findChild<QLineEdit*>(QStringLiteral("Longitude"))->setText(QStringLiteral("-8.95564"));
    d.findChild<QLineEdit*>(QStringLiteral("NoradId"))->setText(QStringLiteral("99901"));
    auto* model = qobject_cast<QStandardItemModel*>(d.findChild<QListView*>(QStringLiteral("Destinations"))->model());
    auto* refusal = d.findChild<QLabel*>(QStringLiteral("Refusal"));
    auto add = [&](const std::string& url) {
      d.findChild<QLineEdit*>(QStringLiteral("NewDestination"))->setText(QString::fromStdString(url));
      d.findChild<QPushButton*>(QStringLiteral("AddDestination"))->click();
    };
    for (const auto& url : refused) {
      add(url);
      said.push_back(refusal->text());
    }
    EXPECT_EQ(model->rowCount(), 0);
    add(good);
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(refusal->text(), QString());
    // OK stays put while the InfluxDB URL or the token is refused.
    auto* ok = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    auto* influx = d.findChild<QLineEdit*>(QStringLiteral("InfluxUrl"));
    auto* token = d.findChild<QLineEdit*>(QStringLiteral("InfluxToken"));
    influx->setText(QStringLiteral("file:///etc/passwd"));
    ok->click();
    said.push_back(refusal->text());
    EXPECT_NE(d.result(), QDialog::Accepted);
    influx->setText(QString::fromStdString("http://" + at + "/write?db=n"));
    token->setText(QStringLiteral("s3cret\tX-Injected: 1"));
    ok->click();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(refusal->text(),
              QStringLiteral("The InfluxDB token holds a control character, which no HTTP header can carry"));
    token->clear();
    influx->clear();
    ok->click();
    return d.result() == QDialog::Accepted;
  };
  sharing().SettingsAction()->trigger();
  ASSERT_EQ(said.size(), refused.size() + 1);
  for (const QString& why : said) {
    EXPECT_TRUE(why.contains(QStringLiteral("only http and https URLs are accepted"))) << why.toStdString();
    EXPECT_FALSE(why.contains(QStringLiteral("s3cret"))) << why.toStdString();
  }
  EXPECT_TRUE(said[2].contains(QString::fromStdString("ftp://alice:***@" + at + "/x"))) << said[2].toStdString();
  EXPECT_TRUE(said.back().startsWith(QStringLiteral("InfluxDB URL file:///etc/passwd"))) << said.back().toStdString();
  ASSERT_EQ(sharing().Load().sids.size(), 1);
  EXPECT_EQ(sharing().Load().sids.front().url.toStdString(), good);

  // The one accepted goes, its password in the request and nowhere on screen.
  ASSERT_TRUE(sharing().Forwarding()) << window_->Ui().SharingStatus->text().toStdString();
  window_->OpenFiles({Log()});
  ASSERT_TRUE(WaitFor([&] { return window_->Ui().SharingStatus->text().contains(QStringLiteral("5 sent")); }))
      << window_->Ui().SharingStatus->text().toStdString();
  EXPECT_EQ(listener.Acknowledged().size(), 5u);
  EXPECT_EQ(window_->Ui().SharingStatus->text(), QString::fromStdString(at) + QStringLiteral(": 5 sent, 0 queued, 0 rejected"));
  const QString tip = window_->Ui().SharingStatus->toolTip();
  EXPECT_TRUE(tip.startsWith(QString::fromStdString("http://alice:***@" + at + "/sids: HTTP 201"))) << tip.toStdString();
  EXPECT_FALSE(tip.contains(QStringLiteral("s3cret"))) << tip.toStdString();
  const std::size_t sent = listener.Count();

  // Settings written by hand with a refused URL: nothing goes anywhere.
  NetworkSharing::Settings settings = sharing().Load();
  settings.sids.push_back({QString::fromStdString("gopher://" + at + "/_x"), true});
  QString error;
  ASSERT_TRUE(sharing().Save(settings, &error)) << error.toStdString();
  sharing().Apply();
  EXPECT_FALSE(sharing().Forwarding());
  EXPECT_EQ(window_->Ui().SharingStatus->text(),
            QString::fromStdString("Forwarding off: SiDS server gopher://" + at +
                                   "/_x: only http and https URLs are accepted (the scheme is gopher)"));
  EXPECT_EQ(listener.Count(), sent);
}

}  // namespace
}  // namespace norvala
