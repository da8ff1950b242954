// The burn dialog's buttons on a disc that holds data: Erase and a burn
// that writes over a DVD+RW ask first, do nothing on No, and Erase says
// when it is done; a DVD+RW offers no Erase. Driven by clicks on the
// dialog's buttons, on the emulated recorder, read back by its dump. The
// tray a burn opened stays open for every process until one closes it.
// thread lane: the burn runs on a worker thread.
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "gui/burn/burn_thread.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "gui/support/burn_rig.h"
#include "gui/support/scripted_ui.h"
#include "gui/vcl/form.h"
#include "gui/vcl/modal_result.h"
#include "platform/directory.h"
#include "support/emudisc_tool.h"
#include "support/peer_tools.h"

namespace {

using testsupport::ShellQuote;

class BurnQuestions : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::RequirePeer("xorriso");
    ASSERT_FALSE(HasFatalFailure());
    first = MakeIso("first.iso", "first");
    second = MakeIso("second.iso", "second");
  }

  std::string MakeIso(const std::string &name, const std::string &text) {
    const std::string src = rig.dir / ("src-" + name);
    platform::MakeDirectory(src);
    testsupport::WriteWholeFile(src + "/note.txt", text + std::string(70000, 'n'));
    testsupport::RunPeer("xorriso -as mkisofs -quiet -R -o " + ShellQuote(rig.dir / name) + " " + ShellQuote(src) +
                         " 2>/dev/null");
    return testsupport::ReadWholeFile(rig.dir / name);
  }

  // A shown dialog for an image file with the first speed chosen.
  std::unique_ptr<TISOBurnCDForm> Dialog(const std::string &name) {
    std::unique_ptr<TISOBurnCDForm> form(vcl::CreateForm<TISOBurnCDForm>(nullptr));
    form->ISONameEdit->setText(QString::fromStdString(rig.dir / name));
    form->SpeedComboBox->setCurrentIndex(0);
    form->DriverComboBoxChange();
    form->show();
    return form;
  }

  // Clicks the button and, when a run started, waits for its end.
  static void Click(TISOBurnCDForm &form, QPushButton *button) {
    QTest::mouseClick(button, Qt::LeftButton);
    testsupport::WaitUntilIdle(form);
  }

  // Burns the first image through the dialog and closes the tray again.
  void BurnFirst() {
    auto form = Dialog("first.iso");
    ASSERT_EQ(testsupport::RunBurnButton(*form), 0);
    rig.CloseTray();
    ui.MessageBoxes.clear();
  }

  bool Starts(const std::string &disc, const std::string &image) { return disc.compare(0, image.size(), image) == 0; }

  testsupport::BurnRig rig;
  testsupport::ScriptedUi ui;
  std::string first, second;
};

TEST_F(BurnQuestions, EraseOfAWrittenCdRwAsksAndSaysWhenDone) {
  const std::string medium = rig.NewMedium("cd-rw");
  BurnFirst();
  auto form = Dialog("second.iso");
  ASSERT_EQ(form->discLabel->text(), "CD-RW disc in, but not blank");
  ASSERT_TRUE(form->EraseBitBtn->isEnabled());

  // No: the disc keeps its data and nothing runs.
  ui.MessageBoxAnswers = {vcl::IDNO};
  Click(*form, form->EraseBitBtn);
  ASSERT_EQ(ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(ui.MessageBoxes[0].Text, "The disc contains data. Erase it?");
  EXPECT_EQ(ui.MessageBoxes[0].Caption, "Query");
  EXPECT_EQ(ui.MessageBoxes[0].Kind, vcl::Buttons::YesNo);
  EXPECT_EQ(form->EndedThread, nullptr);
  EXPECT_TRUE(Starts(rig.Dump(medium), first));

  // Yes: erased, and told so.
  ui.MessageBoxAnswers = {vcl::IDYES};
  Click(*form, form->EraseBitBtn);
  ASSERT_EQ(ui.MessageBoxes.size(), 3u);
  EXPECT_EQ(ui.MessageBoxes[2].Text, "The disc has been erased.");
  EXPECT_EQ(ui.MessageBoxes[2].Caption, "Information");
  EXPECT_NE(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);
  EXPECT_EQ(form->discLabel->text(), "CD-RW disc in");

  // A blank disc is erased without a question.
  ui.MessageBoxes.clear();
  Click(*form, form->EraseBitBtn);
  ASSERT_EQ(ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(ui.MessageBoxes[0].Text, "The disc has been erased.");
  EXPECT_EQ(rig.ProtocolLog(medium), "");
}

TEST_F(BurnQuestions, BurningOverAWrittenDvdPlusRwAsksFirst) {
  const std::string medium = rig.NewMedium("dvd+rw");
  {
    // A blank DVD+RW burns without a question and offers no Erase.
    auto form = Dialog("first.iso");
    EXPECT_FALSE(form->EraseBitBtn->isEnabled());
    Click(*form, form->BurnBitBtn);
    EXPECT_TRUE(ui.MessageBoxes.empty());
    ASSERT_NE(form->EndedThread, nullptr);
    EXPECT_EQ(form->EndedThread->Result, 0);
  }
  rig.CloseTray();
  auto form = Dialog("second.iso");
  EXPECT_EQ(form->discLabel->text(), "DVD+RW disc in");
  EXPECT_FALSE(form->EraseBitBtn->isEnabled());
  ASSERT_TRUE(form->BurnBitBtn->isEnabled());

  ui.MessageBoxAnswers = {vcl::IDNO};
  Click(*form, form->BurnBitBtn);
  ASSERT_EQ(ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(ui.MessageBoxes[0].Text, "The disc contains data. Overwrite it?");
  EXPECT_EQ(ui.MessageBoxes[0].Caption, "Query");
  EXPECT_EQ(form->EndedThread, nullptr);
  EXPECT_TRUE(Starts(rig.Dump(medium), first));

  ui.MessageBoxAnswers = {vcl::IDYES};
  Click(*form, form->BurnBitBtn);
  ASSERT_NE(form->EndedThread, nullptr);
  EXPECT_EQ(form->EndedThread->Result, 0);
  EXPECT_EQ(form->windowTitle(), "Burn CD! (Success)");
  EXPECT_EQ(ui.MessageBoxes.size(), 2u);
  EXPECT_TRUE(Starts(rig.Dump(medium), second));
  EXPECT_EQ(rig.ProtocolLog(medium), "");
}

TEST_F(BurnQuestions, TheTrayABurnOpenedIsClosedByAnotherProcess) {
  testsupport::RequirePeer("isoinfo");
  ASSERT_FALSE(HasFatalFailure());
  const std::string medium = rig.NewMedium("cd-rw");
  auto form = Dialog("first.iso");
  const auto burn = [&](const std::string &name) {
    form->ISONameEdit->setText(QString::fromStdString(rig.dir / name));
    Click(*form, form->BurnBitBtn);
    ASSERT_NE(form->EndedThread, nullptr);
    ASSERT_EQ(form->EndedThread->Result, 0);
    EXPECT_EQ(form->discLabel->text(), "No CD-R/RW disc in"); // ejected
  };
  // The window's drive sees the disc again once the drive has reported the
  // changed medium (to the first command that meets it).
  const auto windowSeesTheDisc = [&] {
    form->DriverComboBoxChange();
    form->DriverComboBoxChange();
    EXPECT_EQ(form->discLabel->text(), "CD-RW disc in, but not blank");
  };
  burn("first.iso");
  // The tool closes the tray the window's process opened.
  testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " insert " + ShellQuote(medium));
  windowSeesTheDisc();

  ui.MessageBoxAnswers = {vcl::IDYES};
  Click(*form, form->EraseBitBtn);
  burn("second.iso");
  // Another program opening the drive closes the tray and reads the disc.
  const std::string read = rig.PeerOnDrive("isoinfo -d -i /dev/sr7");
  EXPECT_NE(read.find("Volume id"), std::string::npos) << read;
  windowSeesTheDisc();
  EXPECT_TRUE(Starts(rig.Dump(medium), second));
  EXPECT_EQ(rig.ProtocolLog(medium), "");
}

} // namespace
