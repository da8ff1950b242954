// The main window as a person sees it, with an image open: saved as a
// picture under the build folder for looking at (run under Xvfb with
// QT_QPA_PLATFORM=xcb for a real window system; offscreen otherwise).
// thread lane: the image an opened one replaces is deleted on a background thread.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QEventLoop>
#include <gtest/gtest.h>

#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/peer_tools.h"

namespace {

void TakeShot(const std::string &image, const char *language, const char *file) {
  testsupport::MainWindowHarness h;
  h.Form->LoadLanguage(language);
  ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(image)));
  h.Form->resize(1000, 680);
  h.Form->show();
  QApplication::processEvents();
  h.Form->RestoreWindowLayout();
  // Let the window system map and paint the window before it is grabbed.
  for (int i = 0; i < 20; ++i)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  testsupport::ExpectNothingClipped(h.Form);
  const QString out = testsupport::ShotPath(file);
  QPixmap shot = h.Form->grab();
  EXPECT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(out));
}

// The window in English and in languages of other scripts and lengths.
TEST(Screenshot, MainWindowWithAnImageOpen) {
  testsupport::RequirePeer("xorriso");
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  const std::string image = testsupport::MakeXorrisoTwoSessionImage(dir);
  const struct {
    const char *language, *file;
  } shots[] = {{"English", "gui-main-window.png"},
               {"German", "gui-main-window-german.png"},
               {"Russian", "gui-main-window-russian.png"},
               {"Chinese (Simplified)", "gui-main-window-chinese-simplified.png"}};
  for (const auto &shot : shots)
    TakeShot(image, shot.language, shot.file);
}

// The disk-image mode with a floppy open.
TEST(Screenshot, DiskImageModeWithAFloppyOpen) {
  for (const char *tool : {"mkfs.fat", "mcopy"})
    testsupport::RequirePeer(tool);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  const std::string image = testsupport::MakePeerFloppy(dir);
  TakeShot(image, "English", "gui-disk-image-mode.png");
  TakeShot(image, "German", "gui-disk-image-mode-german.png");
}

} // namespace
