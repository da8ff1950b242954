// Reads of a source that fail part-way (a failing disk, a pulled USB stick,
// a network share that drops), on the roads only the window takes: the
// Tools menu's converters, Save As of an opened track-table image, the add
// of an MPEG file to a Video CD and Save As of a Video CD from its MPEG
// file. Each read of the source's data file fails in turn with EIO (strace,
// attached to this process, injects it); each run either shows the error
// and leaves no output, or leaves what the run without the failure leaves.
// thread lane: conversions and saves run on a worker thread.
#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "gui/main/Torvekisoform.h"
#include "gui/vcl/modal_result.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "platform/file.h"
#include "support/failing_reads.h"
#include "support/image_files.h"
#include "support/mpeg_fixtures.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/tiny_iso.h"
#include "support/track_table_images.h"

namespace {

using testsupport::ScratchDir;

// A 40-sector volume whose one file fills sectors 20 to 39 with a pattern
// that zeros never match.
std::string SmallVolume() {
  testsupport::TinyIso iso(40);
  iso.Primary(16, 18);
  iso.Terminator(17);
  iso.Directory(18, 18, {testsupport::TinyIso::Record("DATA.BIN;1", 20, 20 * 2048, false)});
  for (size_t i = 20 * 2048; i < iso.bytes.size(); ++i)
    iso.bytes[i] = uint8_t(i * 7 + 1) | 1;
  return std::string(iso.bytes.begin(), iso.bytes.end());
}

struct Case {
  const char *name;
  std::string source;            // the path given to the road
  std::string broken;            // the file whose reads fail
  QAction *TISOMakerForm::*item; // the Tools menu's converter; null: Save As of the opened source
  std::string output;
  std::vector<std::string> outputs; // every file the road writes
};

// What the road left: the outputs' bytes, or (Save As) the saved image's files.
std::map<std::string, std::string> Left(const Case &c) {
  std::map<std::string, std::string> left;
  if (!c.item) {
    OrvekISOControl saved;
    if (platform::FileExists(c.output) && saved.OpenImage(c.output.c_str(), 0, nullptr, nullptr) == 0)
      left = testsupport::ReadImageFiles(saved);
    return left;
  }
  for (const std::string &path : c.outputs)
    if (platform::FileExists(path))
      left[path] = testsupport::ReadWholeFile(path);
  return left;
}

// Runs the road of c once in the window h, with the failAt-th read of its
// broken file failing (0: none); returns the reads of that file seen and
// whether an error was shown.
size_t RunRoad(testsupport::MainWindowHarness &h, const Case &c, unsigned failAt, bool &errorShown) {
  for (const std::string &path : c.outputs)
    std::remove(path.c_str());
  h.Ui.MessageBoxes.clear();
  if (c.item) {
    testsupport::QueueConversion(h.Ui, c.source, c.output);
  } else {
    EXPECT_TRUE(h.Form->OpenImageByName(QString::fromStdString(c.source)));
    h.Ui.FileAnswers = {QString::fromStdString(c.output)};
    h.Ui.ModalAnswers = {testsupport::RunSaveToEnd};
  }
  testsupport::FailingReadsHere failing(c.broken, failAt);
  QAction *action = c.item ? h.Form->*c.item : h.Form->SaveAs1;
  EXPECT_TRUE(action->isEnabled());
  action->trigger();
  const size_t reads = failing.End();
  errorShown = !h.Ui.MessageBoxes.empty();
  for (const auto &box : h.Ui.MessageBoxes)
    EXPECT_EQ(box.Caption, "ERROR") << box.Text.toStdString();
  return reads;
}

TEST(FailedSourceReads, EachFailedReadShowsAnErrorAndLeavesNoOutput) {
  testsupport::RequirePeer("strace");
  ScratchDir dir;
  const std::string volume = SmallVolume();
  testsupport::WriteWholeFile(dir / "disc.iso", volume);
  const std::string raw = testsupport::EncodeDataTrack(volume, 0);
  testsupport::WriteWholeFile(dir / "raw.bin", raw);
  const testsupport::DiscModel disc = testsupport::MakeDisc({{1, false, 0, raw}});
  testsupport::WriteNrgImage(disc, dir.path(), "disc");
  testsupport::WriteCcdImage(disc, dir.path(), "disc");
  testsupport::WriteMdsImage(disc, dir.path(), "disc");
  testsupport::WriteCueImage(disc, dir.path(), "sheet");
  const std::string iso = dir / "out.iso", bin = dir / "out.bin", cue = dir / "out.cue";
  const Case cases[] = {
      {"ISO to BIN", dir / "disc.iso", dir / "disc.iso", &TISOMakerForm::ISOtoBIN1, bin, {bin, cue}},
      {"BIN to ISO", dir / "raw.bin", dir / "raw.bin", &TISOMakerForm::BINtoISO1, iso, {iso}},
      {"NRG to ISO", dir / "disc.nrg", dir / "disc.nrg", &TISOMakerForm::Otherformatconvert1, iso, {iso}},
      {"NRG to BIN", dir / "disc.nrg", dir / "disc.nrg", &TISOMakerForm::AnyformattoBIN1, bin, {bin, cue}},
      {"CCD to ISO", dir / "disc.ccd", dir / "disc.img", &TISOMakerForm::Otherformatconvert1, iso, {iso}},
      {"MDS to ISO", dir / "disc.mds", dir / "disc.mdf", &TISOMakerForm::Otherformatconvert1, iso, {iso}},
      {"CUE to ISO", dir / "sheet.cue", dir / "sheet.bin", &TISOMakerForm::Otherformatconvert1, iso, {iso}},
      {"NRG Save As", dir / "disc.nrg", dir / "disc.nrg", nullptr, iso, {iso}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::MainWindowHarness h;
    bool errorShown = false;
    const size_t reads = RunRoad(h, c, 0, errorShown);
    ASSERT_FALSE(errorShown);
    const std::map<std::string, std::string> reference = Left(c);
    ASSERT_FALSE(reference.empty());
    ASSERT_GT(reads, 0u);
    for (unsigned n : testsupport::ReadsToFail(reads)) {
      SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " fails");
      RunRoad(h, c, n, errorShown);
      const std::map<std::string, std::string> left = Left(c);
      if (errorShown) {
        EXPECT_TRUE(left.empty()) << "an output is left behind the error";
      } else {
        EXPECT_TRUE(left == reference) << "an output that differs passes for whole";
      }
    }
  }
}

// Adds the MPEG file as a track of the window's new Video CD with the
// failAt-th read of it failing (0: none); returns the reads of it seen.
size_t AddVideoFile(testsupport::MainWindowHarness &h, const std::string &mpeg, unsigned failAt) {
  h.Form->VideoCDimagefilebin1->trigger();
  h.Ui.FileAnswers = {QString::fromStdString(mpeg)};
  h.Ui.ModalAnswers = {testsupport::WaitForModalResult};
  testsupport::FailingReadsHere failing(mpeg, failAt);
  h.Form->AddVideoFile1->trigger();
  return failing.End();
}

// The texts of the error boxes shown, one after the other.
QString ErrorTexts(const testsupport::MainWindowHarness &h) {
  QString texts;
  for (const auto &box : h.Ui.MessageBoxes)
    if (box.Caption == "ERROR")
      texts += box.Text + "\n";
  return texts;
}

// Whether an error box was shown.
bool ErrorShown(const testsupport::MainWindowHarness &h) { return !ErrorTexts(h).isEmpty(); }

// Saves the window's Video CD as cue, with the failAt-th read of mpeg
// failing (0: none); no to loading the saved sheet. Returns the BIN's
// sectors from track 2 on (the track of the video; the first holds the
// save's dates), or nothing when no BIN with its sheet was left.
std::string SaveVideoCdAs(testsupport::MainWindowHarness &h, const std::string &mpeg, const std::string &cue,
                          unsigned failAt, size_t &reads) {
  const std::string bin = cue.substr(0, cue.size() - 4) + ".bin";
  std::remove(cue.c_str());
  std::remove(bin.c_str());
  h.Ui.MessageBoxes.clear();
  h.Ui.FileAnswers = {QString::fromStdString(cue)};
  h.Ui.ModalAnswers = {testsupport::WaitForModalResult};
  h.Ui.MessageBoxAnswers = {vcl::IDCANCEL};
  {
    testsupport::FailingReadsHere failing(mpeg, failAt);
    h.Form->SaveAs1->trigger();
    reads = failing.End();
  }
  const std::string sheet = testsupport::ReadWholeFile(cue);
  const size_t track = sheet.find("TRACK 02");
  if (track == std::string::npos)
    return "";
  const size_t index = sheet.find("INDEX 00 ", track) != std::string::npos ? sheet.find("INDEX 00 ", track)
                                                                           : sheet.find("INDEX 01 ", track);
  const std::string msf = sheet.substr(index + 9, 8);
  const size_t sector =
      size_t(std::stoi(msf.substr(0, 2)) * 4500 + std::stoi(msf.substr(3, 2)) * 75 + std::stoi(msf.substr(6, 2)));
  const std::string bytes = testsupport::ReadWholeFile(bin);
  return bytes.size() > sector * 2352 ? bytes.substr(sector * 2352) : "";
}

// A new Video CD of one MPEG track, in a window of its own, saved as cue
// with the failAt-th read of the MPEG file failing (0: none); errors gets
// the texts of the error boxes shown.
std::string SaveVideoCd(const std::string &mpeg, const std::string &cue, unsigned failAt, size_t &reads,
                        QString &errors) {
  testsupport::MainWindowHarness h;
  AddVideoFile(h, mpeg, 0);
  const std::string video = SaveVideoCdAs(h, mpeg, cue, failAt, reads);
  errors = ErrorTexts(h);
  return video;
}

// Save As of a Video CD while each read of its MPEG file fails in turn: an
// error that names the file and no disc left, or the disc whole.
TEST(FailedSourceReads, VideoCdOfAFailingMpegFileShowsAnErrorAndLeavesNoDisc) {
  testsupport::RequirePeer("strace");
  ScratchDir dir;
  testsupport::RequirePeer("ffmpeg");
  const std::string mpeg = testsupport::MakeMpegFixture(dir.path(), "clip.mpg", "pal-vcd", 1.0);
  const std::string cue = dir / "vcd.cue";
  size_t reads = 0;
  QString errors;
  const std::string reference = SaveVideoCd(mpeg, cue, 0, reads, errors);
  ASSERT_TRUE(errors.isEmpty()) << errors.toStdString();
  ASSERT_FALSE(reference.empty());
  ASSERT_GT(reads, 0u);
  for (unsigned n : testsupport::ReadsToFail(reads)) {
    SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " fails");
    size_t seen = 0;
    const std::string video = SaveVideoCd(mpeg, cue, n, seen, errors);
    if (!errors.isEmpty()) {
      EXPECT_FALSE(platform::FileExists(dir / "vcd.bin")) << "a disc is left behind the error";
      // The error names the file that failed, so the user knows which.
      EXPECT_TRUE(errors.contains(QString::fromStdString("'" + mpeg + "' could not be read whole")))
          << errors.toStdString();
    } else {
      EXPECT_TRUE(video == reference) << "a disc that differs passes for whole";
    }
  }
}

// Each read of an MPEG file fails in turn while it is added to a new Video
// CD: the add is refused with a box that names the file and says it cannot
// be read, or the track comes in whole (its save equals that of the run
// without the failure). Never a track cut short, nor a refusal that calls a
// good file no Video CD stream. A plain program stream of more than one
// read window, and a RIFF CDXA file read sector by sector.
TEST(FailedSourceReads, MpegFileThatFailsToReadWhileAddedIsRefusedByName) {
  testsupport::RequirePeer("strace");
  testsupport::RequirePeer("ffmpeg");
  ScratchDir dir;
  const std::string plain = testsupport::MakeMpegFixture(dir.path(), "long.mpg", "pal-vcd", 9.0);
  ASSERT_GT(testsupport::ReadWholeFile(plain).size(), size_t(1) << 20);
  const std::string riff = dir / "clip.dat";
  testsupport::WriteRiffCdxa(
      riff, testsupport::ReadWholeFile(testsupport::MakeMpegFixture(dir.path(), "clip.mpg", "pal-vcd", 1.0)));
  const std::string cue = dir / "vcd.cue";
  bool shot = false;
  for (const std::string &mpeg : {plain, riff}) {
    SCOPED_TRACE(mpeg);
    size_t reads = 0, saveReads = 0;
    std::string reference;
    {
      testsupport::MainWindowHarness h;
      reads = AddVideoFile(h, mpeg, 0);
      ASSERT_FALSE(ErrorShown(h));
      ASSERT_EQ(h.Form->VideoCDTrackCount(), 1);
      reference = SaveVideoCdAs(h, mpeg, cue, 0, saveReads);
    }
    ASSERT_FALSE(reference.empty());
    ASSERT_GT(reads, 0u);
    for (unsigned n : testsupport::ReadsToFail(reads)) {
      SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " fails");
      testsupport::MainWindowHarness h;
      AddVideoFile(h, mpeg, n);
      if (h.Form->VideoCDTrackCount() == 1) {
        EXPECT_FALSE(ErrorShown(h));
        EXPECT_TRUE(SaveVideoCdAs(h, mpeg, cue, 0, saveReads) == reference) << "a track that differs passes for whole";
        continue;
      }
      EXPECT_EQ(h.Form->VideoCDTrackCount(), 0);
      ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
      const QString text = h.Ui.MessageBoxes[0].Text;
      EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
      EXPECT_TRUE(text.contains(QString::fromStdString(mpeg))) << text.toStdString();
      EXPECT_TRUE(text.contains("cannot be read (" + QString::fromLocal8Bit(std::strerror(EIO)) + ")"))
          << text.toStdString();
      if (!shot)
        testsupport::ShootMessageBox(h.Ui.MessageBoxes[0], "gui-vcd-add-unreadable-file.png");
      shot = true;
    }
  }
}

} // namespace
