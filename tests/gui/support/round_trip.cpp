#include "gui/support/round_trip.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <cstring>
#include <filesystem>

#include "engine/image/Torvekisoobject.h"
#include "gui/burn/av_burn_form_base.h"
#include "gui/burn/burn_roads.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "gui/dialogs/cdrom_progress_form.h"
#include "gui/dialogs/iso_multi_sel_form.h"
#include "gui/dialogs/iso_sel_session_form.h"
#include "gui/dialogs/make_from_cdrom_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/burn_rig.h"
#include "gui/support/gui_fixtures.h"
#include "gui/vcl/modal_result.h"
#include "platform/emudrive/medium_state.h"
#include "platform/sector_encoding.h"
#include "support/emudisc_tool.h"
#include "support/emulated_media.h"
#include "support/mpeg_fixtures.h"
#include "support/peer_tools.h"
#include "support/tiny_iso.h"
#include "support/track_table_images.h"

namespace testsupport {

namespace {

using platform::emu::FindTrack;
using platform::emu::MediumState;
using platform::emu::TrackMode;
using platform::emu::TrackState;

constexpr size_t kRaw = 2352;

struct PressedTrack {
  uint32_t session = 1;
  TrackMode mode = TrackMode::Mode1;
  std::string raw;
};

// The 2048-byte sectors of a volume that starts at lba `start` (its
// extents absolute, as a later session's are) and runs `sectors` long: a
// primary descriptor, the set's end, a root holding one file over the rest,
// whose sectors are a pattern of their address.
std::string DataVolume(uint32_t start, uint32_t sectors, const std::string &label) {
  TinyIso iso(start + sectors);
  iso.Primary(start + 16, start + 18, label);
  iso.Terminator(start + 17);
  iso.Directory(start + 18, start + 18, {TinyIso::Record("DATA.BIN;1", start + 19, (sectors - 19) * 2048, false)});
  for (uint32_t lba = start + 19; lba < start + sectors; ++lba)
    iso.Put(lba, 0, TestUserData(lba));
  return std::string(iso.bytes.begin() + std::ptrdiff_t(size_t(start) * 2048), iso.bytes.end());
}

// The volume as Mode 2 Form 1 sectors from lba on.
std::string EncodeMode2Track(const std::string &volume, uint32_t lba) {
  std::string raw(volume.size() / 2048 * kRaw, '\0');
  for (size_t i = 0; i < volume.size() / 2048; ++i) {
    auto *sector = reinterpret_cast<uint8_t *>(raw.data()) + i * kRaw;
    WriteSyncAndHeader(sector, int64_t(lba + i), 2);
    sector[18] = sector[22] = 0x08; // data, Form 1
    std::memcpy(sector + 24, volume.data() + i * 2048, 2048);
    EncodeMode2Form1Sector(sector);
  }
  return raw;
}

const char *CueMode(TrackMode mode) {
  return mode == TrackMode::Audio ? "AUDIO" : mode == TrackMode::Mode2 ? "MODE2/2352" : "MODE1/2352";
}

std::string Msf(uint64_t frames) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned(frames / 4500), unsigned(frames / 75 % 60),
                unsigned(frames % 75));
  return text;
}

// Presses tracks laid out as the plant lays them (a later session behind
// the lead-out, lead-in and pregap of the one before) into folder.
void PressCd(const std::string &folder, const std::string &scratch, const std::vector<PressedTrack> &tracks) {
  std::string bin, cue = "FILE \"pressed.bin\" BINARY\n";
  for (size_t i = 0; i < tracks.size(); ++i) {
    if (tracks.back().session > 1 && (i == 0 || tracks[i].session != tracks[i - 1].session))
      cue += "REM SESSION 0" + std::to_string(tracks[i].session) + "\n";
    cue += "  TRACK 0" + std::to_string(i + 1) + " " + CueMode(tracks[i].mode) + "\n    INDEX 01 " +
           Msf(bin.size() / kRaw) + "\n";
    bin += tracks[i].raw;
  }
  WriteWholeFile(scratch + "/pressed.bin", bin);
  WriteWholeFile(scratch + "/pressed.cue", cue);
  RunPeer(ShellQuote(EmudiscToolPath()) + " press " + ShellQuote(folder) + " --from " +
          ShellQuote(scratch + "/pressed.cue"));
}

// Presses the kind's disc into folder (scratch holds what it is made of).
void PressDisc(DiscKind kind, const std::string &folder, const std::string &scratch) {
  switch (kind) {
  case DiscKind::Mode1Cd:
    PressCd(folder, scratch, {{1, TrackMode::Mode1, EncodeDataTrack(DataVolume(0, 300, "MODE1"), 0)}});
    return;
  case DiscKind::Mode2XaCd:
    PressCd(folder, scratch, {{1, TrackMode::Mode2, EncodeMode2Track(DataVolume(0, 300, "MODE2"), 0)}});
    return;
  case DiscKind::DataAndAudioCd:
    PressCd(folder, scratch,
            {{1, TrackMode::Mode1, EncodeDataTrack(DataVolume(0, 300, "MIXED"), 0)},
             {1, TrackMode::Audio, AudioTrack(200, 1)},
             {1, TrackMode::Audio, AudioTrack(150, 2)}});
    return;
  case DiscKind::AudioCd:
    PressCd(folder, scratch, {{1, TrackMode::Audio, AudioTrack(200, 3)}, {1, TrackMode::Audio, AudioTrack(150, 4)}});
    return;
  case DiscKind::EnhancedCd: {
    const uint32_t second = 200 + 150 + platform::emu::kFirstSessionGap;
    PressCd(folder, scratch,
            {{1, TrackMode::Audio, AudioTrack(200, 5)},
             {1, TrackMode::Audio, AudioTrack(150, 6)},
             {2, TrackMode::Mode2, EncodeMode2Track(DataVolume(second, 100, "ENHANCED"), second)}});
    return;
  }
  case DiscKind::VideoCd: {
    const PeerVideoCd vcd = MakePeerVideoCd(scratch);
    RunPeer(ShellQuote(EmudiscToolPath()) + " press " + ShellQuote(folder) + " --from " + ShellQuote(vcd.cue));
    return;
  }
  case DiscKind::DvdRom:
    WriteWholeFile(scratch + "/pressed.iso", DataVolume(0, 300, "DVD"));
    RunPeer(ShellQuote(EmudiscToolPath()) + " press " + ShellQuote(folder) + " --from " +
            ShellQuote(scratch + "/pressed.iso") + " --profile dvd-rom");
    return;
  }
}

bool IsCd(DiscKind kind) { return kind != DiscKind::DvdRom; }

// The read form's row of the format.
int FormatRow(ReadFormat format) { return format == ReadFormat::Iso ? 0 : format == ReadFormat::Nrg ? 2 : 1; }

const char *Extension(ReadFormat format) {
  return format == ReadFormat::Iso ? ".iso" : format == ReadFormat::Nrg ? ".nrg" : ".bin";
}

// Answers every form the read shows: the read form (the source drive, the
// format, the name), the session chooser of an ISO read ("Exports entire
// CD", the whole disc as a person copies it) and the progress form (run to
// the worker's end).
// A read that failed brings the read form back: it is then closed.
int AnswerRead(QDialog *form, ReadFormat format, const std::string &out, int &readForms) {
  if (auto *dialog = dynamic_cast<TISOMakeFromCDRomForm *>(form)) {
    if (readForms++ > 0)
      return vcl::mrCancel;
    dialog->DriverComboBox->setCurrentIndex(dialog->DriverComboBox->findText("EMU SOURCE", Qt::MatchContains));
    dialog->FormatComboBox->setCurrentIndex(FormatRow(format));
    dialog->FormatComboBoxChange();
    dialog->ISONameEdit->setText(QString::fromStdString(out));
    return dialog->OKBitBtn->isEnabled() ? vcl::mrOk : vcl::mrCancel;
  }
  if (auto *chooser = dynamic_cast<TISOSelSessionForm *>(form)) {
    chooser->ExportAllCheckBox->click();
    chooser->OkBtn->click();
    return chooser->GetModalResult();
  }
  if (auto *progress = dynamic_cast<TISOCDRomProgressForm *>(form)) {
    while (!progress->Finished) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::usleep(200);
    }
    return progress->GetModalResult();
  }
  ADD_FAILURE() << "the read showed " << form->objectName().toStdString();
  return vcl::mrCancel;
}

// The texts of the message boxes shown, as "text | caption".
std::vector<std::string> Shown(const ScriptedUi &ui) {
  std::vector<std::string> texts;
  for (const auto &box : ui.MessageBoxes)
    texts.push_back(box.Text.toStdString() + " | " + box.Caption.toStdString());
  return texts;
}

std::string Joined(const std::vector<std::string> &texts) {
  std::string all;
  for (const std::string &text : texts)
    all += text + "\n";
  return all;
}

MediumState Load(const std::string &medium) {
  MediumState state;
  std::string why;
  EXPECT_TRUE(platform::emu::LoadMediumState(medium, state, &why)) << medium << ": " << why;
  return state;
}

std::string TrackTable(const MediumState &state) {
  std::string table = std::to_string(state.sessions.size()) + " session(s):";
  for (const TrackState &t : state.tracks)
    table += " [" + std::to_string(t.number) + " s" + std::to_string(t.session) + " " +
             platform::emu::TrackModeName(t.mode) + " at " + std::to_string(t.start) + " +" +
             std::to_string(t.recorded) + "]";
  return table;
}

// The blank is still blank and the recorder saw nothing wrong.
void ExpectBlank(BurnRig &rig, const std::string &blank) {
  EXPECT_NE(rig.Info(blank).find("disc blank"), std::string::npos) << rig.Info(blank);
  EXPECT_EQ(rig.ProtocolLog(blank), "");
}

// The first sector number where two strings of sectors part, for a short
// failure text.
std::string FirstDifference(const std::string &a, const std::string &b, size_t sector) {
  if (a == b)
    return "";
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at])
    ++at;
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference in sector " +
         std::to_string(at / sector);
}

} // namespace

void CheckRoundTrip(const RoundTripCell &cell) {
  BurnRig rig;
  const std::string original = rig.dir / "original";
  PressDisc(cell.kind, original, rig.dir.path());
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const bool cd = IsCd(cell.kind);
  const std::string blank = rig.NewMedium(cd ? "cd-r" : "dvd-r");
  rig.StopLayer();
  WriteWholeFile(rig.dir / "drives.txt", "vendor=ORVEK product=\"EMU SOURCE\" kind=reader medium=\"" + original +
                                             "\"\nvendor=ORVEK product=\"EMU WRITER\" medium=\"" + blank + "\"\n");
  rig.StartLayer();
  const std::string image = rig.dir / (std::string("copy") + Extension(cell.format));

  // Tools > Make ISO from CD/DVD-ROM.
  MainWindowHarness h;
  int readForms = 0;
  for (int i = 0; i < 4; ++i)
    h.Ui.ModalAnswers.push_back(
        [&cell, &image, &readForms](QDialog *form) { return AnswerRead(form, cell.format, image, readForms); });
  h.Form->MakeISOfromCDROM1->trigger();
  const std::vector<std::string> readMessages = Shown(h.Ui);
  const bool readRefused =
      !readMessages.empty() && readMessages.back().ends_with(" | ERROR") && !std::filesystem::exists(image);
  if (cell.end == RoundTripEnd::Refused && readRefused) {
    EXPECT_EQ(readMessages.back().rfind(cell.refusal, 0), 0u) << Joined(readMessages);
    EXPECT_FALSE(std::filesystem::exists(rig.dir / "copy.cue")) << "a sheet without its BIN";
    ExpectBlank(rig, blank);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(image)) << Joined(readMessages);
  std::string note;
  for (const std::string &text : readMessages) {
    if (text.ends_with(" | ERROR"))
      ADD_FAILURE() << "the read failed: " << text;
    if (text.rfind("These tracks of the disc", 0) == 0)
      note = text;
  }
  if (*cell.leftOut == '\0')
    EXPECT_EQ(note, "") << "no track of the disc is left out of the image";
  else
    EXPECT_NE(note.find(std::string("cannot hold them: ") + cell.leftOut + "."), std::string::npos)
        << Joined(readMessages);

  // File > Open, then "Burn the current image" unchanged. A sheet shows
  // its sessions at the open: the last, which it proposes, is taken.
  h.Ui.MessageBoxes.clear();
  h.Ui.Modals.clear();
  const std::string opened = cell.format == ReadFormat::Cue ? rig.dir / "copy.cue" : image;
  h.Ui.FileAnswers = {QString::fromStdString(opened)};
  h.Ui.ModalAnswers = {[](QDialog *form) {
    if (auto *chooser = dynamic_cast<TISOMultiSelForm *>(form)) {
      QTreeWidget *rows = chooser->SessionTreeView;
      rows->setCurrentItem(rows->topLevelItem(rows->topLevelItemCount() - 1));
      chooser->OkBtnClick();
      return chooser->GetModalResult();
    }
    ADD_FAILURE() << "the open showed " << form->objectName().toStdString();
    return int(vcl::mrCancel);
  }};
  h.Form->Open1->trigger();
  const std::vector<std::string> openMessages = Shown(h.Ui);
  // An image of audio tracks alone opens in the audio CD view, which
  // burns it through its own burn button.
  const bool audioView = h.Form->AudioControl != nullptr && h.Form->AudioBurnButton != nullptr;
  const bool openRefused = !audioView && h.Form->windowTitle() != QString::fromStdString("Orvek ISO Maker - " + opened);
  if (cell.end == RoundTripEnd::Refused && openRefused) {
    ASSERT_FALSE(openMessages.empty()) << "the open said nothing";
    EXPECT_EQ(openMessages.back().rfind(cell.refusal, 0), 0u) << Joined(openMessages);
    ExpectBlank(rig, blank);
    return;
  }
  if (!audioView) {
    ASSERT_EQ(h.Form->windowTitle(), QString::fromStdString("Orvek ISO Maker - " + opened)) << Joined(openMessages);
    ASSERT_FALSE(h.Form->ImageControl->Modified);
  }
  if (*cell.openSays == '\0')
    EXPECT_EQ(Joined(openMessages), "");
  else
    EXPECT_TRUE(openMessages.size() == 1 && openMessages[0].rfind(cell.openSays, 0) == 0) << Joined(openMessages);
  h.Ui.MessageBoxes.clear();
  h.Ui.Modals.clear();
  int result = -1;
  if (audioView) {
    QString caption;
    h.Ui.ModalAnswers = {[&caption](QDialog *dialog) {
      if (auto *form = dynamic_cast<TAvBurnForm *>(dialog))
        form->DriverComboBox->setCurrentIndex(form->DriverComboBox->findText("EMU WRITER", Qt::MatchContains));
      return BurnAvDialogAndClose(dialog, {nullptr, &caption});
    }};
    ASSERT_TRUE(h.Form->AudioBurnButton->isEnabled());
    h.Form->AudioBurnButton->click();
    result = caption.endsWith("(Success)") ? 0 : 1;
  } else {
    h.Ui.ModalAnswers = {[&result](QDialog *dialog) {
      auto *form = dynamic_cast<TISOBurnCDForm *>(dialog);
      if (form == nullptr) {
        ADD_FAILURE() << "the burn showed " << dialog->objectName().toStdString();
        return int(vcl::mrCancel);
      }
      form->DriverComboBox->setCurrentIndex(form->DriverComboBox->findText("EMU WRITER", Qt::MatchContains));
      form->SpeedComboBox->setCurrentIndex(0);
      result = RunBurnButton(*form);
      return int(vcl::mrOk);
    }};
    ASSERT_NE(h.Form->BurnCurrentButton, nullptr);
    h.Form->BurnCurrentButton->click();
  }
  const std::vector<std::string> burnMessages = Shown(h.Ui);
  rig.StopLayer();

  if (cell.end == RoundTripEnd::Refused) {
    EXPECT_NE(result, 0);
    ASSERT_FALSE(burnMessages.empty()) << "the burn said nothing";
    EXPECT_EQ(burnMessages.front().rfind(cell.refusal, 0), 0u) << Joined(burnMessages);
    ExpectBlank(rig, blank);
    return;
  }
  ASSERT_EQ(result, 0) << Joined(burnMessages);
  EXPECT_EQ(Joined(burnMessages), "");
  EXPECT_EQ(rig.ProtocolLog(blank), "");

  const MediumState was = Load(original), copy = Load(blank);
  const std::string raw = cd ? " --raw" : "";
  if (cell.end == RoundTripEnd::Equal) {
    // A DVD-R's track runs on in zeros to a whole ECC block behind the
    // image, as every DVD-R burn pads it.
    MediumState expected = was;
    for (TrackState &t : expected.tracks)
      if (!cd)
        t.recorded = PaddedDvdTotal(t.recorded);
    ASSERT_EQ(TrackTable(copy), TrackTable(expected));
    for (const TrackState &t : was.tracks) {
      const std::string how = "--track " + std::to_string(t.number) + raw;
      std::string pressed = rig.Dump(original, how);
      pressed.resize(size_t(FindTrack(expected, t.number)->recorded) * (cd ? kRaw : 2048), '\0');
      EXPECT_EQ(FirstDifference(rig.Dump(blank, how), pressed, cd ? kRaw : 2048), "") << "track " << t.number;
    }
    return;
  }

  // DataOnly: the ISO as one data track, where the original's data tracks
  // hold the same user bytes at the same addresses.
  EXPECT_EQ(TrackTable(copy), "1 session(s): [1 s1 " + std::string(cd ? "mode1" : "dvd") + " at 0 +" +
                                  std::to_string(std::filesystem::file_size(image) / 2048) + "]");
  const std::string copied = rig.Dump(blank, "--track 1");
  EXPECT_EQ(FirstDifference(copied, ReadWholeFile(image), 2048), "");
  for (const TrackState &t : was.tracks) {
    if (t.mode == TrackMode::Audio || t.start * size_t(2048) >= copied.size())
      continue;
    // The volume may end before its track does; the ISO stops there.
    const std::string user = rig.Dump(original, "--track " + std::to_string(t.number));
    const std::string held = copied.substr(size_t(t.start) * 2048, user.size());
    EXPECT_EQ(FirstDifference(held, user.substr(0, held.size()), 2048), "") << "track " << t.number;
  }
}

} // namespace testsupport
