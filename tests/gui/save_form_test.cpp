// The save dialog while its worker runs: progress reaches the form once per
// whole percent, the form stays open until the end message, a save error
// is shown in a box while the save goes on, and a picture of the form
// mid-progress is saved under the build folder for looking at (run under
// Xvfb with QT_QPA_PLATFORM=xcb for a real window system).
// thread lane: the save runs on a worker thread.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_error.h"
#include "engine/writer/Torvekoutputcontrol.h"
#include <QFileSystemModel>
#include <QToolButton>
#include <QTreeView>
#include "gui/dialogs/iso_save_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/image_list_hold.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/scratch_dir.h"
#include "support/source_tree.h"

namespace {

using testsupport::MainWindowHarness;
using testsupport::ScratchDir;

// Holds the worker after the first progress report shown past a third of
// the save, until the GUI thread has taken its picture.
struct HeldSave {
  std::mutex lock;
  std::condition_variable changed;
  bool held = false, released = false;
  std::atomic<int> progressShown{0};
  HeldSave() {
    TISOSaveForm::AfterReportHook = [this](int code, uintptr_t a, uintptr_t b) {
      if (code != SAVE_PROGRESS)
        return;
      ++progressShown;
      std::unique_lock<std::mutex> guard(lock);
      if (held || b == 0 || a * 3 < b)
        return;
      held = true;
      changed.notify_all();
      changed.wait(guard, [this] { return released; });
    };
  }
  ~HeldSave() { TISOSaveForm::AfterReportHook = nullptr; }
  void Release() {
    std::lock_guard<std::mutex> guard(lock);
    released = true;
    changed.notify_all();
  }
};

// Runs the event loop until done (a minute at most, then the test fails).
void PumpUntil(const std::function<bool()> &done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 60000) {
      ADD_FAILURE() << "gave up waiting";
      return;
    }
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

TEST(SaveForm, ProgressOncePerPercentAndAPictureMidway) {
  ScratchDir dir;
  MainWindowHarness h;
  // Enough sectors for many whole percents and for more reports than percents.
  for (int i = 0; i < 24; ++i) {
    const std::string path = dir / ("part" + std::to_string(i) + ".bin");
    testsupport::WriteWholeFile(path, testsupport::PseudoRandomBytes(400000, uint32_t(i)));
    ASSERT_EQ(h.Form->ImageControl->Root->AddPath(path.c_str(), nullptr), 0);
  }
  h.Form->RebuildImageTree();
  // As the window's own save commands do: the list below does not read the
  // tree the worker is sorting.
  ImageListHold listHold(h.Form);
  HeldSave hold;
  std::unique_ptr<TISOSaveForm> form(
      vcl::CreateForm<TISOSaveForm>(h.Form, h.Form->ImageControl, QString::fromStdString(dir / "progress.iso")));
  EXPECT_EQ(form->windowTitle(), "Saving progress.iso");
  EXPECT_EQ(form->NameLabel->text(), "Now saving progress.iso ...");
  form->show();
  PumpUntil([&] {
    std::lock_guard<std::mutex> guard(hold.lock);
    return hold.held;
  });
  // A close request while the save runs leaves the form open.
  form->close();
  EXPECT_TRUE(form->isVisible());
  for (int i = 0; i < 10; ++i)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_GT(form->SaveProgressBar->value(), 0);
  EXPECT_LT(form->SaveProgressBar->value(), form->SaveProgressBar->maximum());
  const QString out = testsupport::ShotPath("gui-save-form.png");
  const QPixmap shot = form->grab();
  EXPECT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(out));
  hold.Release();
  PumpUntil([&] { return form->Finished; });
  EXPECT_EQ(form->ISOResult, 0);
  EXPECT_EQ(form->GetModalResult(), vcl::mrOk);
  EXPECT_FALSE(form->isVisible());
  // At most one shown progress report per whole percent (and the first).
  EXPECT_GE(hold.progressShown.load(), 2);
  EXPECT_LE(hold.progressShown.load(), 101);
}

} // namespace

namespace {

// What each report shows: the error box at once, the Video CD's status
// texts and the CRC text in the label.
TEST(SaveForm, ReportsShowTheErrorBoxAndTheStatusTexts) {
  MainWindowHarness h;
  std::unique_ptr<TISOSaveForm> form(
      vcl::CreateForm<TISOSaveForm>(h.Form, static_cast<OrvekISOControl *>(nullptr), QString()));
  form->ShowReport(SAVE_ERROR, ISO_ERR_READ, 0);
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
  EXPECT_FALSE(h.Ui.MessageBoxes[0].Text.isEmpty());
  const char status[] = "Writing 'track01.mpg' track";
  form->ShowReport(SAVE_STATUS_TEXT, reinterpret_cast<uintptr_t>(status), 0);
  EXPECT_EQ(form->NameLabel->text(), status);
  form->ShowReport(SAVE_FINISHED, 0, 0);
  EXPECT_EQ(form->NameLabel->text(), "Please wait, Computing CRC now ...");
  form->ShowReport(SAVE_PROGRESS, 7, 20);
  EXPECT_EQ(form->SaveProgressBar->maximum(), 20);
  EXPECT_EQ(form->SaveProgressBar->value(), 7);
}

// The Explorer pane's add button puts its selected files into the listed folder.
TEST(SaveForm, ExplorerAddButtonAddsTheSelectedFiles) {
  ScratchDir dir;
  testsupport::WriteWholeFile(dir / "one.txt", "1");
  testsupport::WriteWholeFile(dir / "two.txt", "22");
  MainWindowHarness h;
  // The pane goes to the home folder once the message loop first runs.
  for (int i = 0; i < 5; ++i)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  const QModelIndex root = h.Form->ExploreFiles->setRootPath(QString::fromStdString(dir.path()));
  h.Form->ExploreShellList->setRootIndex(root);
  PumpUntil([&] { return h.Form->ExploreFiles->rowCount(root) == 2; });
  h.Form->ExploreShellList->selectAll();
  h.Form->ToolButton24->click();
  QStringList names = testsupport::ShownNames(*h.Form);
  names.sort();
  EXPECT_EQ(names, (QStringList{"one.txt", "two.txt"}));
}

} // namespace
