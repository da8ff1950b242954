// Reads of an audio CD's sources that fail part-way (a failing disk, a
// pulled USB stick, a network share that drops), on every road of the audio
// CD mode that reads them: adding the file (opening the image), Save As
// BIN/CUE, the burn and the extraction to WAV. The sources are a WAV, an MP3
// and opened BIN/CUE audio images, one of them keeping sound before its
// first track's INDEX 01, which its burn reads too. Each read of the source
// fails in turn with EIO (strace, attached to this process, injects it);
// each run either shows an error that names the file and leaves no output
// (a burn: ends as a failure), or leaves what the run without the failure
// leaves.
// thread lane: saves, burns and extractions run on worker threads.
#include <QAction>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "authoring/media/audio_control.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/burn_rig.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "platform/file.h"
#include "support/audio_fixtures.h"
#include "support/failing_reads.h"
#include "support/peer_tools.h"
#include "support/raw_track.h"

using namespace testsupport;

namespace {

enum class Road { Add, SaveAs, Burn, Extract };

const char *RoadName(Road road) {
  switch (road) {
  case Road::Add: return "add";
  case Road::SaveAs: return "Save As";
  case Road::Burn: return "burn";
  case Road::Extract: return "extract";
  }
  return "";
}

struct Source {
  std::string path;   // what is added or opened
  std::string broken; // the file whose reads fail
  std::string shot;   // what its pictures are named after
};

// The name of a road's picture: the source's and the road's.
std::string ShotName(const Source &source, Road road) {
  std::string name = source.shot + "-" + RoadName(road);
  std::replace(name.begin(), name.end(), ' ', '-');
  return name;
}

struct Outcome {
  QString error;      // the text of the error box; empty when none was shown
  std::string output; // what the road left: the tracks' lengths, the image, the disc, the WAV
};

// One run of the road in a window of its own, with the failAt-th read of
// the source failing (0: none); reads receives the reads of the source seen
// while the road ran.
Outcome RunRoad(const Source &source, Road road, unsigned failAt, size_t &reads) {
  BurnRig rig;
  const std::string medium = road == Road::Burn ? rig.NewMedium("cd-r") : "";
  MainWindowHarness h;
  const std::string out = rig.dir / "out";
  std::filesystem::create_directory(out);
  const std::string cue = rig.dir / "saved.cue";
  Outcome outcome;
  {
    std::unique_ptr<FailingReadsHere> failing;
    const bool addFails = road == Road::Add;
    if (addFails)
      failing = std::make_unique<FailingReadsHere>(source.broken, failAt);
    if (source.path.size() > 4 && source.path.substr(source.path.size() - 4) == ".cue") {
      h.Ui.FileAnswers.push_back(QString::fromStdString(source.path));
      h.Form->Open1->trigger();
    } else {
      h.Form->AudioCDImage1->trigger();
      h.Ui.FileAnswers.push_back(QString::fromStdString(source.path));
      h.Form->findChild<QToolButton *>("AudioAddButton")->click();
    }
    if (!addFails)
      failing = std::make_unique<FailingReadsHere>(source.broken, failAt);
    QString label, title;
    switch (road) {
    case Road::Add: break;
    case Road::SaveAs:
      h.Ui.FileAnswers.push_back(QString::fromStdString(cue));
      h.Ui.ModalAnswers.push_back(WaitForModalResult);
      h.Form->SaveAs1->trigger();
      break;
    case Road::Burn:
      h.Ui.ModalAnswers.push_back([&](QDialog *dialog) { return BurnAvDialogAndClose(dialog, {&label, &title}); });
      h.Form->AudioBurnButton->click();
      break;
    case Road::Extract:
      QueueAudioExtractionAsWav(h.Ui, out);
      h.Form->AudioExtractButton->click();
      break;
    }
    reads = failing->End();
    for (const auto &box : h.Ui.MessageBoxes)
      if (box.Caption == "ERROR") {
        outcome.error = box.Text;
        // The first read that fails on each road: the box as the user sees it.
        if (failAt == 1)
          ShootMessageBox(box, ("gui-audio-read-error-" + ShotName(source, road) + ".png").c_str());
      }
    if (road == Road::Burn && title.endsWith("(Failure)") && outcome.error.isEmpty())
      outcome.error = "(a failure without a message)";
    if (road == Road::Burn && title.endsWith("(Success)"))
      outcome.output = rig.Dump(medium, "--session 1");
  }
  switch (road) {
  case Road::Add:
    if (h.Form->AudioControl && h.Form->AudioControl->Tracks.GetCount() == 1)
      outcome.output = std::to_string(h.Form->AudioControl->Tracks[0]->Length);
    break;
  case Road::SaveAs:
    if (platform::FileExists(cue) || platform::FileExists(rig.dir / "saved.bin"))
      outcome.output = ReadWholeFile(cue) + "|" + ReadWholeFile(rig.dir / "saved.bin");
    break;
  case Road::Burn: break;
  case Road::Extract:
    for (const auto &entry : std::filesystem::directory_iterator(out))
      outcome.output += entry.path().filename().string() + "=" + ReadWholeFile(entry.path()) + "|";
    break;
  }
  return outcome;
}

class FailedAudioSourceReads : public ::testing::TestWithParam<const char *> {
protected:
  void SetUp() override {
    for (const char *peer : {"strace", "lame"})
      RequirePeer(peer);
  }

  // The source the test is for, made in the scratch folder.
  Source Make(const std::string &kind) {
    if (kind == "wav") {
      WriteWholeFile(dir / "one.wav", PcmWav(TonePcm(30001, 1)));
      return {dir / "one.wav", dir / "one.wav", "wav"};
    }
    if (kind == "mp3") {
      WriteWholeFile(dir / "three-src.wav", PcmWav(TonePcm(40000, 3)));
      RunPeer("lame --quiet -b 160 " + ShellQuote(dir / "three-src.wav") + " " + ShellQuote(dir / "three.mp3"));
      return {dir / "three.mp3", dir / "three.mp3", "mp3"};
    }
    // An audio CD image of one track that keeps sound before its INDEX 01,
    // which the burn reads first.
    if (kind == "hidden image") {
      WriteWholeFile(dir / "hidden.bin", RawAudioSectors(1050, 5));
      WriteWholeFile(dir / "hidden.cue", "FILE \"hidden.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n"
                                         "    INDEX 01 00:08:00\n");
      return {dir / "hidden.cue", dir / "hidden.bin", "hidden-bin"};
    }
    // An audio CD image of one track, as a BIN/CUE pair.
    const std::string pcm = TonePcm(44100, 4);
    WriteWholeFile(dir / "disc.bin", pcm + Silence((2352 - pcm.size() % 2352) % 2352));
    WriteWholeFile(dir / "disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    return {dir / "disc.cue", dir / "disc.bin", "bin"};
  }

  ScratchDir dir;
};

TEST_P(FailedAudioSourceReads, EachFailedReadShowsAnErrorNamingTheFileAndLeavesNoOutput) {
  const Source source = Make(GetParam());
  ASSERT_FALSE(HasFatalFailure());
  for (Road road : {Road::Add, Road::SaveAs, Road::Burn, Road::Extract}) {
    SCOPED_TRACE(RoadName(road));
    size_t reads = 0;
    const Outcome reference = RunRoad(source, road, 0, reads);
    ASSERT_TRUE(reference.error.isEmpty()) << reference.error.toStdString();
    ASSERT_FALSE(reference.output.empty());
    if (reads == 0)
      continue; // the road does not read the file (opening an image reads its sheet)
    for (unsigned n : ReadsToFail(reads)) {
      SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " fails");
      size_t seen = 0;
      const Outcome got = RunRoad(source, road, n, seen);
      if (!got.error.isEmpty()) {
        const std::string file = std::filesystem::path(source.broken).filename().string();
        EXPECT_TRUE(got.error.contains(QString::fromStdString(file))) << got.error.toStdString();
        if (road != Road::Burn) {
          EXPECT_TRUE(got.output.empty()) << "an output is left behind the error";
        }
      } else {
        EXPECT_TRUE(got.output == reference.output) << "an output that differs passes for whole";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, FailedAudioSourceReads, ::testing::Values("wav", "mp3", "image", "hidden image"));

} // namespace
