// The session list of an Enhanced CD (two audio tracks in session 1, a data
// track in session 2), opened from an emulated drive (File > Open CD/DVD
// Driver) or from its CCD, MDS and NRG images and its one-BIN CUE sheets
// (File > Open): a session's last track ends where the session's lead-out
// begins, as the list shows it and as Extract Audio writes it, never running
// on into the gap between the sessions, and session 2's file comes out of
// the window as the disc holds it; the track chooser of reading the disc
// into an image sizes it so too. Extract Audio refuses every file of the
// image being opened as its output, naming it, and leaves the file as it
// was.
// thread lane: the image the window opened is deleted on a background
// thread when the window closes, and the disc is read on a worker thread.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>

#include "gui/dialogs/cdrom_progress_form.h"
#include "gui/dialogs/extract_form.h"
#include "gui/dialogs/iso_multi_sel_form.h"
#include "gui/dialogs/iso_sel_session_form.h"
#include "gui/dialogs/make_from_cdrom_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/language_table.h"
#include "gui/support/burn_rig.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "platform/emudrive/profiles.h"
#include "platform/emudrive/sector_store.h"
#include "support/emulated_media.h"
#include "support/scratch_dir.h"
#include "support/tiny_iso.h"
#include "support/track_table_images.h"

namespace {

using platform::emu::TrackMode;
using testsupport::ReadWholeFile;

constexpr uint32_t kRaw = 2352;
constexpr uint32_t kTrackSectors = 300; // 4 seconds
constexpr uint32_t kVolumeSectors = 24;

// Session 2's volume of kVolumeSectors sectors at base: descriptors at 16
// and 17, the root at 18, one file at 19, its addresses counted from the
// start of the disc.
std::string SecondSessionVolume(uint32_t base) {
  testsupport::TinyIso iso(kVolumeSectors + base);
  iso.Primary(16, 18 + base, "EXTRA");
  iso.Terminator(17);
  uint32_t at = 0;
  for (const testsupport::Bytes &record : {testsupport::TinyIso::Record(std::string(1, '\0'), 18 + base, 2048, true),
                                           testsupport::TinyIso::Record(std::string(1, '\1'), 18 + base, 2048, true),
                                           testsupport::TinyIso::Record("EXTRA.TXT;1", 19 + base, 5, false)}) {
    iso.Put(18, at, record);
    at += uint32_t(record.size());
  }
  iso.Put(19, 0, {'e', 'x', 't', 'r', 'a'});
  return std::string(iso.bytes.begin(), iso.bytes.begin() + kVolumeSectors * 2048);
}

// The audio sectors the emulated medium holds from lba on.
std::string AudioSectors(uint32_t lba, uint32_t count) {
  std::string raw;
  for (uint32_t i = 0; i < count; ++i) {
    const std::vector<uint8_t> sector = testsupport::TestRawSector(lba + i, TrackMode::Audio);
    raw.append(sector.begin(), sector.end());
  }
  return raw;
}

// The Enhanced CD: session 1 holds tracks 1 and 2 (audio, track 2 of
// lastAudio sectors), session 2 starts behind its lead-out, lead-in and
// pregap with track 3 (data).
testsupport::DiscModel EnhancedCd(uint32_t lastAudio = kTrackSectors) {
  const uint32_t second = testsupport::NextSessionStart(kTrackSectors + lastAudio);
  return testsupport::MakeDisc(
      {testsupport::DiscTrack{1, true, 0, AudioSectors(0, kTrackSectors)},
       testsupport::DiscTrack{1, true, 0, AudioSectors(kTrackSectors, lastAudio)},
       testsupport::DiscTrack{2, false, 0, testsupport::EncodeDataTrack(SecondSessionVolume(second), second)}});
}

// Presses the disc into a medium folder for the emulated drive.
void PressEnhancedCd(const testsupport::DiscModel &disc, const std::string &folder) {
  const testsupport::DiscTrack &data = disc.tracks[2];
  const platform::emu::MediumState state = testsupport::WriteTestDisc(folder, platform::emu::kProfileCdRom,
                                                                      {{TrackMode::Audio, disc.tracks[0].Length(), 1},
                                                                       {TrackMode::Audio, disc.tracks[1].Length(), 1},
                                                                       {TrackMode::Mode1, data.Length(), 2}});
  ASSERT_EQ(state.tracks.size(), 3u);
  ASSERT_EQ(state.tracks[2].start, data.start);
  platform::emu::SectorStore store;
  ASSERT_TRUE(store.Open(folder, kRaw, true));
  ASSERT_TRUE(store.Write(data.start, data.Length(), reinterpret_cast<const uint8_t *>(data.raw.data())));
}

// The disc pressed and loaded into the rig's emulated drive.
void LoadEnhancedCd(testsupport::BurnRig &rig, const testsupport::DiscModel &disc) {
  PressEnhancedCd(disc, rig.dir / "enhanced");
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  rig.UseMedium(rig.dir / "enhanced");
  rig.StartLayer();
}

// The names in folder, sorted.
std::vector<std::string> NamesIn(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Opens the disc or image through the window's menu; chooser answers the
// session list, which then opens session 2.
void OpenThroughSessionList(testsupport::MainWindowHarness &h, const std::string &image,
                            const std::function<void(TISOMultiSelForm &)> &chooser) {
  h.Ui.ModalAnswers.push_back([chooser](QDialog *dialog) {
    auto *form = static_cast<TISOMultiSelForm *>(dialog);
    chooser(*form);
    form->SessionTreeView->setCurrentItem(form->SessionTreeView->topLevelItem(1));
    form->OkBtn->click();
    return form->GetModalResult();
  });
  if (image.empty()) {
    ASSERT_FALSE(h.Form->OpenCDDVDDriver1->actions().isEmpty());
    h.Form->OpenCDDVDDriver1->actions()[0]->trigger();
  } else {
    h.Ui.FileAnswers.push_back(QString::fromStdString(image));
    h.Form->Open1->trigger();
  }
  EXPECT_TRUE(h.Ui.ModalAnswers.empty());
  EXPECT_TRUE(h.Ui.FileAnswers.empty());
  EXPECT_EQ(testsupport::ShownNames(*h.Form), QStringList{"EXTRA.TXT"});
}

// Selects track row `track` (from 1) of session 1.
void SelectTrack(TISOMultiSelForm &form, int track) {
  form.SessionTreeView->setCurrentItem(form.SessionTreeView->topLevelItem(0)->child(track - 1));
  EXPECT_TRUE(form.ExtractBtn->isEnabled());
}

// Every file of the window's image extracted into folder through the
// toolbar's Extract, as a person does.
void ExtractEverything(testsupport::MainWindowHarness &h, const std::string &folder) {
  h.Ui.ModalAnswers.push_back([folder](QDialog *dialog) {
    auto *form = static_cast<TISOExtractForm *>(dialog);
    EXPECT_TRUE(form->SelectPathName(QString::fromStdString(folder)));
    form->AllRadioButton->setChecked(true);
    return int(vcl::mrOk);
  });
  h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
  h.Form->ToolButton11Click();
  EXPECT_TRUE(h.Ui.ModalAnswers.empty());
  EXPECT_TRUE(h.Ui.MessageBoxes.empty()) << h.Ui.MessageBoxes.front().Text.toStdString();
}

// The rows of the session list, session by session.
QStringList ListedRows(const TISOMultiSelForm &form) {
  QStringList rows;
  for (int s = 0; s < form.SessionTreeView->topLevelItemCount(); ++s) {
    const QTreeWidgetItem *session = form.SessionTreeView->topLevelItem(s);
    rows << session->text(0);
    for (int t = 0; t < session->childCount(); ++t)
      rows << session->child(t)->text(0);
  }
  return rows;
}

TEST(SessionListTracks, EnhancedCdsLastAudioTrackEndsAtItsSessionsLeadOut) {
  testsupport::BurnRig rig;
  const testsupport::DiscModel disc = EnhancedCd();
  LoadEnhancedCd(rig, disc);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::WriteCcdImage(disc, rig.dir.path(), "clone");
  testsupport::WriteMdsImage(disc, rig.dir.path(), "media");
  testsupport::WriteNrgImage(disc, rig.dir.path(), "burnt");
  testsupport::WriteCueImage(disc, rig.dir.path(), "stored");
  testsupport::WriteCueImageBackToBack(disc, rig.dir.path(), "joined");
  testsupport::WriteCueImageWithLengthRemarks(disc, rig.dir.path(), "stored-lengths");
  testsupport::WriteCueImageBackToBackWithLengthRemarks(disc, rig.dir.path(), "joined-lengths");
  // Each track's start as the disc's time (2 seconds before LBA 0), then its length.
  const QStringList rows = {"Session 1", "Track 1: 00:02:00 00:04:00 (0 MB) Audio(RAW)",
                            "Track 2: 00:06:00 00:04:00 (0 MB) Audio(RAW)", "Session 2",
                            "Track 3: 02:42:00 00:00:24 (0 MB) ISO 9660(Mode 1)"};
  // A CUE sheet's rows start where its INDEX 01 lines put them in its data
  // file.
  auto sheetRows = [](const char *dataStart) {
    return QStringList{"Session 1", "Track 1: 00:00:00 00:04:00 (0 MB) Audio(RAW)",
                       "Track 2: 00:04:00 00:04:00 (0 MB) Audio(RAW)", "Session 2",
                       QString("Track 3: %1 00:00:24 (0 MB) ISO 9660(Mode 1)").arg(dataStart)};
  };
  // Track 2's sound, as the disc holds it.
  std::string sound;
  for (uint32_t lba = kTrackSectors; lba < 2 * kTrackSectors; ++lba)
    sound += disc.RawSector(lba);
  const struct Case {
    const char *name;
    std::string image; // empty: the disc in the drive
    QStringList rows;
  } cases[] = {
      {"disc in a drive", "", rows},
      {"CCD image", rig.dir / "clone.ccd", rows},
      {"MDS image", rig.dir / "media.mds", rows},
      {"NRG image", rig.dir / "burnt.nrg", rows},
      // One BIN without remarks, which keeps the run between the sessions,
      // or the sessions back to back; the data session's volume tells which.
      {"CUE sheet, the run between sessions stored", rig.dir / "stored.cue", sheetRows("02:40:00")},
      {"CUE sheet, the sessions back to back", rig.dir / "joined.cue", sheetRows("00:08:00")},
      // The same with remarks that give the lead-out's length, not its place.
      {"CUE sheet of length remarks, the run stored", rig.dir / "stored-lengths.cue", sheetRows("02:40:00")},
      {"CUE sheet of length remarks, back to back", rig.dir / "joined-lengths.cue", sheetRows("00:08:00")},
  };
  bool pictured = false;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = rig.dir / ("out-" + std::to_string(&c - cases));
    std::filesystem::create_directory(folder);
    const std::string wav = folder + "/track2.wav";
    testsupport::MainWindowHarness h;
    OpenThroughSessionList(h, c.image, [&](TISOMultiSelForm &form) {
      EXPECT_EQ(ListedRows(form), c.rows);
      if (!pictured) {
        form.SessionTreeView->expandAll();
        testsupport::SaveShot(&form, "gui-session-list-enhanced-cd.png");
        pictured = true;
      }
      SelectTrack(form, 2);
      h.Ui.FileAnswers.push_back(QString::fromStdString(wav));
      form.ExtractBtn->click();
    });
    EXPECT_TRUE(h.Ui.MessageBoxes.empty()) << h.Ui.MessageBoxes.front().Text.toStdString();
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"track2.wav"});
    // The header, then the track's sectors and nothing of the gap or of session 2.
    const std::string written = ReadWholeFile(wav);
    ASSERT_EQ(written.size(), 44 + sound.size());
    const uint32_t dataBytes = uint8_t(written[40]) | uint8_t(written[41]) << 8 | uint8_t(written[42]) << 16 |
                               uint32_t(uint8_t(written[43])) << 24;
    EXPECT_EQ(dataBytes, sound.size());
    EXPECT_TRUE(written.substr(44) == sound);
    // Session 2's file, read where its volume points, as the disc holds it.
    const std::string files = folder + "/files";
    std::filesystem::create_directory(files);
    ExtractEverything(h, files);
    EXPECT_EQ(NamesIn(files), std::vector<std::string>{"EXTRA.TXT"});
    EXPECT_EQ(ReadWholeFile(files + "/EXTRA.TXT"), "extra");
  }
}

TEST(SessionListTracks, ExtractAudioRefusesEveryFileOfTheImageBeingOpenedAndOfTheWindowsImage) {
  testsupport::ScratchDir dir;
  const testsupport::DiscModel disc = EnhancedCd();
  const std::string cue = testsupport::WriteCueImage(disc, dir.path(), "sheet");
  const std::string ccd = testsupport::WriteCcdImage(disc, dir.path(), "clone");
  const std::string mds = testsupport::WriteMdsImage(disc, dir.path(), "media");
  const std::string nrg = testsupport::WriteNrgImage(disc, dir.path(), "burnt");
  const std::vector<std::string> before = NamesIn(dir.path());
  const struct Case {
    std::string image, typed; // the image opened, the output typed over one of its files
  } cases[] = {
      {cue, cue},
      {cue, dir / "sheet.bin"},
      {ccd, dir / "clone.img"},
      {ccd, ccd},
      {ccd, dir / "clone.sub"},
      {mds, dir / "media.mdf"},
      {mds, mds},
      {nrg, nrg},
  };
  bool pictured = false;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string kept = ReadWholeFile(c.typed);
    testsupport::MainWindowHarness h;
    OpenThroughSessionList(h, c.image, [&](TISOMultiSelForm &form) {
      SelectTrack(form, 2);
      h.Ui.FileAnswers.push_back(QString::fromStdString(c.typed));
      form.ExtractBtn->click();
      EXPECT_FALSE(form.ExtractProgressBar->isVisible());
    });
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
    EXPECT_EQ(h.Ui.MessageBoxes[0].Text,
              QString::fromStdString("'" + c.typed +
                                     "' is a file of the image open in this window. Choose another output file."));
    if (!pictured) {
      testsupport::ShootMessageBox(h.Ui.MessageBoxes[0], "gui-session-list-refuses-image-file.png");
      pictured = true;
    }
    EXPECT_TRUE(ReadWholeFile(c.typed) == kept);
    EXPECT_EQ(NamesIn(dir.path()), before);
  }

  // The image the window holds while another one opens is refused too: were
  // the second open cancelled, the window would go on reading a WAV.
  const std::string windows[] = {ccd, dir / "clone.img", dir / "clone.sub"};
  for (const std::string &typed : windows) {
    SCOPED_TRACE("the window's " + typed);
    const std::string kept = ReadWholeFile(typed);
    testsupport::MainWindowHarness h;
    OpenThroughSessionList(h, ccd, [](TISOMultiSelForm &) {});
    OpenThroughSessionList(h, cue, [&](TISOMultiSelForm &form) {
      SelectTrack(form, 2);
      h.Ui.FileAnswers.push_back(QString::fromStdString(typed));
      form.ExtractBtn->click();
    });
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Text,
              QString::fromStdString("'" + typed +
                                     "' is a file of the image open in this window. Choose another output file."));
    EXPECT_TRUE(ReadWholeFile(typed) == kept);
    EXPECT_EQ(NamesIn(dir.path()), before);
  }
}

TEST(SessionListTracks, DiscReadsTrackChooserSizesTheLastAudioTrackToItsSessionsLeadOut) {
  testsupport::BurnRig rig;
  // Track 2 of 1536 sectors (3 MB): with the gap behind it (lead-out, lead-in
  // and pregap, 11400 sectors) counted as its own it would show as 25M.
  constexpr uint32_t kLastAudio = 1536;
  const testsupport::DiscModel disc = EnhancedCd(kLastAudio);
  LoadEnhancedCd(rig, disc);
  ASSERT_FALSE(HasFatalFailure());
  const uint32_t second = disc.tracks[2].start;
  const std::string out = rig.dir / "extra.iso";
  testsupport::MainWindowHarness h;
  // Tools > Make ISO from CD/DVD-ROM: the drive, an ISO image, its name.
  h.Ui.ModalAnswers.push_back([&](QDialog *form) {
    auto *dialog = static_cast<TISOMakeFromCDRomForm *>(form);
    dialog->DriverComboBox->setCurrentIndex(dialog->DriverComboBox->findText("EMU WRITER", Qt::MatchContains));
    dialog->FormatComboBox->setCurrentIndex(0);
    dialog->ISONameEdit->setText(QString::fromStdString(out));
    dialog->OKBitBtn->click();
    return dialog->GetModalResult();
  });
  h.Ui.ModalAnswers.push_back([](QDialog *form) {
    auto *progress = static_cast<TISOCDRomProgressForm *>(form);
    while (!progress->Finished) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::usleep(200);
    }
    return progress->GetModalResult();
  });
  QList<QStringList> rows;
  h.Ui.ModalAnswers.push_back([&](QDialog *form) {
    auto *chooser = static_cast<TISOSelSessionForm *>(form);
    for (int i = 0; i < chooser->TrkListView->topLevelItemCount(); ++i) {
      const QTreeWidgetItem *row = chooser->TrkListView->topLevelItem(i);
      rows << QStringList{row->text(0), row->text(1), row->text(2), row->text(3)};
    }
    testsupport::SaveShot(chooser, "gui-track-chooser-enhanced-cd.png");
    chooser->TrkListView->setCurrentItem(chooser->TrkListView->topLevelItem(2));
    chooser->OkBtn->click();
    return chooser->GetModalResult();
  });
  h.Form->MakeISOfromCDROM1->trigger();
  EXPECT_TRUE(h.Ui.ModalAnswers.empty());
  const QList<QStringList> shown = {
      {"1", "0", "0M", "Audio Mode"},
      {"2", QString::number(kTrackSectors), "3M", "Audio Mode"},
      {"3", QString::number(second), "0M", "Data Mode"},
  };
  EXPECT_EQ(rows, shown);
  // The chosen session's volume is read whole all the same.
  QStringList messages;
  for (const auto &box : h.Ui.MessageBoxes)
    messages << box.Text;
  EXPECT_EQ(messages, QStringList{"This is a multi-session disc, please select tract you want to export!"});
  const std::string image = ReadWholeFile(out);
  const std::string volume = SecondSessionVolume(second);
  ASSERT_EQ(image.size(), size_t(second) * 2048 + volume.size());
  EXPECT_TRUE(image.substr(size_t(second + 16) * 2048) == volume.substr(16 * 2048));
}

// The list's session 1 holds the Enhanced CD's audio tracks alone: its OK
// is refused with the reason, the list stays up, and session 2 then opens.
TEST(SessionListTracks, AnAudioOnlySessionSaysItHoldsNoDataTrackAndTheListStaysUp) {
  testsupport::BurnRig rig;
  const testsupport::DiscModel disc = EnhancedCd();
  LoadEnhancedCd(rig, disc);
  ASSERT_FALSE(HasFatalFailure());
  const struct Case {
    const char *name;
    std::string image; // empty: the disc in the drive
  } cases[] = {
      {"CUE sheet", testsupport::WriteCueImage(disc, rig.dir.path(), "sheet")},
      {"CCD image", testsupport::WriteCcdImage(disc, rig.dir.path(), "clone")},
      {"MDS image", testsupport::WriteMdsImage(disc, rig.dir.path(), "media")},
      {"NRG image", testsupport::WriteNrgImage(disc, rig.dir.path(), "burnt")},
      {"disc in a drive", ""},
  };
  const QString refusal = "Session 1 holds no data track, so it has no files to show. Choose a session with a "
                          "data track, or select one of its audio tracks and save it as a WAV file with Extract "
                          "Audio.";
  bool pictured = false;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::MainWindowHarness h;
    OpenThroughSessionList(h, c.image, [&](TISOMultiSelForm &form) {
      form.SessionTreeView->setCurrentItem(form.SessionTreeView->topLevelItem(0));
      ASSERT_TRUE(form.OkBtn->isEnabled());
      form.OkBtn->click();
      EXPECT_EQ(form.GetModalResult(), vcl::mrNone);
      ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
      EXPECT_EQ(h.Ui.MessageBoxes[0].Text, refusal);
      EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "Information");
      if (!pictured) {
        testsupport::ShootMessageBox(h.Ui.MessageBoxes[0], "gui-session-list-audio-only-session.png");
        pictured = true;
      }
    });
    EXPECT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.Modals.size(), 1u);
  }
}

// The list's caption, its buttons and its refusal of an audio-only session
// come in the language chosen through View > Language.
TEST(SessionListTracks, TheListSpeaksTheChosenLanguage) {
  testsupport::ScratchDir dir;
  const std::string cue = testsupport::WriteCueImage(EnhancedCd(), dir.path(), "sheet");
  const struct Case {
    const char *menuItem;
    QString caption, ok, cancel, extract, refusal;
    const char *shot;
  } cases[] = {
      {"German", "Session aus Abbilddatei mit mehreren Sessions auswählen", "OK", "Abbrechen", "Audio extrahieren",
       "Session 1 enthält keinen Datentitel und hat daher keine Dateien zum Anzeigen. Wählen Sie eine Session mit "
       "einem Datentitel, oder wählen Sie einen ihrer Audiotitel aus und speichern Sie ihn mit der Schaltfläche "
       "Audio extrahieren als WAV-Datei.",
       "gui-session-list-german.png"},
      {"French", "Choisir une session du fichier image multisession", "OK", "Annuler", "Extraire l'audio",
       "La session 1 ne contient aucune piste de données : elle n'a donc aucun fichier à afficher. Choisissez une "
       "session contenant une piste de données, ou sélectionnez l'une de ses pistes audio et enregistrez-la en "
       "fichier WAV avec le bouton Extraire l'audio.",
       nullptr},
      {"English", "Select session from  multiple session image file.", "OK", "Cancel", "Extract Audio",
       "Session 1 holds no data track, so it has no files to show. Choose a session with a data track, or select "
       "one of its audio tracks and save it as a WAV file with Extract Audio.",
       nullptr},
  };
  testsupport::MainWindowHarness h;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.menuItem);
    testsupport::ChooseLanguage(*h.Form, c.menuItem);
    h.Ui.MessageBoxes.clear();
    OpenThroughSessionList(h, cue, [&](TISOMultiSelForm &form) {
      EXPECT_EQ(form.windowTitle(), c.caption);
      EXPECT_EQ(form.OkBtn->text(), c.ok);
      EXPECT_EQ(form.CancelBitBtn->text(), c.cancel);
      EXPECT_EQ(form.ExtractBtn->text(), c.extract);
      if (c.shot) {
        SelectTrack(form, 2);
        testsupport::SaveShot(&form, c.shot);
      }
      form.SessionTreeView->setCurrentItem(form.SessionTreeView->topLevelItem(0));
      form.OkBtn->click();
    });
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Text, c.refusal);
    if (c.shot)
      testsupport::ShootMessageBox(h.Ui.MessageBoxes[0], (std::string("message-") + c.shot).c_str());
  }
}

// The list in every language the program offers: its buttons and caption
// translated, nothing clipped (SaveShot checks), each pictured for looking at.
TEST(SessionListTracks, TheListFitsEveryLanguage) {
  testsupport::ScratchDir dir;
  const std::string cue = testsupport::WriteCueImage(EnhancedCd(), dir.path(), "sheet");
  for (const LanguageRow *row = LanguageTable; row->Name != nullptr; ++row) {
    SCOPED_TRACE(row->Name);
    testsupport::MainWindowHarness h;
    h.Form->LoadLanguage(row->Name);
    // "Chinese (Simplified)" -> "gui-session-list-in-chinese-simplified.png"
    std::string shot = "gui-session-list-in-";
    for (const char *c = row->Name; *c != '\0'; ++c)
      if (std::isalpha(static_cast<unsigned char>(*c)))
        shot += char(std::tolower(static_cast<unsigned char>(*c)));
      else if (shot.back() != '-')
        shot += '-';
    if (shot.back() == '-')
      shot.pop_back();
    shot += ".png";
    OpenThroughSessionList(h, cue, [&](TISOMultiSelForm &form) {
      if (std::string(row->Name) != "English") {
        EXPECT_NE(form.ExtractBtn->text(), "Extract Audio");
      }
      SelectTrack(form, 2);
      testsupport::SaveShot(&form, shot.c_str());
    });
  }
}

} // namespace
