// The window's disk-image mode driven through its menus, buttons and keys:
// floppy images opened, made, edited, saved and extracted, with mtools and
// fsck.fat reading back what the window wrote, and the switches between
// the view modes in every direction.
// thread lane: saves run on a worker, and a replaced image is deleted on a background thread.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

#include "authoring/diskimage/Torvekfatimage.h"
#include "engine/image/iso_error.h"
#include "gui/dialogs/extract_form.h"
#include "gui/dialogs/iso_save_form.h"
#include "gui/dialogs/text_view_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/vcl/error_message.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/small_disk.h"
#include "support/source_tree.h"

namespace {

using testsupport::FatFsckClean;
using testsupport::FatPeerPaths;
using testsupport::MainWindowHarness;
using testsupport::MakePeerFloppy;
using testsupport::Mtools;
using testsupport::ReadWholeFile;
using testsupport::RunPeer;
using testsupport::RunSaveToEnd;
using testsupport::ScratchDir;
using testsupport::ShellQuote;
using testsupport::WriteWholeFile;

void RequirePeers() {
  for (const char *tool : {"mkfs.fat", "mcopy", "mdir", "fsck.fat"})
    testsupport::RequirePeer(tool);
}

QStringList ListNames(TISOMakerForm &form) {
  QStringList names;
  QAbstractItemModel *model = form.DIListView->model();
  for (int row = 0; row < model->rowCount(); ++row)
    names << model->index(row, 0).data().toString();
  return names;
}

QStringList TreeTexts(QTreeWidgetItem *item) {
  QStringList texts;
  for (int i = 0; i < item->childCount(); ++i)
    texts << item->child(i)->text(0);
  return texts;
}

void Key(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(widget, &release);
  QApplication::processEvents();
}

// Types into the open line editor of a view and ends the edit with Enter.
void TypeIntoEditor(QAbstractItemView *view, const QString &text) {
  QApplication::processEvents();
  auto *editor = view->findChild<QLineEdit *>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  editor->insert(text);
  Key(editor, Qt::Key_Return);
}

void SelectNames(TISOMakerForm &form, const QStringList &names) {
  QAbstractItemModel *model = form.DIListView->model();
  QItemSelectionModel *selection = form.DIListView->selectionModel();
  selection->clearSelection();
  for (int row = 0; row < model->rowCount(); ++row)
    if (names.contains(model->index(row, 0).data().toString())) {
      selection->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
      selection->setCurrentIndex(model->index(row, 0), QItemSelectionModel::NoUpdate);
    }
}

QTreeWidgetItem *TreeChild(QTreeWidgetItem *item, const QString &text) {
  for (int i = 0; i < item->childCount(); ++i)
    if (item->child(i)->text(0) == text)
      return item->child(i);
  return nullptr;
}

void ClickHeader(QTreeView *view, int section) {
  QHeaderView *header = view->header();
  const QPoint at(header->sectionViewportPosition(section) + 5, header->height() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, header->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(header->viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, header->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(header->viewport(), &release);
}

// Source files on disk for the add commands.
struct Sources {
  ScratchDir dir;
  Sources() {
    std::filesystem::create_directories(dir / "tree/sub");
    WriteWholeFile(dir / "alpha.txt", "alpha\n");
    WriteWholeFile(dir / "beta.bin", std::string(3000, 'b'));
    WriteWholeFile(dir / "gamma.txt", "gamma\n");
    WriteWholeFile(dir / "tree/sub/deep.txt", "deep\n");
    WriteWholeFile(dir / "big.bin", std::string(1600000, 'x'));
  }
  QString Path(const char *name) const { return QString::fromStdString(dir / name); }
};

TEST(DiskImageMode, OpenedFromFileOpenShowsTheFloppy) {
  RequirePeers();
  ScratchDir dir;
  const std::string image = MakePeerFloppy(dir);
  MainWindowHarness h;
  h.Ui.FileAnswers = {QString::fromStdString(image)};
  h.Form->Open1->trigger();
  EXPECT_EQ(h.Form->GetImageMode(), 1);
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  EXPECT_TRUE(h.Form->ISOPageGroup->isHidden());
  EXPECT_FALSE(h.Form->DIPageGroup->isHidden());
  EXPECT_EQ(h.Form->windowTitle(), QString::fromStdString("Orvek ISO Maker - " + image));
  EXPECT_TRUE(h.Form->RecentFiles.contains(QString::fromStdString(image)));
  QTreeWidgetItem *root = h.Form->DITreeView->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), "PEERDISK");
  EXPECT_EQ(TreeTexts(root), QStringList{"Docs"});
  EXPECT_EQ(ListNames(*h.Form), (QStringList{"Docs", "Long File Name.html", "readme.txt"}));
  EXPECT_EQ(h.Form->fcLabel1->text(), "Max. 1,424K");
  EXPECT_EQ(h.Form->CapabilityLabel->text(), "Total Size: 5K");
  EXPECT_EQ(h.Form->StatusPanels[2]->text(), "Total 3 files");
  // The rows' columns: size with separators, type, time.
  QAbstractItemModel *model = h.Form->DIListView->model();
  EXPECT_EQ(model->index(1, 1).data().toString(), "3,000");
  EXPECT_EQ(model->index(0, 2).data().toString(), "Directory");
  EXPECT_FALSE(model->index(2, 3).data().toString().isEmpty());
  // Folders open by a double click's command and Up goes back.
  SelectNames(*h.Form, {"Docs"});
  h.Form->DIViewItem->trigger();
  EXPECT_EQ(ListNames(*h.Form), QStringList{"NOTE.TXT"});
  h.Form->DIUpBtn->click();
  EXPECT_EQ(ListNames(*h.Form).size(), 3);
}

TEST(DiskImageMode, NotAFloppyStillSaysSo) {
  ScratchDir dir;
  WriteWholeFile(dir / "junk.img", std::string(5000, 'j'));
  MainWindowHarness h;
  h.Ui.FileAnswers = {QString::fromStdString(dir / "junk.img")};
  h.Form->Open1->trigger();
  EXPECT_EQ(h.Form->GetImageMode(), 0);
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
}

TEST(DiskImageMode, CommandLineExplorerAndReopenOpenFloppies) {
  RequirePeers();
  ScratchDir dir;
  const std::string image = MakePeerFloppy(dir);
  const QString path = QString::fromStdString(image);
  {
    MainWindowHarness h;
    h.Form->RunCommandLine({"OrvekISO", path});
    EXPECT_EQ(h.Form->GetImageMode(), 1);
  }
  {
    MainWindowHarness h;
    EXPECT_TRUE(h.Form->ExploreShellList_oldDblClickOpen(path));
    EXPECT_EQ(h.Form->GetImageMode(), 1);
    // Back to a data image, then the Reopen list brings the floppy back.
    h.Form->New2->trigger();
    EXPECT_EQ(h.Form->GetImageMode(), 0);
    h.Form->RebuildReopenMenu();
    QAction *entry = nullptr;
    for (QAction *action : h.Form->Reopen1->actions())
      if (action->text().contains(path))
        entry = action;
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    EXPECT_EQ(h.Form->GetImageMode(), 1);
    EXPECT_EQ(ListNames(*h.Form).size(), 3);
  }
}

TEST(DiskImageMode, ModeSwitchesShowAndHideTheirParts) {
  MainWindowHarness h;
  TISOMakerForm &f = *h.Form;
  struct Case {
    int mode;
    bool isoPage, diPage, burnButton;
    int readBack;
  };
  const Case cases[] = {
      {1, false, true, false, 1}, {0, true, false, true, 0},  {1, false, true, false, 1},  {2, true, false, false, 0},
      {1, false, true, false, 1}, {3, true, false, false, 0}, {1, false, true, false, 1},  {4, false, false, false, 4},
      {1, false, true, false, 1}, {5, true, false, true, 0},  {1, false, true, false, 1},  {0, true, false, true, 0},
      {2, true, false, false, 0}, {0, true, false, true, 0},  {4, false, false, false, 4}, {0, true, false, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    f.SetImageMode(c.mode);
    EXPECT_EQ(!f.ISOPageGroup->isHidden(), c.isoPage);
    EXPECT_EQ(!f.DIPageGroup->isHidden(), c.diPage);
    EXPECT_EQ(f.BurnCurrentButton != nullptr, c.burnButton);
    // The audio panel is built by the audio mode; while it is missing the
    // mode reads back as 0.
    EXPECT_EQ(f.GetImageMode(), c.mode == 4 && f.AudioGroup == nullptr ? 0 : c.readBack);
    if (c.mode == 2 || c.mode == 3 || c.mode == 5) {
      EXPECT_FALSE(f.BootImager->pixmap().isNull());
    }
  }
}

TEST(DiskImageMode, NewDiskImageItemsMakeTheirSizes) {
  MainWindowHarness h;
  TISOMakerForm &f = *h.Form;
  const std::pair<QAction *, uint16_t> items[] = {
      {f.N144MB1, 2880}, {f.N288MB1, 5760}, {f.N12MB1, 2400}, {f.N760KB1, 1440}, {f.N31, 720}};
  ASSERT_TRUE(f.New1->actions().contains(f.DiskImage1->menuAction()));
  for (const auto &[item, sectors] : items) {
    SCOPED_TRACE(sectors);
    item->trigger();
    ASSERT_NE(f.DiskImageControl, nullptr);
    EXPECT_EQ(f.DiskImageControl->TotalSectors16, sectors);
    EXPECT_EQ(f.GetImageMode(), 1);
    EXPECT_EQ(f.windowTitle(), "Orvek ISO Maker - New Disk image file");
    EXPECT_TRUE(ListNames(f).isEmpty());
  }
  EXPECT_EQ(f.fcLabel1->text(), "Max. 356K");
}

// A new floppy edited through the views and keys, saved by Save (which asks
// for a name), and read back by the peers.
TEST(DiskImageMode, EditedThroughTheViewsAndSavedForThePeers) {
  RequirePeers();
  Sources src;
  MainWindowHarness h;
  TISOMakerForm &f = *h.Form;
  f.N144MB1->trigger();

  // Add Files: three files; then a clash answered No keeps the old one,
  // Cancel ends the command at once.
  h.Ui.FileAnswers = {src.Path("alpha.txt") + "\n" + src.Path("beta.bin") + "\n" + src.Path("gamma.txt")};
  f.AddDIFileBtn->click();
  EXPECT_EQ(ListNames(f), (QStringList{"alpha.txt", "beta.bin", "gamma.txt"}));
  EXPECT_EQ(f.CapabilityLabel->text(), "Total Size: 5K");
  WriteWholeFile(src.dir / "alpha.txt", "changed\n");
  h.Ui.FileAnswers = {src.Path("alpha.txt") + "\n" + src.Path("gamma.txt")};
  h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrNo); }, [](QDialog *) { return int(vcl::mrCancel); }};
  f.DIAddFilesItem->trigger();
  ASSERT_EQ(h.Ui.Modals.size(), 2u);
  EXPECT_EQ(h.Ui.Modals[0].Name, "ISOOWQueryForm");
  EXPECT_EQ(ListNames(f).size(), 3);
  // Yes replaces.
  h.Ui.FileAnswers = {src.Path("alpha.txt")};
  h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrYes); }};
  f.DIAddFilesItem->trigger();
  // The replaced file is added anew, behind the others, until the next sort.
  EXPECT_EQ(ListNames(f), (QStringList{"beta.bin", "gamma.txt", "alpha.txt"}));

  // Add directory, and a folder of an existing name refused.
  h.Ui.FileAnswers = {src.Path("tree"), src.Path("tree")};
  f.AddDIFolderBtn->click();
  EXPECT_EQ(TreeTexts(f.DITreeView->topLevelItem(0)), QStringList{"tree"});
  const size_t boxes = h.Ui.MessageBoxes.size();
  f.AddDIFolderBtn->click();
  ASSERT_EQ(h.Ui.MessageBoxes.size(), boxes + 1);
  EXPECT_EQ(h.Ui.MessageBoxes.back().Text, "tree has already been existed!");

  // New folder: its name goes into edit at once.
  f.NewDIFolderBtn->click();
  TypeIntoEditor(f.DIListView, "Made Here");
  EXPECT_TRUE(ListNames(f).contains("Made Here"));
  EXPECT_TRUE(TreeChild(f.DITreeView->topLevelItem(0), "Made Here"));

  // F2 in the list renames; the row's own name in other case is a clash.
  SelectNames(f, {"gamma.txt"});
  f.DIListView->setFocus();
  Key(f.DIListView, Qt::Key_F2);
  TypeIntoEditor(f.DIListView, "GAMMA.TXT");
  EXPECT_EQ(h.Ui.MessageBoxes.back().Text, "GAMMA.TXT has already been existed!");
  EXPECT_TRUE(ListNames(f).contains("gamma.txt"));
  SelectNames(f, {"gamma.txt"});
  Key(f.DIListView, Qt::Key_F2);
  TypeIntoEditor(f.DIListView, "lower.txt");
  EXPECT_TRUE(ListNames(f).contains("lower.txt"));
  // An empty name is refused.
  SelectNames(f, {"lower.txt"});
  Key(f.DIListView, Qt::Key_F2);
  TypeIntoEditor(f.DIListView, "");
  EXPECT_EQ(h.Ui.MessageBoxes.back().Text, "Name can not be empty!");

  // F2 in the tree: a 12-character name keeps its first 10.
  QTreeWidgetItem *tree = TreeChild(f.DITreeView->topLevelItem(0), "tree");
  ASSERT_NE(tree, nullptr);
  f.DITreeView->setCurrentItem(tree);
  Key(f.DITreeView, Qt::Key_F2);
  TypeIntoEditor(f.DITreeView, "TwelveLetter");
  EXPECT_EQ(tree->text(0), "TwelveLett");
  // The root's name is the volume label.
  f.DITreeView->setCurrentItem(f.DITreeView->topLevelItem(0));
  f.DITreePopupMenuPopup();
  EXPECT_FALSE(f.DITreeDeleteItem->isEnabled());
  Key(f.DITreeView, Qt::Key_F2);
  TypeIntoEditor(f.DITreeView, "MYFLOPPY");
  EXPECT_STREQ(f.DiskImageControl->VolumeLabel.GetData(), "MYFLOPPY");

  // Delete in the list, then Delete on a tree folder.
  ASSERT_EQ(ListNames(f).size(), 5);
  SelectNames(f, {"beta.bin"});
  f.DIListView->setFocus();
  Key(f.DIListView, Qt::Key_Delete);
  EXPECT_FALSE(ListNames(f).contains("beta.bin"));
  QTreeWidgetItem *made = TreeChild(f.DITreeView->topLevelItem(0), "Made Here");
  ASSERT_NE(made, nullptr);
  f.DITreeView->clearSelection();
  f.DITreeView->setCurrentItem(made);
  f.DITreePopupMenuPopup();
  EXPECT_TRUE(f.DITreeDeleteItem->isEnabled());
  Key(f.DITreeView, Qt::Key_Delete);
  EXPECT_FALSE(TreeChild(f.DITreeView->topLevelItem(0), "Made Here"));

  // Ctrl+A selects every row and sums them up.
  f.DITreeView->setCurrentItem(f.DITreeView->topLevelItem(0));
  Key(f.DIListView, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(f.DIListView->selectionModel()->selectedRows().size(), 3);
  EXPECT_EQ(f.StatusPanels[1]->text(), "3 files  14 bytes");

  // Save asks for a name (a new image), writes through the save dialog,
  // and the saved file is opened again.
  const std::string saved = src.dir / "saved.ima";
  h.Ui.FileAnswers = {QString::fromStdString(saved)};
  h.Ui.ModalAnswers = {RunSaveToEnd};
  f.Save1->trigger();
  ASSERT_EQ(h.Ui.FileDialogs.back().Title, "Save disk image file");
  EXPECT_EQ(h.Ui.FileDialogs.back().DefaultExt, "ima");
  EXPECT_EQ(h.Ui.Modals.back().Name, "ISOSaveForm");
  EXPECT_EQ(f.windowTitle(), QString::fromStdString("Orvek ISO Maker - " + saved));
  EXPECT_TRUE(FatFsckClean(saved));
  EXPECT_EQ(FatPeerPaths(saved), (std::set<std::string>{"/alpha.txt", "/lower.txt", "/TwelveLett/", "/TwelveLett/sub/",
                                                        "/TwelveLett/sub/deep.txt"}));
  EXPECT_EQ(Mtools("mcopy", saved, "::/alpha.txt -"), "changed\n");
  EXPECT_NE(Mtools("mlabel", saved, "-s ::").find("MYFLOPPY"), std::string::npos);
  // An unchanged image: Save does nothing.
  const size_t dialogs = h.Ui.FileDialogs.size();
  f.Save1->trigger();
  EXPECT_EQ(h.Ui.FileDialogs.size(), dialogs);
  EXPECT_EQ(h.Ui.Modals.back().Name, "ISOSaveForm");
}

// Opens a floppy through File > Open and adds added.txt ("added\n", made
// in dir) to its root through Add Files.
void OpenAndAddAFile(MainWindowHarness &h, const ScratchDir &dir, const std::string &image) {
  h.Ui.FileAnswers = {QString::fromStdString(image)};
  h.Form->Open1->trigger();
  WriteWholeFile(dir / "added.txt", "added\n");
  h.Ui.FileAnswers = {QString::fromStdString(dir / "added.txt")};
  h.Form->DIAddFilesItem->trigger();
}

TEST(DiskImageMode, PeerFloppyEditedAndSavedInPlaceKeepsUntouchedEntries) {
  RequirePeers();
  ScratchDir dir;
  const std::string image = MakePeerFloppy(dir);
  std::set<std::string> expected = FatPeerPaths(image);
  expected.insert("/added.txt");
  MainWindowHarness h;
  TISOMakerForm &f = *h.Form;
  OpenAndAddAFile(h, dir, image);
  f.UpdateCapacityDisplay();
  EXPECT_TRUE(f.windowTitle().endsWith("*"));
  h.Ui.ModalAnswers = {RunSaveToEnd};
  f.Save1->trigger();
  EXPECT_TRUE(FatFsckClean(image));
  std::set<std::string> paths = FatPeerPaths(image);
  EXPECT_TRUE(paths.count("/readme.txt")); // still lower case
  EXPECT_TRUE(paths.count("/Long File Name.html"));
  EXPECT_TRUE(paths.count("/added.txt"));
  EXPECT_EQ(paths, expected);
  EXPECT_FALSE(f.DiskImageControl->Modified);
}

// A floppy made by the peers holding one file of the given bytes.
std::string PeerFloppyWith(const ScratchDir &dir, const std::string &image, const std::string &name,
                           const std::string &bytes) {
  WriteWholeFile(dir / name, bytes);
  RunPeer("mkfs.fat -C " + ShellQuote(dir / image) + " 1440 >/dev/null");
  Mtools("mcopy", dir / image, ShellQuote(dir / name) + " ::/");
  return dir / image;
}

// Shows the window as a person has it and presses Ctrl+S in it; false when
// the window never showed.
bool ShowAndPressCtrlS(TISOMakerForm &f) {
  f.resize(900, 600);
  f.show();
  if (!QTest::qWaitForWindowExposed(&f))
    return false;
  QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
  return true;
}

// Another program moves its floppy into the place of the open one; Ctrl+S
// then writes nothing into it and asks. No leaves it all as it stands; Yes
// saves the image as a new file, its kept files read from the file it was
// opened from, and the window shows that file from then on.
TEST(DiskImageMode, AFloppyReplacedByAnotherProgramIsNeverSavedInto) {
  RequirePeers();
  const std::string a1 = testsupport::PseudoRandomBytes(20000, 1), b1 = testsupport::PseudoRandomBytes(20000, 2);
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    ScratchDir dir;
    const std::string image = PeerFloppyWith(dir, "a.img", "A1.BIN", a1);
    const std::string otherBytes = ReadWholeFile(PeerFloppyWith(dir, "b.img", "B1.BIN", b1));
    MainWindowHarness h;
    TISOMakerForm &f = *h.Form;
    OpenAndAddAFile(h, dir, image);
    ASSERT_EQ(ListNames(f), (QStringList{"A1.BIN", "added.txt"}));
    WriteWholeFile(dir / "x.tmp", otherBytes);
    std::filesystem::rename(dir / "x.tmp", image);

    const std::string saved = dir / "saved.img";
    h.Ui.MessageBoxAnswers = {yes ? vcl::IDYES : vcl::IDNO};
    h.Ui.FileAnswers = {QString::fromStdString(saved)};
    h.Ui.ModalAnswers = {RunSaveToEnd, RunSaveToEnd};
    const size_t boxes = h.Ui.MessageBoxes.size(), modals = h.Ui.Modals.size();
    ASSERT_TRUE(ShowAndPressCtrlS(f));
    ASSERT_EQ(h.Ui.MessageBoxes.size(), boxes + 1);
    EXPECT_EQ(h.Ui.MessageBoxes.back().Text,
              QString("'%1' is no longer the file this image was opened from: it has been replaced or changed "
                      "since. Nothing was saved into it. Do you want to save the image as a new file?")
                  .arg(QString::fromStdString(image)));
    EXPECT_EQ(h.Ui.MessageBoxes.back().Caption, "Query");
    EXPECT_EQ(h.Ui.MessageBoxes.back().Kind, vcl::Buttons::YesNo);
    EXPECT_TRUE(ReadWholeFile(image) == otherBytes) << "the other program's file was written into";
    EXPECT_TRUE(FatFsckClean(image));
    EXPECT_TRUE(Mtools("mcopy", image, "::/B1.BIN -") == b1);
    if (!yes) {
      EXPECT_EQ(h.Ui.Modals.size(), modals + 1);
      EXPECT_TRUE(f.DiskImageControl->Modified);
      EXPECT_FALSE(std::filesystem::exists(saved));
      continue;
    }
    ASSERT_EQ(h.Ui.Modals.size(), modals + 2);
    EXPECT_EQ(h.Ui.FileDialogs.back().Title, "Save disk image file");
    EXPECT_TRUE(FatFsckClean(saved));
    EXPECT_EQ(FatPeerPaths(saved), (std::set<std::string>{"/A1.BIN", "/added.txt"}));
    EXPECT_TRUE(Mtools("mcopy", saved, "::/A1.BIN -") == a1);
    EXPECT_EQ(Mtools("mcopy", saved, "::/added.txt -"), "added\n");
    EXPECT_EQ(f.windowTitle(), QString::fromStdString("Orvek ISO Maker - " + saved));
    EXPECT_FALSE(f.DiskImageControl->Modified);
  }
}

// Another program writes into the open floppy's file where it lies (cuts
// it short, or copies a file into it with mtools): the files the image kept
// are no longer in that file, so neither a save into it nor one as a new
// file can be made. Ctrl+S says so and why, and offers no Save As that
// would only be refused.
TEST(DiskImageMode, AFloppyChangedInPlaceByAnotherProgramSaysWhyNothingIsSaved) {
  RequirePeers();
  const std::string a1 = testsupport::PseudoRandomBytes(20000, 1), b1 = testsupport::PseudoRandomBytes(20000, 2);
  for (const bool truncated : {true, false}) {
    SCOPED_TRACE(truncated ? "cut short" : "written by mtools");
    ScratchDir dir;
    const std::string image = PeerFloppyWith(dir, "a.img", "A1.BIN", a1);
    MainWindowHarness h;
    TISOMakerForm &f = *h.Form;
    OpenAndAddAFile(h, dir, image);
    ASSERT_EQ(ListNames(f), (QStringList{"A1.BIN", "added.txt"}));
    if (truncated) {
      std::filesystem::resize_file(image, 512 * 100);
    } else {
      WriteWholeFile(dir / "B1.BIN", b1);
      Mtools("mcopy", image, ShellQuote(dir / "B1.BIN") + " ::/");
    }
    const std::string changed = ReadWholeFile(image);

    const std::string saved = dir / "saved.img";
    h.Ui.MessageBoxAnswers = {vcl::IDYES};
    h.Ui.FileAnswers = {QString::fromStdString(saved)};
    h.Ui.ModalAnswers = {RunSaveToEnd, RunSaveToEnd};
    const size_t boxes = h.Ui.MessageBoxes.size(), modals = h.Ui.Modals.size(), dialogs = h.Ui.FileDialogs.size();
    ASSERT_TRUE(ShowAndPressCtrlS(f));
    ASSERT_EQ(h.Ui.MessageBoxes.size(), boxes + 1);
    EXPECT_EQ(h.Ui.MessageBoxes.back().Text,
              QString("The image file has been replaced or changed since it was opened.\n'%1' was changed by another "
                      "program since it was opened: nothing was saved, neither into it nor as a new file, as the "
                      "files the image keeps from it are no longer there")
                  .arg(QString::fromStdString(image)));
    EXPECT_EQ(h.Ui.MessageBoxes.back().Caption, "ERROR");
    EXPECT_EQ(h.Ui.MessageBoxes.back().Kind, vcl::Buttons::Ok);
    EXPECT_EQ(h.Ui.FileDialogs.size(), dialogs); // no Save As offered
    EXPECT_EQ(h.Ui.Modals.size(), modals + 1);   // the one save that found the change
    EXPECT_TRUE(ReadWholeFile(image) == changed) << "the other program's file was written into";
    EXPECT_FALSE(std::filesystem::exists(saved));
    EXPECT_TRUE(f.DiskImageControl->Modified);
    EXPECT_EQ(ListNames(f), (QStringList{"A1.BIN", "added.txt"}));
    if (!truncated) {
      EXPECT_TRUE(Mtools("mcopy", image, "::/B1.BIN -") == b1);
    }
  }
}

// A floppy saved onto a disk that fills up, as a new file and in place:
// the save says the disk is full, as the ISO save does; the image on disk
// stays as it was and no part of the save is left beside it.
TEST(DiskImageMode, AFloppySaveOnAFullDiskSaysTheDiskIsFull) {
  RequirePeers();
  const std::string a1 = testsupport::PseudoRandomBytes(20000, 1);
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "Save in place" : "Save As");
    ScratchDir dir;
    testsupport::SmallDisk disk(3u << 20);
    ASSERT_TRUE(disk.Mounted());
    const std::string image = PeerFloppyWith(dir, "a.img", "A1.BIN", a1);
    std::string opened = image;
    if (inPlace) {
      opened = disk / "a.img";
      WriteWholeFile(opened, ReadWholeFile(image));
    }
    const std::string original = ReadWholeFile(opened);
    MainWindowHarness h;
    TISOMakerForm &f = *h.Form;
    OpenAndAddAFile(h, dir, opened);
    ASSERT_TRUE(disk.FillLeaving("filler", 64 << 10));
    const std::set<std::string> names = disk.Names();
    const size_t boxes = h.Ui.MessageBoxes.size();
    h.Ui.ModalAnswers = {RunSaveToEnd};
    if (inPlace) {
      f.Save1->trigger();
    } else {
      h.Ui.FileAnswers = {QString::fromStdString(disk / "saved.img")};
      f.SaveAs1->trigger();
    }
    ASSERT_EQ(h.Ui.MessageBoxes.size(), boxes + 1);
    EXPECT_EQ(h.Ui.MessageBoxes.back().Text, GetErrorMessage(uint32_t(ISO_ERR_DISK_FULL)));
    EXPECT_EQ(h.Ui.MessageBoxes.back().Caption, "ERROR");
    EXPECT_TRUE(ReadWholeFile(opened) == original);
    EXPECT_EQ(disk.Names(), names);
    EXPECT_TRUE(f.DiskImageControl->Modified);
    EXPECT_EQ(ListNames(f), (QStringList{"A1.BIN", "added.txt"}));
  }
}

TEST(DiskImageMode, SaveAsFullDiskAndFailedSaveKeepTheImage) {
  RequirePeers();
  Sources src;
  MainWindowHarness h;
  TISOMakerForm &f = *h.Form;
  f.N31->trigger(); // 360 KB
  h.Ui.FileAnswers = {src.Path("big.bin")};
  f.DIAddFilesItem->trigger();
  ASSERT_FALSE(h.Ui.MessageBoxes.empty());
  EXPECT_EQ(h.Ui.MessageBoxes.back().Caption, "ERROR");
  EXPECT_EQ(h.Ui.MessageBoxes.back().Text, GetErrorMessage(DI_ERR_NO_SPACE));
  EXPECT_TRUE(ListNames(f).isEmpty());
  h.Ui.FileAnswers = {src.Path("alpha.txt")};
  f.DIAddFilesItem->trigger();
  // Save As into a folder that does not exist fails; the image stays as it was.
  OrvekFATControl *edited = f.DiskImageControl;
  h.Ui.FileAnswers = {src.Path("no/such/folder.ima")};
  h.Ui.ModalAnswers = {RunSaveToEnd};
  f.SaveAs1->trigger();
  EXPECT_EQ(h.Ui.MessageBoxes.back().Caption, "ERROR");
  EXPECT_EQ(f.DiskImageControl, edited);
  EXPECT_TRUE(edited->Modified);
  EXPECT_EQ(ListNames(f), QStringList{"alpha.txt"});
  const std::string saved = src.dir / "small.ima";
  h.Ui.FileAnswers = {QString::fromStdString(saved)};
  h.Ui.ModalAnswers = {RunSaveToEnd};
  f.SaveAs1->trigger();
  EXPECT_TRUE(FatFsckClean(saved));
  EXPECT_EQ(FatPeerPaths(saved), std::set<std::string>{"/alpha.txt"});
  EXPECT_TRUE(f.RecentFiles.contains(QString::fromStdString(saved)));
}

TEST(DiskImageMode, ExtractViewSortFindAndPopups) {
  RequirePeers();
  ScratchDir dir;
  const std::string image = MakePeerFloppy(dir);
  MainWindowHarness h;
  TISOMakerForm &f = *h.Form;
  h.Ui.FileAnswers = {QString::fromStdString(image)};
  f.Open1->trigger();

  // Extract the whole image through the extract dialogs.
  const std::string out = dir / "out";
  std::filesystem::create_directory(out);
  WriteWholeFile(out + "/readme.txt", "the user's own\n");
  h.Ui.ModalAnswers = {[&](QDialog *dialog) {
                         auto *form = static_cast<TISOExtractForm *>(dialog);
                         EXPECT_FALSE(form->SelRadioButton->isEnabled());
                         form->SelectPathName(QString::fromStdString(out));
                         form->FolderCheckBox->setChecked(false);
                         return int(vcl::mrOk);
                       },
                       testsupport::WaitForModalResult};
  f.DIExtractBtn->click();
  ASSERT_EQ(h.Ui.Modals.size(), 2u);
  EXPECT_EQ(h.Ui.Modals[1].Name, "ISOExtractNotifyForm");
  EXPECT_EQ(ReadWholeFile(out + "/readme.txt"), "the user's own\n"); // no overwrite asked
  EXPECT_EQ(ReadWholeFile(out + "/Long File Name.html"), std::string(3000, 'h'));
  EXPECT_EQ(ReadWholeFile(out + "/Docs/NOTE.TXT"), "note\n");
  // The tree's Extract takes the selected folder, overwriting.
  const std::string out2 = dir / "out2";
  std::filesystem::create_directory(out2);
  f.DITreeView->setCurrentItem(TreeChild(f.DITreeView->topLevelItem(0), "Docs"));
  h.Ui.ModalAnswers = {[&](QDialog *dialog) {
                         auto *form = static_cast<TISOExtractForm *>(dialog);
                         EXPECT_TRUE(form->SelRadioButton->isChecked());
                         form->SelectPathName(QString::fromStdString(out2));
                         form->OWCheckBox->setChecked(true);
                         form->FolderCheckBox->setChecked(true);
                         return int(vcl::mrOk);
                       },
                       testsupport::WaitForModalResult};
  f.DITreeExtractItem->trigger();
  EXPECT_EQ(ReadWholeFile(out2 + "/Docs/NOTE.TXT"), "note\n");
  ASSERT_EQ(h.Ui.OpenedDocuments.size(), 1u); // the target folder, as asked
  EXPECT_EQ(h.Ui.OpenedDocuments[0], QString::fromStdString(out2));
  f.DIUpBtn->click();

  // The popup's enabling rules.
  f.DIListView->clearSelection();
  f.DIViewPopupMenuPopup();
  EXPECT_FALSE(f.DIViewItem->isEnabled());
  EXPECT_FALSE(f.DIDeleteItem->isEnabled());
  SelectNames(f, {"Docs"});
  f.DIViewPopupMenuPopup();
  EXPECT_TRUE(f.DIRenameItem->isEnabled());
  EXPECT_FALSE(f.DIViewAsNotepadItem->isEnabled());
  SelectNames(f, {"readme.txt"});
  f.DIViewPopupMenuPopup();
  EXPECT_TRUE(f.DIViewAsNotepadItem->isEnabled());

  // View opens the file from the temp folder; the text viewer shows it.
  f.DIViewItem->trigger();
  ASSERT_EQ(h.Ui.OpenedDocuments.size(), 2u);
  EXPECT_EQ(h.Ui.OpenedDocuments[1], QString::fromUtf8(f.TempFolder.GetData()) + "/readme.txt");
  QString shown;
  h.Ui.ModalAnswers = {[&](QDialog *dialog) {
    shown = static_cast<TTextViewForm *>(dialog)->TextMemo->toPlainText();
    return int(vcl::mrOk);
  }};
  f.DIViewAsNotepadItem->trigger();
  EXPECT_EQ(h.Ui.Modals.back().Name, "TextViewForm");
  EXPECT_EQ(shown, "read me\n");

  // A click on the Name header sorts descending: files before folders.
  ClickHeader(f.DIListView, 0);
  EXPECT_EQ(ListNames(f), (QStringList{"readme.txt", "Long File Name.html", "Docs"}));
  ClickHeader(f.DIListView, 0);
  EXPECT_EQ(ListNames(f), (QStringList{"Docs", "Long File Name.html", "readme.txt"}));

  // Typed letters find a row in any case, wrapping to the top.
  f.DIListView->setFocus();
  f.DIListView->setCurrentIndex(f.DIListView->model()->index(2, 0));
  EXPECT_EQ(f.DIListViewDataFind("LO", 2, true), 1);
  EXPECT_EQ(f.DIListViewDataFind("LO", 2, false), -1);
  Key(f.DIListView, Qt::Key_D, Qt::NoModifier, "d");
  EXPECT_EQ(f.DIListView->currentIndex().row(), 0);

  // Ctrl+A while a name is being edited selects nothing.
  SelectNames(f, {"readme.txt"});
  Key(f.DIListView, Qt::Key_F2);
  f.DIListView->clearSelection();
  f.DISelAllItemClick();
  EXPECT_TRUE(f.DIListView->selectionModel()->selectedRows().isEmpty());
}

TEST(DiskImageMode, ClosingWithUnsavedChangesAsksFirst) {
  Sources src;
  MainWindowHarness h;
  TISOMakerForm &f = *h.Form;
  f.N144MB1->trigger();
  h.Ui.FileAnswers = {src.Path("alpha.txt")};
  f.DIAddFilesItem->trigger();
  h.Ui.MessageBoxAnswers = {vcl::IDCANCEL};
  EXPECT_FALSE(f.CloseQuery());
  ASSERT_FALSE(h.Ui.MessageBoxes.empty());
  EXPECT_EQ(h.Ui.MessageBoxes.back().Text, "Do you want to save the new disk image?");
  EXPECT_EQ(h.Ui.MessageBoxes.back().Caption, "Query");
  // Opening another floppy asks too; Cancel keeps the edited one.
  RequirePeers();
  ScratchDir dir;
  const std::string other = MakePeerFloppy(dir);
  OrvekFATControl *edited = f.DiskImageControl;
  h.Ui.FileAnswers = {QString::fromStdString(other)};
  h.Ui.MessageBoxAnswers = {vcl::IDCANCEL};
  f.Open1->trigger();
  EXPECT_EQ(f.DiskImageControl, edited);
  EXPECT_EQ(ListNames(f), QStringList{"alpha.txt"});
  h.Ui.MessageBoxAnswers = {vcl::IDNO};
  EXPECT_TRUE(f.CloseQuery());
}

// A popup opened as a person does: a right click at a point of the view.
QMenu *RightClick(QAbstractItemView *view, QMenu *popup, const QPoint &at) {
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
  QApplication::sendEvent(view->viewport(), &event);
  QApplication::processEvents();
  EXPECT_TRUE(popup->isVisible()) << popup->objectName().toStdString();
  return popup;
}

// A popup closed with Escape leaves the tool buttons it shares actions with
// as they were, wherever it was opened.
TEST(DiskImageMode, PopupsOnEmptySpaceAndOnTheRootLeaveTheToolButtonsEnabled) {
  Sources src;
  MainWindowHarness h;
  TISOMakerForm &f = *h.Form;
  f.show();
  f.N144MB1->trigger();
  h.Ui.FileAnswers = {src.Path("alpha.txt")};
  f.DIAddFilesItem->trigger();
  ASSERT_EQ(ListNames(f), QStringList{"alpha.txt"});
  ASSERT_TRUE(f.DelDIFileBtn->isEnabled() && f.RenameDIBtn->isEnabled() && f.ToolButton40->isEnabled());

  f.DIListView->clearSelection();
  const QPoint empty(20, f.DIListView->viewport()->height() - 5);
  QTest::keyClick(RightClick(f.DIListView, f.DIViewPopupMenu, empty), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(f.DIViewPopupMenu->isVisible());
  EXPECT_TRUE(f.DelDIFileBtn->isEnabled());
  EXPECT_TRUE(f.RenameDIBtn->isEnabled());

  QTreeWidgetItem *root = f.DITreeView->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  f.DITreeView->setCurrentItem(root);
  QTest::keyClick(RightClick(f.DITreeView, f.DITreePopupMenu, f.DITreeView->visualItemRect(root).center()),
                  Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_TRUE(f.ToolButton40->isEnabled());
}

// The folder's total in the status bar follows every add, delete and move.
TEST(DiskImageMode, TotalFilesFollowsAddsDeletesAndMoves) {
  Sources src;
  MainWindowHarness h;
  TISOMakerForm &f = *h.Form;
  f.show();
  f.N144MB1->trigger();
  EXPECT_EQ(f.StatusPanels[2]->text(), "Total 0 files");
  h.Ui.FileAnswers = {src.Path("alpha.txt") + "\n" + src.Path("beta.bin") + "\n" + src.Path("gamma.txt")};
  f.DIAddFilesItem->trigger();
  ASSERT_EQ(ListNames(f).size(), 3);
  EXPECT_EQ(f.StatusPanels[2]->text(), "Total 3 files");
  SelectNames(f, {"beta.bin"});
  QTest::mouseClick(f.DelDIFileBtn, Qt::LeftButton);
  ASSERT_EQ(ListNames(f).size(), 2);
  EXPECT_EQ(f.StatusPanels[2]->text(), "Total 2 files");
  // A new folder counts as soon as it is there.
  QTest::mouseClick(f.NewDIFolderBtn, Qt::LeftButton);
  EXPECT_EQ(f.StatusPanels[2]->text(), "Total 3 files");
}

} // namespace

// Properties from both popups: Hide on a file row and on a tree folder is
// saved as the FAT hidden attribute that mattrib reads back.
TEST(DiskImageMode, PropertiesFromThePopupsHideFilesAndFolders) {
  RequirePeers();
  ScratchDir dir;
  const std::string image = MakePeerFloppy(dir);
  MainWindowHarness h;
  TISOMakerForm &f = *h.Form;
  h.Ui.FileAnswers = {QString::fromStdString(image)};
  f.Open1->trigger();
  const auto hideAndOk = [](QDialog *dialog) {
    auto *hide = dialog->findChild<QCheckBox *>("HideCheckBox");
    EXPECT_NE(hide, nullptr);
    EXPECT_TRUE(hide && hide->isEnabled());
    if (hide)
      hide->setChecked(true);
    dialog->findChild<QAbstractButton *>("OkBtn")->click();
    return int(vcl::mrOk);
  };
  SelectNames(f, {"readme.txt"});
  h.Ui.ModalAnswers = {hideAndOk};
  f.DIPropItem->trigger();
  ASSERT_EQ(h.Ui.Modals.size(), 1u);
  EXPECT_EQ(h.Ui.Modals[0].Name, "ISOFilePropForm");
  EXPECT_TRUE(f.windowTitle().endsWith("*"));

  f.DITreeView->setCurrentItem(f.DITreeView->topLevelItem(0)->child(0));
  h.Ui.ModalAnswers = {hideAndOk};
  f.DITreePropItem->trigger();
  ASSERT_EQ(h.Ui.Modals.size(), 2u);

  h.Ui.ModalAnswers = {RunSaveToEnd};
  f.Save1->trigger();
  EXPECT_TRUE(FatFsckClean(image));
  const std::string attributes = Mtools("mattrib", image, "::/readme.txt ::/Docs");
  std::istringstream lines(attributes);
  int hidden = 0;
  for (std::string line; std::getline(lines, line);)
    hidden += line.find(" H ") != std::string::npos && line.find("::/") != std::string::npos ? 1 : 0;
  EXPECT_EQ(hidden, 2) << attributes;
}
