// The main window driven headless: opening images made by peers and by the
// engine, the session chooser, the error box, the command line, and the
// list's sorting, renaming, deleting, selecting and drops from outside.
// thread lane: the image an opened one replaces is deleted on a background thread.
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <gtest/gtest.h>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/dialog_factory.h"
#include "gui/dialogs/iso_multi_sel_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/vcl/format_thousands.h"
#include "gui/vcl/property_by_name.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/tiny_iso.h"
#include "support/track_table_images.h"

namespace {

using testsupport::MainWindowHarness;
using testsupport::ScratchDir;
using testsupport::ShownNames;
using testsupport::ShownRows;

TEST(MainWindow, StartsWithAnEmptyNewImage) {
  MainWindowHarness h;
  EXPECT_EQ(h.Form->objectName(), "ISOMakerForm");
  EXPECT_EQ(h.Form->windowTitle(), "Orvek ISO Maker - New image file");
  EXPECT_EQ(h.Form->ISOTreeView->topLevelItemCount(), 1);
  EXPECT_TRUE(ShownNames(*h.Form).isEmpty());
  EXPECT_EQ(h.Form->StatusPanels[2]->text(), "0 files  0 bytes");
  EXPECT_EQ(h.Form->fcLabel1->text(), "Max. 700M (10G for DVD)");
  EXPECT_EQ(h.Form->CapabilityProgressBar->maximum(), 360000);
  // The temp folder is private to this window and goes with it.
  const std::string temp = h.Form->TempFolder.GetData();
  ASSERT_FALSE(temp.empty());
  // TempFolder belongs to the form, so its path was first copied into the std::string temp. The
  // access check after the delete looks the folder up through that copy.
  delete h.Form;
  h.Form = nullptr;
  // access with F_OK returns nonzero when nothing exists at the path. This passes only if deleting
  // the window removed its temp folder.
  EXPECT_NE(access(temp.c_str(), F_OK), 0);
}

// findChildren searches every descendant by object name. A count of exactly one per name means a
// lookup by that name, such as FindComponent below, cannot pick the wrong widget.
TEST(MainWindow, EveryComponentIsFoundByItsOneName) {
  MainWindowHarness h;
  for (const char *name : {"ISOToolBar",     "ToolButton1",       "CapabilityLabel",  "CapabilityProgressBar",
                           "fcLabel1",       "ISOViewerGroup",    "ISOPageGroup",     "PTGroup5",
                           "ToolBar3",       "ISOTreeView",       "Splitter3",        "PTGroup6",
                           "ToolBar2",       "ISOListView",       "DIPageGroup",      "PTGroup9",
                           "ToolBar4",       "DITreeView",        "Splitter4",        "PTGroup10",
                           "ToolBar5",       "DIListView",        "ViewerSplitter",   "WEViewerGroup",
                           "PTGroup3",       "ExploreShellTree",  "Splitter2",        "PTGroup4",
                           "ExploreToolBar", "ExploreShellCombo", "ExploreShellList", "ExploreToolButton",
                           "ISOStatusBar",   "RefreshTimer",      "MainMenu1",        "Open1",
                           "Explorer1",      "Toolbar1"})
    EXPECT_EQ(h.Form->findChildren<QObject *>(name).size(), 1) << name;
  // A language file reaches the list's column captions and the form's caption.
  EXPECT_TRUE(vcl::SetPropertyByName(vcl::FindComponent(h.Form, "ISOListView"), "Columns.2.Caption", "Typ"));
  // Section 2 of the list's header is the column whose caption the "Columns.2.Caption" property
  // path set. The change must show in the model's header data, not only in some stored property.
  EXPECT_EQ(h.Form->ISOListView->model()->headerData(2, Qt::Horizontal).toString(), "Typ");
  EXPECT_TRUE(vcl::SetPropertyByName(vcl::FindComponent(h.Form, "ISOMakerForm"), "Caption", "X"));
  EXPECT_EQ(h.Form->windowTitle(), "X");
}

// One parameter per image source: what names the test instance, make builds an image inside the
// scratch folder and returns its path, and peerLbas decides whether the LBA column is checked
// against isoinfo.
struct PeerCase {
  const char *what;
  std::string (*make)(const ScratchDir &);
  bool peerLbas; // isoinfo lists the same tree the window shows
};

class OpensPeerImages : public ::testing::TestWithParam<PeerCase> {};

// All three peers are required for every case, even when make uses only one. The HasFatalFailure
// check stops the test if any RequirePeer call recorded a fatal failure.
TEST_P(OpensPeerImages, TreeAndListShowNamesSizesDatesAndLbas) {
  for (const char *tool : {"xorriso", "genisoimage", "isoinfo"})
    testsupport::RequirePeer(tool);
  ASSERT_FALSE(HasFatalFailure());
  ScratchDir dir;
  const std::string image = GetParam().make(dir);
  MainWindowHarness h;
  ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(image)));
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  EXPECT_EQ(h.Form->windowTitle(), QString::fromStdString("Orvek ISO Maker - " + image));
  auto rows = ShownRows(*h.Form);
  QStringList names = ShownNames(*h.Form);
  // Folders first, then files, each by name.
  ASSERT_GE(names.size(), 2);
  // Folders are listed before files, so the folder docs must be row 0.
  EXPECT_EQ(names[0], "docs");
  EXPECT_TRUE(names.contains("top.bin"));
  for (const auto &row : rows) {
    if (row.Name == "top.bin") {
      // A 3-byte file shows its plain byte count. Its timestamp is shown to the minute, in
      // year-month-day order.
      EXPECT_EQ(row.Size, "3");
      EXPECT_EQ(row.Time, "2021-03-04 05:06");
    }
    if (row.Name == "docs") {
      EXPECT_EQ(row.Type, "Directory");
      EXPECT_EQ(row.Size, "");
    }
  }
  // The LBA cell may carry thousands separators, e.g. "1,234". They are removed before toUInt, and
  // the result is compared by name with the root LBAs isoinfo reports. Names isoinfo does not list
  // are skipped.
  if (GetParam().peerLbas) {
    const auto lbas = testsupport::PeerRootLbas(image);
    for (const auto &row : rows) {
      if (lbas.count(row.Name.toStdString())) {
        EXPECT_EQ(QString(row.Lba).remove(',').toUInt(), lbas.at(row.Name.toStdString())) << row.Name.toStdString();
      }
    }
  }
  // The tree holds the folders only.
  QTreeWidgetItem *root = h.Form->ISOTreeView->topLevelItem(0);
  // The root's tree item has one child because the image's root holds one folder; files never get
  // tree items.
  ASSERT_EQ(root->childCount(), 1);
  EXPECT_EQ(root->child(0)->text(0), "docs");
  ASSERT_TRUE(testsupport::ShowPath(*h.Form, "/docs"));
  ASSERT_EQ(ShownRows(*h.Form).size(), 2u);
  // Row 1 is the larger file in docs, shown with a thousands separator: 5000 becomes "5,000".
  EXPECT_EQ(ShownRows(*h.Form)[1].Size, "5,000");
  EXPECT_EQ(h.Form->StatusPanels[2]->text(),
            QString("2 files  %1 bytes").arg(FormatThousands(int64_t(h.Form->ListedFolder->ChildBytes))));
  // The folder total is 5000 bytes of file data plus one 2048-byte sector for the folder, 5000 +
  // 2048 = 7048, so the panel text starts with "2 files  7,048".
  EXPECT_TRUE(h.Form->StatusPanels[2]->text().startsWith("2 files  7,048")) << "5000 bytes and one sector of folder";
}

// The lambda names each instance by PeerCase::what, e.g. Peers/OpensPeerImages/...xorriso, so
// failures say which image maker they came from.
INSTANTIATE_TEST_SUITE_P(Peers, OpensPeerImages,
                         ::testing::Values(PeerCase{"xorriso", testsupport::MakeXorrisoTwoSessionImage, true},
                                           PeerCase{"genisoimage_udf", testsupport::MakeUdfImage, false},
                                           PeerCase{"engine", testsupport::MakeEngineImage, true}),
                         [](const auto &info) { return std::string(info.param.what); });

// The xorriso image has two sessions. Seeing second.txt in the list shows that the last session's
// tree is the one opened.
TEST(MainWindow, SecondSessionOfXorrisoImageIsShown) {
  testsupport::RequirePeer("xorriso");
  ASSERT_FALSE(HasFatalFailure());
  ScratchDir dir;
  MainWindowHarness h;
  ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(testsupport::MakeXorrisoTwoSessionImage(dir))));
  EXPECT_TRUE(ShownNames(*h.Form).contains("second.txt"));
}

// 40000 bytes of 'x' are no image. The open must fail with a single OK-only error box. The
// ImageControl pointer and the title must stay those of the new image, so a failed open replaces
// nothing.
TEST(MainWindow, CorruptFileShowsTheEngineErrorAndKeepsTheImage) {
  ScratchDir dir;
  testsupport::WriteWholeFile(dir / "junk.iso", std::string(40000, 'x'));
  MainWindowHarness h;
  OrvekISOControl *before = h.Form->ImageControl;
  EXPECT_FALSE(h.Form->OpenImageByName(QString::fromStdString(dir / "junk.iso")));
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, "Can't find the file or file isn't CD image file!");
  EXPECT_EQ(h.Ui.MessageBoxes[0].Kind, vcl::Buttons::Ok);
  EXPECT_EQ(h.Form->ImageControl, before);
  EXPECT_EQ(h.Form->windowTitle(), "Orvek ISO Maker - New image file");
}

// File > Open of an image whose root holds two records in a row whose
// identifier lengths say 200 bytes, more than either record holds: the
// image opens with its other file, and the window names both entries as
// unreadable, by the identifiers they hold.
TEST(MainWindow, RecordsWhoseIdentifiersOverrunThemAreNamedAtTheOpen) {
  // TinyIso builds the image sector by sector. The volume descriptors start at sector 16, as ISO
  // 9660 places them, with the terminator right after it. The root directory goes in sector 18,
  // which Primary is given as its second argument.
  ScratchDir dir;
  testsupport::TinyIso iso(24);
  iso.Primary(16, 18);
  iso.Terminator(17);
  testsupport::Bytes a = testsupport::TinyIso::Record("A.;1", 19, 1, false);
  testsupport::Bytes b = testsupport::TinyIso::Record("B.;1", 20, 1, false);
  // Byte 32 of an ISO 9660 directory record is the length of its identifier. Setting it to 200 in
  // both A and B makes each claim more identifier bytes than the record holds. C is left intact,
  // so it is the one entry that can be read.
  a[32] = b[32] = 200;
  iso.Directory(18, 18, {a, b, testsupport::TinyIso::Record("C.;1", 21, 1, false)});
  iso.Save(dir / "overrun.iso");
  MainWindowHarness h;
  h.Ui.FileAnswers = {QString::fromStdString(dir / "overrun.iso")};
  h.Form->Open1->trigger();
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
  // The text names the count of unreadable entries (2) and only the first of them, \A.;1, by the
  // identifier it holds.
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text,
            "The image has entries that could not be read; saving would lose them.\n2 entries of the image could "
            "not be read, and a save would drop them; extract what can be read instead. The first: \\A.;1: Found "
            "an invalid file entry in the ISO file!");
  testsupport::ShootMessageBox(h.Ui.MessageBoxes[0], "gui-overrun-records.png");
  // Only C survives the open. Its shown name drops the ";1" version and the trailing dot of
  // "C.;1".
  EXPECT_EQ(ShownNames(*h.Form), QStringList{"C"});
}

// Images a container reader refuses say why, below the numbered text: File,
// Open of a CUE sheet whose second track starts past the end of its BIN,
// of a CloneCD image whose .img was cut, and of a sheet with one BIN per
// track (the common rip layout), which is not taken.
TEST(MainWindow, RefusedContainerImagesNameTheReadersReason) {
  testsupport::RequirePeer("genisoimage");
  ASSERT_FALSE(HasFatalFailure());
  ScratchDir dir;
  testsupport::RunPeer("mkdir -p " + testsupport::ShellQuote(dir / "files"));
  testsupport::WriteWholeFile(dir / "files/a.txt", "a");
  testsupport::RunPeer("genisoimage -quiet -o " + testsupport::ShellQuote(dir / "data.iso") + " " +
                       testsupport::ShellQuote(dir / "files"));
  const std::string iso = testsupport::ReadWholeFile(dir / "data.iso");
  // The disc has a data track carrying the genisoimage output and an audio track. The hand-written
  // t2.bin below is 300 raw sectors of 2352 bytes.
  const testsupport::DiscModel disc =
      testsupport::MakeDisc({testsupport::DiscTrack{1, false, 0, testsupport::EncodeDataTrack(iso, 0)},
                             testsupport::DiscTrack{1, true, 0, testsupport::AudioTrack(300, 1)}});
  // cut keeps exactly the data track's raw bytes: iso.size()/2048 sectors of 2352 bytes each. For
  // a 2048×N byte ISO that is N×2352 bytes, so anything past the first track, such as track 2,
  // starts beyond the end of the file.
  const auto cut = [&](const std::string &file) {
    testsupport::WriteWholeFile(file, testsupport::ReadWholeFile(file).substr(0, iso.size() / 2048 * 2352));
  };
  const std::string cue = testsupport::WriteCueImage(disc, dir.path(), "cut");
  cut(dir / "cut.bin");
  const std::string ccd = testsupport::WriteCcdImage(disc, dir.path(), "clone");
  cut(dir / "clone.img");
  testsupport::WriteWholeFile(dir / "t1.bin", testsupport::EncodeDataTrack(iso, 0));
  testsupport::WriteWholeFile(dir / "t2.bin", std::string(300 * 2352, '\1'));
  testsupport::WriteWholeFile(dir / "rip.cue", "FILE \"t1.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                               "FILE \"t2.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
  // Each case pairs a container with the reader's reason. The window shows that reason on the line
  // after the generic open error.
  const struct {
    std::string path, reason;
  } cases[] = {
      {cue, "Track 2 of the CUE sheet starts past the end of its data file " + (dir / "cut.bin")},
      {ccd, "The tracks of " + ccd + " do not fit its data file"},
      {dir / "rip.cue", "CUE sheet line 4: the sheet names more than one data file; only one is supported"},
  };
  MainWindowHarness h;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    // One harness is reused for all three files. Clearing the recorded boxes lets each case expect
    // exactly one. Checking the title shows that no refused container replaced the new image.
    h.Ui.MessageBoxes.clear();
    h.Ui.FileAnswers = {QString::fromStdString(c.path)};
    h.Form->Open1->trigger();
    ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
    EXPECT_EQ(h.Ui.MessageBoxes[0].Text,
              QString::fromStdString("Can't find the file or file isn't CD image file!\n" + c.reason));
    EXPECT_EQ(h.Form->windowTitle(), "Orvek ISO Maker - New image file");
  }
}

// choose is the 1-based session the answer picks: the first case shows FIRST.TXT, the second
// SECOND.TXT.
TEST(MainWindow, TwoSessionCueAsksThroughTheSessionChooser) {
  ScratchDir dir;
  const std::string cue = testsupport::MakeTwoSessionCue(dir);
  struct Case {
    int choose; // 0 cancels
    const char *shown;
  } cases[] = {{1, "FIRST.TXT"}, {2, "SECOND.TXT"}};
  for (const Case &c : cases) {
    MainWindowHarness h;
    int preset = 0;
    h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
      auto *form = static_cast<TISOMultiSelForm *>(dialog);
      // preset records the session the chooser had selected when it opened. It is expected to be
      // 2, the last of the two sessions.
      preset = form->SelectedSession;
      EXPECT_EQ(form->SessionTreeView->topLevelItemCount(), 2);
      QTreeWidgetItem *session = form->SessionTreeView->topLevelItem(c.choose - 1);
      form->SessionTreeView->setCurrentItem(session->child(0));
      // With a track selected, OK is disabled. A direct OkBtnClick must also leave the modal
      // result at mrNone, so the click handler itself refuses tracks, not only the button state.
      EXPECT_FALSE(form->OkBtn->isEnabled()); // a track is no session
      form->OkBtnClick();
      EXPECT_EQ(form->GetModalResult(), vcl::mrNone);
      form->SessionTreeView->setCurrentItem(session);
      EXPECT_TRUE(form->OkBtn->isEnabled());
      form->OkBtnClick();
      return form->GetModalResult();
    });
    ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(cue)));
    ASSERT_EQ(h.Ui.Modals.size(), 1u);
    EXPECT_EQ(h.Ui.Modals[0].Name, "ISOMultiSelForm");
    EXPECT_EQ(h.Ui.Modals[0].Caption, "Select session from  multiple session image file.");
    EXPECT_EQ(preset, 2);
    EXPECT_EQ(ShownNames(*h.Form), QStringList{c.shown});
  }
  // Cancel gives up the track-table open; the generic reader still finds a volume.
  MainWindowHarness h;
  // No answer is queued for this harness. The chooser is still shown once, the open reports
  // failure, and a single message box is recorded.
  EXPECT_FALSE(h.Form->OpenImageByName(QString::fromStdString(cue)));
  EXPECT_EQ(h.Ui.Modals.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes.size(), 1u);
}

// A factory whose save question is answered by the test and counted.
struct CountingDialogs : DialogFactory {
  // The constructor installs this object as the dialog factory and keeps the one it replaced. The
  // destructor puts that one back, so the object must be destroyed before the harness that relies
  // on the previous factory.
  CountingDialogs() : previous(SetDialogFactory(this)) {}
  ~CountingDialogs() override { SetDialogFactory(previous); }
  int RunSaveQuery(QWidget *) override {
    ++saveQueries;
    return saveAnswer;
  }
  DialogFactory *previous;
  int saveQueries = 0;
  // With mrNo the save question is answered "don't save", so an open goes on to replace the image.
  int saveAnswer = vcl::mrNo;
};

TEST(MainWindow, OpenCommandAndExplorerDoubleClickTakeTheOpenRoad) {
  testsupport::RequirePeer("xorriso");
  ASSERT_FALSE(HasFatalFailure());
  ScratchDir dir;
  const std::string image = testsupport::MakeEngineImage(dir);
  const std::string upper = dir / "COPY.ISO";
  testsupport::RunPeer("cp " + testsupport::ShellQuote(image) + " " + testsupport::ShellQuote(upper));
  MainWindowHarness h;
  CountingDialogs dialogs;
  // Open: the file dialog, then the save question; Cancel there ends the command.
  h.Ui.FileAnswers = {QString::fromStdString(image), QString::fromStdString(image)};
  dialogs.saveAnswer = vcl::mrCancel;
  // Cancel at the save question ends the command, so the title still names the new image. After
  // the two clicks, two save questions have been counted.
  h.Form->Open1Click();
  EXPECT_EQ(h.Form->windowTitle(), "Orvek ISO Maker - New image file");
  dialogs.saveAnswer = vcl::mrNo;
  h.Form->Open1Click();
  EXPECT_EQ(h.Form->windowTitle(), QString::fromStdString("Orvek ISO Maker - " + image));
  ASSERT_EQ(h.Ui.FileDialogs.size(), 2u);
  EXPECT_TRUE(h.Ui.FileDialogs[0].Filter.contains("VCD/SVCD image files(*.cue) (*.cue)"));
  EXPECT_EQ(h.Ui.FileDialogs[0].DefaultExt, "iso");
  EXPECT_EQ(dialogs.saveQueries, 2);
  // The Explorer pane: an ISO file and a CUE sheet ask to save first (each
  // replaces the image); a text file is the desktop's.
  EXPECT_TRUE(h.Form->ExploreShellList_oldDblClickOpen(QString::fromStdString(upper)));
  EXPECT_EQ(dialogs.saveQueries, 3);
  EXPECT_EQ(h.Form->windowTitle(), QString::fromStdString("Orvek ISO Maker - " + upper));
  EXPECT_TRUE(h.Form->ExploreShellList_oldDblClickOpen(QString::fromStdString(testsupport::MakeTwoSessionCue(dir))));
  EXPECT_EQ(dialogs.saveQueries, 4);
  EXPECT_FALSE(h.Form->ExploreShellList_oldDblClickOpen(QString::fromStdString(dir / "notes.txt")));
}

TEST(MainWindow, CommandLineOpensItsImage) {
  testsupport::RequirePeer("xorriso");
  ASSERT_FALSE(HasFatalFailure());
  ScratchDir dir;
  const std::string image = testsupport::MakeEngineImage(dir);
  MainWindowHarness h;
  h.Form->RunCommandLine({"OrvekISO", QString::fromStdString(image)});
  EXPECT_EQ(h.Form->windowTitle(), QString::fromStdString("Orvek ISO Maker - " + image));
  EXPECT_FALSE(h.Form->QuitRequested());
  MainWindowHarness burner;
  // With the /CDBURNER switch the window asks to quit and does not open the image, so its title
  // stays that of a new image.
  burner.Form->RunCommandLine({"OrvekISO", "/CDBURNER", QString::fromStdString(image)});
  EXPECT_TRUE(burner.Form->QuitRequested());
  EXPECT_EQ(burner.Form->windowTitle(), "Orvek ISO Maker - New image file");
}

// A window showing the root of a new image holding the given files (name,
// size) and a folder "sub".
struct EditedImage {
  ScratchDir dir;
  MainWindowHarness h;
  // Each file is written with size bytes of 'a' and added through the engine. The folder sub is
  // created afterwards. RebuildImageTree then brings the tree and list up to date with the
  // engine's root.
  explicit EditedImage(const std::vector<std::pair<std::string, size_t>> &files) {
    for (const auto &[name, size] : files) {
      testsupport::WriteWholeFile(dir / name, std::string(size, 'a'));
      EXPECT_EQ(h.Form->ImageControl->Root->AddPath((dir / name).c_str(), nullptr), 0);
    }
    OrvekISONodeTree *sub = nullptr;
    h.Form->ImageControl->Root->NewFolder(&sub, "sub");
    h.Form->RebuildImageTree();
  }
  OrvekISONodeTree &Root() { return *h.Form->ImageControl->Root; }
  // The selection is cleared once, then each row is added with Select (not ClearAndSelect), so the
  // listed rows accumulate. Row numbers follow the list's current order, where sub is row 0.
  void SelectRows(std::initializer_list<int> rows) {
    QItemSelectionModel *selection = h.Form->ISOListView->selectionModel();
    selection->clearSelection();
    for (int row : rows)
      selection->select(h.Form->ISOListModel->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
};

// The default order lists sub first, then files with a, b and C ignoring case. A click on column 0
// reverses the whole order, folders included. Column 1 orders by size: a 10 < C 500 < b 3000. A
// second click on column 1 flips it to descending.
TEST(ListView, SortClicksOrderByColumnAndFlipDirection) {
  EditedImage e({{"b.txt", 3000}, {"a.txt", 10}, {"C.txt", 500}});
  EXPECT_EQ(ShownNames(*e.h.Form), (QStringList{"sub", "a.txt", "b.txt", "C.txt"}));
  e.h.Form->ISOListViewColumnClick(0);
  EXPECT_EQ(ShownNames(*e.h.Form), (QStringList{"C.txt", "b.txt", "a.txt", "sub"}));
  e.h.Form->ISOListViewColumnClick(1);
  EXPECT_EQ(ShownNames(*e.h.Form), (QStringList{"sub", "a.txt", "C.txt", "b.txt"}));
  EXPECT_EQ(e.h.Form->ISOListView->header()->sortIndicatorSection(), 1);
  e.h.Form->ISOListViewColumnClick(1);
  EXPECT_EQ(ShownNames(*e.h.Form), (QStringList{"b.txt", "C.txt", "a.txt", "sub"}));
  // The engine's own child order is what the list shows.
  EXPECT_STREQ(e.Root().Children[0]->Name.GetData(), "b.txt");
}

// Under the C locale names are shown in the order of their character codes
// (capitals before small letters); the list sorts plain ASCII names by
// their bytes with the first 16 held apart, so names alike in their first
// 16 bytes, and a name that begins another, are in the table too. A name
// with other letters takes the collator's keys and lands in the same order.
TEST(ListView, NamesUnderTheCLocaleAreInCharacterCodeOrder) {
  struct Case {
    std::vector<std::pair<std::string, size_t>> files;
    QStringList ascending;
  } cases[] = {
      {{{"b.txt", 1},
        {"file_000000000000010.dat", 1},
        {"a.txt", 1},
        {"_x", 1},
        {"file_00000000000001", 1},
        {"C.txt", 1},
        {"file_000000000000002.dat", 1},
        {"Z", 1}},
       {"sub", "C.txt", "Z", "_x", "a.txt", "b.txt", "file_000000000000002.dat", "file_00000000000001",
        "file_000000000000010.dat"}},
      {{{"b.txt", 1}, {"\xc3\xa9.txt", 1}, {"B.txt", 1}}, {"sub", "B.txt", "b.txt", "\u00e9.txt"}},
  };
  for (const Case &c : cases) {
    // The default locale is saved and restored inside each iteration, and only EXPECTs run
    // between, so a failing check cannot leave the C locale set for later tests.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    EditedImage e(c.files);
    QStringList descending = c.ascending;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(ShownNames(*e.h.Form), c.ascending);
    e.h.Form->ISOListViewColumnClick(0);
    EXPECT_EQ(ShownNames(*e.h.Form), descending);
    QLocale::setDefault(before);
  }
}

TEST(ListView, RenameRefusesEmptyAndExistingNames) {
  EditedImage e({{"a.txt", 1}, {"b.txt", 1}});
  auto *model = e.h.Form->ISOListModel;
  // Row 0 is the folder sub, so a.txt is row 1.
  const QModelIndex a = model->index(1, 0);
  ASSERT_EQ(a.data().toString(), "a.txt");
  EXPECT_FALSE(model->setData(a, "", Qt::EditRole));
  // Name clashes ignore case: "B.TXT" meets b.txt, and "A.txt" counts as a clash with a.txt's own
  // name. Each refusal records one ERROR box and leaves the name unchanged.
  EXPECT_FALSE(model->setData(a, "B.TXT", Qt::EditRole));
  EXPECT_FALSE(model->setData(a, "A.txt", Qt::EditRole)); // its own name in other letters counts
  ASSERT_EQ(e.h.Ui.MessageBoxes.size(), 3u);
  EXPECT_EQ(e.h.Ui.MessageBoxes[0].Text, "Name can not be empty!");
  EXPECT_EQ(e.h.Ui.MessageBoxes[1].Text, "B.TXT has already been existed!");
  EXPECT_EQ(e.h.Ui.MessageBoxes[2].Text, "A.txt has already been existed!");
  for (const auto &box : e.h.Ui.MessageBoxes)
    EXPECT_EQ(box.Caption, "ERROR");
  EXPECT_EQ(a.data().toString(), "a.txt");
  EXPECT_TRUE(model->setData(a, "c;1.txt", Qt::EditRole));
  // The shown name keeps only the part before ';', so "c;1.txt" is listed as "c".
  EXPECT_EQ(a.data().toString(), "c");
  // A folder's tree item follows its new name.
  EXPECT_TRUE(model->setData(model->index(0, 0), "renamed", Qt::EditRole));
  EXPECT_EQ(e.h.Form->ISOTreeView->topLevelItem(0)->child(0)->text(0), "renamed");
}

TEST(ListView, DeleteKeyRemovesSelectedRowsButNotSystemObjects) {
  EditedImage e({{"a.txt", 3000}, {"b.txt", 1}, {"c.txt", 1}});
  e.Root().FindChild("c.txt")->State |= NODE_STATE_SYSTEM;
  const uint32_t used = e.h.Form->ImageControl->UsedSectors;
  // Rows 0, 1 and 3 are sub, a.txt and c.txt. c.txt carries NODE_STATE_SYSTEM and stays, so b.txt
  // and c.txt remain. The root's tree item loses sub, and removing the 3000-byte a.txt lowers
  // UsedSectors.
  e.SelectRows({0, 1, 3});
  ASSERT_TRUE(e.h.Form->ISOListViewKeyDown(Qt::Key_Delete, Qt::NoModifier));
  EXPECT_EQ(ShownNames(*e.h.Form), (QStringList{"b.txt", "c.txt"}));
  EXPECT_EQ(e.h.Form->ISOTreeView->topLevelItem(0)->childCount(), 0);
  EXPECT_LT(e.h.Form->ImageControl->UsedSectors, used);
}

TEST(ListView, CtrlASelectsAllRowsAndDoubleClickOpensFromTheTempFolder) {
  EditedImage e({{"a.txt", 5}, {"b.txt", 1}});
  ASSERT_TRUE(e.h.Form->ISOListViewKeyDown(Qt::Key_A, Qt::ControlModifier));
  // Ctrl+A selects all three rows, the folder sub and the two files.
  EXPECT_EQ(e.h.Form->ISOListView->selectionModel()->selectedRows().size(), 3);
  e.SelectRows({1});
  // Double-clicking the file row writes a.txt into the window's temp folder and hands that copy to
  // the desktop. The recorded document path and its 5 bytes "aaaaa" confirm both steps.
  e.h.Form->ISOListViewDblClick();
  const QString temp = QString::fromUtf8(e.h.Form->TempFolder.GetData());
  ASSERT_EQ(e.h.Ui.OpenedDocuments.size(), 1u);
  EXPECT_EQ(e.h.Ui.OpenedDocuments[0], temp + "/a.txt");
  EXPECT_EQ(testsupport::ReadWholeFile((temp + "/a.txt").toStdString()), "aaaaa");
  // A folder row shows that folder.
  e.SelectRows({0});
  e.h.Form->ISOListViewDblClick();
  EXPECT_STREQ(e.h.Form->ListedFolder->Name.GetData(), "sub");
}

// The returned QMimeData is the caller's to delete. The tests below hold it in a unique_ptr.
QMimeData *FileDrop(const std::vector<std::string> &paths) {
  auto *data = new QMimeData;
  QList<QUrl> urls;
  for (const auto &path : paths)
    urls << QUrl::fromLocalFile(QString::fromStdString(path));
  data->setUrls(urls);
  return data;
}

// The drop order is folder, a, b, c, and only b.txt clashes, so the query is asked exactly once.
// mrNoToAll keeps the old 1-byte b.txt. mrYes replaces it with the 3-byte "new". mrCancel stops
// the drop at b.txt, so c.txt is never added.
TEST(Drops, FilesFromOutsideAreAddedWithTheOverwriteQueryOnAClash) {
  ScratchDir outside;
  for (const char *name : {"a.txt", "b.txt", "c.txt"})
    testsupport::WriteWholeFile(outside / name, "new");
  testsupport::RunPeer("mkdir -p " + testsupport::ShellQuote(outside / "folder/inner"));
  struct Case {
    int answer;
    QStringList names;
    const char *bSize;
  } cases[] = {{vcl::mrNoToAll, {"a.txt", "b.txt", "c.txt", "folder", "sub"}, "1"},
               {vcl::mrYes, {"a.txt", "b.txt", "c.txt", "folder", "sub"}, "3"},
               {vcl::mrCancel, {"a.txt", "b.txt", "folder", "sub"}, "1"}};
  for (const Case &c : cases) {
    EditedImage e({{"b.txt", 1}});
    e.h.Ui.ModalAnswers.push_back([&](QDialog *form) {
      EXPECT_EQ(form->findChild<QLabel *>("MessageLabel")->text(),
                "'b.txt' has already been existed. Do you want to overwrite it?");
      return c.answer;
    });
    std::unique_ptr<QMimeData> data(
        FileDrop({outside / "folder", outside / "a.txt", outside / "b.txt", outside / "c.txt"}));
    EXPECT_TRUE(e.h.Form->ListDragEnter(data.get()));
    EXPECT_TRUE(e.h.Form->ListDrop(data.get(), QPoint(-1, -1)));
    QStringList shown = ShownNames(*e.h.Form);
    shown.sort();
    EXPECT_EQ(shown, c.names);
    ASSERT_EQ(e.h.Ui.Modals.size(), 1u);
    EXPECT_EQ(e.h.Ui.Modals[0].Name, "ISOOWQueryForm");
    for (const auto &row : ShownRows(*e.h.Form)) {
      if (row.Name == "b.txt") {
        EXPECT_EQ(row.Size, c.bSize);
      }
    }
    // A dropped folder gets its tree item with its sub-folders.
    QTreeWidgetItem *root = e.h.Form->ISOTreeView->topLevelItem(0);
    // The root's tree item holds sub and the dropped folder, with folder second. folder's own item
    // has one child for inner.
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(1)->text(0), "folder");
    EXPECT_EQ(root->child(1)->childCount(), 1);
  }
}

TEST(Drops, SystemObjectIsNeverReplaced) {
  EditedImage e({{"b.txt", 1}});
  e.Root().FindChild("b.txt")->State |= NODE_STATE_SYSTEM;
  ScratchDir outside;
  testsupport::WriteWholeFile(outside / "b.txt", "new");
  testsupport::WriteWholeFile(outside / "d.txt", "new");
  // Yes is queued for any overwrite query. The system b.txt must still be refused with an error
  // box, while d.txt from the same drop is added.
  e.h.Ui.ModalAnswers.push_back([](QDialog *) { return int(vcl::mrYes); });
  std::unique_ptr<QMimeData> data(FileDrop({outside / "b.txt", outside / "d.txt"}));
  e.h.Form->ListDrop(data.get(), QPoint(-1, -1));
  ASSERT_EQ(e.h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(e.h.Ui.MessageBoxes[0].Text, "'b.txt' is a system object so that it can't be replaced!");
  EXPECT_EQ(e.h.Ui.MessageBoxes[0].Caption, "ERROR");
  EXPECT_EQ(ShownNames(*e.h.Form), (QStringList{"sub", "b.txt", "d.txt"}));
}

TEST(MainWindow, CapacityDisplayAndModifiedMark) {
  MainWindowHarness h;
  OrvekISOControl &image = *h.Form->ImageControl;
  // 359999 sectors × 2048 bytes = 737,277,952 bytes, about 703.1 MiB. That shows as "Total Size:
  // 703M" while the CD limit label stays.
  image.UsedSectors = 359999;
  h.Form->UpdateCapacityDisplay();
  EXPECT_EQ(h.Form->fcLabel1->text(), "Max. 700M (10G for DVD)");
  EXPECT_EQ(h.Form->CapabilityLabel->text(), "Total Size: 703M");
  // At 360000 sectors the display switches to the DVD limit and its larger progress maximum.
  image.UsedSectors = 360000;
  image.SetModified(1);
  h.Form->UpdateCapacityDisplay();
  // The second update call must leave the DVD label, the maximum and the title as the first call
  // set them. SetModified(1) adds the '*' after the file name in the title.
  h.Form->UpdateCapacityDisplay();
  EXPECT_EQ(h.Form->fcLabel1->text(), "Max. 10G (DVD image)");
  EXPECT_EQ(h.Form->CapabilityProgressBar->maximum(), 5247000);
  EXPECT_EQ(h.Form->windowTitle(), "Orvek ISO Maker - New image file*");
}

TEST(MainWindow, LayoutIsKeptInTheSettings) {
  MainWindowHarness h;
  h.Form->resize(700, 500);
  // Explorer1Click toggles the Explorer pane off, so the saved we_visible is 0 while the toolbar
  // stays 1.
  h.Form->Explorer1Click();
  h.Form->SaveWindowLayout();
  const auto &values = h.Store.Keys["SOFTWARE\\OrvekISO"];
  EXPECT_EQ(values.at("Main_Width").Number, 700u);
  EXPECT_EQ(values.at("we_visible").Number, 0u);
  EXPECT_EQ(values.at("toolbar_visible").Number, 1u);
  // The stored values are overwritten before the restore. A width of 50 must come back as at least
  // 100, and we_visible 1 must show the Explorer pane and check its menu item.
  h.Store.Keys["SOFTWARE\\OrvekISO"]["Main_Width"].Number = 50;
  h.Store.Keys["SOFTWARE\\OrvekISO"]["PTGroup5"].Number = 10;
  h.Store.Keys["SOFTWARE\\OrvekISO"]["we_visible"].Number = 1;
  h.Form->RestoreWindowLayout();
  EXPECT_GE(h.Form->width(), 100);
  EXPECT_FALSE(h.Form->WEViewerGroup->isHidden());
  EXPECT_TRUE(h.Form->Explorer1->isChecked());
}

} // namespace
