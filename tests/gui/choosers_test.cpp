// The session chooser over a CUE image (rows, OK only on a session, the WAV
// export of an audio track), the track chooser of reading a disc, and the
// list pictures' lightening.
#include <QApplication>
#include <QCheckBox>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <cstdlib>
#include <gtest/gtest.h>

#include "engine/image/cue_file.h"
#include "gui/dialogs/iso_multi_sel_form.h"
#include "gui/dialogs/iso_sel_session_form.h"
#include "gui/vcl/image_list.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/raw_track.h"
#include "support/tiny_iso.h"

namespace {

using testsupport::SaveShot;

// Saves a picture of a shown form under the build folder, for a person to
// look at (the screenshot test does the same for the main window).
TEST(SessionChooser, ListsSessionsAndTracksAndExportsAudioAsWave) {
  testsupport::ScratchDir dir;
  // A 24-sector ISO, with its descriptors at sectors 16 and 17 as ISO 9660 places them, becomes
  // the data track; the CUE's 00:00:24 for track 2 is frame 24, so the audio begins right after
  // those 24 sectors.
  testsupport::TinyIso iso(24);
  iso.Primary(16, 18, "DATA");
  iso.Terminator(17);
  iso.Directory(18, 18, {});
  const std::string audio = testsupport::RawAudioSectors(1000, 3);
  testsupport::WriteWholeFile(dir / "disc.bin", testsupport::RawDataSectors(iso.bytes, 0, 1) + audio);
  // REM SESSION 02 puts track 2 into a second session, which is why the tree has two top-level
  // rows, one track under each.
  testsupport::WriteWholeFile(dir / "disc.cue", "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
                                                "REM SESSION 02\nTRACK 02 AUDIO\nINDEX 01 00:00:24\n");
  OrvekCUEFile reader;
  reader.Open((dir / "disc.cue").c_str(), "rb");
  ASSERT_EQ(reader.Tracks.GetCount(), 2);
  std::unique_ptr<TISOMultiSelForm> form(vcl::CreateForm<TISOMultiSelForm>(nullptr, &reader));
  ASSERT_EQ(form->SessionTreeView->topLevelItemCount(), 2);
  EXPECT_EQ(form->SessionTreeView->topLevelItem(0)->text(0), "Session 1");
  // The second time is the track's length: 24 frames here, too few for a whole MB.
  EXPECT_EQ(form->SessionTreeView->topLevelItem(0)->child(0)->text(0),
            "Track 1: 00:00:00 00:00:24 (0 MB) ISO 9660(Mode 1)");
  // 00:13:25 is 13 * 75 + 25 = 1000 frames; 1000 raw sectors of 2352 bytes is about 2.2 MB, shown
  // as 2.
  EXPECT_EQ(form->SessionTreeView->topLevelItem(1)->child(0)->text(0), "Track 2: 00:00:24 00:13:25 (2 MB) Audio(RAW)");
  // With nothing selected OK stays off. Choosing an audio track below enables Extract but still
  // not OK, which needs a session.
  EXPECT_FALSE(form->OkBtn->isEnabled());
  form->SessionTreeView->expandAll();
  SaveShot(form.get(), "gui-session-chooser.png");
  form->SessionTreeView->setCurrentItem(form->SessionTreeView->topLevelItem(1)->child(0));
  EXPECT_TRUE(form->ExtractBtn->isEnabled());
  EXPECT_FALSE(form->OkBtn->isEnabled());

  // The scripted UI answers the save dialog with track.wav, so ExtractBtnClick writes there
  // without a person.
  testsupport::ScriptedUi ui;
  ui.FileAnswers.push_back(QString::fromStdString(dir / "track.wav"));
  form->ExtractBtnClick();
  ASSERT_EQ(ui.FileDialogs.size(), 1u);
  EXPECT_EQ(ui.FileDialogs[0].Title, "Save audio track to wave file");
  const std::string wav = testsupport::ReadWholeFile(dir / "track.wav");
  // The wave file is a 44-byte header followed by the raw audio bytes unchanged.
  ASSERT_EQ(wav.size(), 44u + audio.size());
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // The RIFF size at bytes 4 to 7 is little-endian and counts everything after its own 8 bytes: 44
  // + n - 8 = n + 36. The last byte is widened to uint32_t before the shift by 24.
  EXPECT_EQ(uint8_t(wav[4]) | uint8_t(wav[5]) << 8 | uint8_t(wav[6]) << 16 | uint32_t(uint8_t(wav[7])) << 24,
            audio.size() + 36);
  EXPECT_TRUE(wav.substr(44) == audio);
}

TEST(TrackChooser, RowsAndTheExportAllBox) {
  std::unique_ptr<TISOSelSessionForm> form(vcl::CreateForm<TISOSelSessionForm>(nullptr));
  // Control 4 marks a data track; the music entry keeps control 0.
  _CDC_TOC_DESC data{}, music{};
  data.track_number = 1;
  data.control = 4;
  data.start_lba = 0;
  music.track_number = 2;
  music.start_lba = 1024;
  form->Tracks.Add(data);
  form->Tracks.Add(music);
  form->DiscEnd = 0; // READ CAPACITY failed
  form->FillTrackList();
  ASSERT_EQ(form->TrkListView->topLevelItemCount(), 2);
  SaveShot(form.get(), "gui-track-chooser.png");
  QTreeWidgetItem *first = form->TrkListView->topLevelItem(0);
  // The data track's size runs to the next start, 1024 sectors of 2048 bytes, which is 2M. The
  // last track has no end to measure against when DiscEnd is 0, so its size is blank.
  EXPECT_EQ(first->text(2), "2M");
  EXPECT_EQ(first->text(3), "Data Mode");
  EXPECT_EQ(form->TrkListView->topLevelItem(1)->text(2), "");
  EXPECT_EQ(form->TrkListView->topLevelItem(1)->text(3), "Audio Mode");
  EXPECT_FALSE(form->OkBtn->isEnabled());
  // Ticking Export All enables OK with no row chosen, and unticking disables it again.
  form->ExportAllCheckBox->setChecked(true);
  EXPECT_TRUE(form->OkBtn->isEnabled());
  form->OkBtnClick();
  EXPECT_EQ(form->SelectedTrack, 1);
  EXPECT_EQ(form->GetModalResult(), vcl::mrOk);
  form->ExportAllCheckBox->setChecked(false);
  EXPECT_FALSE(form->OkBtn->isEnabled());
}

TEST(ListPictures, LighteningLeavesWhiteAndFollowsTheFormula) {
  QImage image(2, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgb(255, 255, 255));
  image.setPixel(1, 0, qRgb(100, 0, 200));
  const QImage half = LightenImage(image, 50);
  // White stays white. At 50 a colour is halved and lifted by 127, at 0 it is kept, and at 150 it
  // turns fully white.
  EXPECT_EQ(half.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(half.pixel(1, 0), qRgb(100 * 50 / 100 + 127, 127, 200 * 50 / 100 + 127));
  EXPECT_EQ(LightenImage(image, 0).pixel(1, 0), qRgb(100, 0, 200));
  EXPECT_EQ(LightenImage(image, 150).pixel(1, 0), qRgb(255, 255, 255));
}

} // namespace
