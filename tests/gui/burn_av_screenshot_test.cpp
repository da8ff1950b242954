// The Video CD and audio CD burn dialogs as a person sees them, idle and in
// the middle of a burn, in English and German: pictures saved under the
// build folder for looking at. Each burn is cancelled from the picture's
// moment with the Close button: the dialog says so, the session stays open
// and the tray comes out.
// thread lane: the burn runs on a worker thread.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <string>

#include "authoring/media/Torvekvcdimager.h"
#include "authoring/media/audio_control.h"
#include "gui/burn/audio_burn_form.h"
#include "gui/burn/vcd_burn_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/burn_rig.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "gui/vcl/thread.h"
#include "support/audio_fixtures.h"
#include "support/mpeg_fixtures.h"
#include "support/peer_tools.h"

using namespace testsupport;

namespace {

struct Seen {
  QString IdleLabel, RunningStatus, RunningCaption, CloseText, EndCaption;
  bool CloseDisabled = false;
};

// Chooses a speed, takes the idle picture, burns; at the first chunk takes
// the running picture and presses Close (which cancels); then closes.
int PictureAndCancel(QDialog *dialog, const std::string &stem, Seen &seen) {
  auto *form = dynamic_cast<TAvBurnForm *>(dialog);
  EXPECT_NE(form, nullptr);
  if (form == nullptr)
    return 0;
  form->SpeedComboBox->setFocus();
  QTest::keyClick(form->SpeedComboBox, Qt::Key_Down);
  seen.IdleLabel = form->discLabel->text();
  SaveShot(form, (stem + "-idle.png").c_str(), true);
  bool taken = false;
  TAvBurnThread::ChunkWrittenHook = [&](TAvBurnThread &, uint32_t) {
    if (taken)
      return;
    taken = true;
    vcl::TThread::Synchronize([&] {
      seen.RunningStatus = form->StatusLabel->text();
      seen.RunningCaption = form->windowTitle();
      seen.CloseText = form->CloseBitBtn->text();
      SaveShot(form, (stem + "-running.png").c_str(), true);
      QTest::mouseClick(form->CloseBitBtn, Qt::LeftButton);
      seen.CloseDisabled = !form->CloseBitBtn->isEnabled();
    });
  };
  QTest::mouseClick(form->BurnBitBtn, Qt::LeftButton);
  WaitUntilIdle(*form);
  TAvBurnThread::ChunkWrittenHook = nullptr;
  seen.EndCaption = form->windowTitle();
  QTest::mouseClick(form->CloseBitBtn, Qt::LeftButton);
  form->hide();
  return form->GetModalResult();
}

struct Language {
  const char *name, *file;
  const char *audioCancel, *videoCancel, *cancelButton;
};

class BurnAvPictures : public ::testing::TestWithParam<Language> {};

TEST_P(BurnAvPictures, IdleAndMidBurnThenCancelled) {
  RequirePeer("ffmpeg");
  ASSERT_FALSE(HasFatalFailure());
  const Language &language = GetParam();
  BurnRig rig;
  MainWindowHarness h;
  h.Form->LoadLanguage(language.name);

  // An audio CD of one track of five seconds: a dozen chunks.
  WriteWholeFile(rig.dir / "tone.wav", PcmWav(TonePcm(5 * 44100, 3)));
  h.Form->AudioCDImage1->trigger();
  h.Ui.FileAnswers.push_back(QString::fromStdString(rig.dir / "tone.wav"));
  h.Form->findChild<QToolButton *>("AudioAddButton")->click();
  ASSERT_EQ(h.Form->AudioControl->Tracks.GetCount(), 1);
  std::string medium = rig.NewMedium("cd-rw");
  Seen audio;
  const std::string audioStem = std::string("burn-audio-cd-") + language.file;
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) { return PictureAndCancel(dialog, audioStem, audio); });
  QTest::mouseClick(h.Form->AudioBurnButton, Qt::LeftButton);
  EXPECT_EQ(audio.IdleLabel.isEmpty(), false);
  EXPECT_TRUE(audio.RunningStatus.startsWith("27 / ")) << audio.RunningStatus.toStdString();
  EXPECT_EQ(audio.CloseText, language.cancelButton);
  EXPECT_TRUE(audio.CloseDisabled);
  EXPECT_EQ(audio.EndCaption, language.audioCancel);
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  // Session at once: the recorder closes nothing of a cancelled session.
  std::string info = rig.Info(medium);
  EXPECT_EQ(info.find("session 1: complete"), std::string::npos) << info;
  EXPECT_EQ(rig.ProtocolLog(medium), "");

  // A Video CD of one track.
  const std::string mpeg = MakeMpegFixture(rig.dir.path(), "clip.mpg", "pal-vcd", 1.0);
  // The edited audio CD is asked about first; it is not kept.
  h.Ui.MessageBoxAnswers.push_back(vcl::IDNO);
  h.Form->VideoCDimagefilebin1->trigger();
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  h.Ui.MessageBoxes.clear();
  h.Ui.FileAnswers.push_back(QString::fromStdString(mpeg));
  h.Ui.ModalAnswers.push_back(WaitForModalResult);
  h.Form->AddVideoFile1->trigger();
  auto *video = dynamic_cast<TOrvekVCDControl *>(h.Form->ImageControl);
  ASSERT_NE(video, nullptr);
  ASSERT_EQ(video->Tracks.GetCount(), 1);
  rig.StopLayer();
  medium = rig.NewMedium("cd-r");
  Seen vcd;
  const std::string videoStem = std::string("burn-video-cd-") + language.file;
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) { return PictureAndCancel(dialog, videoStem, vcd); });
  QTest::mouseClick(h.Form->VCDBurnToolButton, Qt::LeftButton);
  EXPECT_TRUE(vcd.CloseDisabled);
  EXPECT_EQ(vcd.CloseText, language.cancelButton);
  EXPECT_EQ(vcd.EndCaption, language.videoCancel);
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  info = rig.Info(medium);
  EXPECT_NE(info.find("session 1: incomplete"), std::string::npos) << info;
  EXPECT_EQ(rig.ProtocolLog(medium), "");
  // The burn files were closed: the control holds none after the run.
  EXPECT_EQ(video->IsoTrackFile, nullptr);
  EXPECT_EQ(video->MapFile, nullptr);
  EXPECT_EQ(video->Callback, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Languages, BurnAvPictures,
                         ::testing::Values(Language{"English", "english", "Burn Audio CD! (Cancel)",
                                                    "Burn VCD! (Cancel)", "&Cancel"},
                                           Language{"German", "german", "Audio-CD brennen! (Abgebrochen)",
                                                    "VCD brennen! (Abgebrochen)", "&Abbrechen"}),
                         [](const auto &info) { return std::string(info.param.file); });

} // namespace
