// A CCD, MDS or NRG image whose data file was cut short, given to Tools >
// Any format to ISO (and to BIN) through the Tools menu's items, and to
// the burn dialog: each says the image is cut short before it writes
// anything (in the language chosen), and leaves no output and a blank disc.
// The same for a cut BIN (bare or with its sheet) or ISO image burnt
// through Tools > "Burn CD/DVD with ISO ...".
// thread lane: conversions and burns run on a worker thread.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "engine/image/iso_error.h"
#include "gui/burn/burn_thread.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/vcl/error_message.h"
#include "gui/support/burn_rig.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "platform/file.h"
#include "platform/sector_geometry.h"
#include "support/scratch_dir.h"
#include "support/tiny_iso.h"
#include "support/track_table_images.h"

namespace {

using testsupport::QueueConversion;
using testsupport::ScratchDir;

// Chooses an item of the Tools menu: the action the menu shows, enabled.
void ChooseToolsItem(TISOMakerForm &form, QAction *item) {
  ASSERT_TRUE(form.ToolsMenu->actions().contains(item));
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
}

const char kCutShort[] = "The image is cut short: its data file ends before the last sector its track table lists.";

// A 40-sector volume as a one-track disc.
testsupport::DiscModel SmallDisc() {
  testsupport::TinyIso iso(40);
  iso.Primary(16, 18);
  iso.Terminator(17);
  iso.Directory(18, 18, {});
  const std::string volume(iso.bytes.begin(), iso.bytes.end());
  return testsupport::MakeDisc({testsupport::DiscTrack{1, false, 0, testsupport::EncodeDataTrack(volume, 0)}});
}

TEST(CutTrackTables, AnyFormatConversionSaysTheImageIsCutShort) {
  ScratchDir dir;
  const testsupport::DiscModel disc = SmallDisc();
  testsupport::MainWindowHarness h;
  const std::pair<QAction *, const char *> conversions[] = {{h.Form->Otherformatconvert1, "out.iso"},
                                                            {h.Form->AnyformattoBIN1, "out.bin"}};
  for (auto write : {testsupport::WriteCcdImage, testsupport::WriteMdsImage, testsupport::WriteNrgImage}) {
    const std::string path = write(disc, dir.path(), "cut");
    SCOPED_TRACE(path);
    testsupport::CutImageData(path, 30);
    for (const auto &[item, output] : conversions) {
      SCOPED_TRACE(output);
      h.Ui.MessageBoxes.clear();
      QueueConversion(h.Ui, path, dir / output);
      ChooseToolsItem(*h.Form, item);
      ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
      EXPECT_EQ(h.Ui.MessageBoxes[0].Text, kCutShort);
      EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
      EXPECT_FALSE(platform::FileExists(dir / output));
      EXPECT_FALSE(platform::FileExists(dir / "out.cue"));
    }
  }
  testsupport::ShootMessageBox(h.Ui.MessageBoxes[0], "gui-convert-cut-short.png");

  // The same in German, from the language file.
  h.Form->LoadLanguage("German");
  h.Ui.MessageBoxes.clear();
  QueueConversion(h.Ui, dir / "cut.ccd", dir / "out.iso");
  ChooseToolsItem(*h.Form, h.Form->Otherformatconvert1);
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, GetErrorMessage(uint32_t(ISO_ERR_IMAGE_CUT_SHORT)));
  EXPECT_NE(h.Ui.MessageBoxes[0].Text.indexOf("abgeschnitten"), -1) << h.Ui.MessageBoxes[0].Text.toStdString();
  testsupport::ShootMessageBox(h.Ui.MessageBoxes[0], "gui-convert-cut-short-german.png");
  h.Form->LoadLanguage("English");
}

// A CCD image whose .img ends inside its volume opened with File > Open:
// the window says at once that entries could not be read, and which, as a
// refused save would (in the language chosen).
TEST(CutTrackTables, OpeningACutImageSaysWhichEntriesCouldNotBeRead) {
  ScratchDir dir;
  testsupport::TinyIso iso(40);
  iso.Primary(16, 18);
  iso.Terminator(17);
  iso.Directory(18, 18, {testsupport::TinyIso::Record("SUB", 30, 2048, true)});
  iso.Directory(30, 18, {testsupport::TinyIso::Record("B.TXT;1", 31, 3, false)});
  const std::string volume(iso.bytes.begin(), iso.bytes.end());
  const testsupport::DiscModel disc =
      testsupport::MakeDisc({testsupport::DiscTrack{1, false, 0, testsupport::EncodeDataTrack(volume, 0)}});
  const std::string ccd = testsupport::WriteCcdImage(disc, dir.path(), "cut");
  testsupport::CutImageData(ccd, 25);
  const std::string unread = "1 entries of the image could not be read, and a save would drop them; extract what "
                             "can be read instead. The first: \\SUB: The entry's sectors lie past the end of "
                             "the image.";
  for (const char *language : {"English", "German"}) {
    SCOPED_TRACE(language);
    testsupport::MainWindowHarness h;
    if (std::string(language) != "English")
      h.Form->LoadLanguage(language);
    h.Ui.FileAnswers = {QString::fromStdString(ccd)};
    h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrOk); }}; // its one session
    ASSERT_TRUE(h.Form->FileMenu->actions().contains(h.Form->Open1));
    h.Form->Open1->trigger();
    EXPECT_EQ(h.Form->windowTitle(), QString::fromStdString("Orvek ISO Maker - " + ccd));
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Text,
              GetErrorMessage(uint32_t(ISO_ERR_CANNOT_SAVE_DAMAGED)) + "\n" + QString::fromStdString(unread));
    const bool english = std::string(language) == "English";
    if (english) {
      EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
    }
    testsupport::ShootMessageBox(h.Ui.MessageBoxes[0],
                                 english ? "gui-open-cut-image.png" : "gui-open-cut-image-german.png");
  }
}

TEST(CutTrackTables, BurnSaysTheImageIsCutShortAndLeavesTheDiscBlank) {
  testsupport::BurnRig rig;
  const testsupport::DiscModel disc = SmallDisc();
  // Each refused burn leaves the disc blank for the next.
  const std::string medium = rig.NewMedium("cd-r");
  for (auto write : {testsupport::WriteCcdImage, testsupport::WriteMdsImage, testsupport::WriteNrgImage}) {
    const std::string path = write(disc, rig.dir.path(), "cut");
    SCOPED_TRACE(path);
    testsupport::CutImageData(path, 30);
    testsupport::ScriptedUi ui;
    std::unique_ptr<TISOBurnCDForm> form(vcl::CreateForm<TISOBurnCDForm>(nullptr));
    form->ISONameEdit->setText(QString::fromStdString(path));
    form->DriverComboBoxChange();
    form->SpeedComboBox->setCurrentIndex(0);
    EXPECT_EQ(testsupport::RunBurnButton(*form), int(ISO_ERR_IMAGE_CUT_SHORT));
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(ui.MessageBoxes[0].Text, kCutShort);
    EXPECT_NE(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);
    rig.CloseTray();
  }
}

} // namespace

namespace {

// The answer to the burn dialog of Tools > "Burn CD/DVD with ISO ...": the
// file chosen through its browse button, the first speed chosen by
// keyboard, Burn clicked and the run waited for, then Close; the run's
// result into result.
std::function<int(QDialog *)> BrowseBurnAndClose(testsupport::MainWindowHarness &h, const std::string &file,
                                                 int &result) {
  return [&h, file, &result](QDialog *dialog) {
    auto *form = dynamic_cast<TISOBurnCDForm *>(dialog);
    EXPECT_NE(form, nullptr);
    if (form == nullptr)
      return 0;
    h.Ui.FileAnswers.push_back(QString::fromStdString(file));
    QTest::mouseClick(form->BrowserBtn, Qt::LeftButton);
    EXPECT_EQ(form->ISONameEdit->text(), QString::fromStdString(file));
    form->SpeedComboBox->setFocus();
    QTest::keyClick(form->SpeedComboBox, Qt::Key_Down);
    EXPECT_TRUE(form->BurnBitBtn->isEnabled());
    QTest::mouseClick(form->BurnBitBtn, Qt::LeftButton);
    testsupport::WaitUntilIdle(*form);
    result = form->EndedThread ? int(form->EndedThread->Result) : -1;
    QTest::mouseClick(form->CloseBitBtn, Qt::LeftButton);
    return form->GetModalResult();
  };
}

// A BIN of raw Mode 1 sectors cut short (a length that is no whole number
// of sectors, or shorter than its volume), bare, beside its sheet or
// through its sheet, and an ISO image whose volume runs past its end: the
// burn says the image is cut short before it writes, on CD and DVD media,
// and the disc stays blank.
TEST(CutTrackTables, BurnOfACutBinOrIsoSaysTheImageIsCutShortAndLeavesTheDiscBlank) {
  testsupport::TinyIso iso(40);
  iso.Primary(16, 18);
  iso.Terminator(17);
  iso.Directory(18, 18, {});
  const std::string volume(iso.bytes.begin(), iso.bytes.end());
  const std::string data = testsupport::EncodeDataTrack(volume, 0);
  const size_t half = 20 * kRawSectorBytes;
  const struct {
    const char *name;
    const char *burnt;  // the file chosen
    const char *cutOne; // the file cut
    size_t length;      // its length left
    const char *profile;
  } cases[] = {
      {"part-sector bare", "a.bin", "a.bin", data.size() - 100, "cd-r"},
      {"half bare", "a.bin", "a.bin", half, "dvd-r"},
      {"part-sector beside its sheet", "c.bin", "c.bin", data.size() - 1, "dvd+rw"},
      {"half beside its sheet", "c.bin", "c.bin", half, "cd-rw"},
      {"half through its sheet", "c.cue", "c.bin", half, "cd-r"},
      {"iso", "x.iso", "x.iso", volume.size() / 2, "cd-rw"},
      {"iso", "x.iso", "x.iso", volume.size() / 2, "dvd-rw"},
  };
  testsupport::BurnRig rig;
  testsupport::MainWindowHarness h;
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.profile);
    testsupport::WriteWholeFile(rig.dir / "a.bin", data);
    testsupport::WriteCueImage(testsupport::MakeDisc({{1, false, 0, data}}), rig.dir.path(), "c");
    testsupport::WriteWholeFile(rig.dir / "x.iso", volume);
    ASSERT_EQ(truncate((rig.dir / c.cutOne).c_str(), off_t(c.length)), 0);
    rig.StopLayer();
    const std::string medium = rig.NewMedium(c.profile);
    int result = -1;
    h.Ui.MessageBoxes.clear();
    h.Ui.ModalAnswers = {BrowseBurnAndClose(h, rig.dir / c.burnt, result)};
    h.Form->BurnImageItem->trigger();
    ASSERT_EQ(h.Ui.Modals.size(), 1u);
    h.Ui.Modals.clear();
    EXPECT_EQ(result, int(ISO_ERR_IMAGE_CUT_SHORT));
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Text, kCutShort);
    EXPECT_NE(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);
    EXPECT_EQ(rig.ProtocolLog(medium), "");
  }
}

} // namespace
