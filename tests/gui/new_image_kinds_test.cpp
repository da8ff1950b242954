// File > New's special kinds: Xbox and PSP images get their file-system
// switches, a cancelled save question leaves the open image alone, a
// bootable image goes on to the boot options, and a DVD-Video image is
// built from the chosen VIDEO_TS.IFO (or its error shown).
// thread lane: the image a new one replaces is deleted on a background thread.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "authoring/media/Torvekdvdimager.h"
#include "engine/image/Torvekisoobject.h"
#include "gui/dialogs/dialog_factory.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/gui_fixtures.h"
#include "support/dvd_video_folders.h"
#include "support/scratch_dir.h"

namespace {

// Answers the save question and counts the boot options dialogs.
struct KindDialogs : DialogFactory {
  KindDialogs() : previous(SetDialogFactory(this)) {}
  ~KindDialogs() override { SetDialogFactory(previous); }
  int RunSaveQuery(QWidget *) override { return saveAnswer; }
  int RunBootOptions(QWidget *, OrvekISOControl *) override {
    ++bootOptions;
    return vcl::mrCancel;
  }
  int saveAnswer = vcl::mrNo;
  int bootOptions = 0;
  DialogFactory *previous;
};

struct Switches {
  uint8_t iso9660, joliet, rockRidge, udf, xbox, psp;
  bool operator==(const Switches &) const = default;
};

Switches SwitchesOf(const OrvekISOControl &image) {
  return {image.Iso9660, uint8_t(image.Joliet), image.RockRidge, image.Udf, image.Xbox, image.Psp};
}

TEST(NewImageKinds, XboxAndPspSetTheirSwitchesAndCancelKeepsTheImage) {
  testsupport::MainWindowHarness harness;
  KindDialogs dialogs;
  TISOMakerForm &form = *harness.Form;
  EXPECT_FALSE(form.PSP1->isVisible());
  const QStringList items = [&] {
    QStringList names;
    for (QAction *item : form.NewMenu->actions())
      names << item->text();
    return names;
  }();
  EXPECT_TRUE(items.contains("Bootable CD/DVD Image") && items.contains("DVD Video image") &&
              items.contains("XBOX DVD image"));

  const OrvekISOControl *before = form.ImageControl;
  const Switches defaults = SwitchesOf(*before);
  form.XBOXDVDimage1->trigger();
  ASSERT_NE(form.ImageControl, before);
  EXPECT_EQ(SwitchesOf(*form.ImageControl), (Switches{0, defaults.joliet, defaults.rockRidge, 0, 1, defaults.psp}));

  form.PSP1->trigger();
  EXPECT_EQ(SwitchesOf(*form.ImageControl), (Switches{1, 0, 0, 0, 0, 1}));

  // Cancel at the save question: the open image and its switches stay.
  dialogs.saveAnswer = vcl::mrCancel;
  const OrvekISOControl *psp = form.ImageControl;
  form.XBOXDVDimage1->trigger();
  form.BootableCDDVDImage1->trigger();
  EXPECT_EQ(form.ImageControl, psp);
  EXPECT_EQ(SwitchesOf(*psp), (Switches{1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(dialogs.bootOptions, 0);

  // A bootable image: a new image, then the boot options.
  dialogs.saveAnswer = vcl::mrNo;
  form.BootableCDDVDImage1->trigger();
  EXPECT_NE(form.ImageControl, psp);
  EXPECT_EQ(dialogs.bootOptions, 1);
}

TEST(NewImageKinds, DvdVideoImageComesFromTheChosenIfo) {
  testsupport::ScratchDir dir;
  testsupport::MainWindowHarness harness;
  KindDialogs dialogs;
  TISOMakerForm &form = *harness.Form;
  const std::string ifo = testsupport::WriteMadeUpVideoTs(dir / "disc", testsupport::MadeUpVideoTs{});

  harness.Ui.FileAnswers.push_back(QString::fromStdString(ifo));
  form.DVDVideoimage1->trigger();
  ASSERT_EQ(harness.Ui.FileDialogs.size(), 1u);
  EXPECT_EQ(harness.Ui.FileDialogs[0].Title, "Please Select IFO File");
  EXPECT_EQ(harness.Ui.FileDialogs[0].DefaultExt, "ifo");
  EXPECT_NE(dynamic_cast<TOrvekDVDControl *>(form.ImageControl), nullptr);
  EXPECT_TRUE(testsupport::ShownNames(form).contains("VIDEO_TS"));
  EXPECT_TRUE(harness.Ui.MessageBoxes.empty());

  // A file that is no video manager: the engine's text under "ERROR", the image kept.
  const OrvekISOControl *dvd = form.ImageControl;
  testsupport::WriteWholeFile(dir / "VIDEO_TS.IFO", "not an IFO");
  harness.Ui.FileAnswers.push_back(QString::fromStdString(dir / "VIDEO_TS.IFO"));
  form.DVDVideoimage1->trigger();
  ASSERT_EQ(harness.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(harness.Ui.MessageBoxes[0].Caption, "ERROR");
  EXPECT_EQ(form.ImageControl, dvd);
  // Cancel in the file dialog does nothing.
  form.DVDVideoimage1->trigger();
  EXPECT_EQ(form.ImageControl, dvd);
}

} // namespace
