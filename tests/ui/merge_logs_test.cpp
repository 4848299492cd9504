// File > "Merge station logs…": the merged log written and opened, the
// table shown, a cancel that leaves no file, an output that is an input refused.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTimer>

#include "support/station_logs.h"
#include "ui/dialogs/merge_logs.h"
#include "window_test_support.h"

namespace norvala::test {
namespace {

class MergeWindowTest : public WindowTest {
 protected:
  MergeWindowTest() {
    merge_ = w().findChild<MergeLogsAction*>();
    // Both logs start with an EPS frame built from the same raw value, 1.5 s apart, and b adds a
    // second EPS frame; the merged log is expected to keep the shared frame once, giving three
    // transmissions with one duplicate removed.
    const KissLogBuilder a = KissLogBuilder().Utc("14-Mar-2024 09:00:00.00").Frame(EpsWithRaw(1000)).Utc(
        "14-Mar-2024 09:00:10.00").Frame(TlmFrame());
    const KissLogBuilder b = KissLogBuilder().Utc("14-Mar-2024 09:00:01.50").Frame(EpsWithRaw(1000)).Utc(
        "14-Mar-2024 09:00:20.00").Frame(EpsWithRaw(2000));
    a_ = Log("station-a.kss", a);
    b_ = Log("station-b.kss", b);
    out_ = Q(dir_ / "merged.kss");
    // The pickers return the fixture's own paths, and tell collects messages in told_ rather than
    // showing them, so a refusal can be counted and read.
    merge_->pickLogs = [this] { return QStringList{a_, b_}; };
    merge_->pickOutput = [this](const QStringList&) { return out_; };
    merge_->tell = [this](const QString& text) { told_ << text; };
  }

  // Returns the text box of the dialog named MergeTable, or null when no such dialog exists; the
  // cancel test relies on the null to show that no table was opened.
  QPlainTextEdit* Table() {
    auto* dialog = w().findChild<QDialog*>(QStringLiteral("MergeTable"));
    return dialog == nullptr ? nullptr : dialog->findChild<QPlainTextEdit*>();
  }

  MergeLogsAction* merge_ = nullptr;
  QString a_, b_, out_;
  QStringList told_;
};

TEST_F(MergeWindowTest, MenuItemMergesShowsTheTableAndOpensTheResult) {
  ASSERT_NE(merge_, nullptr);
  auto* action = w().findChild<QAction*>(QStringLiteral("MenuFileMerge"));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), QStringLiteral("&Merge station logs\u2026"));
  // Triggering the menu item runs the whole path at once: pick the logs, pick the output, merge,
  // show the table and open the merged file.
  action->trigger();

  ASSERT_TRUE(std::filesystem::exists(out_.toStdString()));
  EXPECT_EQ(w().List3(), QStringList({out_}));
  EXPECT_EQ(core_->Records().EpsCount, 2);  // the shared EPS frame once, b's own one
  EXPECT_EQ(ui().Label3->text(), "done ...");
  ASSERT_NE(Table(), nullptr);
  const QString table = Table()->toPlainText();
  EXPECT_TRUE(table.contains("total: 3 transmissions, 1 duplicates removed")) << table.toStdString();
  EXPECT_TRUE(table.contains("station-a")) << table.toStdString();
  EXPECT_TRUE(told_.isEmpty());
}

TEST_F(MergeWindowTest, CancelLeavesNoFileAndOpensNothing) {
  // The zero-delay timer fires only once the merge's progress dialog lets events run, and it
  // cancels that dialog if one named MergeProgress exists.
  QTimer::singleShot(0, &w(), [this] {
    if (auto* progress = w().findChild<QProgressDialog*>(QStringLiteral("MergeProgress"))) progress->cancel();
  });
  EXPECT_FALSE(merge_->Merge({a_, b_}, out_));
  EXPECT_FALSE(std::filesystem::exists(out_.toStdString()));
  // Only the two input logs may remain in the folder: neither the output nor any partial file is
  // left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 2);  // the two logs only
  EXPECT_TRUE(w().List3().isEmpty());
  EXPECT_EQ(Table(), nullptr);
}

TEST_F(MergeWindowTest, OutputThatIsOneOfTheLogsIsRefused) {
  // The size is taken first so that the refusal can be shown to leave the input log untouched.
  const auto before = std::filesystem::file_size(a_.toStdString());
  EXPECT_FALSE(merge_->Merge({a_, b_}, a_));
  ASSERT_EQ(told_.size(), 1);
  EXPECT_TRUE(told_[0].contains("cannot be written over one of the logs"));
  EXPECT_EQ(std::filesystem::file_size(a_.toStdString()), before);
  EXPECT_TRUE(w().List3().isEmpty());
}

}  // namespace
}  // namespace norvala::test
