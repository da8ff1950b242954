// Extractions from the window whose source goes bad in the middle of the
// second of three files: an opened ISO image file that is cut there (a
// share that dropped), and a CD or a DVD in an emulated drive whose sectors
// from there on do not read. Extract (the menu's, of the whole image; the
// toolbar's, of the selected rows), a drop of the rows onto the Explorer
// pane and a drag to another program each show the error, naming the file
// and the sector and listing what was not extracted, and leave nothing that
// looks whole and is not: no cut file, no empty file for an entry never
// read, no folder made for them, no work file, no temp folder. The user's
// own file under such a name keeps its bytes; the file extracted whole
// before the failure stays.
// thread lane: the extraction runs on a worker thread.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QRadioButton>
#include <QToolButton>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/device/drive_list.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/extract_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/drag_data.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/emudisc_tool.h"
#include "support/emulated_media.h"
#include "support/failing_extraction.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/temp_path_override.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ShellQuote;

const char kMine[] = "the user's own file";

// The image, made by vesk, and a CD and a DVD pressed of it in drives that
// cannot read them from the middle of b.bin on.
struct FailingSources {
  testsupport::ScratchDir dir;
  testsupport::ScratchDir temp;
  testsupport::TempPathOverride tempPath{temp.path()};
  const testsupport::EntryTree source = testsupport::MakeThreeFilesAndAFolderIso(dir.path());
  uint32_t badFrom = 0; // the first sector that does not read
  std::unique_ptr<testsupport::MainWindowHarness> h;

  FailingSources() {
    for (const char *profile : {"cd-rom", "dvd-rom"})
      testsupport::RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " press " + ShellQuote(dir / profile) +
                           " --from " + ShellQuote(dir / "disc.iso") + " --profile " + profile);
    h = std::make_unique<testsupport::MainWindowHarness>();
    EXPECT_TRUE(h->Form->OpenImageByName(QString::fromStdString(dir / "disc.iso")));
    const OrvekISONodeObject *b = h->Form->ImageControl->Root->FindChild("b.bin");
    EXPECT_NE(b, nullptr);
    if (b)
      badFrom = b->StartSector + b->SectorCount / 2;
    const uint32_t sectors = uint32_t(fs::file_size(dir / "disc.iso") / 2048);
    std::string bad;
    for (uint32_t sector = badFrom; sector < sectors; ++sector)
      bad += (bad.empty() ? "" : ",") + std::to_string(sector);
    testsupport::WriteWholeFile(dir / "drives", "vendor=ORVEK product=\"EMU BADCD\" kind=reader medium=\"" +
                                                    (dir / "cd-rom") + "\" read_errors=" + bad +
                                                    "\nvendor=ORVEK product=\"EMU BADDVD\" kind=reader medium=\"" +
                                                    (dir / "dvd-rom") + "\" read_errors=" + bad + "\n");
    h.reset();
  }
  ~FailingSources() { h.reset(); }

  TISOMakerForm &Form() { return *h->Form; }
  testsupport::ScriptedUi &Ui() { return h->Ui; }

  // A fresh window with the source opened: the image file cut inside b.bin
  // once it is open (no drive named), or the disc in the drive named
  // through File > Open CD/DVD Driver.
  void Open(const char *drive) {
    h = std::make_unique<testsupport::MainWindowHarness>();
    if (drive) {
      testsupport::OpenDiscInDrive(*h, drive);
    } else {
      fs::copy_file(dir / "disc.iso", dir / "cut.iso", fs::copy_options::overwrite_existing);
      ASSERT_TRUE(Form().OpenImageByName(QString::fromStdString(dir / "cut.iso")));
      ASSERT_EQ(truncate((dir / "cut.iso").c_str(), off_t(badFrom) * 2048), 0);
      testsupport::ShowForUse(*h);
    }
  }

  void SelectRows(const QStringList &names) {
    QItemSelectionModel *selection = Form().ISOListView->selectionModel();
    selection->clearSelection();
    for (const QString &name : names) {
      const int row = int(testsupport::ShownNames(Form()).indexOf(name));
      ASSERT_GE(row, 0) << name.toStdString();
      selection->select(Form().ISOListModel->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }

  // Answers the extract-to dialog: the folder, replacing what stands there.
  void AnswerExtractTo(const std::string &folder, bool all) {
    Ui().ModalAnswers.push_back([folder, all](QDialog *dialog) {
      auto *form = static_cast<TISOExtractForm *>(dialog);
      EXPECT_TRUE(form->SelectPathName(QString::fromStdString(folder)));
      if (all)
        form->AllRadioButton->setChecked(true);
      form->OWCheckBox->setChecked(true);
      form->FolderCheckBox->setChecked(false);
      return int(vcl::mrOk);
    });
    Ui().ModalAnswers.push_back(testsupport::WaitForModalResult);
  }

  // Temp folders other than the window's own.
  std::vector<std::string> DragFoldersMade() {
    std::vector<std::string> found = testsupport::TempFoldersIn(temp.path());
    const std::string own = Form().TempFolder.GetData();
    found.erase(std::remove(found.begin(), found.end(), own), found.end());
    return found;
  }
};

TEST(FailedExtraction, LeavesNothingLookingWholeOnEveryRoad) {
  FailingSources s;
  // The list shows folders first, and its rows are extracted in that order:
  // the folder d, whose file lies past the failure, is left to the whole
  // image's extraction.
  const QStringList rows = {"a.bin", "b.bin", "c.bin"};
  const struct Road {
    const char *name;
    bool reachesAll; // goes on past b.bin to the entries after it
    std::function<void(FailingSources &, const std::string &out)> run;
  } roads[] = {
      {"menu Extract of the whole image", true,
       [](FailingSources &f, const std::string &out) {
         f.AnswerExtractTo(out, true);
         f.Form().Extract1->trigger();
       }},
      {"toolbar Extract of the selected rows", false,
       [&rows](FailingSources &f, const std::string &out) {
         f.SelectRows(rows);
         f.AnswerExtractTo(out, false);
         f.Form().ToolButton11->click();
       }},
      {"drop onto the Explorer pane", false,
       [&rows](FailingSources &f, const std::string &out) {
         testsupport::ShowExplorerFolder(f.Form(), out, 1);
         f.SelectRows(rows);
         testsupport::ListDrag drag(f.Form());
         // The user's c.bin is asked about first; Yes replaces it if the
         // extraction reaches it whole.
         f.Ui().ModalAnswers.push_back([](QDialog *) { return int(vcl::mrYes); });
         f.Ui().ModalAnswers.push_back(testsupport::WaitForModalResult);
         QAbstractItemView *pane = f.Form().ExploreShellList;
         EXPECT_TRUE(testsupport::DropOn(pane, drag.data.get(), QPoint(5, pane->viewport()->height() - 3)));
         QApplication::processEvents();
       }},
      {"drag to another program", false,
       [&rows](FailingSources &f, const std::string &) {
         f.SelectRows(rows);
         testsupport::ListDrag drag(f.Form());
         f.Ui().ModalAnswers.push_back(testsupport::WaitForModalResult);
         EXPECT_TRUE(drag.data->data("text/uri-list").isEmpty());
         QApplication::processEvents();
         // Nothing was handed on, so nothing of the extraction is kept.
         EXPECT_TRUE(f.DragFoldersMade().empty()) << testing::PrintToString(f.DragFoldersMade());
       }},
  };
  for (const char *drive : {static_cast<const char *>(nullptr), "EMU BADCD", "EMU BADDVD"}) {
    for (const Road &road : roads) {
      SCOPED_TRACE(std::string(drive ? drive : "image file") + ", " + road.name);
      testsupport::EnvOverride drives("ORVEK_DRIVES", (s.dir / "drives").c_str());
      if (drive) {
        ASSERT_EQ(InitDeviceLayer(), 256);
        ReleaseDrives();
      }
      s.Open(drive);
      ASSERT_FALSE(::testing::Test::HasFatalFailure());
      const std::string out = s.dir / "out";
      fs::remove_all(out);
      fs::create_directory(out);
      testsupport::WriteWholeFile(out + "/c.bin", kMine);

      road.run(s, out);

      ASSERT_EQ(s.Ui().MessageBoxes.size(), 1u);
      const QString shown = s.Ui().MessageBoxes[0].Text;
      EXPECT_EQ(s.Ui().MessageBoxes[0].Caption, "ERROR");
      EXPECT_TRUE(shown.contains(QString("'\\b.bin' could not be read whole: sector %1 ").arg(s.badFrom)))
          << shown.toStdString();
      if (road.reachesAll) {
        // Each entry not extracted is listed.
        for (const char *entry : {"'\\c.bin'", "'\\d\\e.bin'"})
          EXPECT_TRUE(shown.contains(entry)) << entry << "\n" << shown.toStdString();
      }
      // a.bin came out whole (the drag to another program's temp folder
      // went); of the rest only the user's file is there.
      testsupport::EntryTree expected = {{"c.bin", kMine}};
      if (std::string(road.name) != "drag to another program")
        expected["a.bin"] = s.source.at("a.bin");
      testsupport::ExpectOnlyEntriesBelow(out, expected);
      s.h.reset();
      if (drive)
        ShutdownDeviceLayer();
    }
  }
}

} // namespace
