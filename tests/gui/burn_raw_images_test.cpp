// Raw CD images burned from the burn dialog session at once: a CUE sheet
// over one BIN with a data and an audio track, the same disc as a CCD image,
// and a two-session disc as an NRG image written session by session. The
// disc in the emulated recorder reads back equal to the image, sector for
// sector, and cd-info reads its table of contents as a real drive's. The
// same disc opened in the window from each format, or from the disc in a
// drive, and burnt unchanged through "Burn the current image without
// saving" goes onto the CD as the same tracks, and is refused before the
// burn on a DVD or when its BIN is cut short; edited, it is laid out as one
// data track. A BIN whose sound lies before its volume goes the same roads,
// and so does a sheet whose first track keeps sectors before its INDEX 01;
// so does an Enhanced CD kept as one BIN, which goes on as its two sessions
// however the BIN keeps them, or, where that cannot be told, is refused
// with the reason before anything is written.
// Chosen for a burn onto a DVD, each raw image is refused with the reason.
// thread lane: the burn runs on a worker thread.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_error.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/burn_rig.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "gui/support/scripted_ui.h"
#include "gui/vcl/form.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "support/emudisc_tool.h"
#include "support/hidden_track_sheet.h"
#include "support/peer_tools.h"
#include "support/preload_peer.h"
#include "support/raw_track.h"
#include "support/track_table_images.h"
#include "support/tree_listing.h"

namespace {

using testsupport::ShellQuote;

// Whether opening the image shows its sessions to choose from first: a
// track table does, a file of raw sectors (.bin, or .img for the generic
// reader) does not.
bool ShowsSessions(const std::string &image) { return !image.ends_with(".bin") && !image.ends_with(".img"); }

class BurnRawImages : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *peer : {"xorriso", "cd-info"})
      testsupport::RequirePeer(peer);
  }

  // An ISO image of one file holding text, as 2048-byte sectors, its
  // addresses counted from the disc's LBA `at` (where a later session lies).
  std::string MakeIso(const std::string &name, const std::string &text, uint32_t at = 0) {
    platform::MakeDirectory(rig.dir / name);
    testsupport::WriteWholeFile(rig.dir / name + "/readme.txt", text);
    const std::string place = at != 0 ? " -C 0," + std::to_string(at) : "";
    testsupport::RunPeer("xorriso -as mkisofs -quiet -R -J" + place + " -o " + ShellQuote(rig.dir / name + ".iso") +
                         " " + ShellQuote(rig.dir / name) + " 2>/dev/null");
    return testsupport::ReadWholeFile(rig.dir / name + ".iso");
  }

  // A data track of the ISO from lba, followed at once by an audio track.
  std::vector<testsupport::DiscTrack> DataAndAudio(uint32_t session, uint32_t lba, const std::string &text) {
    const std::string iso = MakeIso("iso" + std::to_string(session), text);
    testsupport::DiscTrack data{session, false, lba, testsupport::EncodeDataTrack(iso, lba)};
    testsupport::DiscTrack audio{session, true, 0, testsupport::AudioTrack(300, session)};
    return {data, audio};
  }

  int Burn(const std::string &path) {
    std::unique_ptr<TISOBurnCDForm> form(vcl::CreateForm<TISOBurnCDForm>(nullptr));
    form->ISONameEdit->setText(QString::fromStdString(path));
    form->DriverComboBoxChange();
    form->SpeedComboBox->setCurrentIndex(0);
    return testsupport::RunBurnButton(*form);
  }

  // A new blank of profile in the drive, in place of the one before; the
  // medium's folder.
  std::string NewBlank(const char *profile) {
    rig.StopLayer();
    std::filesystem::remove_all(rig.dir / (std::string("m-") + profile));
    return rig.NewMedium(profile);
  }

  // Burns image onto a new blank of profile, which must refuse it with code
  // before anything is written: the disc stays blank. The one message's text.
  std::string RefusedOnANewBlank(const std::string &image, const char *profile, int code) {
    const std::string medium = NewBlank(profile);
    ui.MessageBoxes.clear();
    EXPECT_EQ(Burn(image), code);
    EXPECT_NE(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);
    EXPECT_EQ(rig.ProtocolLog(medium), "");
    EXPECT_EQ(ui.MessageBoxes.size(), 1u);
    return ui.MessageBoxes.empty() ? "" : ui.MessageBoxes[0].Text.toStdString();
  }

  // Each track of the disc dumped raw equals the model's track.
  void ExpectTracks(const std::string &medium, const testsupport::DiscModel &disc) {
    for (size_t i = 0; i < disc.tracks.size(); ++i) {
      const std::string dumped = rig.Dump(medium, "--track " + std::to_string(i + 1) + " --raw");
      EXPECT_EQ(dumped.size(), disc.tracks[i].raw.size()) << "track " << i + 1;
      EXPECT_TRUE(dumped == disc.tracks[i].raw) << "track " << i + 1;
    }
  }

  // cd-info's report of the disc in the drive, or of the image file its
  // option names ("--cue-file X").
  std::string CdInfo(const std::string &image = "") {
    const std::string command = "cd-info --no-header --no-device-info --no-cddb ";
    return image.empty()
               ? testsupport::RunWithFakeDrives(rig.dir.path(), rig.dir / "drives.txt", command + "-C /dev/sr7")
               : testsupport::RunPeer(command + image + " 2>&1");
  }

  // "Enhanced CD, session 2 at LSN n" when cd-info takes the disc in the
  // drive (or the image) for one, else its whole report.
  std::string EnhancedCdAsCdInfoSees(const std::string &image = "") {
    const std::string out = CdInfo(image);
    const size_t session = out.find("session #2 starts at track");
    unsigned track = 0, lsn = 0;
    if (out.find("CD-Plus/Extra") == std::string::npos || session == std::string::npos ||
        std::sscanf(out.c_str() + session, "session #2 starts at track %u, LSN: %u", &track, &lsn) != 2)
      return out;
    return "Enhanced CD, session 2 at LSN " + std::to_string(lsn);
  }

  // "track:LBA:type " for each track cd-info finds on the drive.
  std::string CdInfoTracks() {
    const std::string out = CdInfo();
    std::string tracks;
    for (size_t at = 0; at < out.size();) {
      size_t end = out.find('\n', at);
      if (end == std::string::npos)
        end = out.size();
      unsigned number = 0, lsn = 0, m = 0, s = 0, f = 0;
      char type[16] = {};
      if (std::sscanf(out.c_str() + at, " %u: %u:%u:%u %u %15s", &number, &m, &s, &f, &lsn, type) == 6 && number != 170)
        tracks += std::to_string(number) + ":" + std::to_string(lsn) + ":" + type + " ";
      at = end + 1;
    }
    return tracks.empty() ? out : tracks;
  }

  static std::string Expected(const testsupport::DiscModel &disc) {
    std::string tracks;
    for (size_t i = 0; i < disc.tracks.size(); ++i)
      tracks += std::to_string(i + 1) + ":" + std::to_string(disc.tracks[i].start) + ":" +
                (disc.tracks[i].audio ? "audio" : "data") + " ";
    return tracks;
  }

  // "Burn the current image without saving" of the window's image onto a
  // new blank CD-R in the drive named writer; the run's result.
  int BurnWithoutSaving(testsupport::MainWindowHarness &h, const char *writer) {
    int result = -1;
    h.Ui.ModalAnswers.push_back([&result, writer](QDialog *dialog) {
      auto *form = dynamic_cast<TISOBurnCDForm *>(dialog);
      EXPECT_NE(form, nullptr);
      if (form == nullptr)
        return int(vcl::mrCancel);
      form->DriverComboBox->setCurrentIndex(form->DriverComboBox->findText(writer, Qt::MatchContains));
      form->SpeedComboBox->setCurrentIndex(0);
      result = testsupport::RunBurnButton(*form);
      return int(vcl::mrOk);
    });
    EXPECT_NE(h.Form->BurnCurrentButton, nullptr);
    if (h.Form->BurnCurrentButton)
      h.Form->BurnCurrentButton->click();
    return result;
  }

  // The disc pressed in the drive "EMU READER", beside a blank of profile
  // in "EMU WRITER"; the blank's medium folder. A window made after it
  // lists both drives.
  std::string PressDiscBesideABlank(const testsupport::DiscModel &disc, const char *profile) {
    const std::string cue = testsupport::WriteCueImage(disc, rig.dir.path(), "pressed");
    const std::string pressed = rig.dir / "pressed-disc";
    testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " press " + ShellQuote(pressed) + " --from " +
                         ShellQuote(cue));
    const std::string medium = rig.NewMedium(profile);
    rig.StopLayer();
    testsupport::WriteWholeFile(rig.dir / "drives.txt",
                                "vendor=ORVEK product=\"EMU READER\" kind=reader medium=\"" + pressed +
                                    "\"\nvendor=ORVEK product=\"EMU WRITER\" medium=\"" + medium + "\"\n");
    rig.StartLayer();
    return medium;
  }

  // image opened in h's window through File > Open, unchanged, and burnt
  // through "Burn the current image without saving", which must go well.
  void OpenAndBurnUnchanged(testsupport::MainWindowHarness &h, const std::string &image) {
    h.Ui.FileAnswers = {QString::fromStdString(image)};
    // A track table shows its sessions at the open; a raw file has none to show.
    if (ShowsSessions(image))
      h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrOk); }}; // its one session
    h.Form->Open1->trigger();
    ASSERT_EQ(h.Form->windowTitle(), QString::fromStdString("Orvek ISO Maker - " + image));
    ASSERT_FALSE(h.Form->ImageControl->Modified);
    h.Ui.Modals.clear();
    EXPECT_EQ(BurnWithoutSaving(h, "EMU WRITER"), 0);
    EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  }

  // The pressed disc opened in h's window through File > Open CD/DVD Driver.
  static void OpenThePressedDisc(testsupport::MainWindowHarness &h) {
    QAction *reader = nullptr;
    for (QAction *item : h.Form->OpenCDDVDDriver1->actions())
      if (item->text().contains("EMU READER"))
        reader = item;
    ASSERT_NE(reader, nullptr);
    h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrOk); }}; // its one session
    reader->trigger();
    ASSERT_TRUE(h.Form->windowTitle().contains("CD/DVD Disc")) << h.Form->windowTitle().toStdString();
    h.Ui.Modals.clear();
  }

  // The CD holds the disc's tracks whole, closed, where cd-info finds them.
  void ExpectWholeDisc(const std::string &medium, const testsupport::DiscModel &disc) {
    EXPECT_EQ(rig.ProtocolLog(medium), "");
    ExpectTracks(medium, disc);
    EXPECT_NE(rig.Info(medium).find("disc complete"), std::string::npos) << rig.Info(medium);
    EXPECT_EQ(CdInfoTracks(), Expected(disc));
  }

  // From the data track and the audio track of disc: "ecd.bin", a CD whose
  // music comes first and its data track after it (dataBehind, the same
  // data track from LBA 300), "ecd-hand.bin" the same beside the sheet of
  // one data track written by hand for any BIN, and "early.bin", a copy of
  // disc that starts 150 sectors before its first track, the gap's zeros
  // first, with its sheet "early.cue".
  void WriteSoundBeforeVolume(const testsupport::DiscModel &disc, const std::string &dataBehind) {
    const std::string &music = disc.tracks[1].raw;
    testsupport::WriteWholeFile(rig.dir / "ecd.bin", music + dataBehind);
    testsupport::WriteWholeFile(rig.dir / "ecd-hand.bin", music + dataBehind);
    testsupport::WriteWholeFile(rig.dir / "ecd-hand.cue",
                                "FILE \"ecd-hand.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    testsupport::WriteCueImageBegunEarly(disc, rig.dir.path(), "early");
  }

  testsupport::BurnRig rig;
  testsupport::ScriptedUi ui;
};

TEST_F(BurnRawImages, CueSheetWithDataAndAudio) {
  const testsupport::DiscModel disc = testsupport::MakeDisc(DataAndAudio(1, 0, "a CUE image\n"));
  const std::string cue = testsupport::WriteCueImage(disc, rig.dir.path(), "disc");
  const std::string medium = rig.NewMedium("cd-r");
  ASSERT_EQ(Burn(cue), 0);
  EXPECT_EQ(rig.ProtocolLog(medium), "");
  // The whole disc as the recorder stores it equals the BIN.
  testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " dump " + ShellQuote(medium) + " --out " +
                       ShellQuote(rig.dir / "whole.cue"));
  EXPECT_TRUE(testsupport::ReadWholeFile(rig.dir / "whole.bin") == testsupport::ReadWholeFile(rig.dir / "disc.bin"));
  ExpectTracks(medium, disc);
  EXPECT_EQ(CdInfoTracks(), Expected(disc));
}

TEST_F(BurnRawImages, CcdImageWithDataAndAudio) {
  const testsupport::DiscModel disc = testsupport::MakeDisc(DataAndAudio(1, 0, "a CCD image\n"));
  const std::string ccd = testsupport::WriteCcdImage(disc, rig.dir.path(), "disc");
  const std::string medium = rig.NewMedium("cd-r");
  ASSERT_EQ(Burn(ccd), 0);
  EXPECT_EQ(rig.ProtocolLog(medium), "");
  ExpectTracks(medium, disc);
  EXPECT_EQ(CdInfoTracks(), Expected(disc));
}

// An all-audio CCD without INDEX 0 lines burns as its CUE sheet does:
// every sample of every track (none of the last seconds of a track made a
// pregap of silence), cd-info finds the tracks where they start, and the
// disc is closed, so a CD player plays it.
TEST_F(BurnRawImages, AudioCcdImageWholeAndClosed) {
  const testsupport::DiscModel disc = testsupport::MakeDisc(
      {{1, true, 0, testsupport::AudioTrack(300, 21)}, {1, true, 0, testsupport::AudioTrack(250, 22)}});
  const std::string ccd = testsupport::WriteCcdImageWithoutIndexZero(disc, rig.dir.path(), "audio");
  const std::string medium = rig.NewMedium("cd-r");
  ASSERT_EQ(Burn(ccd), 0);
  EXPECT_EQ(rig.ProtocolLog(medium), "");
  EXPECT_TRUE(rig.Dump(medium, "--session 1 --raw") == disc.tracks[0].raw + disc.tracks[1].raw);
  EXPECT_NE(rig.Info(medium).find("disc complete"), std::string::npos) << rig.Info(medium);
  EXPECT_EQ(CdInfoTracks(), Expected(disc));
}

TEST_F(BurnRawImages, TwoSessionNrgImageSessionBySession) {
  std::vector<testsupport::DiscTrack> tracks = DataAndAudio(1, 0, "the first session\n");
  const uint32_t leadOut = tracks[0].Length() + tracks[1].Length();
  const std::vector<testsupport::DiscTrack> second =
      DataAndAudio(2, testsupport::NextSessionStart(leadOut), "the second session\n");
  tracks.push_back(second[0]);
  const testsupport::DiscModel disc = testsupport::MakeDisc(tracks);
  const std::string nrg = testsupport::WriteNrgImage(disc, rig.dir.path(), "disc");
  const std::string medium = rig.NewMedium("cd-r");
  ASSERT_EQ(Burn(nrg), 0);
  EXPECT_EQ(rig.ProtocolLog(medium), "");
  ExpectTracks(medium, disc);
  EXPECT_EQ(CdInfoTracks(), Expected(disc));
}

// An Enhanced CD kept as one BIN, however the BIN keeps its sessions: the
// run between them stored and a remark saying where session 1's lead-out
// begins (as the disc read writes it), the run stored and no remark (the
// data session's volume gives the disc's addresses), and the sessions back
// to back (tracks ripped one by one and joined), and either layout with
// remarks that give the lead-out's length. Chosen for the burn (the sheet,
// and the BIN of the first three beside its sheet and bare), or opened and
// burnt unchanged, it goes onto the CD as its two sessions, the data
// session where the disc had it, never as one session with the run between
// them as sound; the bare BIN, with no sheet to part its sound, gives
// session 1 as one track. cd-info reads the sheet of the run stored, and
// the CD, as an Enhanced CD whose session 2 starts at LBA 11925. Before,
// the BIN of the sessions back to back was refused at the open beside its
// sheet and bare, and chosen bare went on as one session, its data track
// at 525.
TEST_F(BurnRawImages, EnhancedCdInOneBinBurnsSessionBySession) {
  const uint32_t second = testsupport::NextSessionStart(525);
  const std::string volume = MakeIso("enhanced", "the data session\n", second);
  const testsupport::DiscModel disc =
      testsupport::MakeDisc({{1, true, 0, testsupport::AudioTrack(225, 41)},
                             {1, true, 0, testsupport::AudioTrack(300, 42)},
                             {2, false, second, testsupport::EncodeDataTrack(volume, second)}});
  const testsupport::DiscModel oneSoundTrack =
      testsupport::MakeDisc({{1, true, 0, disc.tracks[0].raw + disc.tracks[1].raw}, disc.tracks[2]});
  const std::string enhancedCd = "Enhanced CD, session 2 at LSN 11925";
  const std::string remarked = testsupport::WriteCueImageWithLeadOuts(disc, rig.dir.path(), "rd");
  const std::string stored = testsupport::WriteCueImage(disc, rig.dir.path(), "stored");
  std::filesystem::copy_file(rig.dir / "stored.bin", rig.dir / "bare.bin");
  const std::string joined = testsupport::WriteCueImageBackToBack(disc, rig.dir.path(), "joined");
  std::filesystem::copy_file(rig.dir / "joined.bin", rig.dir / "bare-joined.bin");
  const std::string storedLengths = testsupport::WriteCueImageWithLengthRemarks(disc, rig.dir.path(), "stored-len");
  const std::string joinedLengths =
      testsupport::WriteCueImageBackToBackWithLengthRemarks(disc, rig.dir.path(), "joined-len");
  // A peer takes the sheet of the run stored for what it is.
  EXPECT_EQ(EnhancedCdAsCdInfoSees("--cue-file " + ShellQuote(stored)), enhancedCd);
  // A BIN beside its sheet is read by the sheet: its first track's sound
  // shows no layout of raw sectors. The bare one shows its sessions by its
  // sectors: sound, the run between the sessions as silence, a volume.
  const struct {
    std::string image;
    bool opened;
    const testsupport::DiscModel &tracks;
  } cases[] = {{remarked, false, disc},
               {remarked, true, disc},
               {rig.dir / "rd.bin", false, disc},
               {stored, false, disc},
               {stored, true, disc},
               {rig.dir / "bare.bin", false, oneSoundTrack},
               {rig.dir / "bare.bin", true, oneSoundTrack},
               {joined, false, disc},
               {joined, true, disc},
               {rig.dir / "joined.bin", false, disc},
               {rig.dir / "joined.bin", true, disc},
               {rig.dir / "bare-joined.bin", false, oneSoundTrack},
               {rig.dir / "bare-joined.bin", true, oneSoundTrack},
               {storedLengths, false, disc},
               {storedLengths, true, disc},
               {joinedLengths, false, disc},
               {joinedLengths, true, disc}};
  for (const auto &[image, opened, tracks] : cases) {
    SCOPED_TRACE(image + (opened ? " burnt unchanged from the window" : " chosen for the burn"));
    rig.StopLayer();
    std::filesystem::remove_all(rig.dir / "m-cd-r");
    const std::string medium = rig.NewMedium("cd-r");
    if (opened) {
      testsupport::MainWindowHarness h;
      OpenAndBurnUnchanged(h, image); // its proposed session, the data one
    } else {
      ui.MessageBoxes.clear();
      EXPECT_EQ(Burn(image), 0);
      EXPECT_TRUE(ui.MessageBoxes.empty());
    }
    ExpectWholeDisc(medium, tracks);
    EXPECT_EQ(EnhancedCdAsCdInfoSees(), enhancedCd);
    const std::string info = rig.Info(medium);
    EXPECT_NE(info.find("session 1: complete, lead-out at 525\n"), std::string::npos) << info;
    EXPECT_NE(info.find("session 2: complete"), std::string::npos) << info;
  }
}

// A disc of two data sessions read into one BIN (session 2's volume at the
// disc address a recorder gives it, importing session 1's files, the run
// between the sessions stored as zeros, the sheet with the remark the disc
// read writes): opened through File > Open, the BIN beside its sheet and
// the bare BIN show the last session's files, those of both sessions, and
// burnt unchanged, or chosen for the burn, each goes onto the CD as its two
// sessions, every track where the disc had it. Before, the BIN opened on
// session 1's files, and bare went on as one session, an audio track
// holding the run and session 2.
TEST_F(BurnRawImages, DataSessionsInOneBinBurnSessionBySession) {
  const std::string one = MakeIso("one", "session one\n");
  const uint32_t second = testsupport::NextSessionStart(uint32_t(one.size() / 2048));
  testsupport::RunPeer("mkdir -p " + ShellQuote(rig.dir / "two"));
  testsupport::WriteWholeFile(rig.dir / "two/later.txt", "session two\n");
  testsupport::RunPeer("xorriso -as mkisofs -quiet -R -J -C 0," + std::to_string(second) + " -M " +
                       ShellQuote(rig.dir / "one.iso") + " -o " + ShellQuote(rig.dir / "two.iso") + " " +
                       ShellQuote(rig.dir / "two") + " 2>/dev/null");
  const std::string two = testsupport::ReadWholeFile(rig.dir / "two.iso");
  const testsupport::DiscModel disc =
      testsupport::MakeDisc({{1, false, 0, testsupport::EncodeDataTrack(one, 0)},
                             {2, false, second, testsupport::EncodeDataTrack(two, second)}});
  const std::string cue = testsupport::WriteCueImageWithLeadOuts(disc, rig.dir.path(), "data");
  std::filesystem::copy_file(rig.dir / "data.bin", rig.dir / "bare-data.bin");
  for (const std::string &image : {rig.dir / "data.bin", rig.dir / "bare-data.bin"}) {
    testsupport::MainWindowHarness h;
    h.Ui.FileAnswers = {QString::fromStdString(image)};
    h.Form->Open1->trigger();
    ASSERT_EQ(h.Form->windowTitle(), QString::fromStdString("Orvek ISO Maker - " + image));
    EXPECT_TRUE(h.Ui.Modals.empty()); // a BIN shows no sessions to choose from
    const std::map<std::string, testsupport::ListedNode> files = testsupport::ListTree(*h.Form->ImageControl);
    EXPECT_EQ(files.count("/readme.txt"), 1u) << image;
    EXPECT_EQ(files.count("/later.txt"), 1u) << image;
  }
  const struct {
    std::string image;
    bool opened;
  } cases[] = {{cue, false},
               {rig.dir / "data.bin", false},
               {rig.dir / "data.bin", true},
               {rig.dir / "bare-data.bin", false},
               {rig.dir / "bare-data.bin", true}};
  for (const auto &[image, opened] : cases) {
    SCOPED_TRACE(image + (opened ? " burnt unchanged from the window" : " chosen for the burn"));
    const std::string medium = NewBlank("cd-r");
    if (opened) {
      testsupport::MainWindowHarness h;
      OpenAndBurnUnchanged(h, image);
    } else {
      ui.MessageBoxes.clear();
      EXPECT_EQ(Burn(image), 0);
      EXPECT_TRUE(ui.MessageBoxes.empty());
    }
    ExpectWholeDisc(medium, disc);
    const std::string info = rig.Info(medium);
    EXPECT_NE(info.find("session 1: complete, lead-out at " + std::to_string(disc.LeadOut(1)) + "\n"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("session 2: complete"), std::string::npos) << info;
  }
}

// A one-file sheet of two sessions that says nothing of where session 1
// ends, and whose data session cannot tell it either, is refused before
// anything is written, the message naming the reason, and the disc stays
// blank: its volume counts from its own start (not the disc's), session 2
// starts with sound, or its volume's addresses leave no room for the run
// between the sessions. So is one whose remark ends session 1 too near
// session 2 for that run (a drive would refuse session 2 only once session
// 1 was written and closed), and one of whose tracks holds no sector, of
// one session or two (a drive would take it and write nothing of that
// track). Each is refused chosen for the burn; those that open (their
// volumes match the data file's numbering) burnt unchanged from the window
// too.
TEST_F(BurnRawImages, SheetWhoseSessionsCannotBePlacedIsRefusedWithTheReason) {
  const uint32_t second = testsupport::NextSessionStart(525);
  const std::vector<testsupport::DiscTrack> sound = {{1, true, 0, testsupport::AudioTrack(225, 41)},
                                                     {1, true, 0, testsupport::AudioTrack(300, 42)}};
  auto enhanced = [&](testsupport::DiscTrack last) {
    std::vector<testsupport::DiscTrack> tracks = sound;
    tracks.push_back(std::move(last));
    return testsupport::MakeDisc(tracks);
  };
  const testsupport::DiscModel own =
      enhanced({2, false, second, testsupport::EncodeDataTrack(MakeIso("own", "its own addresses\n"), 0)});
  const testsupport::DiscModel fileNumbers =
      enhanced({2, false, second, testsupport::EncodeDataTrack(MakeIso("near", "no room\n", 525), 525)});
  const testsupport::DiscModel soundSecond = enhanced({2, true, second, testsupport::AudioTrack(90, 43)});
  const testsupport::DiscModel nearRemark =
      enhanced({2, false, 1525, testsupport::EncodeDataTrack(MakeIso("too-near", "too near\n", 1525), 1525)});
  const std::string noRemark = ", and no remark says where session 1 ends: ";
  const std::string ownVolume = noRemark + "its volume gives no disc addresses that tell whether the run between "
                                           "the sessions is stored: nothing was written";
  const std::string noRoom =
      "Session 2 of the CUE sheet starts at 00:07:00 of its data file" + noRemark +
      "the run a recorder leaves between two sessions (11400 sectors) does not fit before it: nothing was written";
  const std::string tooNear =
      "Session 2 of the image starts at LBA 1525 (00:20:25), but after session 1 ends at LBA 525 (00:07:00) a "
      "recorder starts it at LBA 11925 (02:39:00): nothing was written";
  struct Case {
    std::string image, why;
    bool opens = false; // in the window, where its volume's addresses point
  };
  const Case unplaced[] = {
      {testsupport::WriteCueImage(own, rig.dir.path(), "own-stored"),
       "Session 2 of the CUE sheet starts at 02:39:00 of its data file" + ownVolume, false},
      {testsupport::WriteCueImageBackToBack(own, rig.dir.path(), "own-joined"),
       "Session 2 of the CUE sheet starts at 00:07:00 of its data file" + ownVolume, false},
      {testsupport::WriteCueImageBackToBack(soundSecond, rig.dir.path(), "sound-second"),
       "Session 2 of the CUE sheet starts with an audio track" + noRemark +
           "where its tracks lie on the disc cannot be told: nothing was written",
       false},
      {testsupport::WriteCueImageBackToBack(fileNumbers, rig.dir.path(), "no-room"), noRoom, true},
      {testsupport::WriteCueImageWithLeadOuts(nearRemark, rig.dir.path(), "too-near"), tooNear, true},
  };
  const testsupport::DiscModel discAddresses =
      enhanced({2, false, second, testsupport::EncodeDataTrack(MakeIso("disc", "disc addresses\n", second), second)});
  const testsupport::DiscModel mixed = testsupport::MakeDisc(DataAndAudio(1, 0, "a track without sectors\n"));
  const std::vector<testsupport::RefusedSheet> empty =
      testsupport::WriteSheetsWithTracksWithoutSectors(rig.dir.path(), discAddresses, mixed);
  // Sized once: g++ 12 at -O3 misjudges the bounds of a short vector appended to.
  std::vector<Case> cases(std::size(unplaced) + empty.size());
  std::copy(std::begin(unplaced), std::end(unplaced), cases.begin());
  const size_t firstEmpty = std::size(unplaced);
  std::transform(empty.begin(), empty.end(), cases.begin() + long(firstEmpty),
                 [](const testsupport::RefusedSheet &sheet) {
                   return Case{sheet.path, sheet.why, true};
                 });
  for (const auto &c : cases) {
    SCOPED_TRACE(c.image);
    EXPECT_EQ(RefusedOnANewBlank(c.image, "cd-r", ISO_ERR_FAILED), "ISO action is Failed\n" + c.why);
    if (&c == &cases[0] && ui.MessageBoxes.size() == 1)
      testsupport::ShootMessageBox(ui.MessageBoxes[0], "gui-burn-unplaced-sheet-sessions.png");
    if (&c == &cases[firstEmpty] && ui.MessageBoxes.size() == 1)
      testsupport::ShootMessageBox(ui.MessageBoxes[0], "gui-burn-sheet-track-without-sectors.png");
  }
  for (const auto &c : cases) {
    if (!c.opens)
      continue;
    SCOPED_TRACE(c.image + " burnt unchanged from the window");
    const std::string medium = NewBlank("cd-r");
    testsupport::MainWindowHarness h;
    h.Ui.FileAnswers = {QString::fromStdString(c.image)};
    h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrOk); }}; // its proposed session, the data one
    h.Form->Open1->trigger();
    ASSERT_EQ(h.Form->windowTitle(), QString::fromStdString("Orvek ISO Maker - " + c.image));
    h.Ui.Modals.clear();
    EXPECT_EQ(BurnWithoutSaving(h, "EMU WRITER"), ISO_ERR_FAILED);
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Text.toStdString(), "ISO action is Failed\n" + c.why);
    EXPECT_NE(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);
    EXPECT_EQ(rig.ProtocolLog(medium), "");
  }
}

// A CUE sheet of a data and an audio track chosen for a burn onto a DVD is
// refused with the reason (a DVD holds no audio track), not as a failed
// burn: the disc stays blank.
TEST_F(BurnRawImages, CueSheetWithAudioOnADvdIsRefusedWithTheReason) {
  const testsupport::DiscModel disc = testsupport::MakeDisc(DataAndAudio(1, 0, "onto a dvd\n"));
  const std::string cue = testsupport::WriteCueImage(disc, rig.dir.path(), "dvd-cue");
  for (const char *profile : {"dvd-r", "dvd+rw"}) {
    SCOPED_TRACE(profile);
    const std::string text = RefusedOnANewBlank(cue, profile, ISO_ERR_CD_SECTORS_ON_DVD);
    EXPECT_EQ(text.rfind("The image holds", 0), 0u) << text;
  }
}

// A CUE sheet of data alone (Mode 1, or Mode 2 Form 1 sectors) or a CCD,
// MDS or NRG image of data alone chosen for a burn onto a DVD is refused
// before anything is written, saying that its raw CD sectors go onto a CD
// only, not as a bare failed burn; a CCD or NRG image with an audio track
// says that a DVD cannot hold it, as its CUE sheet does. The disc stays
// blank. Opened in the window, as the message says, the same data-only
// image goes onto the DVD as its user data.
TEST_F(BurnRawImages, RawImageOnADvdIsRefusedWithTheReason) {
  const std::string iso = MakeIso("dvd-data", "data alone onto a dvd\n");
  const testsupport::DiscModel disc =
      testsupport::MakeDisc({testsupport::DiscTrack{1, false, 0, testsupport::EncodeDataTrack(iso, 0)}});
  const testsupport::DiscModel withAudio = testsupport::MakeDisc(DataAndAudio(1, 0, "with sound\n"));
  testsupport::WriteWholeFile(rig.dir / "form1.bin",
                              testsupport::RawDataSectors(std::vector<uint8_t>(iso.begin(), iso.end()), 0, 2));
  testsupport::WriteWholeFile(rig.dir / "form1.cue",
                              "FILE \"form1.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n");
  const std::string rawSectors =
      "' is a CUE sheet, CCD, MDS or NRG image of raw CD sectors (2352 bytes each), which "
      "can be burnt onto a CD only: a DVD takes 2048-byte sectors alone. To burn its data onto a DVD, open the "
      "image and burn the current image without saving.";
  const struct {
    std::string image;
    int code;
    std::string text; // the image's path is put before a text that begins with '
  } cases[] = {
      {testsupport::WriteCueImage(disc, rig.dir.path(), "mode1"), ISO_ERR_FAILED, rawSectors},
      {rig.dir / "form1.cue", ISO_ERR_FAILED, rawSectors},
      {testsupport::WriteCcdImage(disc, rig.dir.path(), "data-ccd"), ISO_ERR_FAILED, rawSectors},
      {testsupport::WriteMdsImage(disc, rig.dir.path(), "data-mds"), ISO_ERR_FAILED, rawSectors},
      {testsupport::WriteNrgImage(disc, rig.dir.path(), "data-nrg"), ISO_ERR_FAILED, rawSectors},
      {testsupport::WriteCcdImage(withAudio, rig.dir.path(), "audio-ccd"), ISO_ERR_CD_SECTORS_ON_DVD,
       "The image holds Mode 2 Form 2 sectors (the MPEG files of a Video CD) or audio tracks, which a DVD cannot "
       "hold: burn it onto a CD."},
      {testsupport::WriteNrgImage(withAudio, rig.dir.path(), "audio-nrg"), ISO_ERR_CD_SECTORS_ON_DVD,
       "The image holds Mode 2 Form 2 sectors (the MPEG files of a Video CD) or audio tracks, which a DVD cannot "
       "hold: burn it onto a CD."},
  };
  for (const auto &c : cases)
    for (const char *profile : {"dvd-r", "dvd+rw"}) {
      SCOPED_TRACE(c.image + " onto " + profile);
      EXPECT_EQ(RefusedOnANewBlank(c.image, profile, c.code),
                c.text[0] == '\'' ? "ISO action is Failed\n'" + c.image + c.text : c.text);
      if (&c == &cases[0] && ui.MessageBoxes.size() == 1)
        testsupport::ShootMessageBox(ui.MessageBoxes[0], (std::string("gui-raw-image-on-") + profile + ".png").c_str());
    }
  for (const auto &c : cases) {
    if (c.code != ISO_ERR_FAILED)
      continue;
    SCOPED_TRACE(c.image + " opened");
    const std::string medium = NewBlank("dvd-r");
    testsupport::MainWindowHarness h;
    OpenAndBurnUnchanged(h, c.image);
    EXPECT_EQ(rig.ProtocolLog(medium), "");
    EXPECT_EQ(rig.Dump(medium).compare(0, iso.size(), iso), 0) << "the DVD does not hold the image's data";
  }
}

// A BIN whose sound lies before its volume burns as its tracks, chosen for
// the burn and opened unchanged through File > Open: a CD whose music comes
// first (bare, beside a sheet of one data track, and that sheet itself) as
// its audio track and its data track after it, a copy that starts 150
// sectors before its first track (bare, and its sheet) as the disc it was
// copied from. The CD holds the sound and the data sectors as the file
// does, closed, where cd-info finds them.
TEST_F(BurnRawImages, BinWithSoundBeforeItsVolumeBurnsItsTracks) {
  const testsupport::DiscModel disc = testsupport::MakeDisc(DataAndAudio(1, 0, "music first\n"));
  // The data sectors' headers carry their addresses on the disc.
  const std::string behind = DataAndAudio(1, 300, "music first\n")[0].raw;
  WriteSoundBeforeVolume(disc, behind);
  const std::string &data = disc.tracks[0].raw, &music = disc.tracks[1].raw;
  const uint32_t dataSectors = disc.tracks[0].Length();
  const std::string ecdTracks = "1:0:audio 2:300:data ";
  const std::string earlyTracks = "1:0:data 2:" + std::to_string(dataSectors) + ":audio ";
  const struct {
    const char *name;
    bool open;
    std::string tracks;
  } cases[] = {
      {"ecd.bin", false, ecdTracks},      {"ecd-hand.bin", false, ecdTracks}, {"early.bin", false, earlyTracks},
      {"ecd.bin", true, ecdTracks},       {"ecd-hand.bin", true, ecdTracks},  {"early.bin", true, earlyTracks},
      {"ecd-hand.cue", false, ecdTracks}, {"ecd-hand.cue", true, ecdTracks},  {"early.cue", true, earlyTracks},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.open ? " opened" : " chosen"));
    const std::string image = rig.dir / c.name;
    rig.StopLayer();
    std::filesystem::remove_all(rig.dir / "m-cd-r");
    const std::string medium = rig.NewMedium("cd-r");
    if (c.open) {
      testsupport::MainWindowHarness h;
      OpenAndBurnUnchanged(h, image);
    } else {
      ASSERT_EQ(Burn(image), 0);
    }
    EXPECT_EQ(rig.ProtocolLog(medium), "");
    EXPECT_NE(rig.Info(medium).find("disc complete"), std::string::npos) << rig.Info(medium);
    testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " dump " + ShellQuote(medium) + " --out " +
                         ShellQuote(rig.dir / "whole.cue"));
    const bool early = std::string(c.name).starts_with("early");
    EXPECT_TRUE(testsupport::ReadWholeFile(rig.dir / "whole.bin") == (early ? data + music : music + behind));
    EXPECT_EQ(CdInfoTracks(), c.tracks);
  }
}

// A sheet whose first track keeps sectors before its INDEX 01 burns whole:
// a hidden first track's sound, and the long pregap of a data track whose
// headers give their place in the BIN, not a copy begun at -150, chosen
// for the burn (the sheet, and that BIN beside it) and that BIN opened
// through File > Open and burnt unchanged. The CD holds every sector of
// the BIN at its place, closed, with track 1 at its INDEX 01 and track 2
// where the sheet puts it. A sheet over a WAV file ("FILE ... WAVE") puts
// the file's samples there, never its header.
TEST_F(BurnRawImages, SheetWithSectorsBeforeItsFirstIndexOneBurnsWhole) {
  const std::string sound = testsupport::WriteHiddenTrackSheet(rig.dir.path(), "hidden");
  const std::string data =
      testsupport::WriteHiddenTrackSheet(rig.dir.path(), "pregap", MakeIso("pregap-volume", "a long pregap\n"));
  // The same sound in a WAV file, whose header is no sound.
  const std::string wave = testsupport::WriteHiddenTrackWaveSheet(rig.dir.path(), "wave");
  const std::string audioTracks = "1:600:audio 2:1050:audio ", dataTracks = "1:600:data 2:1050:audio ";
  const struct {
    const char *name;
    bool open;
    const std::string &bin;
    const std::string &tracks;
  } cases[] = {
      {"hidden.cue", false, sound, audioTracks}, {"wave.cue", false, wave, audioTracks},
      {"pregap.cue", false, data, dataTracks},   {"pregap.bin", false, data, dataTracks},
      {"pregap.bin", true, data, dataTracks},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.open ? " opened" : " chosen"));
    const std::string medium = NewBlank("cd-r");
    if (c.open) {
      testsupport::MainWindowHarness h;
      OpenAndBurnUnchanged(h, rig.dir / c.name);
    } else {
      ASSERT_EQ(Burn(rig.dir / c.name), 0);
    }
    EXPECT_EQ(rig.ProtocolLog(medium), "");
    EXPECT_NE(rig.Info(medium).find("disc complete"), std::string::npos) << rig.Info(medium);
    EXPECT_EQ(CdInfoTracks(), c.tracks);
    std::vector<uint32_t> starts;
    std::string sectors;
    ASSERT_TRUE(rig.ReadCdBack(starts, sectors));
    EXPECT_EQ(starts, std::vector<uint32_t>(
                          {testsupport::kHiddenSectors, testsupport::kHiddenTrackTwo, testsupport::kHiddenBinSectors}));
    EXPECT_EQ(sectors.size(), c.bin.size());
    EXPECT_TRUE(sectors == c.bin) << "the disc does not hold the BIN's sectors at their places";
  }
}

// Opened through File > Open and unchanged, an image of a data and an audio
// track burns as its tracks from each track-table format: the audio PCM
// and the data sectors whole, the disc closed. So does a CCD or MDS whose
// track 1 has a pregap of 0 (the recorder writes the first track's pregap
// before LBA 0, where the image holds nothing), chosen for the burn too.
TEST_F(BurnRawImages, UnchangedOpenImageBurnsItsTracks) {
  const testsupport::DiscModel disc = testsupport::MakeDisc(DataAndAudio(1, 0, "an open image\n"));
  const struct {
    const char *name;
    std::string (*write)(const testsupport::DiscModel &, const std::string &, const std::string &);
    bool noFirstPregap = false;
  } formats[] = {{"cue", testsupport::WriteCueImage},
                 {"ccd", testsupport::WriteCcdImage},
                 {"mds", testsupport::WriteMdsImage},
                 {"nrg", testsupport::WriteNrgImage},
                 {"nogap-ccd", testsupport::WriteCcdImage, true},
                 {"nogap-mds", testsupport::WriteMdsImage, true}};
  for (const auto &format : formats) {
    SCOPED_TRACE(format.name);
    const std::string image = format.write(disc, rig.dir.path(), std::string("open-") + format.name);
    if (format.noFirstPregap) {
      testsupport::DropFirstTrackPregap(image);
      const std::string chosen = NewBlank("cd-r");
      EXPECT_EQ(Burn(image), 0);
      ExpectWholeDisc(chosen, disc);
    }
    rig.StopLayer();
    std::filesystem::remove_all(rig.dir / "m-cd-r");
    const std::string medium = rig.NewMedium("cd-r");
    testsupport::MainWindowHarness h;
    OpenAndBurnUnchanged(h, image);
    ExpectWholeDisc(medium, disc);
  }
}

// Burnt unchanged, the open image is refused by name before anything is
// written, as the same file chosen for the burn is, when it holds audio
// tracks and the blank is a DVD (which takes 2048-byte sectors alone), and
// when its BIN is cut short by part of a sector, or an Enhanced CD's BIN
// by its last sectors: the disc stays blank. A data + audio CD opened from
// its BIN is refused as the one opened from its sheet is. Before, the cut
// Enhanced CD went on "OK", its data track cut, unless its BIN kept the
// sessions back to back.
TEST_F(BurnRawImages, UnchangedOpenImageACdAloneHoldsOrCutShortIsRefused) {
  const testsupport::DiscModel disc = testsupport::MakeDisc(DataAndAudio(1, 0, "refused\n"));
  const testsupport::DiscModel data = testsupport::MakeDisc({DataAndAudio(1, 0, "refused\n")[0]});
  const struct {
    const char *name;
    std::string image;
    const char *profile;
    int refusal;
  } cases[] = {
      {"cue on dvd", testsupport::WriteCueImage(disc, rig.dir.path(), "audio-cue"), "dvd-r", ISO_ERR_CD_SECTORS_ON_DVD},
      {"ccd on dvd", testsupport::WriteCcdImage(disc, rig.dir.path(), "audio-ccd"), "dvd+rw",
       ISO_ERR_CD_SECTORS_ON_DVD},
      {"mds on dvd", testsupport::WriteMdsImage(disc, rig.dir.path(), "audio-mds"), "dvd-r", ISO_ERR_CD_SECTORS_ON_DVD},
      {"nrg on dvd", testsupport::WriteNrgImage(disc, rig.dir.path(), "audio-nrg"), "dvd+rw",
       ISO_ERR_CD_SECTORS_ON_DVD},
      {"cut cue on cd", testsupport::WriteCueImage(data, rig.dir.path(), "cut-cue"), "cd-r", ISO_ERR_IMAGE_CUT_SHORT},
      // The same data + audio CD opened from its BIN, with the sheet beside
      // it and bare: its audio is told by the sheet, else by its sectors.
      {"bin with its sheet on dvd", rig.dir / "audio-cue.bin", "dvd+rw", ISO_ERR_CD_SECTORS_ON_DVD},
      {"bare bin on dvd", rig.dir / "bare.bin", "dvd-r", ISO_ERR_CD_SECTORS_ON_DVD},
      {"raw copy the generic reader opens on dvd", rig.dir / "copy.img", "dvd+rw", ISO_ERR_CD_SECTORS_ON_DVD},
      // Its sound before its volume: a CD whose music comes first, bare and
      // beside the sheet of one data track written by hand for any BIN, and
      // a copy that starts 150 sectors before its first track.
      {"music-first bin on dvd", rig.dir / "ecd.bin", "dvd-r", ISO_ERR_CD_SECTORS_ON_DVD},
      {"music-first bin beside a one-track sheet on dvd", rig.dir / "ecd-hand.bin", "dvd+rw",
       ISO_ERR_CD_SECTORS_ON_DVD},
      {"early copy on dvd", rig.dir / "early.bin", "dvd-r", ISO_ERR_CD_SECTORS_ON_DVD},
      // An Enhanced CD kept as one BIN, its last 100 sectors missing: its
      // data session's volume says how far the file must reach, however the
      // BIN keeps the run between the sessions.
      {"cut enhanced cd sheet with the remark", rig.dir / "cut-rd.cue", "cd-r", ISO_ERR_IMAGE_CUT_SHORT},
      {"cut enhanced cd bin beside its sheet", rig.dir / "cut-rd.bin", "cd-r", ISO_ERR_IMAGE_CUT_SHORT},
      {"cut bare enhanced cd bin", rig.dir / "cut-bare.bin", "cd-r", ISO_ERR_IMAGE_CUT_SHORT},
      {"cut enhanced cd bin of sessions back to back", rig.dir / "cut-joined.bin", "cd-r", ISO_ERR_IMAGE_CUT_SHORT},
  };
  const uint32_t second = testsupport::NextSessionStart(525);
  platform::MakeDirectory(rig.dir / "enhanced");
  testsupport::WriteWholeFile(rig.dir / "enhanced/big.dat", std::string(300000, 'b'));
  const std::string volume = MakeIso("enhanced", "the data session\n", second);
  const testsupport::DiscModel enhanced =
      testsupport::MakeDisc({{1, true, 0, testsupport::AudioTrack(225, 41)},
                             {1, true, 0, testsupport::AudioTrack(300, 42)},
                             {2, false, second, testsupport::EncodeDataTrack(volume, second)}});
  testsupport::WriteCueImageWithLeadOuts(enhanced, rig.dir.path(), "cut-rd");
  testsupport::WriteCueImage(enhanced, rig.dir.path(), "cut-stored");
  std::filesystem::rename(rig.dir / "cut-stored.bin", rig.dir / "cut-bare.bin");
  testsupport::WriteCueImageBackToBack(enhanced, rig.dir.path(), "cut-joined");
  for (const char *bin : {"cut-rd.bin", "cut-bare.bin", "cut-joined.bin"})
    std::filesystem::resize_file(rig.dir / bin, std::filesystem::file_size(rig.dir / bin) - 100 * 2352);
  std::filesystem::copy_file(rig.dir / "audio-cue.bin", rig.dir / "bare.bin");
  std::filesystem::copy_file(rig.dir / "audio-cue.bin", rig.dir / "copy.img");
  WriteSoundBeforeVolume(disc, disc.tracks[0].raw);
  const std::string cutBin = rig.dir / "cut-cue.bin";
  std::filesystem::resize_file(cutBin, std::filesystem::file_size(cutBin) - 1000);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    rig.StopLayer();
    std::filesystem::remove_all(rig.dir / (std::string("m-") + c.profile));
    const std::string medium = rig.NewMedium(c.profile);
    testsupport::MainWindowHarness h;
    h.Ui.FileAnswers = {QString::fromStdString(c.image)};
    // A track table shows its sessions at the open; a raw file has none to show.
    if (ShowsSessions(c.image))
      h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrOk); }}; // its one session
    h.Form->Open1->trigger();
    ASSERT_EQ(h.Form->windowTitle(), QString::fromStdString("Orvek ISO Maker - " + c.image));
    ASSERT_FALSE(h.Form->ImageControl->Modified);
    h.Ui.Modals.clear();
    h.Ui.MessageBoxes.clear();
    EXPECT_EQ(BurnWithoutSaving(h, "EMU WRITER"), c.refusal);
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Text.toStdString().rfind(
                  c.refusal == ISO_ERR_IMAGE_CUT_SHORT ? "The image is cut short" : "The image holds", 0),
              0u)
        << h.Ui.MessageBoxes[0].Text.toStdString();
    EXPECT_NE(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);
    EXPECT_EQ(rig.ProtocolLog(medium), "");
  }
}

// The disc in a drive, opened through File > Open CD/DVD Driver and burnt
// unchanged onto the blank CD-R in another drive, goes onto it as its
// tracks.
TEST_F(BurnRawImages, UnchangedDiscInADriveBurnsItsTracks) {
  const testsupport::DiscModel disc = testsupport::MakeDisc(DataAndAudio(1, 0, "a disc in a drive\n"));
  const std::string medium = PressDiscBesideABlank(disc, "cd-r");
  testsupport::MainWindowHarness h;
  OpenThePressedDisc(h);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_FALSE(h.Form->ImageControl->Modified);
  EXPECT_EQ(BurnWithoutSaving(h, "EMU WRITER"), 0);
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  // cd-info reads the recorder alone.
  rig.StopLayer();
  rig.UseMedium(medium);
  ExpectWholeDisc(medium, disc);
}

// The data + audio disc in a drive, unchanged, is refused on the blank DVD
// in another drive as the same image opened from a file is.
TEST_F(BurnRawImages, UnchangedDiscInADriveIsRefusedOnADvd) {
  const testsupport::DiscModel disc = testsupport::MakeDisc(DataAndAudio(1, 0, "a disc for a dvd\n"));
  const std::string medium = PressDiscBesideABlank(disc, "dvd-r");
  testsupport::MainWindowHarness h;
  OpenThePressedDisc(h);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_FALSE(h.Form->ImageControl->Modified);
  EXPECT_EQ(BurnWithoutSaving(h, "EMU WRITER"), ISO_ERR_CD_SECTORS_ON_DVD);
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text.toStdString().rfind("The image holds", 0), 0u)
      << h.Ui.MessageBoxes[0].Text.toStdString();
  rig.StopLayer();
  rig.UseMedium(medium);
  EXPECT_NE(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);
  EXPECT_EQ(rig.ProtocolLog(medium), "");
}

// The disc in a drive, edited and burnt onto the blank CD-R or DVD-R in
// another drive, asks before its audio track is left out as an image file
// does; No leaves the blank disc blank, its tray as it was, and the edit in
// the window.
TEST_F(BurnRawImages, EditedDiscInADriveAsksBeforeItsAudioIsLeftOut) {
  const testsupport::DiscModel disc = testsupport::MakeDisc(DataAndAudio(1, 0, "an edited disc\n"));
  for (const char *profile : {"cd-r", "dvd-r"}) {
    SCOPED_TRACE(profile);
    rig.StopLayer();
    std::filesystem::remove_all(rig.dir / "pressed-disc");
    const std::string medium = PressDiscBesideABlank(disc, profile);
    testsupport::MainWindowHarness h;
    OpenThePressedDisc(h);
    ASSERT_FALSE(HasFatalFailure());
    testsupport::WriteWholeFile(rig.dir / "added.txt", "added after opening");
    ASSERT_EQ(h.Form->ImageControl->Root->AddPath((rig.dir / "added.txt").c_str(), nullptr), 0);
    h.Form->ImageControl->SetModified(1);
    h.Ui.MessageBoxAnswers = {vcl::IDNO};
    EXPECT_NE(BurnWithoutSaving(h, "EMU WRITER"), 0);
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_NE(h.Ui.MessageBoxes[0].Text.indexOf("holds audio tracks (2)"), -1)
        << h.Ui.MessageBoxes[0].Text.toStdString();
    EXPECT_TRUE(h.Form->ImageControl->Modified);
    EXPECT_FALSE(platform::FileExists(medium + "/tray.open"));
    rig.StopLayer();
    rig.UseMedium(medium);
    EXPECT_NE(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);
    EXPECT_EQ(rig.ProtocolLog(medium), "");
  }
}

// Edited, the open image is laid out as a save writes it: one data track
// holding the edit. Its audio tracks are no files of that layout, so the
// burn first asks whether to leave them out, whatever the image was opened
// from: Yes burns the data track, No leaves the disc blank and the edits
// in the window.
TEST_F(BurnRawImages, EditedOpenImageIsLaidOutAsOneDataTrackAfterTheAudioQuestion) {
  testsupport::RequirePeer("isoinfo");
  const testsupport::DiscModel disc = testsupport::MakeDisc(DataAndAudio(1, 0, "an edited image\n"));
  const std::string cue = testsupport::WriteCueImage(disc, rig.dir.path(), "edited");
  std::filesystem::copy_file(rig.dir / "edited.bin", rig.dir / "bare.bin");
  std::filesystem::copy_file(rig.dir / "edited.bin", rig.dir / "copy.img");
  testsupport::WriteWholeFile(rig.dir / "added.txt", "added after opening");
  const struct {
    std::string image;
    bool yes;
  } cases[] = {
      {cue, true},
      {cue, false},
      {testsupport::WriteCcdImage(disc, rig.dir.path(), "edited-ccd"), false},
      {testsupport::WriteMdsImage(disc, rig.dir.path(), "edited-mds"), false},
      {testsupport::WriteNrgImage(disc, rig.dir.path(), "edited-nrg"), false},
      {rig.dir / "edited.bin", false},
      {rig.dir / "bare.bin", true},
      {rig.dir / "bare.bin", false},
      {rig.dir / "copy.img", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.image + (c.yes ? " yes" : " no"));
    rig.StopLayer();
    std::filesystem::remove_all(rig.dir / "m-cd-r");
    const std::string medium = rig.NewMedium("cd-r");
    testsupport::MainWindowHarness h;
    if (ShowsSessions(c.image))
      h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrOk); }}; // its one session
    ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(c.image)));
    ASSERT_EQ(h.Form->ImageControl->Root->AddPath((rig.dir / "added.txt").c_str(), nullptr), 0);
    h.Form->ImageControl->SetModified(1);
    h.Ui.Modals.clear();
    h.Ui.MessageBoxAnswers = {c.yes ? vcl::IDYES : vcl::IDNO};
    const int result = BurnWithoutSaving(h, "EMU WRITER");
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_NE(h.Ui.MessageBoxes[0].Text.indexOf("holds audio tracks (2)"), -1)
        << h.Ui.MessageBoxes[0].Text.toStdString();
    if (c.image == rig.dir / "bare.bin" && c.yes)
      testsupport::ShootMessageBox(h.Ui.MessageBoxes[0], "gui-burn-edited-audio-question.png");
    EXPECT_EQ(rig.ProtocolLog(medium), "");
    // Yes ends with the tray opened; No, with nothing written, keeps the
    // tray as it was.
    EXPECT_EQ(platform::FileExists(medium + "/tray.open"), c.yes);
    if (!c.yes) {
      EXPECT_NE(result, 0);
      EXPECT_NE(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);
      EXPECT_TRUE(h.Form->ImageControl->Modified);
      continue;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(CdInfoTracks(), "1:0:data ");
    const std::string iso = rig.dir / "edited.iso";
    testsupport::WriteWholeFile(iso, rig.Dump(medium));
    EXPECT_EQ(testsupport::RunPeer("isoinfo -R -i " + ShellQuote(iso) + " -x /added.txt"), "added after opening");
    EXPECT_EQ(testsupport::RunPeer("isoinfo -R -i " + ShellQuote(iso) + " -x /readme.txt"), "an edited image\n");
  }
}

// A sheet whose remark puts session 1's lead-out short of the run a
// recorder leaves before session 2 is refused before anything is written,
// chosen for the burn and opened and burnt unchanged: the message says
// which session lies where, and the CD stays blank, never left with
// session 1 written and closed.
TEST_F(BurnRawImages, SheetWhoseSessionsCannotLieWhereTheDiscPutsThemIsRefusedBlank) {
  // The data session's volume, made for where the sheet puts it.
  platform::MakeDirectory(rig.dir / "short-gap-tree");
  testsupport::WriteWholeFile(rig.dir / "short-gap-tree/readme.txt", "the data session\n");
  testsupport::RunPeer("xorriso -as mkisofs -quiet -R -J -C 0,5525 -o " + ShellQuote(rig.dir / "short-gap.iso") + " " +
                       ShellQuote(rig.dir / "short-gap-tree") + " 2>/dev/null");
  const std::string iso = testsupport::ReadWholeFile(rig.dir / "short-gap.iso");
  testsupport::WriteWholeFile(rig.dir / "short-gap.bin", testsupport::AudioTrack(525, 43) +
                                                             std::string(5000 * 2352, '\0') +
                                                             testsupport::EncodeDataTrack(iso, 5525));
  const std::string cue = rig.dir / "short-gap.cue";
  testsupport::WriteWholeFile(cue, "FILE \"short-gap.bin\" BINARY\nREM SESSION 01\n  TRACK 01 AUDIO\n"
                                   "    INDEX 01 00:00:00\nREM LEAD-OUT 00:07:00\nREM SESSION 02\n"
                                   "  TRACK 02 MODE1/2352\n    INDEX 01 01:13:50\n");
  const std::string why = "Session 2 of the image starts at LBA 5525 (01:13:50), but after session 1 ends at LBA "
                          "525 (00:07:00) a recorder starts it at LBA 11925 (02:39:00): nothing was written";
  const std::string chosen = RefusedOnANewBlank(cue, "cd-r", ISO_ERR_FAILED);
  EXPECT_NE(chosen.find(why), std::string::npos) << chosen;
  if (!ui.MessageBoxes.empty())
    testsupport::ShootMessageBox(ui.MessageBoxes[0], "gui-burn-misplaced-session.png");

  const std::string medium = NewBlank("cd-r");
  testsupport::MainWindowHarness h;
  h.Ui.FileAnswers = {QString::fromStdString(cue)};
  h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrOk); }}; // its proposed session, the data one
  h.Form->Open1->trigger();
  ASSERT_EQ(h.Form->windowTitle(), QString::fromStdString("Orvek ISO Maker - " + cue));
  h.Ui.Modals.clear();
  EXPECT_EQ(BurnWithoutSaving(h, "EMU WRITER"), ISO_ERR_FAILED);
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_NE(h.Ui.MessageBoxes[0].Text.toStdString().find(why), std::string::npos)
      << h.Ui.MessageBoxes[0].Text.toStdString();
  EXPECT_NE(rig.Info(medium).find("disc blank"), std::string::npos) << rig.Info(medium);
  EXPECT_EQ(rig.ProtocolLog(medium), "");
}

} // namespace
