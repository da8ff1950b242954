// Edits of images that cannot be written in place (a disc in a drive, a CUE
// sheet): the questions name them as a person knows them, and Save writes a
// new ISO file that then is the open image, edits and all, as peers read it.
// An image with audio tracks asks before its ISO file leaves them out.
// thread lane: saves and burns run on worker threads.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/image/Torvekisoobject.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "gui/dialogs/iso_multi_sel_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/burn_rig.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "gui/vcl/form.h"
#include "platform/directory.h"
#include "support/emudisc_tool.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/track_table_images.h"

namespace {

using testsupport::ShellQuote;
using testsupport::ShownNames;

// The files of an ISO image as isoinfo lists them (Rock Ridge names).
std::string PeerListing(const std::string &image) {
  return testsupport::RunPeer("isoinfo -R -f -i " + ShellQuote(image) + " 2>&1");
}

// Adds a file to the listed folder through the Add Files command.
void AddFile(testsupport::MainWindowHarness &h, const std::string &path) {
  h.Ui.FileAnswers = {QString::fromStdString(path)};
  h.Form->AddFiles1->trigger();
}

// Saves through the tool button, naming the new ISO file when asked.
void ClickSave(testsupport::MainWindowHarness &h, const std::string &newIso) {
  h.Ui.FileAnswers = {QString::fromStdString(newIso)};
  h.Ui.ModalAnswers = {testsupport::WaitForModalResult};
  QTest::mouseClick(h.Form->SaveToolButton, Qt::LeftButton);
}

TEST(ReadOnlySaves, DiscInADriveIsNamedWithoutItsMarkerAndSavesAsTheNewIso) {
  for (const char *peer : {"xorriso", "isoinfo"})
    testsupport::RequirePeer(peer);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::BurnRig rig;
  rig.NewMedium("cd-r");
  platform::MakeDirectory(rig.dir / "src");
  testsupport::WriteWholeFile(rig.dir / "src/first.txt", "on the disc\n");
  testsupport::RunPeer("xorriso -as mkisofs -quiet -R -J -o " + ShellQuote(rig.dir / "x.iso") + " " +
                       ShellQuote(rig.dir / "src") + " 2>/dev/null");
  {
    testsupport::ScriptedUi ui;
    std::unique_ptr<TISOBurnCDForm> form(vcl::CreateForm<TISOBurnCDForm>(nullptr));
    form->ISONameEdit->setText(QString::fromStdString(rig.dir / "x.iso"));
    form->SpeedComboBox->setCurrentIndex(0);
    form->DriverComboBoxChange();
    ASSERT_EQ(testsupport::RunBurnButton(*form), 0);
  }
  rig.CloseTray();
  testsupport::WriteWholeFile(rig.dir / "added.txt", "added in the window\n");

  testsupport::MainWindowHarness h;
  const auto openDisc = [&] {
    h.Ui.ModalAnswers = {[](QDialog *form) {
      auto *chooser = static_cast<TISOMultiSelForm *>(form);
      chooser->SessionTreeView->setCurrentItem(chooser->SessionTreeView->topLevelItem(0));
      chooser->OkBtnClick();
      return chooser->GetModalResult();
    }};
    ASSERT_FALSE(h.Form->OpenCDDVDDriver1->actions().isEmpty());
    h.Form->OpenCDDVDDriver1->actions()[0]->trigger();
    ASSERT_EQ(ShownNames(*h.Form), (QStringList{"first.txt"}))
        << (h.Ui.MessageBoxes.empty() ? std::string() : h.Ui.MessageBoxes.back().Text.toStdString());
  };
  openDisc();
  EXPECT_EQ(h.Form->windowTitle(), "Orvek ISO Maker - CD/DVD Disc");
  AddFile(h, rig.dir / "added.txt");

  // The question before the image is replaced names the disc as shown.
  h.Ui.MessageBoxAnswers = {vcl::IDNO};
  QTest::mouseClick(h.Form->NewToolButton, Qt::LeftButton);
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, "Do you want to save CD/DVD Disc?");
  EXPECT_EQ(h.Form->windowTitle(), "Orvek ISO Maker - New image file");

  // Save asks for a new ISO file, which is then the open image.
  openDisc();
  AddFile(h, rig.dir / "added.txt");
  const std::string saved = rig.dir / "fromdisc.iso";
  ClickSave(h, saved);
  ASSERT_EQ(h.Ui.FileDialogs.back().Title, "Save ISO File");
  EXPECT_EQ(h.Form->windowTitle(), QString::fromStdString("Orvek ISO Maker - " + saved));
  EXPECT_EQ(ShownNames(*h.Form), (QStringList{"added.txt", "first.txt"}));
  EXPECT_FALSE(h.Form->ImageControl->Modified);
  const std::string listing = PeerListing(saved);
  EXPECT_NE(listing.find("/added.txt"), std::string::npos) << listing;
  EXPECT_NE(listing.find("/first.txt"), std::string::npos) << listing;
  EXPECT_EQ(h.Ui.MessageBoxes.size(), 1u);
}

TEST(ReadOnlySaves, EditedCueImageSavesAsTheNewIsoAndShowsIt) {
  testsupport::RequirePeer("isoinfo");
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  const std::string cue = testsupport::MakeTwoSessionCue(dir);
  testsupport::WriteWholeFile(dir / "added.txt", "added\n");
  testsupport::MainWindowHarness h;
  h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrOk); }};
  ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(cue)));
  const QStringList before = ShownNames(*h.Form);
  AddFile(h, dir / "added.txt");
  const std::string saved = dir / "fromcue.iso";
  ClickSave(h, saved);
  EXPECT_EQ(h.Form->windowTitle(), QString::fromStdString("Orvek ISO Maker - " + saved));
  // Without Rock Ridge in the CUE image the new file keeps its ISO 9660 name.
  EXPECT_TRUE(ShownNames(*h.Form).contains("added.txt", Qt::CaseInsensitive));
  EXPECT_EQ(ShownNames(*h.Form).size(), before.size() + 1);
  const std::string listing = PeerListing(saved);
  EXPECT_NE(listing.find("/ADDED.TXT"), std::string::npos) << listing;
  // The CUE image itself is as it was.
  testsupport::MainWindowHarness again;
  again.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrOk); }};
  ASSERT_TRUE(again.Form->OpenImageByName(QString::fromStdString(cue)));
  EXPECT_EQ(ShownNames(*again.Form), before);
}

// A CD of a data track (an ISO of readme.txt, made in folder) and two
// audio tracks behind it.
testsupport::DiscModel DataAndTwoAudioTracks(const testsupport::ScratchDir &folder) {
  platform::MakeDirectory(folder / "tree");
  testsupport::WriteWholeFile(folder / "tree/readme.txt", "the data track\n");
  testsupport::RunPeer("xorriso -as mkisofs -quiet -R -J -o " + ShellQuote(folder / "data.iso") + " " +
                       ShellQuote(folder / "tree") + " 2>/dev/null");
  return testsupport::MakeDisc(
      {testsupport::DiscTrack{1, false, 0,
                              testsupport::EncodeDataTrack(testsupport::ReadWholeFile(folder / "data.iso"), 0)},
       testsupport::DiscTrack{1, true, 0, testsupport::AudioTrack(300, 1)},
       testsupport::DiscTrack{1, true, 0, testsupport::AudioTrack(200, 2)}});
}

// The question before a save into an ISO file leaves audio tracks out.
QString LeftOutQuestion(const std::string &image, const QString &tracks) {
  return QString("'%1' holds audio tracks (%2). The saved ISO image is made of the image's files and holds data "
                 "sectors alone, so it would hold none of their sound. To keep them, save each of them as a WAV file "
                 "first with the Extract Audio button of the session list, which is shown when a CUE sheet, a CCD, "
                 "MDS or NRG image or a disc is opened, not a BIN on its own. Save anyway?")
      .arg(QString::fromStdString(image), tracks);
}

// Whether the file at iso holds an audio sector of disc, whole or cut as a
// conversion cuts it: the first 2048 bytes a track-table reader serves, or
// the 2048 a BIN's Mode 1 layout puts after the sector's header.
bool HoldsAudio(const std::string &iso, const testsupport::DiscModel &disc) {
  const std::string bytes = testsupport::ReadWholeFile(iso);
  for (const testsupport::DiscTrack &track : disc.tracks)
    for (size_t at = 0; track.audio && at < track.raw.size(); at += 2352)
      for (const size_t offset : {size_t(0), size_t(16)})
        if (bytes.find(track.raw.substr(at + offset, 2048)) != std::string::npos)
          return true;
  return false;
}

// The roads that save the open image as a new ISO file: File > Save As,
// and of the image edited the Save button, Ctrl+S, and the question before
// File > New replaces it.
enum class SaveRoad { SaveAs, SaveButton, CtrlS, BeforeNew };

// File > Save As into an ISO file of an image of a data and two audio
// tracks, opened from each track-table format and from its BIN with the
// sheet beside it and bare, its sound before its volume too (a CD whose
// music comes first, a copy starting 150 sectors early, an Enhanced CD's
// sheet with the music in a session of its own), and Save of it
// edited by each road (which writes an ISO file too: a BIN's audio sectors
// are never written over): the save's own question, naming the image and
// its audio tracks, which the ISO file, laid out from the image's files,
// leaves out (nothing of them is cut into it, unlike a conversion's); No
// writes nothing and leaves the image as it was, Yes saves its data track
// alone and shows the new file (File > New goes on to the new image).
TEST(ReadOnlySaves, IsoFileOfAnImageWithAudioTracksAsksFirst) {
  for (const char *peer : {"xorriso", "isoinfo"})
    testsupport::RequirePeer(peer);
  testsupport::ScratchDir dir;
  const testsupport::DiscModel disc = DataAndTwoAudioTracks(dir);
  std::vector<std::string> images;
  for (auto write :
       {testsupport::WriteCueImage, testsupport::WriteCcdImage, testsupport::WriteMdsImage, testsupport::WriteNrgImage})
    images.push_back(write(disc, dir.path(), "mixed-" + std::to_string(images.size())));
  // The CUE sheet's BIN opened itself, with the sheet beside it and bare:
  // the same audio tracks, told by the sheet or by the BIN's sectors (which
  // show its two audio tracks as one).
  images.push_back(dir / "mixed-0.bin");
  std::filesystem::copy_file(dir / "mixed-0.bin", dir / "bare.bin");
  images.push_back(dir / "bare.bin");
  std::filesystem::copy_file(dir / "mixed-0.bin", dir / "copy.img");
  images.push_back(dir / "copy.img");
  // A CD whose music comes first and its data track after it, bare and
  // beside the sheet of one data track written by hand for any BIN: its
  // first track is audio. A copy of the disc that starts 150 sectors
  // before its first track: its sound is told by its sectors.
  const std::string data = disc.tracks[0].raw, music = disc.tracks[1].raw;
  testsupport::WriteWholeFile(dir / "ecd.bin", music + data);
  images.push_back(dir / "ecd.bin");
  testsupport::WriteWholeFile(dir / "ecd-hand.bin", music + data);
  testsupport::WriteWholeFile(dir / "ecd-hand.cue",
                              "FILE \"ecd-hand.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
  images.push_back(dir / "ecd-hand.bin");
  testsupport::WriteWholeFile(dir / "early.bin", std::string(150 * 2352, '\0') + data + music);
  images.push_back(dir / "early.bin");
  // An Enhanced CD: the same music in its first session, its volume (made
  // for where it lies on the disc) in the second.
  const uint32_t second = testsupport::NextSessionStart(500);
  testsupport::RunPeer("xorriso -as mkisofs -quiet -R -J -C 0," + std::to_string(second) + " -o " +
                       ShellQuote(dir / "enhanced.iso") + " " + ShellQuote(dir / "tree") + " 2>/dev/null");
  const testsupport::DiscModel enhanced = testsupport::MakeDisc(
      {{1, true, 0, disc.tracks[1].raw},
       {1, true, 0, disc.tracks[2].raw},
       {2, false, second, testsupport::EncodeDataTrack(testsupport::ReadWholeFile(dir / "enhanced.iso"), second)}});
  images.push_back(testsupport::WriteCueImage(enhanced, dir.path(), "enhanced"));
  const auto tracksOf = [&dir](const std::string &image) {
    if (image == dir / "ecd.bin" || image == dir / "ecd-hand.bin")
      return "1";
    if (image == dir / "enhanced.cue")
      return "1, 2";
    const bool bare = image == dir / "bare.bin" || image == dir / "copy.img" || image == dir / "early.bin";
    return bare ? "2" : "2, 3";
  };
  testsupport::WriteWholeFile(dir / "added.txt", "added\n");
  const struct {
    SaveRoad road;
    const char *name;
  } roads[] = {{SaveRoad::SaveAs, ""},
               {SaveRoad::SaveButton, ".edited"},
               {SaveRoad::CtrlS, ".ctrl-s"},
               {SaveRoad::BeforeNew, ".before-new"}};
  {
    // The question as it looks, in English and in German.
    testsupport::MainWindowHarness h;
    h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrOk); }};
    ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(images[0])));
    for (const char *language : {"English", "German"}) {
      h.Form->LoadLanguage(language);
      h.Ui.MessageBoxes.clear();
      h.Ui.MessageBoxAnswers = {vcl::IDNO};
      h.Ui.FileAnswers = {QString::fromStdString(images[0] + ".shot.iso")};
      h.Form->SaveAs1->trigger();
      ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
      testsupport::ShootMessageBox(h.Ui.MessageBoxes[0], (std::string("gui-save-iso-leaves-audio-out") +
                                                          (language == std::string("German") ? "-german" : "") + ".png")
                                                             .c_str());
    }
    h.Form->LoadLanguage("English");
  }
  for (const std::string &image : images) {
    for (const auto &road : roads) {
      const bool edited = road.road != SaveRoad::SaveAs;
      for (const bool yes : {false, true}) {
        const std::string saved = image + road.name + (yes ? ".yes.iso" : ".no.iso");
        SCOPED_TRACE(saved);
        testsupport::MainWindowHarness h;
        const bool bin = image.ends_with(".bin") || image.ends_with(".img");
        if (!bin)
          h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrOk); }}; // its one session
        ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(image)));
        if (edited)
          AddFile(h, dir / "added.txt");
        h.Ui.MessageBoxes.clear();
        h.Ui.MessageBoxAnswers = {yes ? vcl::IDYES : vcl::IDNO};
        h.Ui.FileAnswers = {QString::fromStdString(saved)};
        h.Ui.ModalAnswers = {testsupport::RunSaveToEnd};
        switch (road.road) {
        case SaveRoad::SaveAs: h.Form->SaveAs1->trigger(); break;
        case SaveRoad::SaveButton: ClickSave(h, saved); break;
        case SaveRoad::CtrlS:
          h.Form->show();
          ASSERT_TRUE(QTest::qWaitForWindowExposed(h.Form));
          QTest::keyClick(h.Form, Qt::Key_S, Qt::ControlModifier);
          break;
        case SaveRoad::BeforeNew:
          // Yes to "Do you want to save ...?", then the answer to the save's question.
          h.Ui.MessageBoxAnswers.insert(h.Ui.MessageBoxAnswers.begin(), vcl::IDYES);
          QTest::mouseClick(h.Form->NewToolButton, Qt::LeftButton);
          break;
        }
        const size_t asked = road.road == SaveRoad::BeforeNew ? 1 : 0;
        ASSERT_EQ(h.Ui.MessageBoxes.size(), asked + 1);
        const vcl::MessageBoxCall &box = h.Ui.MessageBoxes[asked];
        EXPECT_EQ(box.Text, LeftOutQuestion(image, tracksOf(image)));
        EXPECT_EQ(box.Caption, "Query");
        EXPECT_EQ(box.Kind, vcl::Buttons::YesNo);
        EXPECT_EQ(std::filesystem::exists(saved), yes);
        // No keeps the image open as it was, its edits (marked) too.
        const std::string shown = !yes                               ? image + (edited ? "*" : "")
                                  : road.road == SaveRoad::BeforeNew ? std::string("New image file")
                                                                     : saved;
        EXPECT_EQ(h.Form->windowTitle(), QString::fromStdString("Orvek ISO Maker - " + shown));
        if (yes) {
          const QString listing = QString::fromStdString(PeerListing(saved));
          EXPECT_TRUE(listing.contains("/readme.txt", Qt::CaseInsensitive)) << listing.toStdString();
          EXPECT_EQ(listing.contains("/added.txt", Qt::CaseInsensitive), edited) << listing.toStdString();
          // Not one audio sector is in it, whole or cut.
          EXPECT_FALSE(HoldsAudio(saved, disc));
        } else {
          EXPECT_EQ(h.Form->ImageControl->Modified != 0, edited);
        }
      }
    }
  }
}

// A data + audio CD in a drive, saved with File > Save As: the save's
// question names the disc as the window does and its audio tracks; No
// writes nothing, Yes writes the data track alone and shows the new file.
TEST(ReadOnlySaves, IsoFileOfADiscWithAudioTracksAsksFirst) {
  for (const char *peer : {"xorriso", "isoinfo"})
    testsupport::RequirePeer(peer);
  testsupport::BurnRig rig;
  const testsupport::DiscModel disc = DataAndTwoAudioTracks(rig.dir);
  const std::string pressed = rig.dir / "pressed";
  testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " press " + ShellQuote(pressed) + " --from " +
                       ShellQuote(testsupport::WriteCueImage(disc, rig.dir.path(), "mixed")));
  rig.UseMedium(pressed);
  rig.StartLayer();
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    const std::string saved = rig.dir / (yes ? "yes.iso" : "no.iso");
    testsupport::MainWindowHarness h;
    h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrOk); }}; // its one session
    ASSERT_FALSE(h.Form->OpenCDDVDDriver1->actions().isEmpty());
    h.Form->OpenCDDVDDriver1->actions()[0]->trigger();
    ASSERT_EQ(h.Form->windowTitle(), "Orvek ISO Maker - CD/DVD Disc");
    h.Ui.MessageBoxes.clear();
    h.Ui.MessageBoxAnswers = {yes ? vcl::IDYES : vcl::IDNO};
    h.Ui.FileAnswers = {QString::fromStdString(saved)};
    h.Ui.ModalAnswers = {testsupport::RunSaveToEnd};
    h.Form->SaveAs1->trigger();
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Text, LeftOutQuestion("CD/DVD Disc", "2, 3"));
    EXPECT_EQ(h.Ui.MessageBoxes[0].Kind, vcl::Buttons::YesNo);
    EXPECT_EQ(std::filesystem::exists(saved), yes);
    EXPECT_EQ(h.Form->windowTitle(),
              QString::fromStdString("Orvek ISO Maker - " + (yes ? saved : std::string("CD/DVD Disc"))));
    if (yes) {
      const std::string listing = PeerListing(saved);
      EXPECT_NE(listing.find("/readme.txt"), std::string::npos) << listing;
      EXPECT_FALSE(HoldsAudio(saved, disc));
    }
  }
}

} // namespace
