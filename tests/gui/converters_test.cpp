// The Tools menu's format converters, driven through the converter dialog
// and the conversion progress form: ISO to BIN/CUE read back by cd-info and
// bchunk with every sector's EDC and ECC checked independently, BIN back to
// the same ISO bytes, the "any format" pair, read-only sources, cancel and
// the errors the routines report; outputs refused by name, and the question
// asked before a conversion that would cut a source's Form 2 sectors or
// turn its audio into data.
// thread lane: conversions run on a worker thread.
#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QToolButton>
#include <QPushButton>
#include <QMenuBar>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/iso_error.h"
#include "gui/dialogs/convert_progress_form.h"
#include "gui/dialogs/convertor_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/vcl/error_message.h"
#include "gui/main/format_converters.h"
#include "gui/dialogs/extract_form.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/failing_reads.h"
#include "support/peer_tools.h"
#include "support/raw_sector_check.h"
#include "support/small_disk.h"
#include "platform/sector_encoding.h"
#include "support/raw_track.h"
#include "support/scratch_dir.h"
#include "support/mpeg_fixtures.h"
#include "support/tiny_iso.h"
#include "support/track_table_images.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::ScratchDir;
using testsupport::ShellQuote;

// An ISO made by xorriso (Rock Ridge, zero system area) over more than 75
// sectors, so the headers cross a second boundary; made read-only, as a
// source on a CD or in a shared folder would be.
std::string MakeReadOnlyIso(const ScratchDir &dir) {
  testsupport::RequirePeer("xorriso");
  const std::string src = dir / "src", image = dir / "source.iso";
  testsupport::RunPeer("mkdir -p " + ShellQuote(src + "/sub") + " && head -c 300000 /dev/urandom > " +
                       ShellQuote(src + "/data.bin") + " && printf hi > " + ShellQuote(src + "/sub/hi.txt"));
  testsupport::RunPeer("xorriso -outdev " + ShellQuote(image) + " -rockridge on -map " + ShellQuote(src) +
                       " / -commit 2>&1");
  EXPECT_EQ(chmod(image.c_str(), 0444), 0);
  return image;
}

// Queues the answers of one conversion: the converter dialog gets the two
// names, the progress form runs to its end.
void AnswerConversion(testsupport::ScriptedUi &ui, const std::string &source, const std::string &output) {
  ui.ModalAnswers.push_back([source, output](QDialog *dialog) {
    auto *form = static_cast<TISOConvertorForm *>(dialog);
    EXPECT_FALSE(form->ConvertBitBtn->isEnabled());
    form->SrcFileEdit->setText(QString::fromStdString(source));
    EXPECT_FALSE(form->ConvertBitBtn->isEnabled());
    form->DstFileEdit->setEditText(QString::fromStdString(output));
    EXPECT_TRUE(form->ConvertBitBtn->isEnabled());
    return int(vcl::mrOk);
  });
  ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
}

// Every sector of a BIN verifies as Mode 1 and carries the address that
// follows the one before it, from 00:02:00 on.
void ExpectValidMode1Bin(const std::string &bin, const std::string &iso) {
  ASSERT_EQ(bin.size() % kRawSectorBytes, 0u);
  ASSERT_EQ(bin.size() / kRawSectorBytes, iso.size() / 2048);
  for (size_t i = 0; i < bin.size() / kRawSectorBytes; ++i) {
    const auto *sector = reinterpret_cast<const uint8_t *>(bin.data()) + i * kRawSectorBytes;
    ASSERT_TRUE(testsupport::Mode1SectorVerifies(sector)) << "sector " << i;
    ASSERT_EQ(testsupport::HeaderAddress(sector), long(150 + i)) << "sector " << i;
    ASSERT_EQ(std::memcmp(sector + 16, iso.data() + i * 2048, 2048), 0) << "sector " << i;
  }
}

TEST(Converters, IsoToBinToIsoGivesTheSameBytesAndPeersReadTheBin) {
  for (const char *peer : {"cd-info", "bchunk"})
    testsupport::RequirePeer(peer);
  ScratchDir dir;
  const std::string iso = MakeReadOnlyIso(dir);
  const std::string isoBytes = ReadWholeFile(iso);
  testsupport::MainWindowHarness h;
  // The BIN goes into a folder whose name holds a dot.
  testsupport::RunPeer("mkdir -p " + ShellQuote(dir / "img.old"));
  const std::string bin = dir / "img.old/disc.bin";
  AnswerConversion(h.Ui, iso, bin);
  h.Form->ISOtoBIN1Click();
  ASSERT_EQ(h.Ui.Modals.size(), 2u);
  EXPECT_EQ(h.Ui.Modals[0].Caption, "ISO to BIN Convertor");
  EXPECT_EQ(h.Ui.Modals[1].Caption, "Convert ...");
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  const std::string binBytes = ReadWholeFile(bin);
  ExpectValidMode1Bin(binBytes, isoBytes);
  const std::string cue = dir / "img.old/disc.cue";
  // The sheet names the BIN beside it without a folder.
  EXPECT_EQ(ReadWholeFile(cue), "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n");

  // cd-info reads one Mode 1 data track with an ISO 9660 file system.
  const std::string report = testsupport::RunPeer("cd-info --no-header --no-device-info --cue-file " + ShellQuote(cue));
  EXPECT_NE(report.find("ISO 9660"), std::string::npos) << report;
  EXPECT_NE(report.find("  1: 00:02:00  000000 data"), std::string::npos) << report;
  // bchunk unpacks the track into the ISO we started from.
  testsupport::RunPeer("cd " + ShellQuote(dir.path()) + " && bchunk " + ShellQuote(bin) + " " + ShellQuote(cue) +
                       " bchunked >/dev/null");
  EXPECT_TRUE(ReadWholeFile(dir / "bchunked01.iso") == isoBytes);
  // A copy of the pair elsewhere still reads, by cd-info and by the window.
  testsupport::RunPeer("mkdir -p " + ShellQuote(dir / "moved") + " && cp " + ShellQuote(bin) + " " + ShellQuote(cue) +
                       " " + ShellQuote(dir / "moved"));
  const std::string moved = testsupport::RunPeer("cd / && cd-info --no-header --no-device-info --cue-file " +
                                                 ShellQuote(dir / "moved/disc.cue"));
  EXPECT_NE(moved.find("ISO 9660"), std::string::npos) << moved;
  {
    testsupport::MainWindowHarness reader;
    reader.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrOk); }}; // its one session
    EXPECT_TRUE(reader.Form->OpenImageByName(QString::fromStdString(dir / "moved/disc.cue")));
    EXPECT_FALSE(reader.Form->ImageControl->IsNewImage());
    EXPECT_TRUE(reader.Ui.MessageBoxes.empty());
  }

  // Back to ISO, from a read-only BIN.
  ASSERT_EQ(chmod(bin.c_str(), 0444), 0);
  AnswerConversion(h.Ui, bin, dir / "back.iso");
  h.Form->BINtoISO1Click();
  EXPECT_EQ(h.Ui.Modals[2].Caption, "BIN to ISO Convertor");
  EXPECT_TRUE(ReadWholeFile(dir / "back.iso") == isoBytes);

  // Any format: the CUE image to ISO, the ISO to BIN.
  AnswerConversion(h.Ui, cue, dir / "any.iso");
  h.Form->Otherformatconvert1Click();
  EXPECT_TRUE(ReadWholeFile(dir / "any.iso") == isoBytes);
  AnswerConversion(h.Ui, iso, dir / "any.bin");
  h.Form->AnyformattoBIN1Click();
  EXPECT_TRUE(ReadWholeFile(dir / "any.bin") == binBytes);
  EXPECT_EQ(ReadWholeFile(dir / "any.cue"),
            "FILE \"any.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n");
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  // The open-dialog filter of "any format" is the Open command's.
  ASSERT_EQ(h.Ui.Modals.size(), 8u);
}

TEST(Converters, Mode2Form1BinGivesTheSameIsoAsMode1) {
  ScratchDir dir;
  const std::string iso = MakeReadOnlyIso(dir);
  const std::string isoBytes = ReadWholeFile(iso);
  const std::vector<uint8_t> user(isoBytes.begin(), isoBytes.end());
  testsupport::WriteWholeFile(dir / "mode2.bin", testsupport::RawDataSectors(user, 0, 2));
  testsupport::MainWindowHarness h;
  AnswerConversion(h.Ui, dir / "mode2.bin", dir / "out.iso");
  h.Form->BINtoISO1Click();
  EXPECT_TRUE(ReadWholeFile(dir / "out.iso") == isoBytes);
}

// Errors reach the user as the code's text under "ERROR".
TEST(Converters, FailuresShowTheirCodeAndCancelShowsNothing) {
  ScratchDir dir;
  std::string exactly32k(32768, '\0');
  testsupport::WriteWholeFile(dir / "small.iso", exactly32k);
  testsupport::WriteWholeFile(dir / "plain.bin", std::string(2352 * 3, 'x'));
  const struct {
    void (TISOMakerForm::*command)();
    std::string source;
    int code;
  } cases[] = {{&TISOMakerForm::ISOtoBIN1Click, dir / "missing.iso", 2},
               {&TISOMakerForm::ISOtoBIN1Click, dir / "small.iso", 4},
               {&TISOMakerForm::BINtoISO1Click, dir / "plain.bin", 26},
               {&TISOMakerForm::Otherformatconvert1Click, dir / "missing.iso", 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.source);
    testsupport::MainWindowHarness h;
    AnswerConversion(h.Ui, c.source, dir / "out.img");
    (h.Form->*c.command)();
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Text, GetErrorMessage(uint32_t(c.code)));
    EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
  }
}

// Holds the routine at one gauge position.
struct HeldRoutine : testsupport::WorkerGate {
  explicit HeldRoutine(int64_t at) {
    TISOConvertProgressForm::ProgressHook = [this, at](int64_t position) {
      if (position == at)
        Arrive();
    };
  }
  ~HeldRoutine() { TISOConvertProgressForm::ProgressHook = nullptr; }
};

TEST(Converters, CancelLeavesAPartialBinWithoutCueSheetAndNoMessage) {
  ScratchDir dir;
  const std::string iso = MakeReadOnlyIso(dir);
  testsupport::MainWindowHarness h;
  HeldRoutine held(60);
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    auto *form = static_cast<TISOConvertorForm *>(dialog);
    form->SrcFileEdit->setText(QString::fromStdString(iso));
    form->DstFileEdit->setEditText(QString::fromStdString(dir / "part.bin"));
    testsupport::SaveShot(form, "gui-converter.png");
    // Clearing a name disables "Convert" again.
    form->SrcFileEdit->clear();
    EXPECT_FALSE(form->ConvertBitBtn->isEnabled());
    form->SrcFileEdit->setText(QString::fromStdString(iso));
    return int(vcl::mrOk);
  });
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    auto *form = static_cast<TISOConvertProgressForm *>(dialog);
    held.WaitUntilArrived();
    // The gauge timer shows the position the routine has reached.
    for (int i = 0; i < 500 && form->ExtractProgressBar->value() != 59; ++i) {
      QThread::msleep(5);
      QApplication::processEvents();
    }
    testsupport::SaveShot(form, "gui-convert-progress.png");
    EXPECT_EQ(form->ExtractProgressBar->value(), 59);
    // Escape or a close request acts as Cancel while the routine runs.
    EXPECT_FALSE(form->CloseQuery());
    EXPECT_FALSE(form->CancelBitBtn->isEnabled());
    held.Release();
    return testsupport::WaitForModalResult(form);
  });
  h.Form->ISOtoBIN1Click();
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  const std::string part = ReadWholeFile(dir / "part.bin");
  EXPECT_EQ(part.size(), 60 * kRawSectorBytes);
  EXPECT_EQ(ReadWholeFile(dir / "part.cue"), "");
}

TEST(Converters, SeventeenSectorIsoGivesSeventeenRawSectors) {
  ScratchDir dir;
  std::string iso(34816, '\0');
  iso.replace(32768, 6,
              std::string("\x01"
                          "CD001",
                          6));
  testsupport::WriteWholeFile(dir / "tiny.iso", iso);
  testsupport::MainWindowHarness h;
  AnswerConversion(h.Ui, dir / "tiny.iso", dir / "tiny.bin");
  h.Form->ISOtoBIN1Click();
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  const std::string bin = ReadWholeFile(dir / "tiny.bin");
  ASSERT_EQ(bin.size(), 39984u);
  ExpectValidMode1Bin(bin, iso);
  EXPECT_EQ(bin.substr(12, 4), std::string("\x00\x02\x00\x01", 4));
  EXPECT_EQ(bin.substr(16 * kRawSectorBytes + 12, 4), std::string("\x00\x02\x16\x01", 4));
}

TEST(Converters, TheToolsMenuItemsOpenTheirDialogsAndCancelEndsThem) {
  testsupport::MainWindowHarness h;
  const struct {
    QAction *item;
    const char *caption;
  } items[] = {{h.Form->ISOtoBIN1, "ISO to BIN Convertor"},
               {h.Form->BINtoISO1, "BIN to ISO Convertor"},
               {h.Form->Otherformatconvert1, "Any format to ISO Convertor"},
               {h.Form->AnyformattoBIN1, "Any format to BIN/CUE Converter"}};
  for (const auto &item : items) {
    EXPECT_TRUE(h.Form->ToolsMenu->actions().contains(item.item));
    item.item->trigger();
    ASSERT_FALSE(h.Ui.Modals.empty());
    EXPECT_EQ(h.Ui.Modals.back().Caption, item.caption);
  }
  EXPECT_EQ(h.Ui.Modals.size(), 4u); // Cancel on the converter dialog ends each command
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
}

// The two conversions that write a BIN and its sheet.
const struct {
  const char *name;
  void (TISOMakerForm::*command)();
} kBinCommands[] = {{"ISO to BIN", &TISOMakerForm::ISOtoBIN1Click},
                    {"any format to BIN", &TISOMakerForm::AnyformattoBIN1Click}};

TEST(Converters, TheCueSheetReplacesALinkAtItsNameAndNeverWritesThroughIt) {
  ScratchDir dir;
  const std::string iso = MakeReadOnlyIso(dir);
  for (const auto &c : kBinCommands) {
    SCOPED_TRACE(c.name);
    const std::string out = dir / c.name;
    ASSERT_TRUE(std::filesystem::create_directory(out));
    testsupport::WriteWholeFile(out + "/elsewhere.txt", "not a sheet");
    ASSERT_EQ(symlink((out + "/elsewhere.txt").c_str(), (out + "/disc.cue").c_str()), 0);
    testsupport::MainWindowHarness h;
    AnswerConversion(h.Ui, iso, out + "/disc.bin");
    (h.Form->*c.command)();
    EXPECT_TRUE(h.Ui.MessageBoxes.empty());
    EXPECT_FALSE(std::filesystem::is_symlink(out + "/disc.cue"));
    EXPECT_EQ(ReadWholeFile(out + "/disc.cue"),
              "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n");
    EXPECT_EQ(ReadWholeFile(out + "/elsewhere.txt"), "not a sheet");
  }
}

// A sheet that cannot be written fails the conversion and leaves neither a
// piece of a sheet nor a work file: the BIN fills the disk.
TEST(Converters, ASheetWithoutRoomFailsTheConversionAndLeavesNoPieceOfIt) {
  ScratchDir dir;
  const std::string iso = MakeReadOnlyIso(dir);
  // The BIN's size in the whole pages the small disk counts.
  const uint64_t binPages = (std::filesystem::file_size(iso) / 2048 * kRawSectorBytes + 4095) / 4096 * 4096;
  for (const auto &c : kBinCommands) {
    SCOPED_TRACE(c.name);
    testsupport::SmallDisk disk(binPages + (1 << 20));
    ASSERT_TRUE(disk.FillLeaving("filler", binPages));
    testsupport::MainWindowHarness h;
    AnswerConversion(h.Ui, iso, disk / "disc.bin");
    (h.Form->*c.command)();
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Text, GetErrorMessage(uint32_t(ISO_ERR_NOT_IMAGE)));
    EXPECT_EQ(disk.Names(), (std::set<std::string>{"disc.bin", "filler"}));
  }
}

// The four conversions; BIN to ISO reads a Mode 1 BIN of the ISO the others
// read.
const struct Conversion {
  const char *name;
  void (TISOMakerForm::*command)();
  bool fromBin;
  bool toBin; // writes a BIN and its sheet, else an ISO
} kConversions[] = {{"ISO to BIN", &TISOMakerForm::ISOtoBIN1Click, false, true},
                    {"BIN to ISO", &TISOMakerForm::BINtoISO1Click, true, false},
                    {"any format to ISO", &TISOMakerForm::Otherformatconvert1Click, false, false},
                    {"any format to BIN", &TISOMakerForm::AnyformattoBIN1Click, false, true}};

// The ISO and its BIN, made once for a table of conversions.
struct ConversionSources {
  explicit ConversionSources(const ScratchDir &dir)
      : Iso(MakeReadOnlyIso(dir)), IsoBytes(ReadWholeFile(Iso)), Bin(dir / "source.bin") {
    testsupport::WriteWholeFile(Bin, testsupport::RawDataSectors({IsoBytes.begin(), IsoBytes.end()}, 0, 1));
  }
  const std::string &For(const Conversion &c) const { return c.fromBin ? Bin : Iso; }
  std::string Iso, IsoBytes, Bin;
};

const char *OutputName(const Conversion &c) { return c.toBin ? "disc.bin" : "disc.iso"; }

TEST(Converters, EveryOutputReplacesALinkAtItsNameAndNeverWritesThroughIt) {
  ScratchDir dir;
  const ConversionSources sources(dir);
  for (const auto &c : kConversions) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir / c.name, output = folder + "/" + OutputName(c);
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    testsupport::WriteWholeFile(folder + "/elsewhere.txt", "not an image");
    ASSERT_EQ(symlink((folder + "/elsewhere.txt").c_str(), output.c_str()), 0);
    testsupport::MainWindowHarness h;
    AnswerConversion(h.Ui, sources.For(c), output);
    (h.Form->*c.command)();
    EXPECT_TRUE(h.Ui.MessageBoxes.empty());
    EXPECT_FALSE(std::filesystem::is_symlink(output));
    if (c.toBin)
      ExpectValidMode1Bin(ReadWholeFile(output), sources.IsoBytes);
    else
      EXPECT_TRUE(ReadWholeFile(output) == sources.IsoBytes);
    EXPECT_TRUE(ReadWholeFile(folder + "/elsewhere.txt") == "not an image") << "the link's target was written";
  }
}

// An output that runs out of room fails its conversion and leaves the file
// it was to replace as it was, and nothing else.
TEST(Converters, AnOutputWithoutRoomLeavesTheOldFileAndNoPieceOfTheNewOne) {
  ScratchDir dir;
  const ConversionSources sources(dir);
  std::string old(100000, '\0');
  for (size_t i = 0; i < old.size(); ++i)
    old[i] = char(i * 7 + i / 251);
  for (const auto &c : kConversions) {
    SCOPED_TRACE(c.name);
    testsupport::SmallDisk disk(2 << 20);
    testsupport::WriteWholeFile(disk / OutputName(c), old);
    ASSERT_TRUE(disk.FillLeaving("filler", 64 << 10));
    testsupport::MainWindowHarness h;
    AnswerConversion(h.Ui, sources.For(c), disk / OutputName(c));
    (h.Form->*c.command)();
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Text, GetErrorMessage(uint32_t(ISO_ERR_DISK_FULL)));
    EXPECT_TRUE(ReadWholeFile(disk / OutputName(c)) == old);
    EXPECT_EQ(disk.Names(), (std::set<std::string>{OutputName(c), "filler"}));
  }
}

// Chooses a Tools menu item as a person does: the menu's title in the menu
// bar, then the item in the menu that drops down.
void ChooseToolsItem(TISOMakerForm &form, QAction *item) {
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QMenuBar *bar = form.menuBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(form.ToolsMenu->menuAction()).center());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.ToolsMenu));
  QTest::mouseClick(form.ToolsMenu, Qt::LeftButton, {}, form.ToolsMenu->actionGeometry(item).center());
}

// Types the two names into the shown converter dialog and presses "Convert".
void TypeNamesAndConvert(TISOConvertorForm *form, const std::string &source, const std::string &output) {
  form->show();
  form->SrcFileEdit->clear();
  QTest::keyClicks(form->SrcFileEdit, QString::fromStdString(source));
  form->DstFileEdit->clearEditText();
  QTest::keyClicks(form->DstFileEdit->lineEdit(), QString::fromStdString(output));
  QTest::mouseClick(form->ConvertBitBtn, Qt::LeftButton);
}

// The converter dialog is still open with the names typed into it.
void ExpectStillOpenWith(TISOConvertorForm *form, const std::string &source, const std::string &output) {
  EXPECT_EQ(form->GetModalResult(), vcl::mrNone);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->SrcFileEdit->text(), QString::fromStdString(source));
  EXPECT_EQ(form->DstFileEdit->currentText(), QString::fromStdString(output));
}

// The menu item of a conversion in the main window.
QAction *MenuItem(TISOMakerForm &form, const Conversion &c) {
  const std::pair<void (TISOMakerForm::*)(), QAction *> items[] = {
      {&TISOMakerForm::ISOtoBIN1Click, form.ISOtoBIN1},
      {&TISOMakerForm::BINtoISO1Click, form.BINtoISO1},
      {&TISOMakerForm::Otherformatconvert1Click, form.Otherformatconvert1},
      {&TISOMakerForm::AnyformattoBIN1Click, form.AnyformattoBIN1}};
  for (const auto &[command, item] : items)
    if (command == c.command)
      return item;
  return nullptr;
}

// Files a user already has where a conversion writes: the output, and a
// BIN's sheet beside it; each with bytes no conversion writes.
struct OldOutputs {
  OldOutputs(const std::string &folder, const Conversion &c)
      : Output(folder + "/" + OutputName(c)), Sheet(c.toBin ? CueSheetPath(Output) : "") {
    testsupport::WriteWholeFile(Output, std::string(150000, 'o'));
    if (c.toBin)
      testsupport::WriteWholeFile(Sheet, "FILE \"mine.bin\" BINARY\r\n");
  }
  // Both are as they were.
  void ExpectUnchanged() const {
    EXPECT_TRUE(ReadWholeFile(Output) == std::string(150000, 'o'));
    if (!Sheet.empty()) {
      EXPECT_EQ(ReadWholeFile(Sheet), "FILE \"mine.bin\" BINARY\r\n");
    }
  }
  // The question that names them.
  QString Question() const {
    if (Sheet.empty())
      return QString("'%1' has already been existed. Do you want to overwrite it?").arg(QString::fromStdString(Output));
    return QString("'%1' and its CUE sheet '%2' already exist. Do you want to replace both?")
        .arg(QString::fromStdString(Output), QString::fromStdString(Sheet));
  }
  std::string Output, Sheet;
};

// The names a conversion leaves in its output's folder.
std::set<std::string> OutputNames(const Conversion &c) {
  return c.toBin ? std::set<std::string>{"disc.bin", "disc.cue"} : std::set<std::string>{OutputName(c)};
}

// Every converter asks before it replaces what the user has, naming each
// file it would replace (a BIN and its sheet in one question). No leaves
// the dialog open with its names and the files as they were; Yes replaces
// them.
TEST(Converters, ReplacingAnExistingOutputIsAskedFirstAndNoKeepsIt) {
  for (const auto &c : kConversions) {
    for (const bool replace : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (replace ? ": Yes" : ": No"));
      ScratchDir dir;
      const ConversionSources sources(dir);
      ASSERT_TRUE(std::filesystem::create_directory(dir / "out"));
      const OldOutputs old(dir / "out", c);
      testsupport::MainWindowHarness h;
      h.Ui.MessageBoxAnswers.push_back(replace ? vcl::IDYES : vcl::IDNO);
      h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
        auto *form = static_cast<TISOConvertorForm *>(dialog);
        TypeNamesAndConvert(form, sources.For(c), old.Output);
        if (replace)
          return int(vcl::mrNone); // "Convert" ended the dialog
        ExpectStillOpenWith(form, sources.For(c), old.Output);
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        return int(vcl::mrNone);
      });
      h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
      ChooseToolsItem(*h.Form, MenuItem(*h.Form, c));
      ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
      EXPECT_EQ(h.Ui.MessageBoxes[0].Text, old.Question());
      EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "Query");
      EXPECT_EQ(h.Ui.MessageBoxes[0].Kind, vcl::Buttons::YesNo);
      if (!replace) {
        EXPECT_EQ(h.Ui.Modals.size(), 1u); // no conversion ran
        old.ExpectUnchanged();
      } else if (c.toBin) {
        ExpectValidMode1Bin(ReadWholeFile(old.Output), sources.IsoBytes);
        EXPECT_EQ(ReadWholeFile(old.Sheet),
                  "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n");
      } else {
        EXPECT_TRUE(ReadWholeFile(old.Output) == sources.IsoBytes);
      }
      EXPECT_EQ(testsupport::NamesIn(dir / "out"), OutputNames(c));
    }
  }
}

// A sheet alone where a BIN is to go is named in the question as well.
TEST(Converters, ASheetAloneBesideANewBinIsAskedAbout) {
  ScratchDir dir;
  const ConversionSources sources(dir);
  testsupport::WriteWholeFile(dir / "disc.cue", "mine");
  testsupport::MainWindowHarness h;
  h.Ui.MessageBoxAnswers.push_back(vcl::IDNO);
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    TypeNamesAndConvert(static_cast<TISOConvertorForm *>(dialog), sources.Iso, dir / "disc.bin");
    return int(vcl::mrCancel);
  });
  ChooseToolsItem(*h.Form, h.Form->ISOtoBIN1);
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, QString("'%1' has already been existed. Do you want to overwrite it?")
                                           .arg(QString::fromStdString(dir / "disc.cue")));
  EXPECT_EQ(ReadWholeFile(dir / "disc.cue"), "mine");
  EXPECT_FALSE(std::filesystem::exists(dir / "disc.bin"));
}

// Cancel during a conversion that replaces the user's files leaves them
// byte for byte, and no piece of the new output beside them.
TEST(Converters, CancelLeavesTheOutputItWasToReplaceAsItWas) {
  for (const auto &c : kConversions) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const ConversionSources sources(dir);
    ASSERT_TRUE(std::filesystem::create_directory(dir / "out"));
    const OldOutputs old(dir / "out", c);
    testsupport::MainWindowHarness h;
    testsupport::ConvertProgressHold held(60);
    h.Ui.MessageBoxAnswers.push_back(vcl::IDYES);
    h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
      TypeNamesAndConvert(static_cast<TISOConvertorForm *>(dialog), sources.For(c), old.Output);
      return int(vcl::mrNone);
    });
    h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
      auto *form = static_cast<TISOConvertProgressForm *>(dialog);
      held.Gate.WaitUntilArrived();
      form->show();
      QTest::mouseClick(form->CancelBitBtn, Qt::LeftButton);
      held.Gate.Release();
      return testsupport::WaitForModalResult(form);
    });
    ChooseToolsItem(*h.Form, MenuItem(*h.Form, c));
    ASSERT_EQ(h.Ui.Modals.size(), 2u);
    EXPECT_EQ(h.Ui.MessageBoxes.size(), 1u); // the question; a cancel reports nothing
    old.ExpectUnchanged();
    EXPECT_EQ(testsupport::NamesIn(dir / "out"), OutputNames(c));
  }
}

// An output folder that does not exist is named as such, and the dialog
// stays open with both names, to have the folder mended.
TEST(Converters, AMissingOutputFolderIsNamedAndTheDialogKeepsItsNames) {
  ScratchDir dir;
  const ConversionSources sources(dir);
  const std::string nowhere = dir / "nowhere", output = nowhere + "/disc.bin";
  testsupport::MainWindowHarness h;
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    auto *form = static_cast<TISOConvertorForm *>(dialog);
    TypeNamesAndConvert(form, sources.Iso, output);
    ExpectStillOpenWith(form, sources.Iso, output);
    // The name mended, "Convert" goes on.
    TypeNamesAndConvert(form, sources.Iso, dir / "disc.bin");
    return int(vcl::mrNone);
  });
  h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
  ChooseToolsItem(*h.Form, h.Form->ISOtoBIN1);
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, QString("The folder '%1' does not exist.").arg(QString::fromStdString(nowhere)));
  EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
  testsupport::ShootMessageBox(h.Ui.MessageBoxes[0], "gui-convert-missing-folder.png");
  ASSERT_EQ(h.Ui.Modals.size(), 2u);
  ExpectValidMode1Bin(ReadWholeFile(dir / "disc.bin"), sources.IsoBytes);
  EXPECT_FALSE(std::filesystem::exists(nowhere));
}

// A picture of the question as it is shown, with its Yes and No.
TEST(Converters, ScreenshotOfTheReplaceQuestion) {
  ScratchDir dir;
  const ConversionSources sources(dir);
  const OldOutputs old(dir.path(), kConversions[0]);
  testsupport::MainWindowHarness h;
  testsupport::ShownMessageBox shown;
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    auto *form = static_cast<TISOConvertorForm *>(dialog);
    vcl::UiScript *script = vcl::SetScript(nullptr);
    shown = testsupport::AnswerShownMessageBox([&] { TypeNamesAndConvert(form, sources.Iso, old.Output); },
                                               "gui-convert-replace-question.png", QMessageBox::No);
    vcl::SetScript(script);
    return int(vcl::mrCancel);
  });
  ChooseToolsItem(*h.Form, h.Form->ISOtoBIN1);
  EXPECT_EQ(shown.Text, old.Question());
  old.ExpectUnchanged();
}

TEST(Converters, CueSheetSitsBesideTheBin) {
  EXPECT_EQ(CueSheetPath("/a/img.old/disc.bin"), "/a/img.old/disc.cue");
  EXPECT_EQ(CueSheetPath("/a/img.old/disc"), "/a/img.old/disc.cue");
  EXPECT_EQ(CueSheetPath("disc.BIN"), "disc.cue");
}

// What BIN to ISO says of a source holding Form 2 sectors.
QString Form2Question(const std::string &bin) {
  return QString("'%1' holds Mode 2 Form 2 sectors (the MPEG files of a Video CD), which an ISO image cannot hold "
                 "whole: each of them would be cut to 2048 bytes. To keep them, open the image and save it with "
                 "File > Save As. Convert anyway?")
      .arg(QString::fromStdString(bin));
}

// One conversion typed into the dialog chosen from the Tools menu, with the
// answer to the one question it asks: Yes converts; No leaves the dialog
// open with its names (then Cancel ends it) and writes nothing.
void ConvertAnswering(testsupport::MainWindowHarness &h, QAction *item, const std::string &source,
                      const std::string &output, bool yes) {
  h.Ui.MessageBoxAnswers.push_back(yes ? vcl::IDYES : vcl::IDNO);
  h.Ui.ModalAnswers.push_back([source, output, yes](QDialog *dialog) {
    auto *form = static_cast<TISOConvertorForm *>(dialog);
    TypeNamesAndConvert(form, source, output);
    if (yes)
      return int(vcl::mrNone); // "Convert" ended the dialog
    ExpectStillOpenWith(form, source, output);
    QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
    return int(vcl::mrNone);
  });
  h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
  ChooseToolsItem(*h.Form, item);
}

// What Any format to BIN says of a source holding Form 2 sectors.
QString Form2IntoBinQuestion(const std::string &source) {
  return QString("'%1' holds Mode 2 Form 2 sectors (the MPEG files of a Video CD). The BIN image is one Mode 1 data "
                 "track, so each of them would be cut to 2048 bytes. To keep them, open the image and save it with "
                 "File > Save As. Convert anyway?")
      .arg(QString::fromStdString(source));
}

// A Video CD made by vcdimager, as its BIN (bare too) or its CUE sheet: BIN to ISO and
// both any-format conversions say that its Form 2 sectors would be cut and
// name the road that keeps them, before anything is written; No writes
// nothing, Yes converts. The ISO made anyway holds the MPEG file's records
// but not its sectors: extracting it names the file and why.
TEST(Converters, AVideoCdConvertedToIsoOrBinAsksBeforeItCutsTheMpegFiles) {
  testsupport::RequirePeer("vcdimager");
  testsupport::RequirePeer("ffmpeg");
  ScratchDir dir;
  const testsupport::PeerVideoCd disc = testsupport::MakePeerVideoCd(dir.path());
  const std::string iso = dir / "vcd.iso";
  // Without its sheet: its MPEG sectors, with their sync, are no audio.
  const std::string bare = dir / "bare-vcd.bin";
  ASSERT_TRUE(std::filesystem::copy_file(disc.bin, bare));
  const struct {
    QAction *TISOMakerForm::*item;
    std::string source, output;
    QString question;
  } roads[] = {{&TISOMakerForm::BINtoISO1, disc.bin, iso, Form2Question(disc.bin)},
               {&TISOMakerForm::Otherformatconvert1, disc.cue, dir / "cue.iso", Form2Question(disc.cue)},
               {&TISOMakerForm::Otherformatconvert1, disc.bin, dir / "bin.iso", Form2Question(disc.bin)},
               {&TISOMakerForm::AnyformattoBIN1, disc.cue, dir / "cue.bin", Form2IntoBinQuestion(disc.cue)},
               {&TISOMakerForm::AnyformattoBIN1, disc.bin, dir / "bin.bin", Form2IntoBinQuestion(disc.bin)},
               {&TISOMakerForm::BINtoISO1, bare, dir / "bare.iso", Form2Question(bare)}};
  for (const auto &road : roads) {
    for (const bool yes : {false, true}) {
      SCOPED_TRACE(road.output + (yes ? ": Yes" : ": No"));
      testsupport::MainWindowHarness h;
      ConvertAnswering(h, h.Form->*road.item, road.source, road.output, yes);
      ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
      EXPECT_EQ(h.Ui.MessageBoxes[0].Text, road.question);
      EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "Query");
      EXPECT_EQ(h.Ui.MessageBoxes[0].Kind, vcl::Buttons::YesNo);
      EXPECT_EQ(h.Ui.Modals.size(), yes ? 2u : 1u);
      EXPECT_EQ(std::filesystem::exists(road.output), yes);
      if (road.item == &TISOMakerForm::AnyformattoBIN1) {
        EXPECT_EQ(std::filesystem::exists(CueSheetPath(road.output)), yes);
      }
    }
  }

  testsupport::MainWindowHarness h;
  h.Ui.MessageBoxAnswers.push_back(vcl::IDCANCEL); // not as a Video CD, should it ask
  ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(iso)));
  h.Ui.MessageBoxes.clear();
  const std::string out = dir / "out";
  std::filesystem::create_directory(out);
  for (const char *language : {"English", "German"}) {
    const std::string suffix = std::string(language) == "English" ? "" : "-german";
    if (suffix.size())
      h.Form->LoadLanguage(language);
    h.Ui.MessageBoxes.clear();
    h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
      auto *form = static_cast<TISOExtractForm *>(dialog);
      EXPECT_TRUE(form->SelectPathName(QString::fromStdString(out)));
      form->AllRadioButton->setChecked(true);
      form->FolderCheckBox->setChecked(false);
      return int(vcl::mrOk);
    });
    h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
    QTest::mouseClick(h.Form->ToolButton11, Qt::LeftButton);
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    if (suffix.empty()) {
      EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
      EXPECT_EQ(h.Ui.MessageBoxes[0].Text,
                "ISO action is Failed\nRefused to extract '\\MPEGAV\\AVSEQ01.DAT': it is recorded in Mode 2 "
                "Form 2 sectors, which this image file does not hold");
    }
    testsupport::ShootMessageBox(h.Ui.MessageBoxes[0], ("gui-extract-form2-refused" + suffix + ".png").c_str());
    EXPECT_FALSE(std::filesystem::exists(out + "/MPEGAV/AVSEQ01.DAT"));
  }
}

// The conversions of an image with audio tracks, in each track-table
// format and as its BIN (with the sheet beside it that names it, and bare:
// its sound told by its sectors, which have no sync pattern, before its
// volume too; a sheet of one data track does not hide it), name the
// tracks whose sound would be lost (and, to ISO, the road that keeps them)
// before anything is written; No writes nothing, Yes converts. An ISO
// holds the audio sectors behind the data track cut to 2048 bytes each,
// and none of a BIN's music before it: the question says which tracks are
// cut and which are left out.
TEST(Converters, AnyFormatConversionsOfAnImageWithAudioTracksAskFirst) {
  ScratchDir dir;
  const ConversionSources sources(dir);
  const testsupport::DiscModel disc =
      testsupport::MakeDisc({testsupport::DiscTrack{1, false, 0, testsupport::EncodeDataTrack(sources.IsoBytes, 0)},
                             testsupport::DiscTrack{1, true, 0, testsupport::AudioTrack(300, 1)},
                             testsupport::DiscTrack{1, true, 0, testsupport::AudioTrack(200, 2)}});
  const std::string bare = dir / "bare.bin";
  const std::string cue = testsupport::WriteCueImage(disc, dir.path(), "mixed-cue");
  ASSERT_TRUE(std::filesystem::copy_file(dir / "mixed-cue.bin", bare));
  // A CD whose music comes first, bare, beside its own sheet and beside the
  // sheet of one data track written by hand for any BIN; a copy of a data +
  // audio CD that starts 150 sectors before its first track, its stored
  // gap silent and holding sound.
  const std::string data = disc.tracks[0].raw, music = disc.tracks[1].raw;
  testsupport::WriteWholeFile(dir / "ecd.bin", music + data);
  testsupport::WriteWholeFile(dir / "ecd-sheet.bin", music + data);
  testsupport::WriteWholeFile(dir / "ecd-sheet.cue", "FILE \"ecd-sheet.bin\" BINARY\n  TRACK 01 AUDIO\n"
                                                     "    INDEX 01 00:00:00\n  TRACK 02 MODE1/2352\n"
                                                     "    INDEX 01 00:04:00\n");
  testsupport::WriteWholeFile(dir / "ecd-hand.bin", music + data);
  testsupport::WriteWholeFile(dir / "ecd-hand.cue",
                              "FILE \"ecd-hand.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
  testsupport::WriteWholeFile(dir / "early.bin", std::string(150 * 2352, '\0') + data + music);
  const std::string gap = testsupport::AudioTrack(150, 3);
  testsupport::WriteWholeFile(dir / "early-sound.bin", gap + data + music);
  // The audio sectors behind the data track, which an ISO output holds cut
  // to 2048 bytes each: those a track-table reader serves (the first 2048
  // of each), or those a BIN's Mode 1 layout reads after each header.
  const auto cut = [](const std::string &audio, size_t offset) {
    std::string data;
    for (size_t at = 0; at < audio.size(); at += 2352)
      data += audio.substr(at + offset, 2048);
    return data;
  };
  const std::string behind = disc.tracks[1].raw + disc.tracks[2].raw;
  const struct {
    std::string path;
    QString tracks; // every audio track
    QString before; // those before the data track, which an ISO leaves out
    QString cutTracks;
    bool bin;
    std::string cutAudio; // what the ISO holds behind the data track
  } images[] = {{cue, "2, 3", "", "2, 3", false, cut(behind, 0)},
                {testsupport::WriteCcdImage(disc, dir.path(), "mixed-ccd"), "2, 3", "", "2, 3", false, cut(behind, 0)},
                {testsupport::WriteMdsImage(disc, dir.path(), "mixed-mds"), "2, 3", "", "2, 3", false, cut(behind, 0)},
                {testsupport::WriteNrgImage(disc, dir.path(), "mixed-nrg"), "2, 3", "", "2, 3", false, cut(behind, 0)},
                {dir / "mixed-cue.bin", "2, 3", "", "2, 3", true, cut(behind, 16)},
                {bare, "2", "", "2", true, cut(behind, 16)},
                {dir / "ecd.bin", "1", "1", "", true, ""},
                {dir / "ecd-sheet.bin", "1", "1", "", true, ""},
                {dir / "ecd-hand.bin", "1", "1", "", true, ""},
                {dir / "early.bin", "2", "", "2", true, cut(music, 16)},
                {dir / "early-sound.bin", "1, 3", "1", "3", true, cut(music, 16)}};
  const QString tail = " To keep them, save each of them as a WAV file first with the Extract Audio button of the "
                       "session list, which is shown when a CUE sheet, a CCD, MDS or NRG image or a disc is opened, "
                       "not a BIN on its own. Convert anyway?";
  const auto intoIso = [&tail](const std::string &path, const QString &before, const QString &cutTracks) {
    const QString source = QString::fromStdString(path);
    if (before.isEmpty())
      return QString("'%1' holds audio tracks (%2). An ISO image holds data sectors alone, so each of their sectors "
                     "would be cut to 2048 bytes of data and their sound lost.")
                 .arg(source, cutTracks) +
             tail;
    if (cutTracks.isEmpty())
      return QString("'%1' holds audio tracks (%2) before its data track. An ISO image holds the data track alone, "
                     "so they would be left out and their sound lost.")
                 .arg(source, before) +
             tail;
    return QString("'%1' holds audio tracks before its data track (%2) and behind it (%3). An ISO image starts at "
                   "the data track and holds data sectors alone, so the tracks before it would be left out, each "
                   "sector of those behind it would be cut to 2048 bytes of data, and the sound of all of them lost.")
               .arg(source, before, cutTracks) +
           tail;
  };
  const struct {
    QAction *TISOMakerForm::*item;
    const char *extension;
    bool binOnly;
  } conversions[] = {{&TISOMakerForm::AnyformattoBIN1, ".bin", false},
                     {&TISOMakerForm::Otherformatconvert1, ".iso", false},
                     {&TISOMakerForm::BINtoISO1, ".iso", true}};
  for (const auto &image : images) {
    for (const auto &conversion : conversions) {
      if (conversion.binOnly && !image.bin)
        continue;
      const bool intoBin = conversion.item == &TISOMakerForm::AnyformattoBIN1;
      const QString question =
          intoBin ? QString("'%1' holds audio tracks (%2). The BIN image is one Mode 1 data track, so their sound "
                            "would be turned into data sectors and lost. Convert anyway?")
                        .arg(QString::fromStdString(image.path), image.tracks)
                  : intoIso(image.path, image.before, image.cutTracks);
      for (const bool yes : {false, true}) {
        const std::string output =
            image.path + (conversion.binOnly ? ".b" : "") + (yes ? ".yes" : ".no") + conversion.extension;
        SCOPED_TRACE(output);
        testsupport::MainWindowHarness h;
        ConvertAnswering(h, h.Form->*conversion.item, image.path, output, yes);
        ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
        EXPECT_EQ(h.Ui.MessageBoxes[0].Text, question);
        EXPECT_EQ(h.Ui.MessageBoxes[0].Kind, vcl::Buttons::YesNo);
        EXPECT_EQ(std::filesystem::exists(output), yes);
        if (intoBin) {
          EXPECT_EQ(std::filesystem::exists(CueSheetPath(output)), yes);
        } else if (yes) {
          // The data track comes first, as it always has, the audio sectors
          // behind it follow cut to 2048 bytes, and nothing of the music
          // before it is there, as the question says.
          const std::string iso = ReadWholeFile(output);
          EXPECT_TRUE(iso == sources.IsoBytes + image.cutAudio);
        }
      }
    }
  }
  // The questions of a BIN whose music comes first, as they look, in
  // English and in German.
  for (const char *language : {"English", "German"}) {
    for (const char *name : {"ecd.bin", "early-sound.bin"}) {
      testsupport::MainWindowHarness h;
      h.Form->LoadLanguage(language);
      ConvertAnswering(h, h.Form->BINtoISO1, dir / name, dir / name + std::string(".shot.iso"), false);
      ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
      testsupport::ShootMessageBox(
          h.Ui.MessageBoxes[0], (std::string("gui-bin-to-iso-music-first-") + name + "-" + language + ".png").c_str());
      h.Form->LoadLanguage("English");
    }
  }
}

// A BIN of an Enhanced CD whose volume gives disc addresses, its music
// first: both conversions into an ISO copy it as its reader serves it,
// every sector in the place of its disc address, so that the volume's
// addresses hold in the ISO; the music is cut into it and the question
// says so. Before, BIN to ISO copied from the volume on, and the ISO's
// root lay 300 sectors from where its descriptor said.
TEST(Converters, ToIsoOfAMusicFirstBinOfDiscAddressesKeepsTheVolumesAddresses) {
  ScratchDir dir;
  testsupport::TinyIso disc(324);
  disc.Primary(316, 318);
  disc.Terminator(317);
  const std::string image(disc.bytes.begin(), disc.bytes.end());
  const std::string music = testsupport::AudioTrack(300, 6);
  const std::string bin = dir / "enhanced.bin";
  testsupport::WriteWholeFile(bin, music + testsupport::EncodeDataTrack(image.substr(300 * 2048), 300));
  std::string cutMusic;
  for (size_t sector = 18; sector < 300; ++sector)
    cutMusic += music.substr(sector * 2352 + 16, 2048);
  const QString tail = " To keep them, save each of them as a WAV file first with the Extract Audio button of the "
                       "session list, which is shown when a CUE sheet, a CCD, MDS or NRG image or a disc is opened, "
                       "not a BIN on its own. Convert anyway?";
  const QString question = "'%1' holds audio tracks (1). An ISO image holds data sectors alone, so each of their "
                           "sectors would be cut to 2048 bytes of data and their sound lost." +
                           tail;
  const std::string iso =
      std::string(16 * 2048, '\0') + image.substr(316 * 2048, 2 * 2048) + cutMusic + image.substr(300 * 2048);
  ASSERT_EQ(iso.size(), image.size());
  ASSERT_EQ(iso.substr(316 * 2048, 3 * 2048), image.substr(316 * 2048, 3 * 2048)); // descriptors, root
  for (QAction *TISOMakerForm::*item : {&TISOMakerForm::Otherformatconvert1, &TISOMakerForm::BINtoISO1}) {
    const std::string output = bin + (item == &TISOMakerForm::BINtoISO1 ? ".b.iso" : ".iso");
    SCOPED_TRACE(output);
    testsupport::MainWindowHarness h;
    ConvertAnswering(h, h.Form->*item, bin, output, true);
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Text, question.arg(QString::fromStdString(bin)));
    EXPECT_TRUE(ReadWholeFile(output) == iso);
  }
}

// An Enhanced CD kept as one BIN, session 2's volume made for LBA 11925:
// the sheet with the remark the disc read writes ("rd"), without it
// ("stored"), the sessions back to back ("joined"), and the BINs of the
// last two without their sheets ("bare-stored.bin", "bare-joined.bin");
// and a disc of two data sessions read into one BIN ("data", its sheet
// with the remark, and "bare-data.bin"), session 2's volume importing
// session 1's. In dir.
void WriteBinsOfSeveralSessions(const ScratchDir &dir) {
  testsupport::RequirePeer("genisoimage");
  auto iso = [&dir](const std::string &name, const std::string &options) {
    std::filesystem::create_directories(dir / name);
    testsupport::WriteWholeFile(dir / name + "/" + name + ".txt", "the files of " + name + "\n");
    testsupport::RunPeer("genisoimage -quiet -R -J " + options + " -o " + ShellQuote(dir / name + ".iso") + " " +
                         ShellQuote(dir / name) + " 2>&1");
    return ReadWholeFile(dir / name + ".iso");
  };
  const uint32_t second = testsupport::NextSessionStart(525);
  const std::string volume = iso("enhanced", "-C 0," + std::to_string(second));
  const testsupport::DiscModel enhanced =
      testsupport::MakeDisc({{1, true, 0, testsupport::AudioTrack(225, 51)},
                             {1, true, 0, testsupport::AudioTrack(300, 52)},
                             {2, false, second, testsupport::EncodeDataTrack(volume, second)}});
  testsupport::WriteCueImageWithLeadOuts(enhanced, dir.path(), "rd");
  testsupport::WriteCueImage(enhanced, dir.path(), "stored");
  testsupport::WriteCueImageBackToBack(enhanced, dir.path(), "joined");
  const std::string one = iso("one", "");
  const uint32_t two = testsupport::NextSessionStart(uint32_t(one.size() / 2048));
  const std::string both = iso("two", "-C 0," + std::to_string(two) + " -M " + ShellQuote(dir / "one.iso"));
  testsupport::WriteCueImageWithLeadOuts(
      testsupport::MakeDisc({{1, false, 0, testsupport::EncodeDataTrack(one, 0)},
                             {2, false, two, testsupport::EncodeDataTrack(both, two)}}),
      dir.path(), "data");
  for (const char *name : {"stored", "joined", "data"})
    std::filesystem::copy_file(dir / name + std::string(".bin"), dir / "bare-" + name + ".bin");
}

// A conversion's progress that nobody watches.
class Unwatched : public ConvertProgress {
public:
  bool Cancelled() override { return false; }
  void SetRange(int64_t) override {}
  void SetPosition(int64_t) override {}
};

// The ISO that Any format to ISO makes of the sheet at cue, and so of its
// BIN, which reads its system area as zeros.
std::string IsoOfSheet(const std::string &cue, bool ofItsBin = true) {
  Unwatched progress;
  EXPECT_EQ(AnyToIso({cue, cue + ".iso"}, progress), 0);
  const std::string iso = ReadWholeFile(cue + ".iso");
  return ofItsBin ? std::string(16 * 2048, '\0') + iso.substr(16 * 2048) : iso;
}

// A BIN of several sessions, beside its sheet or bare, whichever way it
// keeps the run between them (an Enhanced CD kept whole or back to back,
// a disc of two data sessions read into one file), converted through BIN
// to ISO and Any format to ISO (answering Yes to the question about its
// sound), gives the ISO that Any format to ISO of its sheet gives, but for
// the system area, which a BIN reads as zeros: every sector at its disc
// address, the last session's volume, whose files 7z extracts. Before, the back-to-back BIN was copied from its volume
// on, its root far past the ISO's end and no file readable, "done"; the BIN of data sessions gave session 1's volume
// alone.
TEST(Converters, ToIsoOfABinOfSeveralSessionsIsTheIsoOfItsSheet) {
  testsupport::RequirePeer("7z");
  ScratchDir dir;
  WriteBinsOfSeveralSessions(dir);
  const std::string enhanced = IsoOfSheet(dir / "stored.cue"), data = IsoOfSheet(dir / "data.cue");
  ASSERT_EQ(enhanced.size(), (11925 + ReadWholeFile(dir / "enhanced.iso").size() / 2048) * 2048);
  for (const auto &[iso, files] : {std::pair(dir / "stored.cue.iso", std::vector<std::string>{"enhanced.txt"}),
                                   std::pair(dir / "data.cue.iso", std::vector<std::string>{"one.txt", "two.txt"})}) {
    const std::string out = dir / "x-" + iso.substr(dir.path().size() + 1);
    testsupport::RunPeer("7z x -o" + ShellQuote(out) + " " + ShellQuote(iso) + " >/dev/null");
    for (const std::string &file : files)
      EXPECT_TRUE(std::filesystem::exists(out + "/" + file)) << iso << " " << file;
  }
  const struct {
    const char *bin;
    const std::string &iso;
    bool sound; // asks about it first
  } cases[] = {{"rd.bin", enhanced, true},     {"bare-stored.bin", enhanced, true},
               {"joined.bin", enhanced, true}, {"bare-joined.bin", enhanced, true},
               {"data.bin", data, false},      {"bare-data.bin", data, false}};
  for (const auto &c : cases)
    for (QAction *TISOMakerForm::*item : {&TISOMakerForm::BINtoISO1, &TISOMakerForm::Otherformatconvert1}) {
      const std::string output = dir / (std::string(c.bin) + (item == &TISOMakerForm::BINtoISO1 ? ".b.iso" : ".iso"));
      SCOPED_TRACE(output);
      testsupport::MainWindowHarness h;
      ConvertAnswering(h, h.Form->*item, dir / c.bin, output, true);
      EXPECT_EQ(h.Ui.MessageBoxes.size(), c.sound ? 1u : 0u);
      for (const vcl::MessageBoxCall &shown : h.Ui.MessageBoxes)
        EXPECT_EQ(shown.Caption, "Query") << shown.Text.toStdString();
      const std::string got = ReadWholeFile(output);
      EXPECT_EQ(got.size(), c.iso.size());
      EXPECT_TRUE(got == c.iso);
    }
}

// A BIN whose data track lies behind sound where no session of the disc
// could lie (its volume made for LBA 20000, not where the sound leaves it
// nor a session behind it) cannot tell where its sectors lay on the disc:
// BIN to ISO and Any format to ISO refuse it with the reason and write
// nothing. Before, each wrote an ISO whose root lay past its end, "done".
TEST(Converters, ToIsoOfABinWhoseRootWouldLiePastTheIsosEndIsRefused) {
  testsupport::RequirePeer("genisoimage");
  ScratchDir dir;
  std::filesystem::create_directories(dir / "files");
  testsupport::WriteWholeFile(dir / "files/readme.txt", "nowhere\n");
  testsupport::RunPeer("genisoimage -quiet -R -C 0,20000 -o " + ShellQuote(dir / "far.iso") + " " +
                       ShellQuote(dir / "files"));
  const std::string volume = ReadWholeFile(dir / "far.iso");
  const std::string bin = dir / "far.bin";
  testsupport::WriteWholeFile(bin, testsupport::AudioTrack(525, 61) + testsupport::EncodeDataTrack(volume, 525));
  const auto *root32 = reinterpret_cast<const uint8_t *>(volume.data()) + 16 * 2048 + 158;
  const uint32_t root = uint32_t(root32[0] | root32[1] << 8 | root32[2] << 16 | root32[3] << 24);
  const uint32_t sectors = uint32_t(volume.size() / 2048);
  ASSERT_GT(root, 20000u);
  for (QAction *TISOMakerForm::*item : {&TISOMakerForm::BINtoISO1, &TISOMakerForm::Otherformatconvert1}) {
    const std::string output = bin + (item == &TISOMakerForm::BINtoISO1 ? ".b.iso" : ".iso");
    SCOPED_TRACE(output);
    testsupport::MainWindowHarness h;
    ConvertAnswering(h, h.Form->*item, bin, output, true);
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 2u);
    EXPECT_EQ(h.Ui.MessageBoxes[1].Caption, "ERROR");
    EXPECT_EQ(h.Ui.MessageBoxes[1].Text,
              QString::fromStdString("ISO action is Failed\n'" + bin +
                                     "' holds a volume whose root directory lies at "
                                     "sector " +
                                     std::to_string(root) + ", past the end of the " + std::to_string(sectors) +
                                     " sectors an image of it would hold: where its sectors "
                                     "lay on the disc cannot be told, and nothing was written"));
    EXPECT_FALSE(std::filesystem::exists(output));
    if (item == &TISOMakerForm::BINtoISO1)
      testsupport::ShootMessageBox(h.Ui.MessageBoxes[1], "gui-convert-root-past-end.png");
  }
}

// BIN to ISO of bin into output through the window, its question answered
// yes or no, with the failAt-th read of bin failing (0: none; onward: and
// every read after it): the message boxes the window showed, and in *reads
// (when given) the reads of bin the run made.
std::vector<vcl::MessageBoxCall> BinToIsoFailing(const std::string &bin, const std::string &output, bool yes,
                                                 unsigned failAt, bool onward, size_t *reads = nullptr) {
  testsupport::MainWindowHarness h;
  testsupport::FailingReadsHere failing(bin, failAt, onward);
  ConvertAnswering(h, h.Form->BINtoISO1, bin, output, yes);
  const size_t made = failing.End();
  if (reads)
    *reads = made;
  return h.Ui.MessageBoxes;
}

// BIN to ISO of an Enhanced CD kept as one BIN with the run between its
// sessions stored reads the BIN as a flaky disk serves it: one read failing,
// in turn, is tried again and the ISO is the one made without the failure;
// reads failing for good from there on end in an error box naming the BIN
// (and the sector, where the conversion met it), and nothing is written.
// The tracer counts each thread's reads on its own, so a count past those
// of the window's thread (the question) and of the conversion's fails
// none. Before, one failure while the BIN was looked at for its volume of
// disc addresses made the conversion copy the volume alone from its stored
// start, its root past its end, without a word.
TEST(Converters, BinToIsoOfSessionsReadsAFailedReadAgainAndNamesOneThatKeepsFailing) {
  testsupport::RequirePeer("strace");
  ScratchDir dir;
  WriteBinsOfSeveralSessions(dir);
  const std::string iso = IsoOfSheet(dir / "stored.cue"), bin = dir / "bare-stored.bin", output = dir / "out.iso";
  size_t reads = 0;
  ASSERT_EQ(BinToIsoFailing(bin, output, true, 0, false, &reads).size(), 1u);
  ASSERT_TRUE(ReadWholeFile(output) == iso);
  ASSERT_GT(reads, 0u);
  size_t namedBySector = 0; // errors of the conversion itself
  for (unsigned n : testsupport::ReadsToFail(reads))
    for (const bool onward : {false, true}) {
      SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + (onward ? " on" : "") + " fails");
      std::filesystem::remove(output);
      const std::vector<vcl::MessageBoxCall> shown = BinToIsoFailing(bin, output, true, n, onward);
      ASSERT_FALSE(shown.empty());
      if (shown.back().Caption != "ERROR") {
        EXPECT_FALSE(onward && shown.size() != 1u);
        EXPECT_TRUE(ReadWholeFile(output) == iso) << shown.back().Text.toStdString();
        continue;
      }
      EXPECT_TRUE(onward);
      EXPECT_TRUE(shown.back().Text.contains(QString::fromStdString("'" + bin + "' could not be read")))
          << shown.back().Text.toStdString();
      const bool bySector = shown.back().Text.startsWith("Fail to read the ISO file\n'" + QString::fromStdString(bin) +
                                                         "' could not be read whole: sector ");
      if (bySector && namedBySector++ == 0)
        testsupport::ShootMessageBox(shown.back(), "gui-convert-bin-read-error.png");
      EXPECT_FALSE(std::filesystem::exists(output));
    }
  EXPECT_GT(namedBySector, 0u);
}

// The judgement behind BIN to ISO's question reads the BIN as a flaky disk
// serves it: one read failing, in turn, is tried again and the question is
// asked as without the failure; reads failing for good name the BIN in an
// error box, and nothing is converted. Before, one failure was taken for
// "no audio" and the sound was cut to data without a word.
TEST(Converters, BinToIsoAsksAsWithoutAReadThatFailsOnceAndNamesAReadThatKeepsFailing) {
  testsupport::RequirePeer("strace");
  ScratchDir dir;
  const ConversionSources sources(dir);
  const std::string bare = dir / "bare.bin";
  testsupport::WriteWholeFile(bare,
                              testsupport::EncodeDataTrack(sources.IsoBytes, 0) + testsupport::AudioTrack(300, 1));
  const QString question = QString("'%1' holds audio tracks (2). An ISO image holds data sectors alone, so each of "
                                   "their sectors would be cut to 2048 bytes of data and their sound lost. To keep "
                                   "them, save each of them as a WAV file first with the Extract Audio button of the "
                                   "session list, which is shown when a CUE sheet, a CCD, MDS or NRG image or a disc "
                                   "is opened, not a BIN on its own. Convert anyway?")
                               .arg(QString::fromStdString(bare));
  const std::string output = dir / "out.iso";
  size_t reads = 0;
  const std::vector<vcl::MessageBoxCall> asked = BinToIsoFailing(bare, output, false, 0, false, &reads);
  ASSERT_EQ(asked.size(), 1u);
  ASSERT_EQ(asked[0].Text, question);
  ASSERT_GT(reads, 0u);
  for (unsigned n : testsupport::ReadsToFail(reads)) {
    SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) + " fails");
    for (const bool onward : {false, true}) {
      const std::vector<vcl::MessageBoxCall> shown = BinToIsoFailing(bare, output, false, n, onward);
      ASSERT_EQ(shown.size(), 1u);
      if (!onward) {
        EXPECT_EQ(shown[0].Text, question);
      } else {
        EXPECT_EQ(shown[0].Caption, "ERROR");
        EXPECT_TRUE(shown[0].Text.contains(QString::fromStdString("'" + bare + "' could not be read")))
            << shown[0].Text.toStdString();
        if (n == 1)
          testsupport::ShootMessageBox(shown[0], "gui-convert-judgement-read-error.png");
      }
      EXPECT_FALSE(std::filesystem::exists(output));
    }
  }
}

// An output that is a folder, or a file of the image open in the window
// (its name, a hard link to it, the data file of an open CUE image, the
// .img and .sub of a CCD image, the data file of an MDS image, an NRG
// image; the sheet and the BIN of an audio CD image open in the audio view,
// the .img of one kept as a CCD), is refused by name before anything runs,
// by every converter, whatever the answer to a question would be: the
// dialog keeps its names and every file stays as it was.
TEST(Converters, AFolderOrAFileOfTheOpenImageIsRefusedAsOutput) {
  ScratchDir dir;
  const ConversionSources sources(dir);
  const std::string open = dir / "open.iso", link = dir / "link.iso", folder = dir / "folder.iso";
  testsupport::WriteWholeFile(open, sources.IsoBytes);
  ASSERT_EQ(::link(open.c_str(), link.c_str()), 0);
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const testsupport::DiscModel disc =
      testsupport::MakeDisc({testsupport::DiscTrack{1, false, 0, testsupport::EncodeDataTrack(sources.IsoBytes, 0)}});
  const std::string cue = testsupport::WriteCueImage(disc, dir.path(), "opencue");
  const std::string ccd = testsupport::WriteCcdImage(disc, dir.path(), "openccd");
  const std::string mds = testsupport::WriteMdsImage(disc, dir.path(), "openmds");
  const std::string nrg = testsupport::WriteNrgImage(disc, dir.path(), "opennrg");
  const testsupport::DiscModel sound =
      testsupport::MakeDisc({testsupport::DiscTrack{1, true, 0, testsupport::AudioTrack(200, 5)},
                             testsupport::DiscTrack{1, true, 0, testsupport::AudioTrack(150, 6)}});
  const std::string audioCue = testsupport::WriteCueImage(sound, dir.path(), "audiocue");
  const std::string audioCcd = testsupport::WriteCcdImage(sound, dir.path(), "audioccd");
  const std::string imageFiles[] = {open,
                                    dir / "opencue.bin",
                                    dir / "openccd.img",
                                    dir / "openccd.sub",
                                    dir / "openmds.mdf",
                                    nrg,
                                    audioCue,
                                    dir / "audiocue.bin",
                                    audioCcd,
                                    dir / "audioccd.img",
                                    dir / "audioccd.sub"};
  std::map<std::string, std::string> before;
  for (const std::string &file : imageFiles)
    before[file] = ReadWholeFile(file);
  const QString folderText = QString("'%1' is a folder. Type or choose the name of a file to write.");
  const QString ownText = QString("'%1' is a file of the image open in this window. Choose another output file.");
  const struct {
    std::string opened, output;
    QString text;
    QAction *TISOMakerForm::*item = &TISOMakerForm::Otherformatconvert1;
  } cases[] = {{"", folder, folderText},
               {open, open, ownText},
               {open, link, ownText},
               {cue, dir / "opencue.bin", ownText},
               {ccd, dir / "openccd.img", ownText},
               {ccd, dir / "openccd.sub", ownText},
               {mds, dir / "openmds.mdf", ownText},
               {nrg, nrg, ownText},
               {audioCue, dir / "audiocue.bin", ownText, &TISOMakerForm::ISOtoBIN1},
               {audioCue, audioCue, ownText},
               {audioCue, dir / "audiocue.bin", ownText},
               {audioCue, dir / "audiocue.bin", ownText, &TISOMakerForm::AnyformattoBIN1},
               {audioCcd, dir / "audioccd.img", ownText, &TISOMakerForm::AnyformattoBIN1}};
  for (const auto &c : cases) {
    for (const int answer : {vcl::IDNO, vcl::IDYES}) {
      SCOPED_TRACE(c.output + (answer == vcl::IDYES ? ": Yes" : ": No"));
      testsupport::MainWindowHarness h;
      if (!c.opened.empty()) {
        h.Ui.ModalAnswers.push_back([](QDialog *) { return int(vcl::mrOk); }); // a track-table image's session
        ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(c.opened)));
        h.Ui.ModalAnswers.clear();
        h.Ui.Modals.clear();
      }
      if (c.opened == audioCue || c.opened == audioCcd) {
        ASSERT_EQ(h.Form->GetImageMode(), vcl::kAudioCDMode);
      }
      // Should a question be asked, it gets this answer, and the conversion
      // runs to its end.
      h.Ui.MessageBoxAnswers.push_back(answer);
      h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
        auto *form = static_cast<TISOConvertorForm *>(dialog);
        TypeNamesAndConvert(form, sources.Iso, c.output);
        ExpectStillOpenWith(form, sources.Iso, c.output);
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        return int(vcl::mrNone);
      });
      h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
      ChooseToolsItem(*h.Form, h.Form->*c.item);
      ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
      EXPECT_EQ(h.Ui.MessageBoxes[0].Text, c.text.arg(QString::fromStdString(c.output)));
      EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
      EXPECT_EQ(h.Ui.Modals.size(), 1u); // no conversion ran
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  for (const std::string &file : imageFiles)
    EXPECT_TRUE(ReadWholeFile(file) == before[file]) << file;
  EXPECT_EQ(std::filesystem::hard_link_count(open), 2u);
}

// A name holding "%s" is named as it is in the question, the sheet's too.
TEST(Converters, ANameHoldingAPlaceholderIsNamedAsItIs) {
  ScratchDir dir;
  const ConversionSources sources(dir);
  const std::string bin = dir / "a%sb.bin", sheet = dir / "a%sb.cue";
  testsupport::WriteWholeFile(bin, "mine");
  testsupport::WriteWholeFile(sheet, "mine");
  testsupport::MainWindowHarness h;
  h.Ui.MessageBoxAnswers.push_back(vcl::IDNO);
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    TypeNamesAndConvert(static_cast<TISOConvertorForm *>(dialog), sources.Iso, bin);
    return int(vcl::mrCancel);
  });
  ChooseToolsItem(*h.Form, h.Form->ISOtoBIN1);
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text,
            QString("'%1' and its CUE sheet '%2' already exist. Do you want to replace both?")
                .arg(QString::fromStdString(bin), QString::fromStdString(sheet)));
}

// Pictures of the converters' new messages, in English and in German.
TEST(Converters, ScreenshotsOfTheOutputRefusalsAndTheLossQuestions) {
  ScratchDir dir;
  const ConversionSources sources(dir);
  // A Mode 2 BIN of the ISO, one sector behind its volume descriptor marked Form 2.
  std::string bin = testsupport::RawDataSectors({sources.IsoBytes.begin(), sources.IsoBytes.end()}, 0, 2);
  bin[20 * kRawSectorBytes + 18] = bin[20 * kRawSectorBytes + 22] = 0x20;
  testsupport::WriteWholeFile(dir / "form2.bin", bin);
  const testsupport::DiscModel disc =
      testsupport::MakeDisc({testsupport::DiscTrack{1, false, 0, testsupport::EncodeDataTrack(sources.IsoBytes, 0)},
                             testsupport::DiscTrack{1, true, 0, testsupport::AudioTrack(300, 1)}});
  const std::string cue = testsupport::WriteCueImage(disc, dir.path(), "mixed");
  ASSERT_TRUE(std::filesystem::create_directory(dir / "folder.bin"));
  for (const char *language : {"English", "German"}) {
    testsupport::MainWindowHarness h;
    if (std::string(language) != "English")
      h.Form->LoadLanguage(language);
    h.Ui.ModalAnswers.push_back([](QDialog *) { return int(vcl::mrOk); }); // the session
    ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(cue)));
    h.Ui.ModalAnswers.clear();
    const struct {
      QAction *item;
      std::string source, output;
      const char *shot;
    } roads[] = {{h.Form->BINtoISO1, dir / "form2.bin", dir / "out.iso", "gui-convert-form2-question"},
                 {h.Form->AnyformattoBIN1, cue, dir / "out.bin", "gui-convert-audio-question"},
                 {h.Form->AnyformattoBIN1, dir / "form2.bin", dir / "out.bin", "gui-convert-form2-bin-question"},
                 {h.Form->Otherformatconvert1, cue, dir / "out.iso", "gui-convert-audio-iso-question"},
                 {h.Form->ISOtoBIN1, sources.Iso, dir / "mixed.bin", "gui-convert-open-image-output"},
                 {h.Form->ISOtoBIN1, sources.Iso, dir / "folder.bin", "gui-convert-folder-output"}};
    for (const auto &road : roads) {
      h.Ui.MessageBoxes.clear();
      h.Ui.MessageBoxAnswers.push_back(vcl::IDNO);
      h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
        TypeNamesAndConvert(static_cast<TISOConvertorForm *>(dialog), road.source, road.output);
        return int(vcl::mrCancel);
      });
      ChooseToolsItem(*h.Form, road.item);
      ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u) << road.shot;
      const std::string file = std::string(road.shot) + (std::string(language) == "English" ? "" : "-german") + ".png";
      testsupport::ShootMessageBox(h.Ui.MessageBoxes[0], file.c_str());
      h.Ui.MessageBoxAnswers.clear();
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out.iso"));
  EXPECT_FALSE(std::filesystem::exists(dir / "out.bin"));
}

} // namespace
