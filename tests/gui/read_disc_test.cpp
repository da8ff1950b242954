// Reading discs in emulated drives through the window: the read dialog and
// its progress form make ISO, BIN/CUE and NRG images and export boot images
// that peers read back equal to the pressed sources; the drive menus open a
// disc as an image; empty drives, unreadable sectors and a cancel give their
// messages and leave no cut image behind.
// thread lane: the disc is read on a worker thread.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/containers/track_span.h"
#include "engine/device/drive_list.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_error.h"
#include "engine/image/open_image.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "gui/dialogs/cd_read_thread.h"
#include "gui/dialogs/cdrom_progress_form.h"
#include "gui/dialogs/dialog_factory.h"
#include "gui/dialogs/extract_form.h"
#include "gui/dialogs/iso_multi_sel_form.h"
#include "gui/dialogs/iso_sel_session_form.h"
#include "gui/dialogs/make_from_cdrom_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/cd_driver_menu_item.h"
#include "gui/main/drag_data.h"
#include "gui/support/burn_rig.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "platform/emudrive/medium_state.h"
#include "platform/sector_encoding.h"
#include "support/emudisc_tool.h"
#include "support/emulated_media.h"
#include "support/failing_reads.h"
#include "support/mpeg_fixtures.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/track_table_images.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::RunPeer;
using testsupport::ShellQuote;
using testsupport::WriteWholeFile;

constexpr uint32_t kRaw = 2352;

std::string Msf(uint32_t frames) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", frames / 4500, (frames / 75) % 60, frames % 75);
  return text;
}

// What one run of the read command asks for.
struct ReadRequest {
  const char *product;
  int format = 0; // 0 ISO, 1 BIN/CUE, 2 NRG
  bool exportBoot = false;
  std::string output;
  int chooseTrack = -1;   // the chooser's row, when a chooser is expected
  bool replace = false;   // OK is clicked and asks to replace the file there: Yes
  bool wholeDisc = false; // the chooser's "Exports entire CD" is ticked instead of a row
};

class ReadDisc : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir_ = new testsupport::ScratchDir;
    const testsupport::ScratchDir &dir = *dir_;
    // A bootable data disc: a no-emulation image of 5 load sectors (2560
    // bytes, read as two whole sectors) and a file of some 300 sectors.
    const std::string tree = dir / "boot-tree";
    std::filesystem::create_directories(tree + "/boot");
    std::string bootImage(4096, '\0'), big(600000, '\0');
    for (size_t i = 0; i < bootImage.size(); ++i)
      bootImage[i] = char(i * 7 + i / 251);
    for (size_t i = 0; i < big.size(); ++i)
      big[i] = char(i % 253);
    WriteWholeFile(tree + "/boot/boot.img", bootImage);
    WriteWholeFile(tree + "/big.dat", big);
    WriteWholeFile(tree + "/readme.txt", "bootable disc");
    RunPeer("genisoimage -quiet -R -J -b boot/boot.img -c boot/boot.cat -no-emul-boot -boot-load-size 5 -o " +
            ShellQuote(dir / "boot.iso") + " " + ShellQuote(tree));
    boot_ = ReadWholeFile(dir / "boot.iso");

    // Two sessions: data and audio, then a data session made on top.
    first_ = MakeIso("alpha");
    const uint32_t audioAt = uint32_t(first_.size() / 2048);
    secondStart_ = audioAt + 200 + platform::emu::kFirstSessionGap;
    second_ = MakeIso("beta", secondStart_, dir / "alpha.iso");
    // Burning programs give a later session's volume the disc's whole size
    // (genisoimage -C gives only the session's), and xorriso refuses the
    // tree otherwise.
    for (size_t at = 16 * 2048; at + 2048 <= second_.size() && uint8_t(second_[at]) != 255; at += 2048) {
      const uint32_t whole = secondStart_ + uint32_t(second_.size() / 2048);
      for (int i = 0; i < 4; ++i) {
        second_[at + 80 + i] = char(whole >> (8 * i));
        second_[at + 87 - i] = char(whole >> (8 * i));
      }
    }
    audio_ = testsupport::AudioTrack(200, 3);
    WriteWholeFile(dir / "two.bin", testsupport::EncodeDataTrack(first_, 0) + audio_ +
                                        testsupport::EncodeDataTrack(second_, secondStart_));
    WriteWholeFile(dir / "two.cue", "FILE \"two.bin\" BINARY\nREM SESSION 01\n  TRACK 01 MODE1/2352\n"
                                    "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 " +
                                        Msf(audioAt) + "\nREM SESSION 02\n  TRACK 03 MODE1/2352\n    INDEX 01 " +
                                        Msf(audioAt + 200) + "\n");

    // A data + audio CD of one session, as a person copies music from.
    mixedAudioAt_ = uint32_t(first_.size() / 2048);
    WriteWholeFile(dir / "mixed.bin", testsupport::EncodeDataTrack(first_, 0) + audio_);
    WriteWholeFile(dir / "mixed.cue", "FILE \"mixed.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                      "  TRACK 02 AUDIO\n    INDEX 01 " +
                                          Msf(mixedAudioAt_) + "\n");

    // Mode 2 discs: the bootable volume in Form 1 sectors, as a data CD
    // recorded in Mode 2 holds it, and a Video CD made by vcdimager.
    std::string mode2;
    for (size_t at = 0; at < boot_.size(); at += 2048) {
      std::string sector(kRaw, '\0');
      auto *bytes = reinterpret_cast<uint8_t *>(sector.data());
      WriteSyncAndHeader(bytes, int64_t(at / 2048), 2);
      bytes[18] = bytes[22] = 0x08; // a data sector
      std::memcpy(bytes + 24, boot_.data() + at, 2048);
      EncodeMode2Form1Sector(bytes);
      mode2 += sector;
    }
    WriteWholeFile(dir / "mode2.bin", mode2);
    WriteWholeFile(dir / "mode2.cue", "FILE \"mode2.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    testsupport::MakeMpegFixture(dir.path(), "clip.mpg", "pal-vcd", 1.0);
    RunPeer("cd " + ShellQuote(dir.path()) + " && vcdimager -t vcd2 -c vcd.cue -b vcd.bin clip.mpg >/dev/null 2>&1");
    // A sector well inside the Video CD's MPEG file, as the image tells it.
    {
      OrvekISOControl vcd;
      ASSERT_EQ(OpenImageInto(vcd, (dir / "vcd.cue").c_str(), 0, nullptr, nullptr), 0) << vcd.LastErrorText;
      OrvekISONodeObject *folder = vcd.Root->FindChild("MPEGAV");
      OrvekISONodeObject *mpeg = folder ? static_cast<OrvekISONodeTree *>(folder)->FindChild("AVSEQ01.DAT") : nullptr;
      ASSERT_NE(mpeg, nullptr);
      mpegBadSector_ = mpeg->StartSector + mpeg->SectorCount / 2;
    }

    // A volume size far past the disc's end, as a damaged disc may hold.
    std::string huge = boot_;
    for (int i = 0; i < 4; ++i)
      huge[16 * 2048 + 80 + i] = huge[16 * 2048 + 87 - i] = char(0x7FFFFFF0u >> (8 * i));
    WriteWholeFile(dir / "huge.iso", huge);
    const std::string tool = ShellQuote(testsupport::EmudiscToolPath());
    RunPeer(tool + " press " + ShellQuote(dir / "huge") + " --from " + ShellQuote(dir / "huge.iso"));
    RunPeer(tool + " press " + ShellQuote(dir / "cd") + " --from " + ShellQuote(dir / "boot.iso"));
    RunPeer(tool + " press " + ShellQuote(dir / "bad") + " --from " + ShellQuote(dir / "boot.iso"));
    RunPeer(tool + " press " + ShellQuote(dir / "dvd") + " --from " + ShellQuote(dir / "boot.iso") +
            " --profile dvd-rom");
    RunPeer(tool + " press " + ShellQuote(dir / "two") + " --from " + ShellQuote(dir / "two.cue"));
    RunPeer(tool + " press " + ShellQuote(dir / "mode2") + " --from " + ShellQuote(dir / "mode2.cue"));
    RunPeer(tool + " press " + ShellQuote(dir / "vcd") + " --from " + ShellQuote(dir / "vcd.cue"));
    RunPeer(tool + " press " + ShellQuote(dir / "badvcd") + " --from " + ShellQuote(dir / "vcd.cue"));
    RunPeer(tool + " press " + ShellQuote(dir / "mixed") + " --from " + ShellQuote(dir / "mixed.cue"));
    RunPeer(tool + " press " + ShellQuote(dir / "scratched") + " --from " + ShellQuote(dir / "mixed.cue"));
    RunPeer(tool + " new " + ShellQuote(dir / "blank") + " --profile cd-r >/dev/null");
    // The bad disc fails at a sector of big.dat and at the boot image's second sector.
    WriteWholeFile(dir / "drives", "vendor=ORVEK product=\"EMU CD\" kind=reader medium=cd\n"
                                   "vendor=ORVEK product=\"EMU DVD\" kind=reader medium=dvd\n"
                                   "vendor=ORVEK product=\"EMU TWO\" kind=writer medium=two\n"
                                   "vendor=ORVEK product=\"EMU EMPTY\" kind=writer\n"
                                   "vendor=ORVEK product=\"EMU BAD\" kind=reader medium=bad read_errors=" +
                                       std::to_string(BootImageLba() + 1) + "," + std::to_string(BigFileLba() + 7) +
                                       "\n"
                                       "vendor=ORVEK product=\"EMU HUGE\" kind=reader medium=huge\n"
                                       "vendor=ORVEK product=\"EMU MODE2\" kind=reader medium=mode2\n"
                                       "vendor=ORVEK product=\"EMU VCD\" kind=reader medium=vcd\n"
                                       "vendor=ORVEK product=\"EMU MIXED\" kind=reader medium=mixed\n"
                                       "vendor=ORVEK product=\"EMU SCRATCHED\" kind=reader medium=scratched "
                                       "read_errors=" +
                                       std::to_string(ScratchedSector()) +
                                       "\n"
                                       "vendor=ORVEK product=\"EMU BLANK\" kind=writer medium=blank\n"
                                       "vendor=ORVEK product=\"EMU BADVCD\" kind=reader medium=badvcd read_errors=" +
                                       std::to_string(mpegBadSector_) + "\n");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    for (const char *peer : {"genisoimage", "xorriso", "isoinfo", "7z", "cd-info", "cd-read", "bchunk", "nrg2iso",
                             "iat", "vcd-info", "vcdimager", "ffmpeg"})
      testsupport::RequirePeer(peer);
    setenv("ORVEK_DRIVES", (*dir_ / "drives").c_str(), 1);
    ASSERT_EQ(InitDeviceLayer(), 256);
    ReleaseDrives();
    harness_ = std::make_unique<testsupport::MainWindowHarness>();
  }
  void TearDown() override {
    harness_.reset();
    TCDReadThread::GaugeStepHook = nullptr;
    ShutdownDeviceLayer();
    unsetenv("ORVEK_DRIVES");
  }

  static std::string MakeIso(const std::string &tag, uint32_t start = 0, const std::string &previous = "") {
    const testsupport::ScratchDir &dir = *dir_;
    const std::string tree = dir / ("tree-" + tag);
    std::filesystem::create_directories(tree + "/sub");
    WriteWholeFile(tree + "/" + tag + ".txt", "file of " + tag);
    WriteWholeFile(tree + "/sub/" + tag + ".dat", std::string(90000, tag[0]));
    std::string command = "genisoimage -quiet -R -J -o " + ShellQuote(dir / (tag + ".iso"));
    if (!previous.empty())
      command += " -C 0," + std::to_string(start) + " -M " + ShellQuote(previous);
    RunPeer(command + " " + ShellQuote(tree));
    return ReadWholeFile(dir / (tag + ".iso"));
  }

  // Where xorriso says the boot image lies and how many 512-byte sectors it loads.
  static std::pair<uint32_t, uint32_t> BootImageReport() {
    const std::string out =
        RunPeer("xorriso -indev " + ShellQuote(*dir_ / "boot.iso") + " -report_el_torito plain 2>/dev/null");
    std::smatch found;
    static const std::regex line(R"(El Torito boot img :\s+1\s+\S+\s+\S+\s+\S+\s+\S+\s+\S+\s+(\d+)\s+(\d+))");
    if (!std::regex_search(out, found, line))
      return {0, 0};
    return {uint32_t(std::stoul(found[2])), uint32_t(std::stoul(found[1]))};
  }
  static uint32_t BootImageLba() { return BootImageReport().first; }
  // The sector of the scratched pressing that no read gets, inside its audio track.
  static uint32_t ScratchedSector() { return mixedAudioAt_ + 50; }
  static uint32_t BigFileLba() {
    const std::string out = RunPeer("isoinfo -R -l -i " + ShellQuote(*dir_ / "boot.iso"));
    std::smatch found;
    static const std::regex line(R"(\[\s*(\d+)\s+\d+\]\s+big\.dat)");
    return std::regex_search(out, found, line) ? uint32_t(std::stoul(found[1])) : 0;
  }

  TISOMakerForm &Form() { return *harness_->Form; }
  testsupport::ScriptedUi &Ui() { return harness_->Ui; }

  // Queues the answers of the read dialog (drive, format, name) and of the
  // progress form (waits for the worker's end), then runs the command.
  void RunRead(const ReadRequest &request, const std::function<void(TISOCDRomProgressForm *)> &whileRunning = {}) {
    Ui().ModalAnswers.push_back([this, request](QDialog *form) {
      auto *dialog = static_cast<TISOMakeFromCDRomForm *>(form);
      dialog->DriverComboBox->setCurrentIndex(dialog->DriverComboBox->findText(request.product, Qt::MatchContains));
      dialog->FormatComboBox->setCurrentIndex(request.format);
      dialog->FormatComboBoxChange();
      if (request.exportBoot) {
        dialog->RadioButton2->setChecked(true);
        dialog->RadioButton2Click();
      }
      dialog->ISONameEdit->setText(QString::fromStdString(request.output));
      if (!request.replace)
        return int(dialog->OKBitBtn->isEnabled() ? vcl::mrOk : vcl::mrCancel);
      Ui().MessageBoxAnswers.push_back(vcl::IDYES);
      dialog->OKBitBtn->click();
      return int(dialog->GetModalResult());
    });
    Ui().ModalAnswers.push_back([whileRunning](QDialog *form) {
      auto *progress = static_cast<TISOCDRomProgressForm *>(form);
      while (!progress->Finished) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (whileRunning)
          whileRunning(progress);
        QThread::usleep(200);
      }
      return progress->GetModalResult();
    });
    if (request.chooseTrack >= 0 || request.wholeDisc)
      Ui().ModalAnswers.push_back([request](QDialog *form) {
        auto *chooser = static_cast<TISOSelSessionForm *>(form);
        if (request.wholeDisc)
          chooser->ExportAllCheckBox->click();
        else
          chooser->TrkListView->setCurrentItem(chooser->TrkListView->topLevelItem(request.chooseTrack));
        EXPECT_TRUE(chooser->OkBtn->isEnabled());
        chooser->OkBtn->click();
        return chooser->GetModalResult();
      });
    Form().MakeISOfromCDROM1Click();
  }
  // Answers the session chooser that opening a disc in a drive shows: the
  // proposed session, the last.
  static int ChooseProposedSession(QDialog *form) {
    auto *chooser = static_cast<TISOMultiSelForm *>(form);
    const int last = chooser->SessionTreeView->topLevelItemCount() - 1;
    EXPECT_EQ(chooser->SelectedSession, last + 1);
    chooser->SessionTreeView->setCurrentItem(chooser->SessionTreeView->topLevelItem(last));
    chooser->OkBtnClick();
    return chooser->GetModalResult();
  }
  // Opens the disc in the drive named product through File > Open CD/DVD Driver.
  void OpenDisc(const char *product) {
    for (QAction *item : Form().OpenCDDVDDriver1->actions())
      if (item->text().contains(product)) {
        Ui().ModalAnswers.push_back(ChooseProposedSession);
        item->trigger();
        return;
      }
    ADD_FAILURE() << "no drive " << product;
  }
  // Selects rows of the list by name.
  void SelectListRows(const QStringList &names) {
    QItemSelectionModel *selection = Form().ISOListView->selectionModel();
    selection->clearSelection();
    QAbstractItemModel *model = Form().ISOListView->model();
    for (int row = 0; row < model->rowCount(); ++row)
      if (names.contains(model->index(row, 0).data().toString()))
        selection->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  // The texts of the message boxes shown so far.
  QStringList Messages() {
    QStringList texts;
    for (const auto &box : Ui().MessageBoxes)
      texts << box.Text + " | " + box.Caption;
    return texts;
  }

  static testsupport::ScratchDir *dir_;
  static std::string boot_, first_, second_, audio_;
  static uint32_t secondStart_, mixedAudioAt_, mpegBadSector_;
  std::unique_ptr<testsupport::MainWindowHarness> harness_;
};

testsupport::ScratchDir *ReadDisc::dir_ = nullptr;
std::string ReadDisc::boot_, ReadDisc::first_, ReadDisc::second_, ReadDisc::audio_;
uint32_t ReadDisc::secondStart_ = 0, ReadDisc::mixedAudioAt_ = 0, ReadDisc::mpegBadSector_ = 0;

TEST_F(ReadDisc, PressedCdAndDvdReadIntoIsoEqualToTheirSource) {
  for (const char *product : {"EMU CD", "EMU DVD"}) {
    SCOPED_TRACE(product);
    const std::string out = *dir_ / (std::string(product + 4) + ".iso");
    RunRead({product, 0, false, out});
    EXPECT_EQ(Messages(), QStringList());
    const std::string image = ReadWholeFile(out);
    EXPECT_EQ(image.size(), boot_.size());
    EXPECT_TRUE(image == boot_);
    EXPECT_NE(RunPeer("isoinfo -R -f -i " + ShellQuote(out)).find("/big.dat"), std::string::npos);
    EXPECT_NE(RunPeer("7z l " + ShellQuote(out)).find("readme.txt"), std::string::npos);
  }
}

TEST_F(ReadDisc, LaterSessionOfATwoSessionCdBecomesTheImagesFileSystem) {
  const std::string out = *dir_ / "two.iso";
  RunRead({"EMU TWO", 0, false, out, 2});
  ASSERT_EQ(Messages(),
            QStringList({"This is a multi-session disc, please select tract you want to export! | Information"}));
  ASSERT_EQ(Ui().Modals.size(), 3u);
  EXPECT_EQ(Ui().Modals[2].Name, "ISOSelSessionForm");
  const std::string image = ReadWholeFile(out);
  // Sector for sector the disc, up to the second session's volume end ...
  ASSERT_EQ(image.size(), size_t(secondStart_) * 2048 + second_.size());
  EXPECT_TRUE(image.substr(size_t(secondStart_) * 2048) == second_);
  EXPECT_TRUE(image.substr(0, 16 * 2048) == first_.substr(0, 16 * 2048));
  EXPECT_TRUE(image.substr(32 * 2048, first_.size() - 32 * 2048) == first_.substr(32 * 2048));
  EXPECT_EQ(image.substr(first_.size(), 200 * 2048), std::string(200 * 2048, '\0')); // the audio track
  // ... with the last session's descriptors at sector 16, so peers list its tree.
  EXPECT_TRUE(image.substr(16 * 2048, 2048) == second_.substr(16 * 2048, 2048));
  for (const std::string &listing :
       {RunPeer("isoinfo -R -f -i " + ShellQuote(out)),
        RunPeer("xorriso -indev " + ShellQuote(out) + " -find / 2>/dev/null"), RunPeer("7z l " + ShellQuote(out))}) {
    EXPECT_NE(listing.find("beta.txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find("alpha.txt"), std::string::npos) << listing;
  }
}

TEST_F(ReadDisc, ChoosingTheAudioTrackSaysItsAnAudioCd) {
  RunRead({"EMU TWO", 0, false, *dir_ / "audio.iso", 1});
  ASSERT_EQ(Messages().size(), 2);
  EXPECT_EQ(Messages()[1], "It's Audio CD | ERROR");
  // The chooser's sizes reach the disc's end (its last sector counted).
  EXPECT_FALSE(std::filesystem::exists(*dir_ / "audio.iso"));
}

TEST_F(ReadDisc, TwoSessionCdReadIntoBinCueThatPeersRead) {
  const std::string out = *dir_ / "copy.bin";
  RunRead({"EMU TWO", 1, false, out});
  EXPECT_EQ(Messages(), QStringList());
  const std::string cue = ReadWholeFile(*dir_ / "copy.cue");
  const uint32_t audioAt = uint32_t(first_.size() / 2048);
  // The BIN keeps the run between the sessions, the standard one: the
  // sheet needs no remark of where session 1's lead-out begins, which peers
  // that read the remark as the lead-out's length would misplace.
  EXPECT_EQ(cue, "FILE \"copy.bin\" BINARY\r\nREM SESSION 01\r\n   TRACK 01 MODE1/2352\r\n      INDEX 01 00:00:00\r\n"
                 "   TRACK 02 AUDIO\r\n      INDEX 01 " +
                     Msf(audioAt) + "\r\nREM SESSION 02\r\n   TRACK 03 MODE1/2352\r\n      INDEX 01 " +
                     Msf(secondStart_) + "\r\n");
  // Every sector up to and including the last one the disc holds.
  const std::string bin = ReadWholeFile(out);
  const size_t sectors = secondStart_ + second_.size() / 2048;
  ASSERT_EQ(bin.size(), sectors * kRaw);
  EXPECT_TRUE(bin.substr(0, first_.size() / 2048 * kRaw) == testsupport::EncodeDataTrack(first_, 0));
  EXPECT_TRUE(bin.substr(size_t(audioAt) * kRaw, audio_.size()) == audio_);
  EXPECT_TRUE(bin.substr(size_t(secondStart_) * kRaw) == testsupport::EncodeDataTrack(second_, secondStart_));
  // cd-info lists the three tracks; cd-read gives the raw sectors back.
  const std::string info =
      RunPeer("cd-info --no-header --no-device-info --no-cddb --cue-file " + ShellQuote(*dir_ / "copy.cue"));
  EXPECT_NE(info.find("  1: 00:02:00  000000 data"), std::string::npos) << info;
  EXPECT_NE(info.find("  2: " + Msf(audioAt + 150) + "  " + std::to_string(1000000 + audioAt).substr(1) + " audio"),
            std::string::npos)
      << info;
  EXPECT_NE(info.find("  3: " + Msf(secondStart_ + 150)), std::string::npos) << info;
  for (uint32_t lba : {0u, 17u, audioAt + 5, uint32_t(sectors - 1)}) {
    SCOPED_TRACE(lba);
    const bool audio = lba >= audioAt && lba < secondStart_;
    const std::string got = *dir_ / "sector.raw";
    RunPeer("cd-read --no-header --cue-file " + ShellQuote(*dir_ / "copy.cue") + " -m " + (audio ? "audio" : "m1f1") +
            " -s " + std::to_string(lba) + " -n 1 -o " + ShellQuote(got) + " >/dev/null");
    EXPECT_TRUE(ReadWholeFile(got) ==
                (audio ? bin.substr(size_t(lba) * kRaw, kRaw) : bin.substr(size_t(lba) * kRaw + 16, 2048)));
  }
  // cdrdao reads the sheet's three tracks.
  testsupport::RequirePeer("cdrdao");
  const std::string toc = RunPeer("cd " + ShellQuote(dir_->path()) + " && cdrdao show-toc copy.cue 2>&1");
  EXPECT_NE(toc.find("TRACK  3  Mode MODE1_RAW:"), std::string::npos) << toc;
  EXPECT_NE(toc.find("START  " + Msf(secondStart_) + "("), std::string::npos) << toc;
  // bchunk splits it into the tracks: the data track's user data is the ISO.
  RunPeer("cd " + ShellQuote(dir_->path()) + " && bchunk -w copy.bin copy.cue split >/dev/null");
  EXPECT_TRUE(ReadWholeFile(*dir_ / "split01.iso") == first_);
  EXPECT_EQ(std::filesystem::file_size(*dir_ / "split02.wav"), 44 + (secondStart_ - audioAt) * kRaw);
}

// The sheet of a two-session disc read into BIN/CUE reads back as the
// disc was: opened through File > Open, session 1's last track shows its
// own length, not the run to the next session, and Extract Audio saves its
// sound alone, PCM for PCM.
TEST_F(ReadDisc, TwoSessionBinCueOpensWithSessionOnesLastTrackWhole) {
  testsupport::RequirePeer("ffprobe");
  const std::string out = *dir_ / "back.bin", wav = *dir_ / "back-track2.wav";
  RunRead({"EMU TWO", 1, false, out});
  ASSERT_EQ(Messages(), QStringList());
  const uint32_t audioAt = uint32_t(first_.size() / 2048);
  QString shown;
  Ui().ModalAnswers.push_back([&](QDialog *dialog) {
    auto *chooser = static_cast<TISOMultiSelForm *>(dialog);
    EXPECT_EQ(chooser->SessionTreeView->topLevelItemCount(), 2);
    QTreeWidgetItem *session = chooser->SessionTreeView->topLevelItem(0);
    EXPECT_EQ(session->childCount(), 2);
    if (session->childCount() == 2) {
      shown = session->child(1)->text(0);
      chooser->SessionTreeView->setCurrentItem(session->child(1));
      Ui().FileAnswers.push_back(QString::fromStdString(wav));
      chooser->ExtractBtn->click();
    }
    chooser->SessionTreeView->setCurrentItem(chooser->SessionTreeView->topLevelItem(1));
    chooser->OkBtn->click();
    return chooser->GetModalResult();
  });
  Ui().FileAnswers.push_back(QString::fromStdString(*dir_ / "back.cue"));
  Form().Open1->trigger();
  EXPECT_TRUE(Ui().ModalAnswers.empty());
  EXPECT_TRUE(Ui().FileAnswers.empty());
  EXPECT_EQ(Messages(), QStringList());
  // 200 sectors: 2 seconds and 50 frames.
  EXPECT_EQ(shown, QString::fromStdString("Track 2: " + Msf(audioAt) + " 00:02:50 (0 MB) Audio(RAW)"));
  const std::string sound = ReadWholeFile(wav);
  ASSERT_EQ(sound.size(), 44 + audio_.size());
  EXPECT_TRUE(sound.substr(44) == audio_);
  EXPECT_EQ(RunPeer("ffprobe -v error -show_entries stream=duration_ts -of default=nw=1 " + ShellQuote(wav)),
            "duration_ts=" + std::to_string(audio_.size() / 4) + "\n");
}

TEST_F(ReadDisc, OneTrackCdGetsASheetWithoutSessions) {
  const std::string out = *dir_ / "one.bin";
  RunRead({"EMU CD", 1, false, out});
  EXPECT_EQ(Messages(), QStringList());
  EXPECT_EQ(ReadWholeFile(*dir_ / "one.cue"),
            "FILE \"one.bin\" BINARY\r\n   TRACK 01 MODE1/2352\r\n      INDEX 01 00:00:00\r\n");
  EXPECT_EQ(std::filesystem::file_size(out), boot_.size() / 2048 * kRaw);
  RunPeer("cd " + ShellQuote(dir_->path()) + " && bchunk one.bin one.cue one >/dev/null");
  EXPECT_TRUE(ReadWholeFile(*dir_ / "one01.iso") == boot_);
}

TEST_F(ReadDisc, NrgImagesOpenInOurReaderAndInPeers) {
  struct Case {
    const char *product;
    const char *peer;
  } cases[] = {{"EMU CD", "iat"}, {"EMU DVD", "nrg2iso"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.product);
    const std::string out = *dir_ / (std::string(c.product + 4) + ".nrg");
    RunRead({c.product, 2, false, out});
    EXPECT_EQ(Messages(), QStringList());
    const std::string nrg = ReadWholeFile(out);
    ASSERT_GT(nrg.size(), 12u);
    EXPECT_EQ(nrg.substr(nrg.size() - 12, 4), "NER5");
    OrvekNRGImageFile reader;
    ASSERT_TRUE(reader.Open(out.c_str(), "rb")) << reader.ErrorText;
    std::string data(boot_.size(), '\0');
    ASSERT_EQ(reader.Seek(0, 0), 0);
    ASSERT_EQ(reader.Read(data.data(), data.size()), data.size());
    EXPECT_TRUE(data == boot_);
    const std::string iso = *dir_ / (std::string(c.product + 4) + "-peer.iso");
    RunPeer(std::string(c.peer) + " " + ShellQuote(out) + " " + ShellQuote(iso) + " >/dev/null 2>&1");
    // nrg2iso copies everything behind the lead-in, the chunks included.
    EXPECT_TRUE(ReadWholeFile(iso).substr(0, boot_.size()) == boot_);
    Ui().MessageBoxes.clear();
  }
}

// An NRG of a Mode 2 disc keeps its sectors at 2336 bytes (no sync or
// header), the size at which libcdio finds them: cd-info reads the volume
// and vcd-info the Video CD through the NRG file, iat and our reader give
// the data back.
TEST_F(ReadDisc, NrgOfMode2DiscsIsReadByLibcdioIatAndUs) {
  for (const char *peer : {"cd-info", "vcd-info", "iat"})
    testsupport::RequirePeer(peer);
  const std::string data = *dir_ / "mode2.nrg";
  RunRead({"EMU MODE2", 2, false, data});
  EXPECT_EQ(Messages(), QStringList());
  const std::string info =
      RunPeer("cd-info --no-header --no-device-info --no-cddb --nrg-file " + ShellQuote(data) + " 2>&1");
  EXPECT_NE(info.find("CD-ROM with ISO 9660 filesystem"), std::string::npos) << info;
  EXPECT_NE(info.find("1: 00:02:00  000000 XA"), std::string::npos) << info;
  RunPeer("iat " + ShellQuote(data) + " " + ShellQuote(*dir_ / "mode2-iat.iso") + " >/dev/null 2>&1");
  EXPECT_TRUE(ReadWholeFile(*dir_ / "mode2-iat.iso").substr(0, boot_.size()) == boot_);
  OrvekNRGImageFile reader;
  ASSERT_TRUE(reader.Open(data.c_str(), "rb")) << reader.ErrorText;
  std::string back(boot_.size(), '\0');
  ASSERT_EQ(reader.Seek(0, 0), 0);
  ASSERT_EQ(reader.Read(back.data(), back.size()), back.size());
  EXPECT_TRUE(back == boot_);

  const std::string vcd = *dir_ / "vcd.nrg";
  RunRead({"EMU VCD", 2, false, vcd});
  EXPECT_EQ(Messages(), QStringList());
  const std::string vcdInfo = RunPeer("vcd-info --no-banner --nrg-file " + ShellQuote(vcd) + " 2>&1");
  EXPECT_NE(vcdInfo.find("VCD 2.0 detected"), std::string::npos) << vcdInfo;
  EXPECT_NE(vcdInfo.find("volume id: `VIDEOCD'"), std::string::npos) << vcdInfo;
  EXPECT_EQ(vcdInfo.find("ERROR"), std::string::npos) << vcdInfo;
  const std::string vcdCdInfo =
      RunPeer("cd-info --no-header --no-device-info --no-cddb --nrg-file " + ShellQuote(vcd) + " 2>&1");
  EXPECT_NE(vcdCdInfo.find("ISO 9660 filesystem"), std::string::npos) << vcdCdInfo;
  OrvekNRGImageFile vcdReader;
  ASSERT_TRUE(vcdReader.Open(vcd.c_str(), "rb")) << vcdReader.ErrorText;
  EXPECT_EQ(vcdReader.Tracks.GetCount(), 2);
}

TEST_F(ReadDisc, TwoSessionNrgKeepsItsTrackTable) {
  const std::string out = *dir_ / "two.nrg";
  RunRead({"EMU TWO", 2, false, out});
  EXPECT_EQ(Messages(), QStringList());
  OrvekNRGImageFile reader;
  reader.Open(out.c_str(), "rb");
  ASSERT_EQ(reader.Tracks.GetCount(), 3) << reader.ErrorText;
  EXPECT_EQ(reader.Tracks[1].StartSector, first_.size() / 2048);
  EXPECT_EQ(reader.Tracks[1].Mode, uint32_t(CUE_MODE_AUDIO));
  EXPECT_EQ(reader.Tracks[2].StartSector, secondStart_);
  EXPECT_EQ(reader.Tracks[2].Session, 2);
  // Session 1's last track ends at its lead-out, as on the disc.
  EXPECT_EQ(TrackSpanOf(reader, 1, reader.File, reader.SectorCount).Sectors(), 200u);
  std::string data(second_.size() - 18 * 2048, '\0');
  ASSERT_EQ(reader.Seek(int64_t(secondStart_ + 18) * 2048, 0), 0);
  ASSERT_EQ(reader.Read(data.data(), data.size()), data.size());
  EXPECT_TRUE(data == second_.substr(18 * 2048));
}

TEST_F(ReadDisc, BootImageExportEqualsWhatXorrisoReports) {
  const auto [lba, loadSectors] = BootImageReport();
  ASSERT_EQ(loadSectors, 5u);
  const std::string out = *dir_ / "boot.bif";
  RunRead({"EMU CD", 0, true, out});
  EXPECT_EQ(Messages(), QStringList());
  // Five load sectors of 512 bytes are two whole 2048-byte sectors.
  EXPECT_TRUE(ReadWholeFile(out) == boot_.substr(size_t(lba) * 2048, 4096));
  // A disc without a boot record.
  RunRead({"EMU TWO", 0, true, *dir_ / "none.bif"});
  EXPECT_EQ(Messages(), QStringList({"Can't found boot volume,this is nonbootable CD! | ERROR"}));
}

// A sector that stays unreadable, tried again alone, fails the read, as a
// failed read must: the message names the sectors, no image is made, and a
// file the user agreed to replace stays as it was, with no work file left
// beside it. ISO, BIN/CUE, NRG and the boot image alike.
TEST_F(ReadDisc, EmptyDrivesAndUnreadableSectorsGiveTheirMessages) {
  RunRead({"EMU EMPTY", 0, false, *dir_ / "empty.iso"});
  EXPECT_EQ(Messages(), QStringList({"No CD in CD-ROM | ERROR"}));
  const uint32_t bootBad = BootImageLba() + 1, bigBad = BigFileLba() + 7;
  const std::string both = std::to_string(std::min(bootBad, bigBad)) + ", " + std::to_string(std::max(bootBad, bigBad));
  const struct Case {
    const char *name;
    int format;
    bool boot;
    std::string sectors;
    std::vector<std::string> files; // what stands in the folder before and after
  } cases[] = {
      {"bad.iso", 0, false, both, {"bad.iso"}},
      {"bad.bin", 1, false, both, {"bad.bin", "bad.cue"}},
      {"bad.nrg", 2, false, both, {"bad.nrg"}},
      {"bad.bif", 0, true, std::to_string(bootBad), {"bad.bif"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = *dir_ / ("unreadable-" + std::string(c.name + 4));
    std::filesystem::create_directory(folder);
    for (const std::string &file : c.files)
      WriteWholeFile(folder + "/" + file, "the user's old " + file);
    Ui().MessageBoxes.clear();
    RunRead({"EMU BAD", c.format, c.boot, folder + "/" + c.name, -1, true});
    ASSERT_EQ(Messages().size(), 2) << Messages().join("\n").toStdString();
    EXPECT_TRUE(Messages()[0].endsWith("| Query")) << Messages()[0].toStdString();
    EXPECT_EQ(Messages()[1], QString::fromStdString("Failed to Read CD Sector\nThese sectors of the disc could not be "
                                                    "read, even one at a time: " +
                                                    c.sectors +
                                                    ". No image file was made, and a file of that name was left as "
                                                    "it was. | ERROR"));
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.files);
    for (const std::string &file : c.files)
      EXPECT_EQ(ReadWholeFile(folder + "/" + file), "the user's old " + file);
  }
  testsupport::ShootMessageBox(Ui().MessageBoxes.back(), "gui-read-disc-unreadable.png");
  // A damaged volume size: the copy ends at the disc's last sector.
  Ui().MessageBoxes.clear();
  RunRead({"EMU HUGE", 0, false, *dir_ / "huge-copy.iso"});
  EXPECT_EQ(Messages(), QStringList());
  EXPECT_TRUE(ReadWholeFile(*dir_ / "huge-copy.iso") == ReadWholeFile(*dir_ / "huge.iso"));
}

// A DVD read into a BIN image: before it reads a sector or makes a file the
// read says that a DVD holds no raw CD sectors and that ISO is its format,
// never that every sector of the disc failed to read, as a damaged disc.
TEST_F(ReadDisc, DvdReadIntoBinNamesIsoAsItsFormatBeforeReadingAnything) {
  const std::string folder = *dir_ / "dvd-into-bin";
  std::filesystem::create_directory(folder);
  const std::string log = *dir_ / "dvd-into-bin.log";
  setenv("ORVEK_SCSI_LOG", log.c_str(), 1);
  RunRead({"EMU DVD", 1, false, folder + "/dvd.bin"});
  unsetenv("ORVEK_SCSI_LOG");
  EXPECT_EQ(Messages(), QStringList({"A DVD holds no raw CD sectors, of which a BIN image is made: nothing was read. "
                                     "To read this disc, choose the output format 'Standard ISO image file(.ISO)'. "
                                     "| ERROR"}));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  const std::string commands = ReadWholeFile(log);
  EXPECT_NE(commands.find(" cdb=46"), std::string::npos) << "the drive was asked what its disc is";
  EXPECT_EQ(commands.find(" cdb=be"), std::string::npos) << "READ CD";
  EXPECT_EQ(commands.find(" cdb=28"), std::string::npos) << "READ(10)";
  if (!Ui().MessageBoxes.empty())
    testsupport::ShootMessageBox(Ui().MessageBoxes.back(), "gui-read-dvd-into-bin.png");
}

// "Exports entire CD" on a Video CD, whose last track is an MPEG track and
// holds no volume: the image is the disc's file system from sector 0, as
// peers read it, and the MPEG track it cannot hold is named.
TEST_F(ReadDisc, EntireVideoCdReadsItsVolumeAndNamesTheMpegTrack) {
  const std::string out = *dir_ / "entire-vcd.iso";
  ReadRequest request{"EMU VCD", 0, false, out};
  request.wholeDisc = true;
  RunRead(request);
  ASSERT_EQ(Messages(),
            QStringList({"This is a multi-session disc, please select tract you want to export! | Information",
                         "These tracks of the disc (audio or MPEG tracks) are not in the ISO image, which "
                         "cannot hold them: 2. To keep them, read the disc into a BIN/CUE or NRG image. | "
                         "Information"}));
  const std::string raw = ReadWholeFile(*dir_ / "vcd.bin");
  ASSERT_GT(raw.size(), size_t(17) * kRaw);
  const auto *pvd = reinterpret_cast<const uint8_t *>(raw.data()) + 16 * kRaw + 24;
  const uint32_t volume =
      uint32_t(pvd[80]) | uint32_t(pvd[81]) << 8 | uint32_t(pvd[82]) << 16 | uint32_t(pvd[83]) << 24;
  std::string expected;
  for (uint32_t lba = 0; lba < volume; ++lba)
    expected += raw.substr(size_t(lba) * kRaw + 24, 2048);
  EXPECT_TRUE(ReadWholeFile(out) == expected);
  const std::string listing = RunPeer("isoinfo -f -i " + ShellQuote(out));
  EXPECT_NE(listing.find("/VCD/INFO.VCD"), std::string::npos) << listing;
  testsupport::ShootMessageBox(Ui().MessageBoxes.back(), "gui-read-disc-tracks-left-out.png");
}

TEST_F(ReadDisc, CancelStopsTheReadAndRemovesTheCutImage) {
  std::atomic<bool> reached{false}, released{false};
  TCDReadThread::GaugeStepHook = [&](int position) {
    if (position > 0 && !reached.exchange(true))
      while (!released)
        QThread::usleep(500);
  };
  bool clicked = false;
  int positionAtCancel = 0;
  for (int format : {0, 1, 2}) {
    SCOPED_TRACE(format);
    reached = released = false;
    clicked = false;
    const std::string out = *dir_ / ("cut" + std::to_string(format) + (format == 1 ? ".bin" : ".img"));
    RunRead({"EMU CD", format, false, out}, [&](TISOCDRomProgressForm *progress) {
      if (reached && !clicked) {
        positionAtCancel = progress->ExtractProgressBar->value();
        progress->CancelBitBtn->click();
        EXPECT_FALSE(progress->CancelBitBtn->isEnabled());
        clicked = true;
        released = true;
      }
    });
    EXPECT_TRUE(clicked);
    EXPECT_GT(positionAtCancel, 0);
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(*dir_ / "cut1.cue"));
  }
}

TEST_F(ReadDisc, DriveMenusListDrivesAndOpenTheDiscInOne) {
  QStringList open, writers;
  for (QAction *item : Form().OpenCDDVDDriver1->actions())
    open << item->text();
  for (QAction *item : Form().ContinueMultiSessionDisc1->actions())
    writers << item->text();
  ASSERT_EQ(open.size(), 12);
  for (int i = 0; i < 12; ++i)
    EXPECT_TRUE(open[i].startsWith(QString::number(i) + ", ORVEK")) << open[i].toStdString();
  ASSERT_EQ(writers.size(), 3);
  EXPECT_TRUE(writers[0].startsWith("2, ") && writers[0].contains("EMU TWO"));
  EXPECT_TRUE(writers[1].startsWith("3, ") && writers[1].contains("EMU EMPTY"));
  EXPECT_TRUE(writers[2].startsWith("10, ") && writers[2].contains("EMU BLANK"));
  EXPECT_TRUE(Form().ContinueMultiSessionDisc1->isEnabled());

  // An empty tray.
  Form().OpenCDDVDDriver1->actions()[3]->trigger();
  EXPECT_EQ(Messages(), QStringList({"Please insert a disk into drive. | Insert Disk"}));
  // The pressed CD: its tree shows, with the disc caption (the open road
  // offers the session chooser for every disc in a drive).
  Ui().ModalAnswers.push_back(ChooseProposedSession);
  Form().OpenCDDVDDriver1->actions()[0]->trigger();
  EXPECT_EQ(Messages().size(), 1) << Messages().join("\n").toStdString();
  EXPECT_EQ(testsupport::ShownNames(Form()), QStringList({"boot", "big.dat", "readme.txt"}));
  EXPECT_TRUE(Form().windowTitle().contains("CD/DVD Disc"));
  // The two-session CD from the writers' menu: the session chooser, then the merged last session.
  Ui().ModalAnswers.push_back(ChooseProposedSession);
  Form().ContinueMultiSessionDisc1->actions()[0]->trigger();
  EXPECT_EQ(testsupport::ShownNames(Form()), QStringList({"sub", "alpha.txt", "beta.txt"}));
  // A drive that has left the list since the menu was built does nothing.
  auto *item = dynamic_cast<TCDDriverMenuItem *>(Form().OpenCDDVDDriver1->actions()[0]);
  ASSERT_NE(item, nullptr);
  item->DriveName = "NO SUCH DRIVE";
  const size_t boxes = Ui().MessageBoxes.size();
  item->trigger();
  EXPECT_EQ(Ui().MessageBoxes.size(), boxes);
}

// The disc in a drive opened as an image, with a sector the drive cannot
// read even when asked again: Extract, a drop onto the Explorer pane, Save
// As, a double-click on the file in the list and a burn of the disc as it
// stands name the file that holds it and the sector (the burn, which reads
// the disc in order, the first such sector it meets). Nothing with zeros in
// place of the sector is written anywhere: what an extraction leaves is the
// disc's own bytes (a file cut before the sector at most, as extraction
// leaves what a damaged image gave), and the save makes no image at all.
TEST_F(ReadDisc, OpenedDiscNamesTheFileItCannotReadAndWritesNoZeros) {
  OpenDisc("EMU BAD");
  ASSERT_EQ(testsupport::ShownNames(Form()), QStringList({"boot", "big.dat", "readme.txt"}));
  const QString named =
      QString("'\\big.dat' could not be read whole: sector %1 of the image could not be read").arg(BigFileLba() + 7);
  const uint32_t bootBad = BootImageLba() + 1, bigBad = BigFileLba() + 7;
  const QString firstMet =
      bigBad < bootBad ? named
                       : QString("'\\boot\\boot.img' could not be read whole: sector %1 of the image could not be read")
                             .arg(bootBad);
  const struct Road {
    const char *name;
    std::function<void(const std::string &)> run;
    QString expected = {}; // when not named
  } roads[] = {
      {"extract",
       [this](const std::string &folder) {
         Ui().ModalAnswers.push_back([folder](QDialog *dialog) {
           auto *form = static_cast<TISOExtractForm *>(dialog);
           EXPECT_TRUE(form->SelectPathName(QString::fromStdString(folder)));
           form->AllRadioButton->setChecked(true);
           form->FolderCheckBox->setChecked(false);
           return int(vcl::mrOk);
         });
         Ui().ModalAnswers.push_back(testsupport::WaitForModalResult);
         Form().ToolButton11->click();
       }},
      {"drop onto the Explorer pane",
       [this](const std::string &folder) {
         testsupport::ShowExplorerFolder(Form(), folder, 0);
         SelectListRows({"big.dat"});
         auto data = std::make_unique<CImpIDataObject>(&Form(), Form().ListedFolder, true);
         Form().DraggedData = data.get();
         Form().DropSource->Dropped = 1;
         Ui().ModalAnswers.push_back(testsupport::WaitForModalResult);
         QAbstractItemView *pane = Form().ExploreShellList;
         EXPECT_TRUE(testsupport::DropOn(pane, data.get(), QPoint(5, pane->viewport()->height() - 3)));
         Form().DraggedData = nullptr;
         // What failed is said once the drop has returned, never inside it.
         QApplication::processEvents();
       }},
      {"save as",
       [this](const std::string &folder) {
         Ui().FileAnswers.push_back(QString::fromStdString(folder + "/copy.iso"));
         Ui().ModalAnswers.push_back(testsupport::WaitForModalResult);
         Form().SaveAs1->trigger();
       }},
      {"burn",
       [this](const std::string &) {
         testsupport::EnvOverride fast("ORVEK_SLEEP_SCALE", "0");
         int result = -1;
         Ui().ModalAnswers.push_back([&result](QDialog *dialog) {
           auto *form = dynamic_cast<TISOBurnCDForm *>(dialog);
           EXPECT_NE(form, nullptr);
           if (form == nullptr)
             return int(vcl::mrCancel);
           form->DriverComboBox->setCurrentIndex(form->DriverComboBox->findText("EMU BLANK", Qt::MatchContains));
           form->DriverComboBoxChange();
           form->SpeedComboBox->setCurrentIndex(0);
           result = testsupport::RunBurnButton(*form);
           return int(vcl::mrOk);
         });
         Form().BurnCurrentButton->click();
         EXPECT_EQ(result, int(ISO_ERR_READ));
       },
       firstMet},
      {"double-click",
       [this](const std::string &) {
         SelectListRows({"big.dat"});
         QTreeView *list = Form().ISOListView;
         const QPoint row = list->visualRect(list->selectionModel()->selectedRows().value(0)).center();
         ASSERT_TRUE(list->indexAt(row).isValid());
         QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
         QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
         QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
         EXPECT_TRUE(Ui().OpenedDocuments.empty());
       }},
  };
  const std::string source = *dir_ / "boot-tree";
  for (const Road &road : roads) {
    SCOPED_TRACE(road.name);
    const std::string folder = *dir_ / ("opened-" + std::string(road.name).substr(0, 4));
    std::filesystem::create_directory(folder);
    Ui().MessageBoxes.clear();
    road.run(folder);
    // One box, naming the file: a save's failure is shown by its form alone.
    ASSERT_EQ(Ui().MessageBoxes.size(), 1u) << Messages().join("\n").toStdString();
    for (const vcl::MessageBoxCall &box : Ui().MessageBoxes) {
      EXPECT_EQ(box.Caption, "ERROR");
      EXPECT_TRUE(box.Text.contains(road.expected.isEmpty() ? named : road.expected)) << box.Text.toStdString();
    }
    // Every file left is its source's bytes from the start; big.dat ends
    // before the sector that did not read; what reads whole is whole.
    std::set<std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file())
        continue;
      const std::string name = std::filesystem::relative(entry.path(), folder).string();
      files.insert(name);
      const std::string bytes = ReadWholeFile(entry.path().string());
      if (std::filesystem::exists(source + "/" + name)) { // not the boot catalog the disc's maker added
        EXPECT_TRUE(bytes == ReadWholeFile(source + "/" + name).substr(0, bytes.size())) << name;
      }
      if (name == "big.dat") {
        EXPECT_LE(bytes.size(), 7u * 2048);
      }
    }
    if (std::string(road.name) == "extract") {
      EXPECT_EQ(ReadWholeFile(folder + "/readme.txt"), "bootable disc");
    }
    if (std::string(road.name) == "save as") {
      EXPECT_TRUE(files.empty());
    }
  }
  testsupport::ShootMessageBox(Ui().MessageBoxes.back(), "gui-opened-disc-unreadable.png");
}

// A Video CD disc whose MPEG file holds a sector the drive cannot read,
// opened from its drive: the MPEG file dragged out of the window (onto the
// Explorer pane, and to another program asking for the files as file
// URLs) says after the drop which file failed and at which sector, as the
// data files of a disc do, never only that the image failed to read; so
// does File > Save As of the disc.
TEST_F(ReadDisc, VideoCdMpegDragOrSaveAsOverAnUnreadableSectorNamesTheFileAndTheSector) {
  // Not to load it as a Video CD: its files are shown in the general view.
  Ui().MessageBoxAnswers.push_back(vcl::IDCANCEL);
  OpenDisc("EMU BADVCD");
  ASSERT_EQ(Ui().MessageBoxes.size(), 1u);
  EXPECT_TRUE(Ui().MessageBoxes[0].Text.contains("is a Video-CD image file"));
  ASSERT_TRUE(testsupport::ShowPath(Form(), "/MPEGAV"));
  const QString named = QString("Fail to read the ISO file\n'\\MPEGAV\\AVSEQ01.DAT' could not be read whole: "
                                "sector %1 of the image could not be read")
                            .arg(mpegBadSector_);
  const struct Road {
    const char *name;
    bool onThePane; // else another program asks for the files as file URLs
  } roads[] = {{"onto the Explorer pane", true}, {"to another program", false}};
  for (const Road &road : roads) {
    SCOPED_TRACE(road.name);
    if (road.onThePane) {
      const std::string folder = *dir_ / "vcd-drag";
      std::filesystem::create_directory(folder);
      // The folder chosen in the Explorer pane's box, as a person picks it.
      emit Form().ExploreShellCombo->textActivated(QString::fromStdString(folder));
      ASSERT_EQ(Form().ExploreFiles->rootPath(), QString::fromStdString(folder));
    }
    Ui().MessageBoxes.clear();
    SelectListRows({"AVSEQ01.DAT"});
    auto data = std::make_unique<CImpIDataObject>(&Form(), Form().ListedFolder, true);
    Form().DraggedData = data.get();
    Form().DropSource->Dropped = 1;
    Ui().ModalAnswers.push_back(testsupport::WaitForModalResult);
    if (road.onThePane) {
      QAbstractItemView *pane = Form().ExploreShellList;
      EXPECT_TRUE(testsupport::DropOn(pane, data.get(), QPoint(5, pane->viewport()->height() - 3)));
    } else {
      EXPECT_TRUE(data->urls().isEmpty());
    }
    Form().DraggedData = nullptr;
    // Said once the drop has returned, never inside it.
    EXPECT_TRUE(Ui().MessageBoxes.empty());
    QApplication::processEvents();
    EXPECT_EQ(Messages(), QStringList({named + " | ERROR"}));
    // Nothing cut is left under the file's name where it was dropped.
    if (road.onThePane) {
      EXPECT_TRUE(std::filesystem::is_empty(*dir_ / "vcd-drag"));
    }
  }
  if (!Ui().MessageBoxes.empty())
    testsupport::ShootMessageBox(Ui().MessageBoxes.back(), "gui-video-cd-drag-unreadable.png");
  // File > Save As of the same disc names the file and the sector too, and
  // makes no image.
  const std::string saved = *dir_ / "vcd-save";
  std::filesystem::create_directory(saved);
  Ui().MessageBoxes.clear();
  Ui().FileAnswers.push_back(QString::fromStdString(saved + "/copy.iso"));
  Ui().ModalAnswers.push_back(testsupport::WaitForModalResult);
  Form().SaveAs1->trigger();
  ASSERT_EQ(Ui().MessageBoxes.size(), 1u) << Messages().join("\n").toStdString();
  EXPECT_EQ(Ui().MessageBoxes[0].Caption, "ERROR");
  EXPECT_TRUE(Ui().MessageBoxes[0].Text.contains(named.section('\n', 1))) << Ui().MessageBoxes[0].Text.toStdString();
  EXPECT_TRUE(std::filesystem::is_empty(saved));
  testsupport::ShootMessageBox(Ui().MessageBoxes[0], "gui-video-cd-save-as-unreadable.png");
}

// File > Open CD/DVD Driver on a data + audio CD, or File > Open on its
// CUE sheet, then in the session list track 2 selected, Extract Audio and a
// file name: the WAV holds the track's sectors as they are, as ffmpeg reads
// it back. A sector the drive cannot read even alone, or an image file whose
// read fails, is an error that names the track and the sector; no WAV is
// made, the user's file of that name stays as it was and no work file is
// left beside it. A link at the name is replaced, never written through.
TEST_F(ReadDisc, ExtractAudioSavesTheTrackWholeOrNamesTheSectorItCannotRead) {
  testsupport::RequirePeer("strace");
  testsupport::RequirePeer("ffprobe");
  const std::string cue = *dir_ / "mixed.cue", bin = *dir_ / "mixed.bin";
  auto unread = [](uint32_t sector) {
    return QString("Fail to read the ISO file\n'Track 2' could not be read whole: sector %1 of the image could not "
                   "be read | ERROR")
        .arg(sector);
  };
  const struct Case {
    const char *name;
    const char *product; // the drive whose disc is opened; null: the CUE sheet is opened
    bool failReads;      // the image file's read fails
    QString error;       // empty: the WAV is made
  } cases[] = {
      {"scratched disc", "EMU SCRATCHED", false, unread(ScratchedSector())},
      {"image whose read fails", nullptr, true, unread(mixedAudioAt_)},
      {"readable disc", "EMU MIXED", false, {}},
      {"readable image", nullptr, false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = *dir_ / ("audio-" + std::string(c.name));
    std::filesystem::create_directory(folder);
    const std::string out = folder + "/track.wav";
    if (c.error.isEmpty()) {
      WriteWholeFile(folder + "/victim.txt", "the user's other file");
      std::filesystem::create_symlink("victim.txt", out);
    } else {
      WriteWholeFile(out, "the user's old track.wav");
    }
    Ui().MessageBoxes.clear();
    Ui().ModalAnswers.push_back([&](QDialog *dialog) {
      auto *chooser = static_cast<TISOMultiSelForm *>(dialog);
      QTreeWidgetItem *session = chooser->SessionTreeView->topLevelItem(0);
      EXPECT_EQ(session->childCount(), 2);
      chooser->SessionTreeView->setCurrentItem(session->child(1));
      EXPECT_TRUE(chooser->ExtractBtn->isEnabled());
      Ui().FileAnswers.push_back(QString::fromStdString(out));
      {
        std::unique_ptr<testsupport::FailingReadsHere> failing;
        if (c.failReads)
          failing = std::make_unique<testsupport::FailingReadsHere>(bin, 1);
        chooser->ExtractBtn->click();
      }
      chooser->SessionTreeView->setCurrentItem(session);
      chooser->OkBtn->click();
      return chooser->GetModalResult();
    });
    if (c.product != nullptr) {
      for (QAction *item : Form().OpenCDDVDDriver1->actions())
        if (item->text().contains(c.product))
          item->trigger();
    } else {
      Ui().FileAnswers.push_back(QString::fromStdString(cue));
      Form().Open1->trigger();
    }
    EXPECT_TRUE(Ui().ModalAnswers.empty());
    EXPECT_TRUE(Ui().FileAnswers.empty());
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    if (!c.error.isEmpty()) {
      EXPECT_EQ(Messages(), QStringList({c.error}));
      if (c.product != nullptr && !Ui().MessageBoxes.empty())
        testsupport::ShootMessageBox(Ui().MessageBoxes.back(), "gui-extract-audio-unreadable.png");
      EXPECT_EQ(names, std::vector<std::string>({"track.wav"}));
      EXPECT_TRUE(ReadWholeFile(out) == "the user's old track.wav");
      continue;
    }
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_EQ(names, std::vector<std::string>({"track.wav", "victim.txt"}));
    EXPECT_TRUE(ReadWholeFile(folder + "/victim.txt") == "the user's other file");
    EXPECT_FALSE(std::filesystem::is_symlink(out));
    const std::string wav = ReadWholeFile(out);
    ASSERT_EQ(wav.size(), 44 + audio_.size());
    EXPECT_TRUE(wav.substr(44) == audio_);
    EXPECT_EQ(RunPeer("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,duration_ts -of "
                      "default=nw=1 " +
                      ShellQuote(out)),
              "codec_name=pcm_s16le\nsample_rate=44100\nchannels=2\nduration_ts=" + std::to_string(audio_.size() / 4) +
                  "\n");
    EXPECT_TRUE(RunPeer("ffmpeg -v error -i " + ShellQuote(out) + " -f s16le -c:a pcm_s16le -") == audio_);
  }
}

TEST_F(ReadDisc, ReadFormAndProgressFormPictures) {
  std::unique_ptr<TISOMakeFromCDRomForm> dialog(vcl::CreateForm<TISOMakeFromCDRomForm>(&Form()));
  EXPECT_EQ(dialog->DriverComboBox->count(), 12);
  EXPECT_FALSE(dialog->OKBitBtn->isEnabled());
  dialog->ISONameEdit->setText("/home/user/discs/backup.iso");
  EXPECT_TRUE(dialog->OKBitBtn->isEnabled());
  dialog->show();
  QApplication::processEvents();
  EXPECT_TRUE(dialog->grab().save(testsupport::ShotPath("gui-read-disc-form.png")));
  dialog->hide();

  std::atomic<bool> reached{false}, released{false};
  TCDReadThread::GaugeStepHook = [&](int position) {
    if (position * 2 >= int(boot_.size() / 2048) && !reached.exchange(true))
      while (!released)
        QThread::usleep(500);
  };
  dialog->ISONameEdit->setText(QString::fromStdString(*dir_ / "shot.iso"));
  std::unique_ptr<TISOCDRomProgressForm> progress(vcl::CreateForm<TISOCDRomProgressForm>(&Form(), dialog.get()));
  progress->show();
  while (!reached)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  QApplication::processEvents();
  EXPECT_GT(progress->ExtractProgressBar->value(), 0);
  EXPECT_TRUE(progress->grab().save(testsupport::ShotPath("gui-read-disc-progress.png")));
  // The form refuses to close while the read runs.
  progress->close();
  EXPECT_TRUE(progress->isVisible());
  released = true;
  while (!progress->Finished)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(progress->GetModalResult(), vcl::mrOk);
  EXPECT_TRUE(ReadWholeFile(*dir_ / "shot.iso") == boot_);

  // The form's own modal loop (no script) ends when the worker has ended.
  TCDReadThread::GaugeStepHook = nullptr;
  dialog->ISONameEdit->setText(QString::fromStdString(*dir_ / "modal.iso"));
  {
    vcl::UiScript *script = vcl::SetScript(nullptr);
    std::unique_ptr<TISOCDRomProgressForm> modal(vcl::CreateForm<TISOCDRomProgressForm>(&Form(), dialog.get()));
    EXPECT_EQ(modal->ShowModal(), vcl::mrOk);
    EXPECT_TRUE(modal->Finished);
    vcl::SetScript(script);
  }
  EXPECT_TRUE(ReadWholeFile(*dir_ / "modal.iso") == boot_);

  // Translated texts fit as well.
  for (const char *language : {"German", "Russian"}) {
    Form().LoadLanguage(language);
    std::unique_ptr<TISOMakeFromCDRomForm> translated(vcl::CreateForm<TISOMakeFromCDRomForm>(&Form()));
    EXPECT_NE(translated->windowTitle(), "Make ISO From CDRom");
    translated->show();
    QApplication::processEvents();
    EXPECT_TRUE(
        translated->grab().save(testsupport::ShotPath("gui-read-disc-form-" + QString(language).toLower() + ".png")));
  }
}

TEST(ReadDialog, ExtensionsFollowTheFormatAndOkNeedsANameAndADrive) {
  struct Case {
    const char *name, *extension, *expected;
  } cases[] = {
      {"", ".bin", ""},
      {"disc", ".bin", "disc.bin"},
      {"/a/disc.v1.iso", ".bin", "/a/disc.v1.bin"},
      {"/a.b/disc", ".nrg", "/a.b/disc.nrg"},
      {"C:\\x.y\\disc", ".iso", "C:\\x.y\\disc.iso"},
      {"C:disc.iso", ".bif", "C:disc.bif"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ReplaceFileExtension(c.name, c.extension), QString(c.expected)) << c.name;

  testsupport::ScriptedUi ui;
  std::unique_ptr<TISOMakeFromCDRomForm> dialog(vcl::CreateForm<TISOMakeFromCDRomForm>(nullptr));
  // No drive (the device layer lists none here): OK stays off with a name.
  dialog->ISONameEdit->setText("disc");
  EXPECT_FALSE(dialog->OKBitBtn->isEnabled());
  dialog->FormatComboBox->setCurrentIndex(1);
  dialog->FormatComboBoxChange();
  EXPECT_EQ(dialog->ISONameEdit->text(), "disc.bin");
  dialog->RadioButton2->setChecked(true);
  dialog->RadioButton2Click();
  EXPECT_EQ(dialog->ISONameEdit->text(), "disc.bif");
  EXPECT_FALSE(dialog->FormatComboBox->isEnabled());
  ui.FileAnswers.push_back("/tmp/x.bif");
  dialog->SpeedButton1Click();
  ASSERT_EQ(ui.FileDialogs.size(), 1u);
  EXPECT_EQ(ui.FileDialogs[0].DefaultExt, "bif");
  EXPECT_EQ(dialog->ISONameEdit->text(), "/tmp/x.bif");
  dialog->CDImageRadioButton->setChecked(true);
  dialog->CDImageRadioButtonClick();
  EXPECT_TRUE(dialog->FormatComboBox->isEnabled());
  dialog->SpeedButton1Click();
  EXPECT_EQ(ui.FileDialogs[1].DefaultExt, "bin");
}

} // namespace
