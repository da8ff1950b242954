// Drives as the window meets them. A disc put into a drive while the
// program runs: the emulated recorder notices the change with a unit
// attention on the next command, as real drives do after every disc change;
// the read dialog and the three burn dialogs still find the disc at their
// first try, and a read that fails brings the read dialog back for another
// try. A blank disc opened from the drive menu is called blank; a DVD in the
// Video CD and audio CD burn dialogs is named and refused; the disc labels
// and the read dialog's formats come in the language chosen.
// thread lane: the disc is read on a worker thread.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

#include "engine/device/drive_list.h"
#include "engine/device/mmc_commands.h"
#include "gui/burn/audio_burn_form.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "gui/burn/vcd_burn_form.h"
#include "gui/dialogs/cdrom_progress_form.h"
#include "gui/dialogs/make_from_cdrom_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/burn_rig.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "gui/vcl/form.h"
#include "gui/vcl/message_box.h"
#include "support/emudisc_tool.h"
#include "support/peer_tools.h"
#include "support/tiny_iso.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::RunPeer;
using testsupport::ShellQuote;

// Opens the tray of every drive through the device layer, as the eject
// button of a burn does; the disc stays in the tray.
void OpenTrays() {
  ScanDrives();
  _Array<_CDC_CDROM_INFO> drives(28);
  GetDriveList(drives);
  for (const _CDC_CDROM_INFO &drive : drives)
    StartStopUnit(drive.handle, 1);
  ReleaseDrives();
}

// A person pushes the tray in: the drive notices the disc at its next
// command.
void PushTrayIn(const std::string &medium) {
  RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " insert " + ShellQuote(medium));
}

// The disc taken out and put in again.
void TakeOutAndPutIn(const std::string &medium) {
  OpenTrays();
  PushTrayIn(medium);
}

// The read dialog's answer: the one drive, an ISO image at output.
int ChooseDriveAndName(QDialog *form, const std::string &output) {
  auto *dialog = static_cast<TISOMakeFromCDRomForm *>(form);
  dialog->DriverComboBox->setCurrentIndex(0);
  dialog->FormatComboBox->setCurrentIndex(0);
  dialog->FormatComboBoxChange();
  dialog->ISONameEdit->setText(QString::fromStdString(output));
  return dialog->OKBitBtn->isEnabled() ? vcl::mrOk : vcl::mrCancel;
}

int WaitForTheRead(QDialog *form) {
  auto *progress = static_cast<TISOCDRomProgressForm *>(form);
  while (!progress->Finished) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::usleep(200);
  }
  return progress->GetModalResult();
}

TEST(DiscChange, TheReadDialogComesBackAfterAFailureAndReadsTheDiscPutIn) {
  testsupport::BurnRig rig;
  testsupport::TinyIso iso(40);
  iso.Primary(16, 18, "CHANGED");
  iso.Terminator(17);
  iso.Directory(18, 18, {});
  iso.Save(rig.dir / "disc.iso");
  const std::string medium = rig.dir / "cd";
  RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " press " + ShellQuote(medium) + " --from " +
          ShellQuote(rig.dir / "disc.iso"));
  rig.UseMedium(medium);
  rig.StartLayer();
  ReleaseDrives(); // as the program does right after the start
  testsupport::MainWindowHarness h;
  // The tray is open when the user first asks for a copy.
  OpenTrays();

  const std::string output = rig.dir / "copy.iso";
  int dialogs = 0;
  h.Ui.ModalAnswers.push_back([&](QDialog *form) {
    ++dialogs;
    return ChooseDriveAndName(form, output);
  });
  h.Ui.ModalAnswers.push_back(WaitForTheRead);
  // The dialog comes back with the user's choices; the disc goes in now.
  h.Ui.ModalAnswers.push_back([&](QDialog *form) {
    ++dialogs;
    auto *dialog = static_cast<TISOMakeFromCDRomForm *>(form);
    EXPECT_EQ(dialog->ISONameEdit->text().toStdString(), output);
    PushTrayIn(medium);
    return dialog->OKBitBtn->isEnabled() ? vcl::mrOk : vcl::mrCancel;
  });
  h.Ui.ModalAnswers.push_back(WaitForTheRead);
  h.Form->MakeISOfromCDROM1Click();

  EXPECT_EQ(dialogs, 2);
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, "No CD in CD-ROM");
  EXPECT_TRUE(ReadWholeFile(output) == ReadWholeFile(rig.dir / "disc.iso"));
  // After a good read the dialog stays closed.
  EXPECT_EQ(h.Ui.Modals.size(), 4u);
}

TEST(DiscChange, EachBurnDialogListsTheWriterOfADiscJustPutIn) {
  testsupport::BurnRig rig;
  const std::string medium = rig.NewMedium("cd-r");
  testsupport::ScriptedUi ui;
  const auto expectWriter = [&](QComboBox *writers, QLabel *label, const char *dialog) {
    SCOPED_TRACE(dialog);
    ASSERT_EQ(writers->count(), 1);
    EXPECT_TRUE(writers->itemText(0).contains("EMU WRITER"));
    EXPECT_EQ(label->text(), "CD-R disc in");
    EXPECT_TRUE(ui.MessageBoxes.empty()) << ui.MessageBoxes.front().Text.toStdString();
  };
  TakeOutAndPutIn(medium);
  {
    std::unique_ptr<TISOBurnCDForm> form(vcl::CreateForm<TISOBurnCDForm>(nullptr));
    expectWriter(form->DriverComboBox, form->discLabel, "data");
  }
  TakeOutAndPutIn(medium);
  {
    std::unique_ptr<TVCDBurnForm> form(vcl::CreateForm<TVCDBurnForm>(nullptr));
    expectWriter(form->DriverComboBox, form->discLabel, "Video CD");
  }
  TakeOutAndPutIn(medium);
  {
    std::unique_ptr<TAudioBurnForm> form(vcl::CreateForm<TAudioBurnForm>(nullptr));
    expectWriter(form->DriverComboBox, form->discLabel, "audio CD");
  }
}

TEST(DriveMenu, ABlankDiscIsSaidToBeBlank) {
  testsupport::BurnRig rig;
  rig.NewMedium("cd-r");
  testsupport::MainWindowHarness h;
  QMenu *drives = h.Form->OpenCDDVDDriver1;
  for (const char *language : {"English", "German"}) {
    SCOPED_TRACE(language);
    h.Form->LoadLanguage(language);
    h.Ui.MessageBoxes.clear();
    ASSERT_EQ(drives->actions().size(), 1);
    drives->actions()[0]->trigger();
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    testsupport::ShootMessageBox(h.Ui.MessageBoxes[0], language == std::string("English")
                                                           ? "gui-blank-disc-message.png"
                                                           : "gui-blank-disc-message-german.png");
  }
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, "Die Disc im Laufwerk ist leer: Es gibt darauf nichts zu öffnen.");
  h.Form->LoadLanguage("English");
  h.Ui.MessageBoxes.clear();
  drives->actions()[0]->trigger();
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, "The disc in the drive is blank: there is nothing on it to open.");
  EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "Information");
  // Nothing was opened: the window still shows its new image.
  EXPECT_FALSE(h.Form->windowTitle().contains("CD/DVD Disc"));
}

// A Video CD or an audio CD goes only onto a CD: a DVD in the writer is
// named as the data burn dialog names it, and neither burnt nor erased.
TEST(AvBurnDialogs, ADvdIsNamedAndNeitherBurntNorErased) {
  testsupport::BurnRig rig;
  testsupport::ScriptedUi ui;
  struct Case {
    const char *profile, *label;
  } cases[] = {{"dvd+rw", "DVD+RW disc in, not a CD-R/RW"}, {"dvd-r", "DVD-R disc in, not a CD-R/RW"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.profile);
    rig.StopLayer();
    rig.NewMedium(c.profile);
    std::unique_ptr<TVCDBurnForm> video(vcl::CreateForm<TVCDBurnForm>(nullptr));
    std::unique_ptr<TAudioBurnForm> audio(vcl::CreateForm<TAudioBurnForm>(nullptr));
    for (TAvBurnForm *form : {static_cast<TAvBurnForm *>(video.get()), static_cast<TAvBurnForm *>(audio.get())}) {
      ASSERT_EQ(form->DriverComboBox->count(), 1);
      EXPECT_EQ(form->discLabel->text(), c.label);
      EXPECT_FALSE(form->EraseBitBtn->isEnabled());
      EXPECT_FALSE(form->BurnBitBtn->isEnabled());
    }
    if (std::string(c.profile) == "dvd+rw")
      testsupport::SaveShot(video.get(), "gui-vcd-burn-dvd.png");
  }
  EXPECT_TRUE(ui.MessageBoxes.empty());
}

// The disc labels of the burn dialogs and the read dialog's formats are
// messages of the language chosen, not English set in code.
TEST(DriveDialogTexts, DiscLabelsAndReadFormatsComeInTheLanguageChosen) {
  testsupport::BurnRig rig;
  rig.NewMedium("dvd+rw");
  testsupport::MainWindowHarness h;
  h.Form->LoadLanguage("German");
  {
    std::unique_ptr<TISOBurnCDForm> data(vcl::CreateForm<TISOBurnCDForm>(nullptr));
    EXPECT_EQ(data->discLabel->text(), "DVD+RW im Laufwerk");
    testsupport::SaveShot(data.get(), "gui-burn-dvd-german.png");
    std::unique_ptr<TVCDBurnForm> video(vcl::CreateForm<TVCDBurnForm>(nullptr));
    EXPECT_EQ(video->discLabel->text(), "DVD+RW im Laufwerk, keine CD-R/RW");
    testsupport::SaveShot(video.get(), "gui-vcd-burn-dvd-german.png");
  }
  std::unique_ptr<TISOMakeFromCDRomForm> read(vcl::CreateForm<TISOMakeFromCDRomForm>(nullptr));
  ASSERT_EQ(read->FormatComboBox->count(), 3);
  EXPECT_EQ(read->FormatComboBox->itemText(0), "Standard-ISO-Abbilddatei(.ISO)");
  EXPECT_EQ(read->FormatComboBox->itemText(1), "BIN-Abbilddatei(.BIN/.CUE)");
  EXPECT_EQ(read->FormatComboBox->itemText(2), "Nero-Abbilddatei(.NRG)");
  testsupport::SaveShot(read.get(), "gui-read-formats-german.png");
  h.Form->LoadLanguage("English");
  std::unique_ptr<TISOMakeFromCDRomForm> english(vcl::CreateForm<TISOMakeFromCDRomForm>(nullptr));
  EXPECT_EQ(english->FormatComboBox->itemText(0), "Standard ISO image file(.ISO)");
  std::unique_ptr<TISOBurnCDForm> data(vcl::CreateForm<TISOBurnCDForm>(nullptr));
  EXPECT_EQ(data->discLabel->text(), "DVD+RW disc in");
  testsupport::SaveShot(data.get(), "gui-burn-dvd.png");
}

} // namespace
