// The burn dialog end to end on the emulated recorder: image files and the
// open (edited, unsaved) image burned onto CD-R and CD-RW, read back by the
// recorder's dump, by vesk and by xorriso through the preload library;
// erase, cancel, and the error boxes of refused steps.
// thread lane: the burn runs on a worker thread.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/writer/Torvekcdmemmgr.h"
#include "gui/burn/burn_thread.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/language_table.h"
#include "gui/support/burn_rig.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "gui/vcl/form.h"
#include "support/emudisc_tool.h"
#include "support/peer_tools.h"
#include "support/vesk_runner.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::RunPeer;
using testsupport::ShellQuote;
using testsupport::WriteWholeFile;

class BurnDialog : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::RequirePeer("xorriso");
    ASSERT_FALSE(HasFatalFailure());
    image = MakeIso("x.iso", "alpha");
  }
  void TearDown() override { TBurnThread::ChunkWrittenHook = nullptr; }

  // An ISO image by xorriso of a text file and a file of 600 KB (ten
  // chunks of writing).
  std::string MakeIso(const std::string &name, const std::string &text) {
    RunPeer("mkdir -p " + ShellQuote(rig.dir / "src"));
    WriteWholeFile(rig.dir / "src/a.txt", text);
    std::string big;
    for (int i = 0; i < 600000; ++i)
      big += char(i * 7 + i / 251);
    WriteWholeFile(rig.dir / "src/big.bin", big);
    RunPeer("xorriso -as mkisofs -quiet -J -R -o " + ShellQuote(rig.dir / name) + " " + ShellQuote(rig.dir / "src") +
            " 2>/dev/null");
    return ReadWholeFile(rig.dir / name);
  }

  // The dialog for an image file, with the file's name filled in and the
  // fastest speed chosen (a burn needs a chosen speed).
  std::unique_ptr<TISOBurnCDForm> FileDialog(const std::string &path) {
    std::unique_ptr<TISOBurnCDForm> form(vcl::CreateForm<TISOBurnCDForm>(nullptr));
    form->ISONameEdit->setText(QString::fromStdString(path));
    ChooseSpeed(*form, 0);
    return form;
  }
  static void ChooseSpeed(TISOBurnCDForm &form, int index) {
    form.SpeedComboBox->setCurrentIndex(index);
    form.DriverComboBoxChange();
  }

  // The disc's first session: the image, then only zeros (the run-out
  // blocks of the track). Told by sizes and the first differing byte, not
  // by printing megabytes.
  static void ExpectImageThenZeros(const std::string &read, const std::string &expected) {
    ASSERT_GE(read.size(), expected.size());
    size_t at = 0;
    while (at < expected.size() && read[at] == expected[at])
      ++at;
    EXPECT_EQ(at, expected.size()) << "first difference at byte " << at << " of " << expected.size();
    EXPECT_EQ(read.find_first_not_of('\0', expected.size()), std::string::npos);
  }

  // The same bytes come back from the recorder, from vesk and (the file
  // names) from xorriso through the preload library.
  void ExpectDiscHolds(const std::string &medium, const std::string &expected, const std::string &names) {
    ExpectImageThenZeros(rig.Dump(medium), expected);
    rig.CloseTray();
    std::remove((rig.dir / "copy.iso").c_str());
    const testsupport::VeskRun copy = testsupport::RunVesk({"copy.iso", "-i", "1"}, rig.dir.path());
    EXPECT_EQ(copy.status, 0) << copy.out << copy.err;
    ExpectImageThenZeros(ReadWholeFile(rig.dir / "copy.iso"), expected);
    const std::string found = rig.PeerOnDrive("xorriso -indev /dev/sr7 -find / -type f");
    EXPECT_NE(found.find(names), std::string::npos) << found;
  }

  testsupport::BurnRig rig;
  testsupport::ScriptedUi ui;
  std::string image;
};

// The same image named .bin (no BIN of raw sectors) goes on as its sectors.
TEST_F(BurnDialog, ImageFileBurnsOntoBlankCdRAndCdRw) {
  WriteWholeFile(rig.dir / "iso.bin", image);
  const struct {
    const char *profile;
    const char *shown;
    bool mode2; // "Mode 2 / XA": the drive writes Mode 2 Form 1 sectors
    const char *file;
  } media[] = {{"cd-r", "CD-R disc in", false, "x.iso"},
               {"cd-rw", "CD-RW disc in", true, "x.iso"},
               {"cd-r", "CD-R disc in", false, "iso.bin"}};
  for (const auto &m : media) {
    SCOPED_TRACE(std::string(m.file) + " onto " + m.profile);
    rig.StopLayer();
    std::filesystem::remove_all(rig.dir / (std::string("m-") + m.profile));
    const std::string medium = rig.NewMedium(m.profile);
    auto form = FileDialog(rig.dir / m.file);
    EXPECT_EQ(form->discLabel->text(), m.shown);
    EXPECT_EQ(form->DriverComboBox->count(), 1);
    QStringList speeds;
    for (int i = 0; i < form->SpeedComboBox->count(); ++i)
      speeds << form->SpeedComboBox->itemText(i);
    EXPECT_EQ(speeds, QStringList({"40X", "32X", "24X", "16X", "8X"}));
    ChooseSpeed(*form, 1);
    form->Mode2Btn->setChecked(m.mode2);
    ASSERT_TRUE(form->BurnBitBtn->isEnabled());
    EXPECT_EQ(testsupport::RunBurnButton(*form), 0);
    EXPECT_EQ(form->windowTitle(), "Burn CD! (Success)");
    EXPECT_TRUE(ui.MessageBoxes.empty());
    EXPECT_EQ(form->CloseBitBtn->text(), "&Close");
    EXPECT_EQ(form->height(), TISOBurnCDForm::kIdleHeight);
    // The tray was ejected at the end.
    EXPECT_EQ(form->discLabel->text(), "No CD-R/RW disc in");
    EXPECT_EQ(rig.ProtocolLog(medium), "");
    ExpectDiscHolds(medium, image, "/big.bin");
    form.reset();
  }
}

TEST_F(BurnDialog, OpenEditedImageIsLaidOutAndBurnedOntoCdRAndCdRw) {
  // One clock for the burns' layouts and the one compared with.
  testsupport::EnvOverride epoch("SOURCE_DATE_EPOCH", "1700000000");
  testsupport::MainWindowHarness h;
  ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(rig.dir / "x.iso")));
  WriteWholeFile(rig.dir / "added.txt", "added after opening");
  ASSERT_EQ(h.Form->ImageControl->Root->AddPath((rig.dir / "added.txt").c_str(), nullptr), 0);
  h.Form->ImageControl->SetModified(1);
  // What the disc must hold: the layout of the edited image.
  OrvekCDMemMgr layout(2048, h.Form->TempFolder.GetData(), 0, OrvekCDMemMgr::kDiscEndSector);
  ASSERT_EQ(h.Form->ImageControl->WriteDiscLayout(&layout, nullptr, 0), 0);
  layout.Seek(0, 2);
  std::string expected(layout.Tell(), '\0');
  layout.Seek(0, 0);
  ASSERT_EQ(layout.Read(expected.data(), expected.size()), expected.size());

  for (const char *profile : {"cd-r", "cd-rw"}) {
    SCOPED_TRACE(profile);
    rig.StopLayer();
    const std::string medium = rig.NewMedium(profile);
    std::unique_ptr<TISOBurnCDForm> form(vcl::CreateForm<TISOBurnCDForm>(h.Form, uint8_t(1)));
    EXPECT_FALSE(form->BurnBitBtn->isEnabled()); // no speed chosen yet
    ChooseSpeed(*form, 0);
    EXPECT_EQ(form->ISONameEdit->text(), "The current opening CD/DVD image.");
    EXPECT_FALSE(form->ISONameEdit->isEnabled());
    EXPECT_FALSE(form->BrowserBtn->isEnabled());
    EXPECT_EQ(testsupport::RunBurnButton(*form), 0);
    EXPECT_TRUE(h.Ui.MessageBoxes.empty());
    EXPECT_EQ(rig.ProtocolLog(medium), "");
    ExpectDiscHolds(medium, expected, "/added.txt");
    RunPeer("rm -rf " + ShellQuote(rig.dir / "out"));
    rig.PeerOnDrive("xorriso -indev /dev/sr7 -osirrox on -extract / " + ShellQuote(rig.dir / "out"));
    EXPECT_EQ(ReadWholeFile(rig.dir / "out/added.txt"), "added after opening");
    EXPECT_TRUE(ReadWholeFile(rig.dir / "out/big.bin") == ReadWholeFile(rig.dir / "src/big.bin"));
    // Burning does not save: the image stays modified.
    EXPECT_TRUE(h.Form->ImageControl->Modified);
  }
}

TEST_F(BurnDialog, UnchangedOpenImageIsBurnedFromItsFile) {
  const std::string medium = rig.NewMedium("cd-rw");
  testsupport::MainWindowHarness h;
  ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(rig.dir / "x.iso")));
  ASSERT_FALSE(h.Form->ImageControl->Modified);
  std::unique_ptr<TISOBurnCDForm> form(vcl::CreateForm<TISOBurnCDForm>(h.Form, uint8_t(1)));
  ChooseSpeed(*form, 4);
  EXPECT_EQ(testsupport::RunBurnButton(*form), 0);
  EXPECT_EQ(rig.ProtocolLog(medium), "");
  ExpectImageThenZeros(rig.Dump(medium), image);
}

TEST_F(BurnDialog, WrittenCdRwIsErasedAndBurnedAgain) {
  const std::string medium = rig.NewMedium("cd-rw");
  auto form = FileDialog(rig.dir / "x.iso");
  ASSERT_EQ(testsupport::RunBurnButton(*form), 0);
  rig.CloseTray();
  form->DriverComboBoxChange();
  EXPECT_EQ(form->discLabel->text(), "CD-RW disc in, but not blank");
  EXPECT_FALSE(form->BurnBitBtn->isEnabled());
  ASSERT_TRUE(form->EraseBitBtn->isEnabled());

  ui.MessageBoxAnswers = {vcl::IDYES};
  EXPECT_EQ(testsupport::RunEraseButton(*form), 0);
  EXPECT_EQ(form->windowTitle(), "Burn CD!");
  ASSERT_EQ(ui.MessageBoxes.size(), 2u);
  EXPECT_EQ(ui.MessageBoxes[0].Text, "The disc contains data. Erase it?");
  EXPECT_EQ(ui.MessageBoxes[1].Text, "The disc has been erased.");
  ui.MessageBoxes.clear();
  EXPECT_TRUE(form->CloseBitBtn->isEnabled());
  EXPECT_EQ(form->discLabel->text(), "CD-RW disc in");
  EXPECT_TRUE(form->BurnBitBtn->isEnabled());
  EXPECT_NE(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);

  const std::string second = MakeIso("y.iso", "beta");
  form->ISONameEdit->setText(QString::fromStdString(rig.dir / "y.iso"));
  EXPECT_EQ(testsupport::RunBurnButton(*form), 0);
  EXPECT_EQ(rig.ProtocolLog(medium), "");
  ExpectImageThenZeros(rig.Dump(medium), second);
}

TEST_F(BurnDialog, CancelMidBurnLeavesTheSessionOpenAndEjects) {
  const std::string medium = rig.NewMedium("cd-r");
  auto form = FileDialog(rig.dir / "x.iso");
  bool closeDisabled = false;
  QString shownText;
  const QString picture = testsupport::ShotPath("burn-dialog-running.png");
  TBurnThread::ChunkWrittenHook = [&](TBurnThread &thread, uint32_t written) {
    if (written != 64)
      return;
    vcl::TThread::Synchronize([&] {
      shownText = form->StatusLabel->text();
      form->show();
      for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      EXPECT_TRUE(form->grab().save(picture));
      form->CloseBitBtnClick();
      closeDisabled = !form->CloseBitBtn->isEnabled();
    });
    EXPECT_TRUE(thread.CancelRequested());
  };
  EXPECT_EQ(form->CloseBitBtn->text(), "&Close");
  EXPECT_EQ(testsupport::RunBurnButton(*form), 1);
  EXPECT_TRUE(closeDisabled);
  EXPECT_TRUE(shownText.startsWith("64 / ")) << shownText.toStdString();
  EXPECT_TRUE(shownText.contains(" - Cache ")) << shownText.toStdString();
  EXPECT_EQ(form->windowTitle(), "Burn CD! (Cancel)");
  EXPECT_TRUE(ui.MessageBoxes.empty());
  EXPECT_EQ(form->discLabel->text(), "No CD-R/RW disc in");
  EXPECT_EQ(rig.ProtocolLog(medium), "");
  // The written part is on the disc and the session is still open.
  const std::string info = rig.Info(medium);
  EXPECT_NE(info.find("session 1: incomplete"), std::string::npos) << info;
  EXPECT_NE(info.find("(open)"), std::string::npos) << info;
  EXPECT_TRUE(rig.Dump(medium, "--session 1").substr(0, 64 * 2048) == image.substr(0, 64 * 2048));
}

TEST_F(BurnDialog, RefusedStepsGiveTheirErrorBoxes) {
  const struct {
    const char *toggles;
    uint32_t capacity; // 0: the medium's own
    const char *file;
    int result;
    const char *text;
  } cases[] = {
      {"refuse_mode_select", 0, "x.iso", 1, "ISO action is Failed"},
      {"", 0, "missing.iso", 2, "Can't find the file or file isn't CD image file!"},
      {"", 200, "x.iso", 24, "No enough disk space!"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.toggles + std::string(" ") + c.file);
    rig.StopLayer();
    const std::string medium = rig.dir / "m-small";
    RunPeer("rm -rf " + ShellQuote(medium) + " && " + ShellQuote(testsupport::EmudiscToolPath()) + " new " +
            ShellQuote(medium) + " --profile cd-r" + (c.capacity ? " --capacity " + std::to_string(c.capacity) : "") +
            " >/dev/null");
    rig.UseMedium(medium, c.toggles);
    rig.StartLayer();
    ui.MessageBoxes.clear();
    auto form = FileDialog(rig.dir / c.file);
    EXPECT_EQ(testsupport::RunBurnButton(*form), c.result);
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    // The refusal for room says how large the image is and how much the
    // drive reports free.
    const std::string needed = std::to_string(image.size() / 2048 + 1);
    EXPECT_EQ(ui.MessageBoxes[0].Text.toStdString(),
              c.result == 24 ? std::string(c.text) + "\nThe image needs " + needed +
                                   " sectors (0 MB) on the disc; the disc has 200 sectors (0 MB) free."
                             : c.text);
    EXPECT_EQ(ui.MessageBoxes[0].Caption, "ERROR");
    EXPECT_EQ(form->windowTitle(), "Burn CD! (Failure)");
    EXPECT_NE(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);
  }
}

TEST_F(BurnDialog, TestWriteSucceedsAndLeavesTheDiscBlank) {
  const std::string medium = rig.NewMedium("cd-r");
  auto form = FileDialog(rig.dir / "x.iso");
  ASSERT_TRUE(form->TestWriteCheckBox->isEnabled());
  form->TestWriteCheckBox->setChecked(true);
  EXPECT_EQ(testsupport::RunBurnButton(*form), 0);
  EXPECT_EQ(form->windowTitle(), "Burn CD! (Success)");
  EXPECT_EQ(rig.ProtocolLog(medium), "");
  EXPECT_NE(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);
}

TEST_F(BurnDialog, BusyDriveIsAskedAgainAndTheBurnCompletes) {
  const std::string medium = rig.NewMedium("cd-r", "long_write=4");
  auto form = FileDialog(rig.dir / "x.iso");
  EXPECT_EQ(testsupport::RunBurnButton(*form), 0);
  EXPECT_EQ(rig.ProtocolLog(medium), "");
  ExpectImageThenZeros(rig.Dump(medium), image);
}

TEST_F(BurnDialog, DialogShowsTheDiscAndWhatCanBeDone) {
  // No writer at all.
  {
    rig.StopLayer();
    rig.UseMedium(rig.dir / "none", "kind=reader");
    rig.StartLayer();
    auto form = FileDialog(rig.dir / "x.iso");
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(ui.MessageBoxes[0].Text, "Not found CD-R/RW Driver!");
    EXPECT_EQ(ui.MessageBoxes[0].Caption, "Information");
    EXPECT_FALSE(form->BurnBitBtn->isEnabled());
    EXPECT_FALSE(form->EraseBitBtn->isEnabled());
    EXPECT_EQ(form->discLabel->text(), "No CD-R/RW disc in");
  }
  // A blank DVD+RW, and the empty name field.
  rig.StopLayer();
  rig.NewMedium("dvd+rw");
  auto form = FileDialog(rig.dir / "x.iso");
  EXPECT_EQ(form->discLabel->text(), "DVD+RW disc in");
  EXPECT_TRUE(form->BurnBitBtn->isEnabled());
  form->ISONameEdit->setText("");
  form->DriverComboBoxChange();
  EXPECT_FALSE(form->BurnBitBtn->isEnabled());
  // A written CD-R cannot take another burn.
  form.reset();
  rig.StopLayer();
  const std::string medium = rig.NewMedium("cd-r");
  form = FileDialog(rig.dir / "x.iso");
  ASSERT_EQ(testsupport::RunBurnButton(*form), 0);
  rig.CloseTray();
  form->DriverComboBoxChange();
  EXPECT_EQ(form->discLabel->text(), "The disc is not blank");
  EXPECT_FALSE(form->BurnBitBtn->isEnabled());
  EXPECT_FALSE(form->EraseBitBtn->isEnabled());
  // Closing while idle closes with OK; the close query refuses while running.
  form->CloseBitBtnClick();
  EXPECT_EQ(form->GetModalResult(), vcl::mrOk);
}

TEST_F(BurnDialog, CdBurnerCommandLineShowsTheBurnDialog) {
  rig.NewMedium("cd-r");
  testsupport::MainWindowHarness h;
  h.Form->RunCommandLine({"OrvekISO", "/cdburner"});
  ASSERT_EQ(h.Ui.Modals.size(), 1u);
  EXPECT_EQ(h.Ui.Modals[0].Name, "ISOBurnCDForm");
  EXPECT_EQ(h.Ui.Modals[0].Caption, "Burn CD!");
  EXPECT_TRUE(h.Form->QuitRequested());
}

} // namespace

namespace {

// Every caption of the dialog fits its control in each of the sixteen
// languages; the German dialog is saved as a picture for looking at.
TEST(BurnDialogLanguages, EveryCaptionFitsItsControl) {
  testsupport::BurnRig rig;
  rig.NewMedium("cd-r");
  testsupport::MainWindowHarness h;
  for (LanguageRow *row = LanguageTable; row->Name != nullptr; ++row) {
    SCOPED_TRACE(row->Name);
    h.Form->LoadLanguage(row->Name);
    std::unique_ptr<TISOBurnCDForm> form(vcl::CreateForm<TISOBurnCDForm>(h.Form));
    for (QWidget *widget : form->findChildren<QWidget *>()) {
      QString text;
      int room = widget->width();
      if (auto *box = qobject_cast<QGroupBox *>(widget)) {
        text = box->title();
        room -= 8;
      } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        text = button->text().remove('&');
        room -= qobject_cast<QPushButton *>(widget) ? 8 : 24; // frame, or the box/circle of a check or radio
      } else if (auto *label = qobject_cast<QLabel *>(widget)) {
        text = label->text();
      }
      EXPECT_LE(widget->fontMetrics().horizontalAdvance(text), room)
          << widget->objectName().toStdString() << ": " << text.toStdString();
    }
    if (std::string(row->Name) == "German") {
      form->show();
      for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      EXPECT_TRUE(form->grab().save(testsupport::ShotPath("burn-dialog-german.png")));
    }
  }
}

} // namespace
