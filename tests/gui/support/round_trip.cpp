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
#include <map>

#include "engine/image/Torvekisoobject.h"
#include "gui/burn/av_burn_form_base.h"
#include "gui/burn/burn_roads.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "gui/dialogs/cdrom_progress_form.h"
#include "gui/dialogs/convertor_form.h"
#include "gui/dialogs/iso_multi_sel_form.h"
#include "gui/dialogs/iso_sel_session_form.h"
#include "gui/dialogs/make_from_cdrom_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/burn_rig.h"
#include "gui/support/form_helpers.h"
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
using platform::emu::SessionState;
using platform::emu::TrackMode;
using platform::emu::TrackState;

constexpr size_t kRaw = 2352;

struct PressedTrack {
  uint32_t session = 1;
  TrackMode mode = TrackMode::Mode1;
  std::string raw;
};

// A file of a pressed volume: its name as the root lists it (without the
// version), its first sector and its bytes.
struct VolumeFile {
  std::string name;
  uint32_t extent = 0;
  std::string bytes;
};

// A volume's 2048-byte sectors from its start, and the files its root lists.
struct PressedVolume {
  std::string sectors;
  std::vector<VolumeFile> files;
};

// The volume that starts at lba `start` (its extents absolute, as a later
// session's are) and runs `sectors` long: a primary descriptor, the set's
// end, a root listing the files of earlier sessions it imports (where they
// lie) and one file of its own over the rest, whose sectors are a pattern
// of their address.
PressedVolume DataVolume(uint32_t start, uint32_t sectors, const std::string &label,
                         const std::string &file = "DATA.BIN", const std::vector<VolumeFile> &imported = {}) {
  TinyIso iso(start + sectors);
  iso.Primary(start + 16, start + 18, label);
  iso.Terminator(start + 17);
  PressedVolume volume{{}, imported};
  VolumeFile own{file, start + 19, {}};
  for (uint32_t lba = start + 19; lba < start + sectors; ++lba) {
    const std::vector<uint8_t> data = TestUserData(lba);
    iso.Put(lba, 0, data);
    own.bytes.append(data.begin(), data.end());
  }
  volume.files.push_back(own);
  std::vector<Bytes> records;
  for (const VolumeFile &f : volume.files)
    records.push_back(TinyIso::Record(f.name + ";1", f.extent, uint32_t(f.bytes.size()), false));
  iso.Directory(start + 18, start + 18, records);
  volume.sectors.assign(iso.bytes.begin() + std::ptrdiff_t(size_t(start) * 2048), iso.bytes.end());
  return volume;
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

// A data disc of `count` sessions, each a Mode 1 volume whose root lists
// the files of the sessions before it and a file of its own, pressed into
// folder; returns the files of its last volume.
std::vector<VolumeFile> PressSessionsOfData(uint32_t count, const std::string &folder, const std::string &scratch) {
  const char *const names[] = {"FIRST.BIN", "SECOND.BIN", "THIRD.BIN"};
  std::vector<PressedTrack> tracks;
  std::vector<VolumeFile> files;
  uint32_t start = 0;
  for (uint32_t session = 1; session <= count; ++session) {
    const uint32_t length = 350 - 50 * session;
    PressedVolume volume = DataVolume(start, length, "SESSION" + std::to_string(session), names[session - 1], files);
    tracks.push_back({session, TrackMode::Mode1, EncodeDataTrack(volume.sectors, start)});
    files = std::move(volume.files);
    start += length + (session == 1 ? platform::emu::kFirstSessionGap : platform::emu::kLaterSessionGap);
  }
  PressCd(folder, scratch, tracks);
  return files;
}

// Presses the kind's disc into folder (scratch holds what it is made of);
// returns the files of its last volume (none for a Video CD).
std::vector<VolumeFile> PressDisc(DiscKind kind, const std::string &folder, const std::string &scratch) {
  switch (kind) {
  case DiscKind::Mode1Cd: {
    PressedVolume volume = DataVolume(0, 300, "MODE1");
    PressCd(folder, scratch, {{1, TrackMode::Mode1, EncodeDataTrack(volume.sectors, 0)}});
    return volume.files;
  }
  case DiscKind::Mode2XaCd: {
    PressedVolume volume = DataVolume(0, 300, "MODE2");
    PressCd(folder, scratch, {{1, TrackMode::Mode2, EncodeMode2Track(volume.sectors, 0)}});
    return volume.files;
  }
  case DiscKind::DataAndAudioCd: {
    PressedVolume volume = DataVolume(0, 300, "MIXED");
    PressCd(folder, scratch,
            {{1, TrackMode::Mode1, EncodeDataTrack(volume.sectors, 0)},
             {1, TrackMode::Audio, AudioTrack(200, 1)},
             {1, TrackMode::Audio, AudioTrack(150, 2)}});
    return volume.files;
  }
  case DiscKind::AudioCd:
    PressCd(folder, scratch, {{1, TrackMode::Audio, AudioTrack(200, 3)}, {1, TrackMode::Audio, AudioTrack(150, 4)}});
    return {};
  case DiscKind::EnhancedCd: {
    const uint32_t second = 200 + 150 + platform::emu::kFirstSessionGap;
    PressedVolume volume = DataVolume(second, 100, "ENHANCED");
    PressCd(folder, scratch,
            {{1, TrackMode::Audio, AudioTrack(200, 5)},
             {1, TrackMode::Audio, AudioTrack(150, 6)},
             {2, TrackMode::Mode2, EncodeMode2Track(volume.sectors, second)}});
    return volume.files;
  }
  case DiscKind::VideoCd: {
    const PeerVideoCd vcd = MakePeerVideoCd(scratch);
    RunPeer(ShellQuote(EmudiscToolPath()) + " press " + ShellQuote(folder) + " --from " + ShellQuote(vcd.cue));
    return {};
  }
  case DiscKind::DvdRom: {
    PressedVolume volume = DataVolume(0, 300, "DVD");
    WriteWholeFile(scratch + "/pressed.iso", volume.sectors);
    RunPeer(ShellQuote(EmudiscToolPath()) + " press " + ShellQuote(folder) + " --from " +
            ShellQuote(scratch + "/pressed.iso") + " --profile dvd-rom");
    return volume.files;
  }
  case DiscKind::TwoSessionDataCd: return PressSessionsOfData(2, folder, scratch);
  case DiscKind::ThreeSessionDataCd: return PressSessionsOfData(3, folder, scratch);
  }
  return {};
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

// The disc's tracks with each run of sound tracks in a session joined into
// one, numbered on.
MediumState JoinedSound(const MediumState &disc) {
  MediumState joined = disc;
  joined.tracks.clear();
  for (const TrackState &t : disc.tracks) {
    TrackState *last = joined.tracks.empty() ? nullptr : &joined.tracks.back();
    if (last != nullptr && last->session == t.session && last->mode == TrackMode::Audio && t.mode == TrackMode::Audio) {
      last->length += t.length;
      last->recorded = t.start + t.recorded - last->start;
      continue;
    }
    joined.tracks.push_back(t);
    joined.tracks.back().number = uint32_t(joined.tracks.size());
  }
  return joined;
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

// The sectors between a session's lead-out and the next session's first
// track besides the lead-out itself: the next session's lead-in and its
// first track's pregap, as the length form of the remark gives them.
constexpr uint32_t kLeadInSectors = 4500, kSessionPregapSectors = 150;

// The first track of each session of the disc, by session number less 1.
std::vector<const TrackState *> SessionFirstTracks(const MediumState &disc) {
  std::vector<const TrackState *> first;
  for (const TrackState &t : disc.tracks)
    if (first.size() < t.session)
      first.push_back(&t);
  return first;
}

// A sheet over copy.bin of the disc's tracks: at their disc addresses, or
// backToBack, at those less the runs between the sessions before them;
// with the remark in its length form between the sessions when
// lengthRemark, else with no remark.
std::string SheetOfDisc(const MediumState &disc, bool backToBack, bool lengthRemark) {
  std::string cue = "FILE \"copy.bin\" BINARY\r\n";
  const std::vector<const TrackState *> first = SessionFirstTracks(disc);
  uint32_t unstored = 0;
  char line[48];
  for (const TrackState &t : disc.tracks) {
    if (first.size() > 1 && first[t.session - 1] == &t) {
      if (t.session > 1) {
        const uint32_t gap = t.start - disc.sessions[t.session - 2].leadout;
        if (lengthRemark)
          cue += "REM LEAD-OUT " + Msf(gap - kLeadInSectors - kSessionPregapSectors) + "\r\n";
        if (backToBack)
          unstored += gap;
      }
      std::snprintf(line, sizeof line, "REM SESSION %02u\r\n", unsigned(t.session));
      cue += line;
      if (lengthRemark && t.session > 1)
        cue += "REM LEAD-IN " + Msf(kLeadInSectors) + "\r\nREM PREGAP " + Msf(kSessionPregapSectors) + "\r\n";
    }
    std::snprintf(line, sizeof line, "  TRACK %02u %s\r\n", unsigned(t.number), CueMode(t.mode));
    cue += line + ("    INDEX 01 " + Msf(t.start - unstored) + "\r\n");
  }
  return cue;
}

// Keeps the BIN the read wrote of the disc, and its sheet, as the cell
// says; a bare BIN loses its sheet.
void KeepAsTheCellSays(const RoundTripCell &cell, const MediumState &disc, const std::string &bin,
                       const std::string &cue) {
  const bool backToBack = cell.kept == KeptAs::BackToBack || cell.kept == KeptAs::BackToBackLengthRemark;
  if (backToBack) {
    // The BIN holds the disc from LBA 0 to its last lead-out; each session
    // is kept from its first track (the first from LBA 0) to its lead-out.
    const std::string read = ReadWholeFile(bin);
    ASSERT_EQ(read.size(), size_t(platform::emu::LastLeadout(disc)) * kRaw) << "the read's BIN";
    const std::vector<const TrackState *> first = SessionFirstTracks(disc);
    std::string kept;
    for (const SessionState &session : disc.sessions) {
      const size_t from = session.number == 1 ? 0 : first[session.number - 1]->start;
      kept += read.substr(from * kRaw, (session.leadout - from) * kRaw);
    }
    WriteWholeFile(bin, kept);
  }
  if (cell.kept != KeptAs::Read)
    WriteWholeFile(cue, SheetOfDisc(disc, backToBack,
                                    cell.kept == KeptAs::LengthRemark || cell.kept == KeptAs::BackToBackLengthRemark));
  if (cell.format == ReadFormat::BareBin) {
    ASSERT_TRUE(std::filesystem::remove(cue)) << cue;
  }
}

// The regular files under folder, by their paths below it.
std::map<std::string, std::string> FilesUnder(const std::string &folder) {
  std::map<std::string, std::string> files;
  if (!std::filesystem::is_directory(folder))
    return files;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), folder).string()] = ReadWholeFile(entry.path());
  return files;
}

// Converts source into an ISO through the Tools menu's item, as a person
// does: the names typed into the converter dialog, "Convert" pressed, each
// question answered Yes, the progress form run to its end. The ISO's files,
// as 7z extracts them, must equal the disc's; nothing but the questions
// may be said.
void CheckConversionToIso(MainWindowHarness &h, QAction *item, const std::string &source, const std::string &iso,
                          const std::vector<VolumeFile> &files) {
  RequirePeer("7z");
  SCOPED_TRACE(item->text().toStdString() + " of " + source);
  h.Ui.MessageBoxes.clear();
  h.Ui.MessageBoxAnswers.assign(4, vcl::IDYES);
  h.Ui.ModalAnswers = {[&source, &iso](QDialog *dialog) {
                         auto *form = dynamic_cast<TISOConvertorForm *>(dialog);
                         if (form == nullptr) {
                           ADD_FAILURE() << "the conversion showed " << dialog->objectName().toStdString();
                           return int(vcl::mrCancel);
                         }
                         form->SrcFileEdit->setText(QString::fromStdString(source));
                         form->DstFileEdit->setEditText(QString::fromStdString(iso));
                         form->ConvertBitBtn->click();
                         // "Convert" ends the dialog unless a check kept it open.
                         return int(form->GetModalResult() == vcl::mrNone ? vcl::mrCancel : vcl::mrNone);
                       },
                       WaitForModalResult};
  item->trigger();
  h.Ui.MessageBoxAnswers.clear();
  for (const auto &box : h.Ui.MessageBoxes)
    if (box.Caption != "Query")
      ADD_FAILURE() << "the conversion said: " << box.Text.toStdString() << " | " << box.Caption.toStdString();
  ASSERT_TRUE(std::filesystem::exists(iso)) << "no ISO was written";
  const std::string out = iso + ".files";
  RunPeer("7z x -y -o" + ShellQuote(out) + " " + ShellQuote(iso) + " >/dev/null");
  std::map<std::string, std::string> expected;
  for (const VolumeFile &file : files)
    expected[file.name] = file.bytes;
  const std::map<std::string, std::string> extracted = FilesUnder(out);
  std::string names;
  for (const auto &[name, bytes] : extracted)
    names += " " + name + " (" + std::to_string(bytes.size()) + " bytes)";
  EXPECT_TRUE(extracted == expected) << "7z extracted:" << names << "; ISO of "
                                     << std::filesystem::file_size(iso) / 2048 << " sectors";
}

} // namespace

void CheckRoundTrip(const RoundTripCell &cell) {
  BurnRig rig;
  const std::string original = rig.dir / "original";
  const std::vector<VolumeFile> files = PressDisc(cell.kind, original, rig.dir.path());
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

  const std::string opened = cell.format == ReadFormat::Cue ? rig.dir / "copy.cue" : image;
  if (cell.format == ReadFormat::Cue || cell.format == ReadFormat::Bin || cell.format == ReadFormat::BareBin) {
    KeepAsTheCellSays(cell, Load(original), rig.dir / "copy.bin", rig.dir / "copy.cue");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
  }
  if (cell.toIso) {
    if (cell.format != ReadFormat::Cue)
      CheckConversionToIso(h, h.Form->BINtoISO1, opened, rig.dir / "bin-to-iso.iso", files);
    CheckConversionToIso(h, h.Form->Otherformatconvert1, opened, rig.dir / "any-to-iso.iso", files);
  }

  // File > Open, then "Burn the current image" unchanged. A sheet shows
  // its sessions at the open: the last, which it proposes, is taken.
  h.Ui.MessageBoxes.clear();
  h.Ui.Modals.clear();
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
  // The window lists the root of the disc's last volume: each file at its
  // own sector (shown with thousands separated).
  if (!audioView && !files.empty()) {
    std::string shown, expected;
    for (const ShownRow &row : ShownRows(*h.Form))
      shown += " " + row.Name.toStdString() + " at " + QString(row.Lba).remove(',').toStdString();
    for (const VolumeFile &file : files)
      expected += " " + file.name + " at " + std::to_string(file.extent);
    EXPECT_EQ(shown, expected) << "the opened image's root";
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
  if (cell.end == RoundTripEnd::SameSessions) {
    ASSERT_EQ(TrackTable(copy), TrackTable(JoinedSound(was)));
    for (const SessionState &s : was.sessions) {
      const std::string how = "--session " + std::to_string(s.number) + raw;
      EXPECT_EQ(FirstDifference(rig.Dump(blank, how), rig.Dump(original, how), kRaw), "") << "session " << s.number;
    }
    return;
  }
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
