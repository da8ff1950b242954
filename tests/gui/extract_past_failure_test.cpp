// Extractions from the window of five files whose third holds one sector
// that does not read, on a CD and a DVD in emulated drives: every file is
// selected with Ctrl+A in the list and extracted with the toolbar's
// Extract, the menu's, a drop onto the Explorer pane or a drag to another
// program. The run goes on past the third file: the others come out byte
// for byte, the third is not there, and one message at the end names it
// with its sector. Onto a disk that fills up in the third file the run
// stops there, and the message names it and the two files never tried;
// the two extracted before stay whole and nothing else is left.
// thread lane: the extraction runs on a worker thread.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "engine/device/drive_list.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/extract_form.h"
#include "gui/dialogs/extract_notify_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/drag_data.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/emudisc_tool.h"
#include "support/emulated_media.h"
#include "support/failing_extraction.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/small_disk.h"
#include "support/temp_path_override.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ShellQuote;

// The image, and a CD and a DVD pressed of it in drives that cannot read
// one sector in the middle of 3.bin.
struct FiveFiles {
  testsupport::ScratchDir dir;
  testsupport::ScratchDir temp;
  testsupport::TempPathOverride tempPath{temp.path()};
  const testsupport::EntryTree source = testsupport::MakeFiveFilesIso(dir.path());
  uint32_t bad = 0; // the sector that does not read
  std::unique_ptr<testsupport::MainWindowHarness> h;
  std::set<std::string> tried; // the files the extraction started

  FiveFiles() {
    for (const char *profile : {"cd-rom", "dvd-rom"})
      testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " press " + ShellQuote(dir / profile) +
                           " --from " + ShellQuote(dir / "five.iso") + " --profile " + profile);
    OrvekISOControl image;
    EXPECT_EQ(image.OpenImage((dir / "five.iso").c_str(), 0, nullptr, nullptr), 0);
    const OrvekISONodeObject *third = image.Root ? image.Root->FindChild("3.bin") : nullptr;
    EXPECT_NE(third, nullptr);
    if (third)
      bad = third->StartSector + third->SectorCount / 2;
    testsupport::WriteWholeFile(dir / "drives", "vendor=ORVEK product=\"EMU BADCD\" kind=reader medium=\"" +
                                                    (dir / "cd-rom") + "\" read_errors=" + std::to_string(bad) +
                                                    "\nvendor=ORVEK product=\"EMU BADDVD\" kind=reader medium=\"" +
                                                    (dir / "dvd-rom") + "\" read_errors=" + std::to_string(bad) + "\n");
    TISOExtractNotifyForm::ProgressHook = [this](const char *name, uint64_t done) {
      if (done == 0)
        tried.insert(name);
    };
  }
  ~FiveFiles() {
    h.reset();
    TISOExtractNotifyForm::ProgressHook = nullptr;
  }

  TISOMakerForm &Form() { return *h->Form; }
  testsupport::ScriptedUi &Ui() { return h->Ui; }

  // A fresh window with the disc in the drive named opened through File >
  // Open CD/DVD Driver, or the image file itself when drive is null.
  void Open(const char *drive) {
    h = std::make_unique<testsupport::MainWindowHarness>();
    if (drive) {
      testsupport::OpenDiscInDrive(*h, drive);
    } else {
      ASSERT_TRUE(Form().OpenImageByName(QString::fromStdString(dir / "five.iso")));
      testsupport::ShowForUse(*h);
    }
    tried.clear();
    // Every row, as a person selects them.
    Form().ISOListView->setFocus();
    QTest::keyClick(Form().ISOListView, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(Form().ISOListView->selectionModel()->selectedRows().size(), 5);
  }

  // Answers the extract-to dialog: the folder, the selected rows.
  void AnswerExtractTo(const std::string &folder) {
    Ui().ModalAnswers.push_back([folder](QDialog *dialog) {
      auto *form = static_cast<TISOExtractForm *>(dialog);
      EXPECT_TRUE(form->SelectPathName(QString::fromStdString(folder)));
      EXPECT_TRUE(form->SelRadioButton->isChecked());
      form->FolderCheckBox->setChecked(false);
      return int(vcl::mrOk);
    });
    Ui().ModalAnswers.push_back(testsupport::WaitForModalResult);
  }
};

struct Road {
  const char *name;
  bool handsOn; // what came out stays in the folder (not a drag's temp folder)
  std::function<void(FiveFiles &, const std::string &out)> run;
};

const Road kRoads[] = {
    {"toolbar Extract", true,
     [](FiveFiles &f, const std::string &out) {
       f.AnswerExtractTo(out);
       f.Form().ToolButton11->click();
     }},
    {"menu Extract", true,
     [](FiveFiles &f, const std::string &out) {
       f.AnswerExtractTo(out);
       f.Form().Extract1->trigger();
     }},
    {"drop onto the Explorer pane", true,
     [](FiveFiles &f, const std::string &out) {
       testsupport::ShowExplorerFolder(f.Form(), out, int(testsupport::EntriesBelow(out).size()));
       testsupport::ListDrag drag(f.Form());
       f.Ui().ModalAnswers.push_back(testsupport::WaitForModalResult);
       QAbstractItemView *pane = f.Form().ExploreShellList;
       EXPECT_TRUE(testsupport::DropOn(pane, drag.data.get(), QPoint(5, pane->viewport()->height() - 3)));
       QApplication::processEvents();
     }},
    {"drag to another program", false,
     [](FiveFiles &f, const std::string &) {
       testsupport::ListDrag drag(f.Form());
       f.Ui().ModalAnswers.push_back(testsupport::WaitForModalResult);
       // What failed is not handed on, nor what came with it.
       EXPECT_TRUE(drag.data->data("text/uri-list").isEmpty());
       QApplication::processEvents();
     }},
};

TEST(ExtractPastFailure, TheFilesAfterAnUnreadableOneComeOutAndOneMessageNamesIt) {
  FiveFiles f;
  for (const char *drive : {"EMU BADCD", "EMU BADDVD"}) {
    for (const Road &road : kRoads) {
      SCOPED_TRACE(std::string(drive) + ", " + road.name);
      testsupport::EnvOverride drives("ORVEK_DRIVES", (f.dir / "drives").c_str());
      ASSERT_EQ(InitDeviceLayer(), 256);
      ReleaseDrives();
      f.Open(drive);
      ASSERT_FALSE(::testing::Test::HasFatalFailure());
      const std::string out = f.dir / "out";
      fs::remove_all(out);
      fs::create_directory(out);

      road.run(f, out);

      EXPECT_EQ(f.tried, (std::set<std::string>{"1.bin", "2.bin", "3.bin", "4.bin", "5.bin"}))
          << (f.Ui().MessageBoxes.empty() ? std::string() : f.Ui().MessageBoxes[0].Text.toStdString());
      ASSERT_EQ(f.Ui().MessageBoxes.size(), 1u);
      const QString shown = f.Ui().MessageBoxes[0].Text;
      EXPECT_EQ(f.Ui().MessageBoxes[0].Caption, "ERROR");
      EXPECT_TRUE(shown.contains(QString("'\\3.bin' could not be read whole: sector %1 ").arg(f.bad)))
          << shown.toStdString();
      for (const char *whole : {"1.bin", "2.bin", "4.bin", "5.bin"})
        EXPECT_FALSE(shown.contains(whole)) << whole << "\n" << shown.toStdString();
      testsupport::EntryTree expected;
      if (road.handsOn)
        for (const char *whole : {"1.bin", "2.bin", "4.bin", "5.bin"})
          expected[whole] = f.source.at(whole);
      testsupport::ExpectOnlyEntriesBelow(out, expected);
      f.h.reset();
      ShutdownDeviceLayer();
    }
  }
}

TEST(ExtractPastFailure, AFullDiskStopsTheRunAndTheMessageNamesTheFilesNotTried) {
  FiveFiles f;
  const std::string image = f.dir / "five.iso";
  for (const Road &road : kRoads) {
    if (!road.handsOn)
      continue; // a drag's temp folder lies on the temp disk
    SCOPED_TRACE(road.name);
    testsupport::SmallDisk disk(4 << 20);
    // Room for the first two files and part of the third.
    ASSERT_TRUE(disk.FillLeaving("filler", 2 * 300000 + 3000 + 100000));
    f.Open(nullptr);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    road.run(f, disk.path());

    EXPECT_EQ(f.tried, (std::set<std::string>{"1.bin", "2.bin", "3.bin"}));
    ASSERT_EQ(f.Ui().MessageBoxes.size(), 1u);
    const QString shown = f.Ui().MessageBoxes[0].Text;
    EXPECT_EQ(f.Ui().MessageBoxes[0].Caption, "ERROR");
    EXPECT_EQ(shown, "Entries not extracted: 3\n\n"
                     "'\\3.bin': No enough disk space!\n"
                     "'\\4.bin' was not extracted: the disk was full before it\n"
                     "'\\5.bin' was not extracted: the disk was full before it");
    // For looking at: the one box that lists what did not come out.
    if (&road == &kRoads[0])
      testsupport::ShootMessageBox(f.Ui().MessageBoxes[0], "gui-extract-disk-full.png");
    testsupport::ExpectOnlyEntriesBelow(disk.path(), {{"1.bin", f.source.at("1.bin")},
                                                      {"2.bin", f.source.at("2.bin")},
                                                      {"filler", testsupport::ReadWholeFile(disk / "filler")}});
    f.h.reset();
  }
}

} // namespace
