// A save in place writes only into the file the image was opened from. A
// file that another program has put at the image's name, or changed, is
// left as it is: the window says so and offers Save As. The converters and
// the disc read refuse the open image's own file as their output, and the
// disc read asks before it replaces a file whose name was typed. A save
// that cannot open a file names it, as one whose reads of the image fail
// names the image; a cancelled file dialog is no failure.
// thread lane: saves run on the save form's worker.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

#include "engine/device/drive_list.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/make_from_cdrom_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/emulated_media.h"
#include "support/failing_reads.h"
#include "support/image_outline.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/source_tree.h"
#include "support/track_table_images.h"

namespace {

using testsupport::MainWindowHarness;
using testsupport::OutlineImage;
using testsupport::ReadWholeFile;
using testsupport::ScratchDir;
using testsupport::WriteWholeFile;

// An image of one file, other.txt, made by the engine: what another
// program puts where the open image was.
std::string MakeOtherImage(const ScratchDir &dir) {
  const std::string text = dir / "other.txt", image = dir / "other.iso";
  WriteWholeFile(text, testsupport::PseudoRandomBytes(5000, 9));
  OrvekISOControl control;
  control.NewImage();
  EXPECT_EQ(control.Root->AddPath(text.c_str(), nullptr), 0);
  EXPECT_EQ(control.SaveAs(image.c_str(), nullptr, 0), 0);
  return image;
}

// The question asked instead of a save in place into another file.
QString ReplacedQuestion(const std::string &image) {
  return QString("'%1' is no longer the file this image was opened from: it has been replaced or changed since. "
                 "Nothing was saved into it. Do you want to save the image as a new file?")
      .arg(QString::fromStdString(image));
}

// The image the window has open, with one file added to it.
struct EditedImage {
  ScratchDir dir;
  std::string image = testsupport::MakeEngineImage(dir);
  std::string original = ReadWholeFile(image);
  std::string other = MakeOtherImage(dir);
  std::string added = dir / "added.txt";
  MainWindowHarness h;
  EditedImage() {
    WriteWholeFile(added, testsupport::PseudoRandomBytes(9000, 7));
    EXPECT_TRUE(h.Form->OpenImageByName(QString::fromStdString(image)));
    h.Ui.FileAnswers = {QString::fromStdString(added)};
    h.Form->AddFiles1->trigger();
    h.Ui.FileDialogs.clear();
  }
  // The image's tree with the file added, as a reader lists it.
  std::string EditedOutline() const {
    return "/added.txt(9000) /docs/ /docs/deep/ /docs/deep/leaf.dat(1) /docs/readme.txt(5000) /top.bin(3)";
  }
};

// Another program puts its file at the image's name (a copy moved into
// place), or writes into the image's file where it lies; Ctrl+S then saves
// nothing into that file. No leaves it all as it stands; Yes saves the
// image, read from the file it was opened from, as a new file.
TEST(SavingInPlace, AFileReplacedOrChangedByAnotherProgramIsNeverWrittenInto) {
  // The bytes of a file written where it lies are gone: only No is asked.
  const struct {
    const char *name;
    bool moved; // else written into where it lies
    bool yes;
  } roads[] = {{"moved into place", true, false}, {"moved into place", true, true}, {"written in place", false, false}};
  for (const auto &road : roads) {
    {
      const bool yes = road.yes;
      SCOPED_TRACE(std::string(road.name) + (yes ? ": Yes" : ": No"));
      EditedImage e;
      const std::string otherBytes = ReadWholeFile(e.other);
      if (road.moved) {
        WriteWholeFile(e.dir / "x.tmp", otherBytes);
        std::filesystem::rename(e.dir / "x.tmp", e.image);
      } else {
        WriteWholeFile(e.image, otherBytes);
      }
      const std::string saved = e.dir / "saved.iso";
      e.h.Ui.MessageBoxAnswers = {yes ? vcl::IDYES : vcl::IDNO};
      e.h.Ui.FileAnswers = {QString::fromStdString(saved)};
      e.h.Ui.ModalAnswers = {testsupport::RunSaveToEnd, testsupport::RunSaveToEnd};
      e.h.Form->Save1->trigger();
      ASSERT_EQ(e.h.Ui.MessageBoxes.size(), 1u);
      EXPECT_EQ(e.h.Ui.MessageBoxes[0].Text, ReplacedQuestion(e.image));
      EXPECT_EQ(e.h.Ui.MessageBoxes[0].Caption, "Query");
      EXPECT_EQ(e.h.Ui.MessageBoxes[0].Kind, vcl::Buttons::YesNo);
      EXPECT_TRUE(ReadWholeFile(e.image) == otherBytes) << "the other program's file was written into";
      if (!yes) {
        EXPECT_EQ(e.h.Ui.Modals.size(), 1u);
        EXPECT_TRUE(e.h.Form->ImageControl->Modified);
        EXPECT_FALSE(std::filesystem::exists(saved));
        continue;
      }
      // The new file holds the opened image's tree and bytes and the added file.
      ASSERT_EQ(e.h.Ui.Modals.size(), 2u);
      EXPECT_EQ(OutlineImage(saved, false), e.EditedOutline());
      EXPECT_EQ(e.h.Form->windowTitle(), QString::fromStdString("Orvek ISO Maker - " + saved));
      EXPECT_FALSE(e.h.Form->ImageControl->Modified);
    }
  }
}

// The window's own saves in place change the file's size and time: the
// next save in place still goes into it without a word.
TEST(SavingInPlace, SavesInPlaceOneAfterAnotherGoOn) {
  EditedImage e;
  e.h.Ui.ModalAnswers = {testsupport::RunSaveToEnd};
  e.h.Form->Save1->trigger();
  const std::string second = e.dir / "second.txt";
  WriteWholeFile(second, "second");
  e.h.Ui.FileAnswers = {QString::fromStdString(second)};
  e.h.Form->AddFiles1->trigger();
  e.h.Ui.ModalAnswers = {testsupport::RunSaveToEnd};
  e.h.Form->Save1->trigger();
  EXPECT_TRUE(e.h.Ui.MessageBoxes.empty());
  EXPECT_EQ(e.h.Ui.Modals.size(), 2u);
  EXPECT_EQ(OutlineImage(e.image, false), "/added.txt(9000) /docs/ /docs/deep/ /docs/deep/leaf.dat(1) "
                                          "/docs/readme.txt(5000) /second.txt(6) /top.bin(3)");
}

// Types each name into the shown disc read dialog and presses OK; none is
// taken (the dialog stays open), and Cancel ends the dialog.
void TypeNamesThatStayUnread(TISOMakeFromCDRomForm *form, const std::vector<std::string> &names) {
  for (const std::string &name : names) {
    form->ISONameEdit->clear();
    QTest::keyClicks(form->ISONameEdit, QString::fromStdString(name));
    QTest::mouseClick(form->OKBitBtn, Qt::LeftButton);
    EXPECT_EQ(form->GetModalResult(), vcl::mrNone);
    EXPECT_TRUE(form->isVisible());
  }
  QTest::mouseClick(form->BitBtn3, Qt::LeftButton);
}

// Make ISO from CD/DVD-ROM with the open image's name typed as its output
// is refused by name; another name typed that exists is asked about, and
// No keeps the file and the dialog.
TEST(SavingInPlace, TheDiscReadRefusesTheOpenImageAndAsksAboutATypedName) {
  EditedImage e;
  WriteWholeFile(e.dir / "drives", "vendor=ORVEK product=\"EMU EMPTY\" kind=writer\n");
  testsupport::EnvOverride drives("ORVEK_DRIVES", (e.dir / "drives").c_str());
  ASSERT_EQ(InitDeviceLayer(), 256);
  ReleaseDrives();
  const std::string taken = e.dir / "taken.iso";
  WriteWholeFile(taken, "mine");
  e.h.Ui.MessageBoxAnswers = {vcl::IDOK, vcl::IDNO};
  e.h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    auto *form = static_cast<TISOMakeFromCDRomForm *>(dialog);
    form->show();
    EXPECT_EQ(form->DriverComboBox->count(), 1);
    TypeNamesThatStayUnread(form, {e.image, taken});
    return int(vcl::mrNone);
  });
  e.h.Form->MakeISOfromCDROM1->trigger();
  ShutdownDeviceLayer();
  ASSERT_EQ(e.h.Ui.MessageBoxes.size(), 2u);
  EXPECT_EQ(e.h.Ui.MessageBoxes[0].Text,
            QString("'%1' is a file of the image open in this window. Choose another output file.")
                .arg(QString::fromStdString(e.image)));
  EXPECT_EQ(e.h.Ui.MessageBoxes[0].Caption, "ERROR");
  EXPECT_EQ(e.h.Ui.MessageBoxes[1].Text,
            QString("'%1' has already been existed. Do you want to overwrite it?").arg(QString::fromStdString(taken)));
  EXPECT_EQ(e.h.Ui.Modals.size(), 1u); // no read ran
  EXPECT_TRUE(ReadWholeFile(e.image) == e.original);
  EXPECT_EQ(ReadWholeFile(taken), "mine");
}

// The disc read refuses each file of an open CCD image as its output (the
// descriptor, the data file and the subchannel file), as the converters do.
TEST(SavingInPlace, TheDiscReadRefusesEachFileOfAnOpenCcdImage) {
  ScratchDir dir;
  const testsupport::DiscModel disc = testsupport::MakeDisc({testsupport::DiscTrack{
      1, false, 0, testsupport::EncodeDataTrack(ReadWholeFile(testsupport::MakeEngineImage(dir)), 0)}});
  const std::string ccd = testsupport::WriteCcdImage(disc, dir.path(), "open");
  const std::string files[] = {ccd, dir / "open.img", dir / "open.sub"};
  std::vector<std::string> before;
  for (const std::string &file : files)
    before.push_back(ReadWholeFile(file));
  MainWindowHarness h;
  h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrOk); }}; // its one session
  ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(ccd)));
  h.Ui.ModalAnswers.clear();
  h.Ui.Modals.clear();
  WriteWholeFile(dir / "drives", "vendor=ORVEK product=\"EMU EMPTY\" kind=writer\n");
  testsupport::EnvOverride drives("ORVEK_DRIVES", (dir / "drives").c_str());
  ASSERT_EQ(InitDeviceLayer(), 256);
  ReleaseDrives();
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    auto *form = static_cast<TISOMakeFromCDRomForm *>(dialog);
    form->show();
    TypeNamesThatStayUnread(form, {std::begin(files), std::end(files)});
    return int(vcl::mrNone);
  });
  h.Form->MakeISOfromCDROM1->trigger();
  ShutdownDeviceLayer();
  ASSERT_EQ(h.Ui.MessageBoxes.size(), std::size(files));
  for (size_t i = 0; i < std::size(files); ++i) {
    EXPECT_EQ(h.Ui.MessageBoxes[i].Text,
              QString("'%1' is a file of the image open in this window. Choose another output file.")
                  .arg(QString::fromStdString(files[i])));
    EXPECT_TRUE(ReadWholeFile(files[i]) == before[i]) << files[i];
  }
  EXPECT_EQ(h.Ui.Modals.size(), 1u); // no read ran
}

// A save that cannot open one of the added files names it; the edits stay.
TEST(SavingInPlace, ASaveThatCannotOpenAnAddedFileNamesIt) {
  EditedImage e;
  std::filesystem::remove(e.added);
  e.h.Ui.ModalAnswers = {testsupport::RunSaveToEnd};
  e.h.Form->Save1->trigger();
  // The save dialog's report while the save runs, and no second box after it.
  ASSERT_EQ(e.h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(e.h.Ui.MessageBoxes[0].Caption, "ERROR");
  EXPECT_EQ(e.h.Ui.MessageBoxes[0].Text,
            QString::fromStdString("Can't open file\nCan't open '" + e.added + "' to write it into the image"));
  EXPECT_TRUE(e.h.Form->ImageControl->Modified);
}

// Each read of the image's file fails in turn (a failing disk) while Ctrl+S
// saves it in place: a save that fails says which file could not be read
// and where, never that the file could not be opened for writing, keeps
// the edits, and leaves the file the image it was (or the saved one, when
// only reading it again failed); one that goes on saves the edits whole.
TEST(SavingInPlace, ReadsOfTheImageThatFailWhileItIsSavedAreNamed) {
  testsupport::RequirePeer("strace");
  size_t reads = 0;
  std::string before;
  {
    EditedImage e;
    before = OutlineImage(e.image, false);
    e.h.Ui.ModalAnswers = {testsupport::RunSaveToEnd};
    testsupport::FailingReadsHere failing(e.image, 0);
    e.h.Form->Save1->trigger();
    reads = failing.End();
    ASSERT_TRUE(e.h.Ui.MessageBoxes.empty());
    ASSERT_EQ(OutlineImage(e.image, false), e.EditedOutline());
  }
  ASSERT_GT(reads, 0u);
  for (unsigned n : testsupport::ReadsToFail(reads)) {
    SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " fails");
    EditedImage e;
    e.h.Ui.ModalAnswers = {testsupport::RunSaveToEnd};
    {
      testsupport::FailingReadsHere failing(e.image, n);
      e.h.Form->Save1->trigger();
    }
    if (e.h.Ui.MessageBoxes.empty()) {
      EXPECT_EQ(OutlineImage(e.image, false), e.EditedOutline());
      continue;
    }
    ASSERT_EQ(e.h.Ui.MessageBoxes.size(), 1u);
    const std::string text = e.h.Ui.MessageBoxes[0].Text.toStdString();
    EXPECT_EQ(e.h.Ui.MessageBoxes[0].Caption, "ERROR");
    EXPECT_NE(text.find("'" + e.image + "' "), std::string::npos) << text;
    EXPECT_NE(text.find("could not be read"), std::string::npos) << text;
    EXPECT_EQ(text.find("for writing"), std::string::npos) << text;
    EXPECT_TRUE(e.h.Form->ImageControl->Modified);
    const bool saved = text.find("' was saved but could not be read again") != std::string::npos;
    EXPECT_EQ(OutlineImage(e.image, false), saved ? e.EditedOutline() : before);
  }
}

// Ctrl+S on an opened CUE image asks for a new ISO file; Cancel there
// says nothing and keeps the edits.
TEST(SavingInPlace, CancellingTheNewNameOfACueImageSaysNothing) {
  ScratchDir dir;
  const std::string cue = testsupport::MakeTwoSessionCue(dir);
  WriteWholeFile(dir / "added.txt", "added");
  MainWindowHarness h;
  h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrOk); }}; // its first session
  ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(cue)));
  h.Ui.FileAnswers = {QString::fromStdString(dir / "added.txt")};
  h.Form->AddFiles1->trigger();
  h.Ui.ModalAnswers = {testsupport::RunSaveToEnd};
  h.Form->Save1->trigger();
  ASSERT_EQ(h.Ui.FileDialogs.size(), 2u);
  EXPECT_EQ(h.Ui.FileDialogs[1].Title, "Save ISO File");
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  EXPECT_TRUE(h.Form->ImageControl->Modified);
}

// Pictures of the question instead of a save in place, and of a save's
// failure that names the file, in English and in German.
TEST(SavingInPlace, ScreenshotsOfTheReplacedFileQuestionAndTheNamedFailure) {
  for (const char *language : {"English", "German"}) {
    const std::string suffix = std::string(language) == "English" ? "" : "-german";
    EditedImage e;
    if (suffix.size())
      e.h.Form->LoadLanguage(language);
    WriteWholeFile(e.image, ReadWholeFile(e.other));
    e.h.Ui.MessageBoxAnswers = {vcl::IDNO};
    e.h.Ui.ModalAnswers = {testsupport::RunSaveToEnd};
    e.h.Form->Save1->trigger();
    ASSERT_EQ(e.h.Ui.MessageBoxes.size(), 1u);
    testsupport::ShootMessageBox(e.h.Ui.MessageBoxes[0], ("gui-save-replaced-question" + suffix + ".png").c_str());
    std::filesystem::remove(e.added);
    e.h.Ui.FileAnswers = {QString::fromStdString(e.dir / "new.iso")};
    e.h.Ui.ModalAnswers = {testsupport::RunSaveToEnd};
    e.h.Form->SaveAs1->trigger();
    ASSERT_EQ(e.h.Ui.MessageBoxes.size(), 2u); // the save dialog's report alone
    testsupport::ShootMessageBox(e.h.Ui.MessageBoxes[1], ("gui-save-names-the-file" + suffix + ".png").c_str());
  }
}

} // namespace
