// The data image built, edited and saved through the window's commands,
// and read back by peer programs: Add Files, Add directory, New Folder,
// renames, delete, drag copy and move, Save As (ISO and BIN), Save in
// place, failed saves, the save question, and the boot image commands.
// thread lane: saves run on a worker thread.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/boot_option_form.h"
#include "gui/dialogs/iso_save_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/image_list_hold.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/image_outline.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/source_tree.h"

namespace {

using testsupport::MainWindowHarness;
using testsupport::OutlineImage;
using testsupport::OutlineRows;
using testsupport::RunPeer;
using testsupport::RunSaveToEnd;
using testsupport::ScratchDir;
using testsupport::ShellQuote;
using testsupport::ShownNames;

void RequirePeers() {
  for (const char *tool : {"xorriso", "isoinfo", "7z"})
    testsupport::RequirePeer(tool);
}

// The outlines (paths with sizes) three peers list for an image.
std::string IsoinfoOutline(const std::string &image, const char *mode) {
  return OutlineRows(
      testsupport::ParseIsoinfoListing(RunPeer("isoinfo " + std::string(mode) + " -l -i " + ShellQuote(image))));
}

std::string SevenZipOutline(const std::string &image) {
  return OutlineRows(testsupport::ParseSevenZipListing(RunPeer("7z l -slt " + ShellQuote(image))));
}

// xorriso's "-find / -exec lsdl": "perm links owner group size month day time 'path'".
std::string XorrisoOutline(const std::string &image) {
  std::istringstream listing(RunPeer("xorriso -indev " + ShellQuote(image) + " -find / -exec lsdl -- 2>/dev/null"));
  std::map<std::string, testsupport::ListedNode> rows;
  for (std::string line; std::getline(listing, line);) {
    const size_t open = line.find('\'');
    if (open == std::string::npos || line.size() < 2 || line.back() != '\'')
      continue;
    const std::string path = line.substr(open + 1, line.size() - open - 2);
    if (path == "/")
      continue;
    std::istringstream fields(line.substr(0, open));
    std::string perm, links, owner, group;
    uint64_t size = 0;
    fields >> perm >> links >> owner >> group >> size;
    rows[path] = {perm[0] == 'd', perm[0] == 'd' ? 0 : size, {}};
  }
  return OutlineRows(rows);
}

// The same tree in every peer and in our reader.
void ExpectPeersRead(const std::string &image, const std::string &expected) {
  EXPECT_EQ(IsoinfoOutline(image, "-R"), expected);
  EXPECT_EQ(IsoinfoOutline(image, "-J"), expected);
  EXPECT_EQ(SevenZipOutline(image), expected);
  EXPECT_EQ(XorrisoOutline(image), expected);
}

// Selects the list rows with these names (and no others).
void SelectRows(TISOMakerForm &form, const QStringList &names) {
  form.ISOListView->clearSelection();
  const QStringList shown = ShownNames(form);
  for (const QString &name : names) {
    const int row = int(shown.indexOf(name));
    ASSERT_GE(row, 0) << name.toStdString();
    form.ISOListView->selectionModel()->select(form.ISOListModel->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
}

// The listed names in name order (new rows are shown after the others
// until the folder is sorted again).
QStringList SortedNames(TISOMakerForm &form) {
  QStringList names = ShownNames(form);
  names.sort();
  return names;
}

QTreeWidgetItem *TreeItemAt(TISOMakerForm &form, const QString &path) {
  EXPECT_TRUE(testsupport::ShowPath(form, path)) << path.toStdString();
  return form.ISOTreeView->currentItem();
}

// Source files with contents that catch misplaced sectors.
struct Sources {
  testsupport::SourceTree tree;
  Sources() {
    tree.File("alpha.txt", testsupport::PseudoRandomBytes(70000, 1));
    tree.File("beta.bin", testsupport::PseudoRandomBytes(3000, 2));
    tree.File("gone.txt", "0123456789");
    tree.File("tree/one.dat", testsupport::PseudoRandomBytes(5000, 3));
    tree.File("tree/sub/two.dat", testsupport::PseudoRandomBytes(12345, 4));
    tree.Stamp();
  }
  QString Path(const std::string &relative) const { return QString::fromStdString(tree.Root() + "/" + relative); }
};

const char kBuiltOutline[] =
    "/alpha.txt(70000) /made/ /made/beta.bin(3000) /made/renamedtreefol/ /made/renamedtreefol/one.dat(5000) "
    "/made/renamedtreefol/sub/ /made/renamedtreefol/sub/two.dat(12345) /renamedtreefol/ /renamedtreefol/one.dat(5000) "
    "/renamedtreefol/sub/ /renamedtreefol/sub/two.dat(12345)";

// Builds the image of kBuiltOutline through the commands.
void BuildThroughCommands(MainWindowHarness &h, const Sources &src) {
  TISOMakerForm &form = *h.Form;
  h.Ui.FileAnswers = {src.Path("alpha.txt") + "\n" + src.Path("beta.bin"), src.Path("tree"), src.Path("gone.txt")};
  form.AddFiles1Click();
  form.Adddirectory1Click();
  form.AddFiles1Click();
  EXPECT_EQ(SortedNames(form), (QStringList{"alpha.txt", "beta.bin", "gone.txt", "tree"}));
  ASSERT_TRUE(h.Ui.FileDialogs.size() == 3 && h.Ui.FileDialogs[0].Multi);
  EXPECT_EQ(h.Ui.FileDialogs[1].Title, "Please choose folder");
  // Delete one file again.
  SelectRows(form, {"gone.txt"});
  form.DeleteSelectedItems();
  // A new folder, renamed in the list.
  form.NewFoldButtonClick();
  QStringList names = ShownNames(form);
  ASSERT_EQ(names.back(), "New Folder");
  ASSERT_TRUE(form.ISOListViewEdited(int(names.size()) - 1, "made"));
  // The tree's rename of a folder: a long name keeps its first 14 characters.
  form.ISOTreeViewEdited(TreeItemAt(form, "/tree"), "renamedtreefolderxx");
  EXPECT_TRUE(testsupport::ShowPath(form, "/renamedtreefol"));
  // Move a file from the list into "made", copy the tree folder into it.
  ASSERT_TRUE(testsupport::ShowPath(form, "/"));
  SelectRows(form, {"beta.bin"});
  auto *made = static_cast<OrvekISONodeTree *>(form.ImageControl->Root->FindChild("made"));
  ASSERT_NE(made, nullptr);
  form.CopyDraggedNodes(made, true, true);
  TreeItemAt(form, "/renamedtreefol");
  form.CopyDraggedNodes(made, false, false);
  // The root's name is the volume label.
  form.ISOTreeViewEdited(form.ISOTreeView->topLevelItem(0), "ORVEKTEST");
  EXPECT_STREQ(form.ImageControl->Label, "ORVEKTEST");
  ASSERT_TRUE(testsupport::ShowPath(form, "/"));
  EXPECT_EQ(SortedNames(form), (QStringList{"alpha.txt", "made", "renamedtreefol"}));
  // Rock Ridge on, as the image properties would set it, so that every
  // peer reads the long names.
  form.ImageControl->RockRidge = 1;
}

TEST(SaveCommands, ImageBuiltThroughTheCommandsSavesAsIsoAndBinAndPeersReadIt) {
  RequirePeers();
  ASSERT_FALSE(HasFatalFailure());
  Sources src;
  ScratchDir out;
  MainWindowHarness h;
  BuildThroughCommands(h, src);
  ASSERT_FALSE(HasFatalFailure());
  const std::string iso = out / "built.iso", bin = out / "built.bin";
  h.Ui.FileAnswers = {QString::fromStdString(iso)};
  h.Ui.ModalAnswers = {RunSaveToEnd};
  h.Form->SaveAs1Click();
  ASSERT_EQ(h.Ui.Modals.size(), 1u);
  EXPECT_EQ(h.Ui.Modals[0].Name, "ISOSaveForm");
  EXPECT_EQ(h.Ui.Modals[0].Caption, "Saving built.iso");
  EXPECT_EQ(h.Ui.FileDialogs.back().Title, "Save ISO File");
  EXPECT_EQ(h.Ui.FileDialogs.back().DefaultExt, "iso");
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  // The saved file is the open image now, and the newest recent file.
  EXPECT_EQ(h.Form->windowTitle(), QString::fromStdString("Orvek ISO Maker - " + iso));
  EXPECT_EQ(h.Form->RecentFiles, QStringList{QString::fromStdString(iso)});
  EXPECT_FALSE(h.Form->ImageControl->Modified);
  ExpectPeersRead(iso, kBuiltOutline);
  EXPECT_EQ(OutlineImage(iso, false), kBuiltOutline);
  EXPECT_NE(RunPeer("isoinfo -d -i " + ShellQuote(iso)).find("Volume id: ORVEKTEST"), std::string::npos);
  // Bytes: files extracted by the peers equal their sources.
  const std::string x = out / "x";
  RunPeer("mkdir -p " + ShellQuote(x) + " && xorriso -osirrox on -indev " + ShellQuote(iso) + " -extract / " +
          ShellQuote(x + "/xorriso") + " 2>/dev/null && 7z x -y -o" + ShellQuote(x + "/7z") + " " + ShellQuote(iso) +
          " >/dev/null");
  const std::map<std::string, std::string> checks = {{"alpha.txt", "alpha.txt"},
                                                     {"made/beta.bin", "beta.bin"},
                                                     {"made/renamedtreefol/sub/two.dat", "tree/sub/two.dat"},
                                                     {"renamedtreefol/one.dat", "tree/one.dat"}};
  for (const auto &[inImage, source] : checks)
    for (const char *peer : {"xorriso", "7z"})
      EXPECT_EQ(testsupport::ReadWholeFile(x + "/" + peer + "/" + inImage), src.tree.Files().at(source))
          << peer << " " << inImage;
  // Save As under a .bin name: the same volume of 2048-byte sectors (raw
  // sectors are the converters' work), reopened by the generic reader.
  h.Ui.FileAnswers = {QString::fromStdString(bin)};
  h.Ui.ModalAnswers = {RunSaveToEnd};
  h.Form->SaveAs1Click();
  EXPECT_EQ(h.Form->windowTitle(), QString::fromStdString("Orvek ISO Maker - " + bin));
  EXPECT_EQ(h.Form->RecentFiles, (QStringList{QString::fromStdString(iso), QString::fromStdString(bin)}));
  EXPECT_EQ(ShownNames(*h.Form), (QStringList{"made", "renamedtreefol", "alpha.txt"}));
  ExpectPeersRead(bin, kBuiltOutline);
}

TEST(SaveCommands, SaveInPlaceOfAnXorrisoImageAfterEditsReadsBackInThePeers) {
  RequirePeers();
  ASSERT_FALSE(HasFatalFailure());
  ScratchDir dir;
  const std::string image = testsupport::MakeXorrisoTwoSessionImage(dir);
  MainWindowHarness h;
  ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(image)));
  // Save without a change does nothing.
  h.Form->SaveToolButtonClick();
  EXPECT_TRUE(h.Ui.Modals.empty());
  testsupport::WriteWholeFile(dir / "added.txt", testsupport::PseudoRandomBytes(9000, 7));
  h.Ui.FileAnswers = {QString::fromStdString(dir / "added.txt")};
  h.Form->AddFiles1Click();
  SelectRows(*h.Form, {"top.bin"});
  h.Form->DeleteSelectedItems();
  h.Form->ISOTreeViewEdited(TreeItemAt(*h.Form, "/docs"), "papers");
  ASSERT_TRUE(testsupport::ShowPath(*h.Form, "/"));
  h.Ui.ModalAnswers = {RunSaveToEnd};
  h.Form->SaveToolButtonClick();
  // In place: no file dialog for a named image, the same file reopened.
  EXPECT_EQ(h.Ui.FileDialogs.size(), 1u);
  ASSERT_EQ(h.Ui.Modals.size(), 1u);
  EXPECT_EQ(h.Ui.Modals[0].Caption, "Saving two.iso");
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  EXPECT_EQ(h.Form->windowTitle(), QString::fromStdString("Orvek ISO Maker - " + image));
  const std::string expected =
      "/added.txt(9000) /papers/ /papers/deep/ /papers/deep/leaf.dat(1) /papers/readme.txt(5000) /second.txt(6)";
  ExpectPeersRead(image, expected);
  EXPECT_EQ(OutlineImage(image, false), expected);
  EXPECT_EQ(RunPeer("xorriso -osirrox on -indev " + ShellQuote(image) + " -extract /added.txt " +
                    ShellQuote(dir / "back.txt") + " 2>/dev/null && cat " + ShellQuote(dir / "back.txt")),
            testsupport::PseudoRandomBytes(9000, 7));
}

// The opened image's own file, added to itself through the tool button: the
// refusal says why, in the window's language, and nothing is added.
TEST(SaveCommands, AddingTheOpenedImageToItselfSaysWhy) {
  RequirePeers();
  ASSERT_FALSE(HasFatalFailure());
  ScratchDir dir;
  const std::string image = testsupport::MakeXorrisoTwoSessionImage(dir);
  MainWindowHarness h;
  ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(image)));
  ASSERT_TRUE(testsupport::ShowPath(*h.Form, "/"));
  const QStringList before = ShownNames(*h.Form);
  struct Case {
    const char *language, *text;
  };
  for (const Case &c : {Case{"ENGLISH", "The file is the image being edited; it can't be added to itself."},
                        Case{"German", "Die Datei ist das gerade bearbeitete Abbild; sie kann nicht zu sich selbst "
                                       "hinzugefügt werden."}}) {
    h.Form->LoadLanguage(c.language);
    h.Ui.FileAnswers = {QString::fromStdString(image)};
    const size_t boxes = h.Ui.MessageBoxes.size();
    QTest::mouseClick(h.Form->AddFilesToolButton, Qt::LeftButton);
    ASSERT_EQ(h.Ui.MessageBoxes.size(), boxes + 1) << c.language;
    EXPECT_EQ(h.Ui.MessageBoxes.back().Text, QString::fromUtf8(c.text));
    EXPECT_EQ(ShownNames(*h.Form), before);
  }
}

// A folder nothing can be written into, even by root.
struct ReadOnlyFolder {
  ScratchDir dir;
  std::string path = dir / "locked";
  ReadOnlyFolder() {
    RunPeer("mkdir -p " + ShellQuote(path) + " && chmod 0555 " + ShellQuote(path) +
            (geteuid() == 0 ? " && chattr +i " + ShellQuote(path) : std::string()));
  }
  ~ReadOnlyFolder() {
    if (geteuid() == 0)
      RunPeer("chattr -i " + ShellQuote(path));
    chmod(path.c_str(), 0755);
  }
};

TEST(SaveCommands, FailedSaveShowsTheErrorAndKeepsTheEdits) {
  Sources src;
  ReadOnlyFolder locked;
  MainWindowHarness h;
  h.Ui.FileAnswers = {src.Path("alpha.txt"), QString::fromStdString(locked.path + "/out.iso")};
  h.Form->AddFiles1Click();
  h.Ui.ModalAnswers = {RunSaveToEnd};
  h.Form->SaveAs1Click();
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
  EXPECT_FALSE(h.Ui.MessageBoxes[0].Text.isEmpty());
  EXPECT_EQ(h.Form->windowTitle(), "Orvek ISO Maker - New image file*");
  EXPECT_EQ(ShownNames(*h.Form), QStringList{"alpha.txt"});
  EXPECT_TRUE(h.Form->ImageControl->Modified);
  EXPECT_TRUE(h.Form->RecentFiles.isEmpty());
}

TEST(SaveCommands, SaveQuestionYesWithAFailingSaveCancelsTheReplacement) {
  Sources src;
  ReadOnlyFolder locked;
  MainWindowHarness h;
  // Nothing changed: New goes ahead without a question.
  OrvekISOControl *first = h.Form->ImageControl;
  h.Form->New2Click();
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  EXPECT_NE(h.Form->ImageControl, first);
  h.Ui.FileAnswers = {src.Path("alpha.txt"), QString::fromStdString(locked.path + "/out.iso")};
  h.Form->AddFiles1Click();
  OrvekISOControl *edited = h.Form->ImageControl;
  // Yes, a name in a folder that cannot be written: the error, and New stops.
  h.Ui.MessageBoxAnswers = {vcl::IDYES};
  h.Ui.ModalAnswers = {RunSaveToEnd};
  h.Form->New2Click();
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 2u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, "Do you want to save new image file?");
  EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "Query");
  EXPECT_EQ(h.Ui.MessageBoxes[1].Caption, "ERROR");
  EXPECT_EQ(h.Form->ImageControl, edited);
  EXPECT_EQ(ShownNames(*h.Form), QStringList{"alpha.txt"});
  // Cancel in the question keeps it too; No lets New replace it.
  h.Ui.MessageBoxAnswers = {vcl::IDCANCEL};
  h.Form->New2Click();
  EXPECT_EQ(h.Form->ImageControl, edited);
  h.Ui.MessageBoxAnswers = {vcl::IDNO};
  h.Form->New2Click();
  EXPECT_NE(h.Form->ImageControl, edited);
  EXPECT_TRUE(ShownNames(*h.Form).isEmpty());
}

TEST(SaveCommands, SaveQuestionYesSavesANamedImageInPlace) {
  testsupport::RequirePeer("isoinfo");
  ASSERT_FALSE(HasFatalFailure());
  ScratchDir dir;
  const std::string image = testsupport::MakeEngineImage(dir);
  MainWindowHarness h;
  ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(image)));
  SelectRows(*h.Form, {"top.bin"});
  h.Form->DeleteSelectedItems();
  h.Ui.MessageBoxAnswers = {vcl::IDYES};
  h.Ui.ModalAnswers = {RunSaveToEnd};
  EXPECT_EQ(h.Form->QuerySaveImage(), vcl::mrYes);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, QString::fromStdString("Do you want to save " + image + "?"));
  EXPECT_EQ(IsoinfoOutline(image, "-J"), "/docs/ /docs/deep/ /docs/deep/leaf.dat(1) /docs/readme.txt(5000)");
}

TEST(SaveCommands, ReadOnlyContainerAsksForANewName) {
  ScratchDir dir;
  const std::string cue = testsupport::MakeTwoSessionCue(dir);
  MainWindowHarness h;
  h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrOk); }};
  ASSERT_TRUE(h.Form->OpenImageByName(QString::fromStdString(cue)));
  h.Form->ImageControl->SetModified(1);
  // As the window's own save commands do: the list below does not read the
  // tree the worker is sorting.
  ImageListHold listHold(h.Form);
  // Cancel in the file dialog ends the save dialog at once with result 1.
  std::unique_ptr<TISOSaveForm> cancelled(vcl::CreateForm<TISOSaveForm>(h.Form, h.Form->ImageControl, QString()));
  EXPECT_EQ(RunSaveToEnd(cancelled.get()), vcl::mrCancel);
  EXPECT_EQ(cancelled->ISOResult, 1);
  EXPECT_EQ(h.Ui.FileDialogs.back().Title, "Save ISO File");
  // A name: the image is written there as a new ISO file.
  const std::string saved = dir / "fromcue.iso";
  h.Ui.FileAnswers = {QString::fromStdString(saved)};
  std::unique_ptr<TISOSaveForm> named(vcl::CreateForm<TISOSaveForm>(h.Form, h.Form->ImageControl, QString()));
  EXPECT_EQ(named->windowTitle(), "Saving fromcue.iso");
  EXPECT_EQ(named->NameLabel->text(), "Now saving fromcue.iso ...");
  EXPECT_EQ(RunSaveToEnd(named.get()), vcl::mrOk);
  EXPECT_EQ(named->ISOResult, 0);
  EXPECT_EQ(OutlineImage(saved, false), OutlineImage(cue, false));
  // The form refuses to close until the end message has come.
  std::unique_ptr<TISOSaveForm> running(
      vcl::CreateForm<TISOSaveForm>(h.Form, h.Form->ImageControl, QString::fromStdString(dir / "again.iso")));
  EXPECT_FALSE(running->Finished || running->CloseQuery());
  RunSaveToEnd(running.get());
  EXPECT_TRUE(running->CloseQuery());
  EXPECT_EQ(running->NameLabel->text(), "Please wait, Computing CRC now ...");
  EXPECT_GT(running->SaveProgressBar->value(), 0);
}

TEST(SaveCommands, AddFilesClashAsksTheOverwriteQueryAndAddDirectoryRefusesAnExistingName) {
  Sources src;
  MainWindowHarness h;
  h.Ui.FileAnswers = {src.Path("alpha.txt") + "\n" + src.Path("beta.bin")};
  h.Form->AddFiles1Click();
  // Three files, the first two clash: No skips the first, Yes replaces the second.
  testsupport::WriteWholeFile(src.tree.Scratch("gamma.txt"), "g");
  h.Ui.FileAnswers = {src.Path("alpha.txt") + "\n" + src.Path("beta.bin") + "\n" +
                      QString::fromStdString(src.tree.Scratch("gamma.txt"))};
  h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrNo); }, [](QDialog *) { return int(vcl::mrYes); }};
  h.Form->AddFiles1Click();
  ASSERT_EQ(h.Ui.Modals.size(), 2u);
  EXPECT_EQ(h.Ui.Modals[0].Name, "ISOOWQueryForm");
  EXPECT_EQ(ShownNames(*h.Form), (QStringList{"alpha.txt", "beta.bin", "gamma.txt"}));
  // Cancel stops at the first clash.
  h.Ui.FileAnswers = {src.Path("alpha.txt") + "\n" + src.Path("gone.txt")};
  h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrCancel); }};
  h.Form->AddFiles1Click();
  EXPECT_EQ(ShownNames(*h.Form), (QStringList{"alpha.txt", "beta.bin", "gamma.txt"}));
  // A folder of an existing name: message 6, no query, nothing added.
  h.Ui.FileAnswers = {src.Path("tree"), src.Path("tree")};
  h.Form->Adddirectory1Click();
  const size_t boxes = h.Ui.MessageBoxes.size();
  h.Form->Adddirectory1Click();
  ASSERT_EQ(h.Ui.MessageBoxes.size(), boxes + 1);
  EXPECT_EQ(h.Ui.MessageBoxes.back().Text, "tree has already been existed!");
  EXPECT_EQ(h.Ui.Modals.size(), 3u);
  // The tree: a clash of names is refused and the edit undone.
  QTreeWidgetItem *item = TreeItemAt(*h.Form, "/tree/sub");
  OrvekISONodeTree *sub = h.Form->SelectedTreeFolder();
  h.Form->AddFolderNode(sub->GetParent(), "other", nullptr);
  item->setText(0, "OTHER");
  h.Form->ISOTreeViewEdited(item, "OTHER");
  EXPECT_EQ(h.Ui.MessageBoxes.back().Text, "OTHER has already been existed!");
  EXPECT_EQ(item->text(0), "sub");
  EXPECT_STREQ(sub->Name.GetData(), "sub");
}

TEST(SaveCommands, SelectionSummaryViewAndMovesThatKeepItemsInPlace) {
  Sources src;
  MainWindowHarness h;
  h.Ui.FileAnswers = {src.Path("alpha.txt") + "\n" + src.Path("beta.bin") + "\n" + src.Path("gone.txt")};
  h.Form->AddFiles1Click();
  h.Form->SelectAll1Click();
  EXPECT_EQ(h.Form->StatusPanels[1]->text(), "3 files  73,010 bytes");
  SelectRows(*h.Form, {"beta.bin"});
  EXPECT_EQ(h.Form->StatusPanels[1]->text(), "1 files  3,000 bytes");
  // View opens the file from the temp folder, as a double click does.
  h.Form->View3Click();
  ASSERT_EQ(h.Ui.OpenedDocuments.size(), 1u);
  EXPECT_EQ(h.Ui.OpenedDocuments[0], QString::fromUtf8(h.Form->TempFolder.GetData()) + "/beta.bin");
  // Moving two rows into a folder that holds the first name, answered No:
  // only the second moves; the first stays.
  OrvekISONodeTree *box = nullptr;
  ASSERT_EQ(h.Form->AddFolderNode(h.Form->ListedFolder, "box", &box), 0);
  ASSERT_EQ(box->AddPath(src.Path("alpha.txt").toUtf8().constData(), nullptr), 0);
  SelectRows(*h.Form, {"alpha.txt", "beta.bin"});
  h.Ui.ModalAnswers = {[](QDialog *) { return int(vcl::mrNo); }};
  h.Form->CopyDraggedNodes(box, true, true);
  EXPECT_EQ(SortedNames(*h.Form), (QStringList{"alpha.txt", "box", "gone.txt"}));
  // A drop where the items already are changes nothing.
  SelectRows(*h.Form, {"gone.txt"});
  h.Form->CopyDraggedNodes(h.Form->ListedFolder, true, true);
  EXPECT_EQ(SortedNames(*h.Form), (QStringList{"alpha.txt", "box", "gone.txt"}));
  ASSERT_TRUE(testsupport::ShowPath(*h.Form, "/box"));
  EXPECT_EQ(ShownNames(*h.Form), (QStringList{"alpha.txt", "beta.bin"}));
}

// A 1.44 MB floppy image with a boot signature.
std::string FloppyBootFile(const ScratchDir &dir) {
  std::string bytes = testsupport::PseudoRandomBytes(1474560, 9);
  bytes[510] = char(0x55);
  bytes[511] = char(0xAA);
  testsupport::WriteWholeFile(dir / "boot.img", bytes);
  return dir / "boot.img";
}

TEST(SaveCommands, BootImageLoadSaveAndClearRoundTrip) {
  for (const char *tool : {"xorriso", "isoinfo"})
    testsupport::RequirePeer(tool);
  ASSERT_FALSE(HasFatalFailure());
  Sources src;
  ScratchDir dir;
  const std::string floppy = FloppyBootFile(dir), iso = dir / "boot.iso";
  MainWindowHarness h;
  EXPECT_FALSE(h.Form->BootSaveToolButton->isEnabled());
  EXPECT_TRUE(h.Form->ToolButton5->isEnabled() && h.Form->ToolButton6->isEnabled());
  h.Ui.FileAnswers = {src.Path("alpha.txt"), QString::fromStdString(floppy), QString::fromStdString(iso)};
  h.Form->AddFiles1Click();
  // The boot options take the floppy file from their browse button.
  h.Ui.ModalAnswers = {[](QDialog *dialog) {
    auto *options = static_cast<TISOBootOptionForm *>(dialog);
    options->ImageFileBrwBtn->click();
    options->OkBtn->click();
    return int(vcl::mrNone);
  }};
  h.Form->ToolButton5Click();
  EXPECT_TRUE(h.Form->BootSaveToolButton->isEnabled());
  EXPECT_TRUE(h.Form->SaveBootImage1->isEnabled());
  h.Ui.ModalAnswers = {RunSaveToEnd};
  h.Form->SaveAs1Click();
  ASSERT_TRUE(h.Ui.MessageBoxes.empty());
  const std::string report = RunPeer("xorriso -indev " + ShellQuote(iso) + " -report_el_torito plain 2>/dev/null");
  EXPECT_NE(report.find("fd1.4"), std::string::npos) << report;
  // The reopened image shows its boot image; exported, it is the floppy file.
  EXPECT_TRUE(h.Form->BootSaveToolButton->isEnabled());
  const std::string exported = dir / "back.bif";
  h.Ui.FileAnswers = {QString::fromStdString(exported)};
  h.Form->BootSaveToolButtonClick();
  EXPECT_EQ(h.Ui.FileDialogs.back().Filter, "Boot Image File(*.bif) (*.bif);;All Files(*.*) (*)");
  EXPECT_EQ(testsupport::ReadWholeFile(exported), testsupport::ReadWholeFile(floppy));
  // Cleared and saved in place: no boot record left.
  h.Form->ToolButton6Click();
  EXPECT_FALSE(h.Form->BootSaveToolButton->isEnabled());
  h.Ui.ModalAnswers = {RunSaveToEnd};
  h.Form->SaveToolButtonClick();
  EXPECT_EQ(RunPeer("isoinfo -d -i " + ShellQuote(iso)).find("El Torito"), std::string::npos);
  EXPECT_EQ(IsoinfoOutline(iso, "-J"), "/alpha.txt(70000)");
}

} // namespace
