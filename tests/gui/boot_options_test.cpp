// The boot options dialog through its widgets: the size-to-emulation
// table, the expert settings and their checks, the three sources (a file,
// the floppy drive emulated by a file, a multi-boot container applied as a
// menu), and File > New > Bootable CD/DVD Image ending with the boot
// indicator and "Save Boot Image ..." enabled.
// thread lane: the image a new one replaces is deleted on a background thread.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <cstdlib>
#include <memory>

#include "authoring/diskimage/multiboot_image.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/boot_option_form.h"
#include "gui/dialogs/convert_progress_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/emulated_media.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::ScratchDir;
using testsupport::WriteWholeFile;

// Three exact image sizes each get their own emulation kind with one sector. Every other size
// expects kind 0 with its size rounded up to 512-byte sectors: 2049 bytes gives 5, and 1474561,
// one byte over the first size, gives 2881. 40 MiB would be 81920 sectors and is held at 0xFFFF.
TEST(BootOptions, SizeDecidesTheEmulation) {
  struct Case {
    int64_t size;
    uint32_t kind, sectors;
  };
  for (const Case &c :
       {Case{1474560, 2, 1}, Case{1228800, 1, 1}, Case{2949120, 3, 1}, Case{2048, 0, 4}, Case{2049, 0, 5},
        Case{24576, 0, 48}, Case{1, 0, 1}, Case{1474561, 0, 2881}, Case{int64_t(40) << 20, 0, 0xFFFF}}) {
    const BootEmulation e = EmulationForSize(c.size);
    EXPECT_EQ(e.Kind, c.kind) << c.size;
    EXPECT_EQ(e.Sectors, c.sectors) << c.size;
  }
}

// Hex input takes one to four hex digits in either case, with no sign, space or 0x prefix; "07C00"
// fails on its fifth digit. Decimal input refuses empty, signed, fractional and lettered text, and
// "9999999999", which exceeds what a uint32_t holds.
TEST(BootOptions, SegmentAndCountParsers) {
  uint32_t value = 0;
  for (const char *good : {"07C0", "7c0", "0", "FFFF", "a"})
    EXPECT_TRUE(ParseHexDigits(good, value)) << good;
  EXPECT_TRUE(ParseHexDigits("7c0", value) && value == 0x7C0);
  for (const char *bad : {"07C00", "7G0", "", "-1", " 7C0", "0x7C"})
    EXPECT_FALSE(ParseHexDigits(bad, value)) << bad;
  EXPECT_TRUE(ParseDecimalDigits("128", value) && value == 128);
  for (const char *bad : {"", "-1", "1.5", "+4", "12a", "9999999999"})
    EXPECT_FALSE(ParseDecimalDigits(bad, value)) << bad;
}

// Builds the boot options dialog over the main window and its ImageControl. The unique_ptr
// destroys it when the holder leaves scope, so a case can start from a fresh dialog.
struct Dialog {
  explicit Dialog(TISOMakerForm &main) : form(vcl::CreateForm<TISOBootOptionForm>(&main, main.ImageControl)) {}
  std::unique_ptr<TISOBootOptionForm> form;
};

TEST(BootOptions, SourcesAndExpertControls) {
  testsupport::MainWindowHarness h;
  Dialog d(*h.Form);
  TISOBootOptionForm &f = *d.form;
  // A new dialog starts on the file source with expert settings hidden. OK stays disabled until
  // the file name is non-empty; "x" is enough because the file is only opened on OK.
  EXPECT_TRUE(f.FromFileBtn->isChecked());
  EXPECT_FALSE(f.OkBtn->isEnabled());
  EXPECT_FALSE(f.ExpertCheckBox->isChecked());
  EXPECT_TRUE(f.ExpertGroupBox->isHidden());
  EXPECT_FALSE(f.MBIFileEdit->isEnabled());
  f.ImageFileEdit->setText("x");
  EXPECT_TRUE(f.OkBtn->isEnabled());

  f.ExpertCheckBox->click();
  EXPECT_FALSE(f.ExpertGroupBox->isHidden());
  EXPECT_TRUE(f.LSEdit->isEnabled() && f.SectorCountEdit->isEnabled() && f.EnumComboBox->isEnabled());
  // Index 0 is chosen first so the floppy click below can be seen to switch the combo box to
  // floppy emulation.
  f.EnumComboBox->setCurrentIndex(0);

  // The floppy: 1.44 MB floppy emulation and OK at once.
  f.FromFloppyBtn->click();
  EXPECT_EQ(f.EnumComboBox->currentText(), "Floppy Enumlation 1.44MB");
  EXPECT_TRUE(f.OkBtn->isEnabled());
  EXPECT_FALSE(f.ImageFileEdit->isEnabled() || f.ImageFileBrwBtn->isEnabled());

  // The container: expert settings cleared and disabled, OK once a name is given.
  f.FromMBIFileBtn->click();
  EXPECT_FALSE(f.ExpertCheckBox->isChecked());
  EXPECT_FALSE(f.ExpertCheckBox->isEnabled());
  EXPECT_TRUE(f.ExpertGroupBox->isHidden());
  EXPECT_FALSE(f.OkBtn->isEnabled());
  // The queued answer goes to the next file dialog, whose request is recorded in FileDialogs along
  // with its default extension.
  h.Ui.FileAnswers.push_back("/tmp/menu.mbi");
  f.MBIFileBrwBtn->click();
  EXPECT_EQ(f.MBIFileEdit->text(), "/tmp/menu.mbi");
  EXPECT_EQ(h.Ui.FileDialogs.back().DefaultExt, "mbi");
  EXPECT_TRUE(f.OkBtn->isEnabled());
  // Going back to the file source makes expert mode available again.
  f.FromFileBtn->click();
  EXPECT_TRUE(f.ExpertCheckBox->isEnabled());
}

TEST(BootOptions, ExpertChecksKeepTheDialogOpen) {
  ScratchDir dir;
  WriteWholeFile(dir / "boot.bin", std::string(2049, 'b'));
  testsupport::MainWindowHarness h;
  struct Case {
    const char *segment, *count;
    const char *message; // null: accepted
  };
  // Each row gives the box text expected for that segment and count. The last row is accepted:
  // lower case with a leading zero, and the top count 128.
  const Case cases[] = {
      {"07C00", "4", "Please enter the load segment as a 4 digit (0-9,A-F) hex number."},
      {"7G0", "4", "Please enter the load segment as a 4 digit (0-9,A-F) hex number."},
      {"", "4", "Please enter the load segment as a 4 digit (0-9,A-F) hex number."},
      {"7C0", "129", "Please enter the sect count as an integer between 1 and 128."},
      {"7C0", "0", "Please enter the sect count as an integer between 1 and 128."},
      {"7C0", "-1", "Please enter the sect count as an integer between 1 and 128."},
      {"7C0", "1.5", "Please enter the sect count as an integer between 1 and 128."},
      {"07c0", "128", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.segment) + " / " + c.count);
    // A fresh dialog per row keeps one row's inputs and modal result out of the next; the harness
    // and its recorded boxes are shared.
    Dialog d(*h.Form);
    TISOBootOptionForm &f = *d.form;
    h.Ui.FileAnswers.push_back(QString::fromStdString(dir / "boot.bin"));
    f.ImageFileBrwBtn->click();
    f.ExpertCheckBox->click();
    // Combo index 4 is what the accepted row later reads back as BootMediaType 4.
    f.EnumComboBox->setCurrentIndex(4);
    f.LSEdit->setText(c.segment);
    f.SectorCountEdit->setText(c.count);
    // Boxes pile up across rows in the shared harness, so only the growth from this count is
    // checked.
    const size_t before = h.Ui.MessageBoxes.size();
    f.OkBtn->click();
    if (c.message) {
      ASSERT_EQ(h.Ui.MessageBoxes.size(), before + 1);
      EXPECT_EQ(h.Ui.MessageBoxes.back().Text, c.message);
      EXPECT_EQ(h.Ui.MessageBoxes.back().Caption, "ERROR");
      // mrNone means OK left the dialog open, and nothing reached the image.
      EXPECT_EQ(f.GetModalResult(), vcl::mrNone);
      EXPECT_FALSE(h.Form->ImageControl->HasBootImage());
    } else {
      EXPECT_EQ(h.Ui.MessageBoxes.size(), before);
      EXPECT_EQ(f.GetModalResult(), vcl::mrOk);
      const OrvekISOControl &image = *h.Form->ImageControl;
      EXPECT_EQ(image.BootMediaType, 4u);
      EXPECT_EQ(image.BootLoadSegment, 0x7C0u);
      EXPECT_EQ(image.BootSectorCount, 128u);
    }
  }
}

TEST(BootOptions, MissingFileIsRefusedAndSizeDecidesWithoutExpert) {
  ScratchDir dir;
  WriteWholeFile(dir / "noemu.bin", std::string(2049, 'n'));
  testsupport::MainWindowHarness h;
  Dialog d(*h.Form);
  // The missing file passes the non-empty check and is refused only when OK tries to open it.
  d.form->ImageFileEdit->setText(QString::fromStdString(dir / "missing.bin"));
  d.form->OkBtn->click();
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, "Can't open bootable image file.");
  EXPECT_EQ(d.form->GetModalResult(), vcl::mrNone);
  d.form->ImageFileEdit->setText(QString::fromStdString(dir / "noemu.bin"));
  d.form->OkBtn->click();
  EXPECT_EQ(d.form->GetModalResult(), vcl::mrOk);
  const OrvekISOControl &image = *h.Form->ImageControl;
  // Without expert mode the 2049-byte file takes EmulationForSize's answer: kind 0, no load
  // segment, 5 sectors.
  EXPECT_EQ(image.BootMediaType, 0u);
  EXPECT_EQ(image.BootLoadSegment, 0u);
  EXPECT_EQ(image.BootSectorCount, 5u);
}

TEST(BootOptions, NewBootableImageFromTheMenuShowsTheIndicator) {
  ScratchDir dir;
  WriteWholeFile(dir / "floppy.img", std::string(1474560, 'f'));
  testsupport::MainWindowHarness h;
  TISOMakerForm &form = *h.Form;
  EXPECT_FALSE(form.SaveBootImage1->isEnabled());
  // Answers the dialog when the menu item shows it modally. OK applies the settings itself, so the
  // boot image is set even though this returns mrNone.
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    auto *f = static_cast<TISOBootOptionForm *>(dialog);
    h.Ui.FileAnswers.push_back(QString::fromStdString(dir / "floppy.img"));
    f->ImageFileBrwBtn->click();
    f->OkBtn->click();
    return int(vcl::mrNone);
  });
  form.BootableCDDVDImage1->trigger();
  ASSERT_EQ(h.Ui.Modals.size(), 1u);
  EXPECT_EQ(h.Ui.Modals[0].Name, "ISOBootOptionForm");
  EXPECT_EQ(h.Ui.Modals[0].Caption, "Bootable Option");
  ASSERT_TRUE(form.ImageControl->HasBootImage());
  // The 1474560-byte file matches the first size row: kind 2, 1 sector.
  EXPECT_EQ(form.ImageControl->BootMediaType, 2u);
  EXPECT_EQ(form.ImageControl->BootSectorCount, 1u);
  EXPECT_TRUE(form.SaveBootImage1->isEnabled());
  EXPECT_TRUE(form.BootSaveToolButton->isEnabled());
}

TEST(BootOptions, FloppySourceReadsTheDriveAndCancelKeepsTheDialog) {
  ScratchDir dir;
  WriteWholeFile(dir / "fd0.img", std::string(1474560, 'F'));
  // ORVEK_FLOPPY points the floppy source at this file, which it reads as the drive.
  const testsupport::EnvOverride floppy("ORVEK_FLOPPY", std::string(dir / "fd0.img").c_str());
  testsupport::MainWindowHarness h;
  {
    Dialog d(*h.Form);
    d.form->FromFloppyBtn->click();
    {
      // The user cancels the read half-way.
      testsupport::ConvertProgressHold held(1000 * 512);
      h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
        held.Gate.WaitUntilArrived();
        static_cast<TISOConvertProgressForm *>(dialog)->CancelBitBtn->click();
        held.Gate.Release();
        return testsupport::WaitForModalResult(dialog);
      });
      d.form->OkBtn->click();
    }
    // A cancelled read is not an error: no box appears, the dialog stays open and no boot image is
    // set.
    EXPECT_EQ(d.form->GetModalResult(), vcl::mrNone);
    EXPECT_TRUE(h.Ui.MessageBoxes.empty());
    EXPECT_FALSE(h.Form->ImageControl->HasBootImage());

    h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
    d.form->OkBtn->click();
    EXPECT_EQ(h.Ui.Modals.back().Caption, "Make boot image file from disk ...");
    EXPECT_EQ(d.form->GetModalResult(), vcl::mrOk);
    EXPECT_TRUE(h.Ui.MessageBoxes.empty());
    EXPECT_EQ(h.Form->ImageControl->BootMediaType, 2u);
  }
  // No drive: the routine's code under "ERROR", the dialog stays open.
  const testsupport::EnvOverride none("ORVEK_FLOPPY", std::string(dir / "none.img").c_str());
  Dialog d(*h.Form);
  d.form->FromFloppyBtn->click();
  h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
  d.form->OkBtn->click();
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, "ISO action is Failed");
  EXPECT_EQ(d.form->GetModalResult(), vcl::mrNone);
}

TEST(BootOptions, ContainerSourceAppliesTheMenu) {
  ScratchDir dir;
  WriteWholeFile(dir / "item.img", std::string(1474560, 'i'));
  OrvekMultiBootImage menu;
  menu.NewImage();
  auto *item = new _ORVEK_BOOT_ITEM;
  item->Title.Assign("Floppy");
  item->HotKey = 'F';
  item->SourceKind = 1;
  item->SourcePath.Assign((dir / "item.img").c_str());
  menu.Items.Add(item);
  auto *reboot = new _ORVEK_BOOT_ITEM;
  reboot->Kind = BOOT_ITEM_REBOOT;
  reboot->Title.Assign("Reboot");
  reboot->HotKey = 'R';
  menu.Items.Add(reboot);
  ASSERT_EQ(menu.Save((dir / "menu.mbi").c_str()), 0);
  WriteWholeFile(dir / "bad.mbi", "not a container");

  testsupport::MainWindowHarness h;
  {
    // A broken container: its error, and the dialog closes all the same.
    Dialog d(*h.Form);
    d.form->FromMBIFileBtn->click();
    d.form->MBIFileEdit->setText(QString::fromStdString(dir / "bad.mbi"));
    // A file that is not a container gets an ERROR box, yet OK still closes with mrOk and no boot
    // image is set.
    d.form->OkBtn->click();
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
    EXPECT_EQ(d.form->GetModalResult(), vcl::mrOk);
    EXPECT_FALSE(h.Form->ImageControl->HasBootImage());
  }
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    auto *f = static_cast<TISOBootOptionForm *>(dialog);
    f->FromMBIFileBtn->click();
    f->MBIFileEdit->setText(QString::fromStdString(dir / "menu.mbi"));
    f->OkBtn->click();
    return int(vcl::mrNone);
  });
  h.Form->ToolButton5->click();
  // Still one box: the good container adds none to the one from the broken file.
  EXPECT_EQ(h.Ui.MessageBoxes.size(), 1u);
  const OrvekISOControl &image = *h.Form->ImageControl;
  ASSERT_TRUE(image.HasBootImage());
  // The applied menu gives no-emulation with load segment 0x7C0 and 4 sectors, whereas a plain
  // no-emulation file got segment 0.
  EXPECT_EQ(image.BootMediaType, 0u);
  EXPECT_EQ(image.BootLoadSegment, 0x7C0u);
  EXPECT_EQ(image.BootSectorCount, 4u);
  EXPECT_TRUE(h.Form->SaveBootImage1->isEnabled());
  // The menu's files go under an mboot folder at the image root. The floppy entry yields 0.bin,
  // while the reboot entry, which has no source path, yields no 1.bin.
  auto *folder = static_cast<OrvekISONodeTree *>(image.Root->FindChild("mboot"));
  ASSERT_NE(folder, nullptr);
  EXPECT_NE(folder->FindChild("0.bin"), nullptr);
  EXPECT_EQ(folder->FindChild("1.bin"), nullptr);
  // The window's listing must show the mboot folder with the mboot.mbt and mboot.bin files beside
  // it.
  const QStringList shown = testsupport::ShownNames(*h.Form);
  EXPECT_TRUE(shown.contains("mboot") && shown.contains("mboot.mbt") && shown.contains("mboot.bin"))
      << testing::PrintToString(shown);
}

} // namespace
