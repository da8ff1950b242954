// Drag and drop of the disk image, headless: its objects are extracted
// only after the drop and only once, the window's own drags move them
// between folders (never into themselves or where they are), clashes ask
// the overwrite query, files from outside are added, and mtools reads the
// saved floppy back with every file byte-equal and nothing lost.
// thread lane: the image an opened one replaces is deleted on a background thread.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "authoring/diskimage/Torvekfatimage.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/drag_data.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/temp_path_override.h"

namespace {

using testsupport::DropOn;
using testsupport::ExplorerRowPoint;
using testsupport::FatFsckClean;
using testsupport::FatPeerPaths;
using testsupport::MainWindowHarness;
using testsupport::Mtools;
using testsupport::ReadWholeFile;
using testsupport::RunPeer;
using testsupport::RunSaveToEnd;
using testsupport::ScratchDir;
using testsupport::ShellQuote;
using testsupport::TempFoldersIn;
using testsupport::TempPathOverride;
using testsupport::WriteWholeFile;

// A file of the floppy as mcopy reads it.
std::string PeerFile(const std::string &image, const std::string &path) {
  return Mtools("mcopy", image, ShellQuote("::" + path) + " -");
}

bool Exists(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

const std::string kDeep = [] {
  std::string bytes(70000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = char((i * 7 + i / 251) & 0xFF);
  return bytes;
}();

// A floppy made by mkfs.fat and mcopy: readme.txt, "Long File Name.html",
// Docs/NOTE.TXT, Docs/Sub/deep.bin and Box/readme.txt (another text), opened
// in a shown window through File > Open.
struct OpenFloppy {
  ScratchDir dir;
  ScratchDir temp;
  TempPathOverride tempPath{temp.path()};
  std::string image = dir / "drag.img";
  MainWindowHarness h;
  TISOMakerForm &f = *h.Form;
  std::string ownTemp = h.Form->TempFolder.GetData();
  OpenFloppy() {
    for (const char *tool : {"mkfs.fat", "mcopy", "mdir", "fsck.fat"})
      testsupport::RequirePeer(tool);
    const std::string files = dir / "files";
    std::filesystem::create_directories(files + "/Docs/Sub");
    std::filesystem::create_directories(files + "/Box");
    WriteWholeFile(files + "/readme.txt", "read me\n");
    WriteWholeFile(files + "/Long File Name.html", std::string(3000, 'h'));
    WriteWholeFile(files + "/Docs/NOTE.TXT", "note\n");
    WriteWholeFile(files + "/Docs/Sub/deep.bin", kDeep);
    WriteWholeFile(files + "/Box/readme.txt", "the box's own\n");
    RunPeer("mkfs.fat -C -n DRAGDISK " + ShellQuote(image) + " 1440 >/dev/null");
    RunPeer("cd " + ShellQuote(files) + " && MTOOLS_SKIP_CHECK=1 mcopy -s -i " + ShellQuote(image) +
            " readme.txt 'Long File Name.html' Docs Box ::/");
    h.Ui.FileAnswers = {QString::fromStdString(image)};
    f.Open1->trigger();
    EXPECT_EQ(f.GetImageMode(), 1);
    f.resize(1000, 700);
    f.show();
    QApplication::processEvents();
  }
  std::string Source(const std::string &name) const { return dir / ("files/" + name); }
  OrvekDIObject &Root() { return *f.DiskImageControl->Root; }
  OrvekDIObject *At(const std::string &path) {
    OrvekDIObject *at = &Root();
    std::istringstream parts(path);
    for (std::string part; at && std::getline(parts, part, '/');)
      if (!part.empty())
        at = at->FindChild(part.c_str());
    return at;
  }
  int Row(const QString &name) {
    QAbstractItemModel *model = f.DIListView->model();
    for (int row = 0; row < model->rowCount(); ++row)
      if (model->index(row, 0).data().toString() == name)
        return row;
    return -1;
  }
  QStringList Names() {
    QStringList names;
    QAbstractItemModel *model = f.DIListView->model();
    for (int row = 0; row < model->rowCount(); ++row)
      names << model->index(row, 0).data().toString();
    return names;
  }
  void SelectRows(const QStringList &names) {
    QItemSelectionModel *selection = f.DIListView->selectionModel();
    selection->clearSelection();
    for (const QString &name : names) {
      ASSERT_GE(Row(name), 0) << name.toStdString();
      selection->select(f.DIListView->model()->index(Row(name), 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  QPoint RowPoint(const QString &name) {
    return f.DIListView->visualRect(f.DIListView->model()->index(Row(name), 0)).center();
  }
  QPoint EmptyListPoint() { return QPoint(5, f.DIListView->viewport()->height() - 3); }
  QTreeWidgetItem *TreeItem(const std::string &path) {
    OrvekDIObject *object = At(path);
    return object ? reinterpret_cast<QTreeWidgetItem *>(object->TreeNode) : nullptr;
  }
  QPoint TreePoint(const std::string &path) {
    f.DITreeView->expandAll();
    QApplication::processEvents();
    return f.DITreeView->visualItemRect(TreeItem(path)).center();
  }
  // Temp folders other than the window's own.
  std::vector<std::string> DragFoldersMade() {
    std::vector<std::string> found = TempFoldersIn(temp.path());
    found.erase(std::remove(found.begin(), found.end(), ownTemp), found.end());
    return found;
  }
  // Saves in place through File > Save and the save dialog.
  void Save() {
    h.Ui.ModalAnswers.push_back(RunSaveToEnd);
    f.Save1->trigger();
    EXPECT_FALSE(f.DiskImageControl->Modified);
    EXPECT_TRUE(FatFsckClean(image));
  }
};

// The window's own disk-image drag of what is selected, as its drag start
// makes it, dropped (the button let go) and running until the object goes.
struct OwnDIDrag {
  TISOMakerForm *form;
  CImpDIDataObject *data;
  OwnDIDrag(TISOMakerForm *f, OrvekDIObject *source, bool fromList)
      : form(f), data(new CImpDIDataObject(f, source, fromList)) {
    form->DIDraggedData = data;
    form->DropSource->Dropped = 1;
  }
  ~OwnDIDrag() {
    form->DIDraggedData = nullptr;
    delete data;
  }
};

TEST(DiskImageDragOut, ObjectsAreExtractedOnlyAfterTheDropAndOnlyOnce) {
  OpenFloppy o;
  o.SelectRows({"readme.txt", "Docs"});
  auto *data = new CImpDIDataObject(o.h.Form, o.f.ListedDIFolder, true);
  EXPECT_EQ(data->formats(), (QStringList{"text/uri-list", kOrvekIsoFormat, kOrvekIsoInternalFormat}));
  EXPECT_TRUE(IsDragOfThisProcess(data));
  // While the button is held nothing is rendered or extracted.
  o.f.DropSource->BeginDrag();
  EXPECT_TRUE(data->data("text/uri-list").isEmpty());
  EXPECT_TRUE(data->data(kOrvekIsoFormat).isEmpty());
  EXPECT_TRUE(o.h.Ui.Modals.empty());
  EXPECT_TRUE(o.DragFoldersMade().empty());
  // After the drop: one extraction through the progress dialog.
  o.f.DropSource->EndDrag();
  o.h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
  const QList<QUrl> urls = data->urls();
  ASSERT_EQ(o.h.Ui.Modals.size(), 1u);
  EXPECT_EQ(o.h.Ui.Modals[0].Name, "ISOExtractNotifyForm");
  const std::vector<std::string> made = o.DragFoldersMade();
  ASSERT_EQ(made.size(), 1u);
  const QString folder = QString::fromStdString(made[0]);
  EXPECT_EQ(urls, (QList<QUrl>{QUrl::fromLocalFile(folder + "/Docs"), QUrl::fromLocalFile(folder + "/readme.txt")}));
  EXPECT_EQ(ReadWholeFile(made[0] + "/readme.txt"), "read me\n");
  EXPECT_EQ(ReadWholeFile(made[0] + "/Docs/NOTE.TXT"), "note\n");
  EXPECT_EQ(ReadWholeFile(made[0] + "/Docs/Sub/deep.bin"), kDeep);
  // A second request, in the other format, comes from the same folder.
  EXPECT_EQ(testsupport::DropLines(data->data(kOrvekIsoFormat)),
            (QStringList{folder, folder + "/Docs", folder + "/readme.txt"}));
  EXPECT_EQ(o.h.Ui.Modals.size(), 1u);
  // File URLs went out: the window keeps the folder and deletes it at close.
  ASSERT_EQ(o.f.DragFolders.GetCount(), 1);
  delete data;
  EXPECT_TRUE(Exists(made[0]));
  delete o.h.Form;
  o.h.Form = nullptr;
  EXPECT_FALSE(Exists(made[0]));
}

TEST(DiskImageDragOut, TreeFoldersAndCancelledDragsAndHostileNames) {
  OpenFloppy o;
  // A drag that never dropped makes nothing and leaves nothing.
  o.SelectRows({"readme.txt"});
  {
    auto *data = new CImpDIDataObject(o.h.Form, o.f.ListedDIFolder, true);
    o.f.DropSource->BeginDrag();
    EXPECT_TRUE(data->urls().isEmpty());
    o.f.DropSource->EndDrag();
    delete data;
  }
  EXPECT_TRUE(o.h.Ui.Modals.empty());
  EXPECT_TRUE(o.DragFoldersMade().empty());
  // From the tree: the selected folder, with everything in it.
  o.f.DITreeView->setCurrentItem(o.TreeItem("Docs"));
  {
    auto *data = new CImpDIDataObject(o.h.Form, o.f.ListedDIFolder->Parent, false);
    o.h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
    const QStringList lines = testsupport::DropLines(data->data(kOrvekIsoFormat));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith("/Docs"));
    EXPECT_EQ(ReadWholeFile(lines[1].toStdString() + "/Sub/deep.bin"), kDeep);
    delete data; // never handed over by file URLs and not taken: deleted
  }
  // The private format alone hands the folder to the receiver, which is
  // not this window: nobody here deletes it.
  EXPECT_EQ(o.f.DragFolders.GetCount(), 0);
  EXPECT_EQ(o.DragFoldersMade().size(), 1u);
  // A name from the image that is no plain file name never becomes a path.
  ScratchDir other;
  o.f.DITreeView->setCurrentItem(o.f.DITreeView->topLevelItem(0));
  o.At("readme.txt")->LongName.Assign(("../../" + other.path().substr(1) + "/escaped").c_str());
  o.f.DIListModel->RedrawAll();
  o.f.DIListView->selectAll();
  {
    auto *data = new CImpDIDataObject(o.h.Form, o.f.ListedDIFolder, true);
    o.h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
    const QStringList lines = testsupport::DropLines(data->data(kOrvekIsoFormat));
    for (const QString &line : lines.mid(1))
      EXPECT_FALSE(line.contains("..")) << line.toStdString();
    // The refusal is a failed extraction: the drop carries nothing, and the
    // error is said once the request is over.
    EXPECT_TRUE(lines.isEmpty()) << lines.join(' ').toStdString();
    EXPECT_TRUE(o.h.Ui.MessageBoxes.empty());
    QApplication::processEvents();
    EXPECT_EQ(o.h.Ui.MessageBoxes.size(), 1u);
    delete data;
  }
  EXPECT_FALSE(Exists(other / "escaped"));
}

// A drag whose extraction fails says after the drop what failed and why,
// as the Extract command does: the name refused, the folder refused, or the
// file whose read of the floppy failed (the image cut behind its tables
// after the open), never the bare "ISO action is Failed".
TEST(DiskImageDragOut, AFailedDragNamesTheFileAndWhatFailed) {
  const struct Case {
    const char *name;
    std::function<void(OpenFloppy &)> spoil;
    QStringList rows;
    std::function<QString(const OpenFloppy &)> cause;
  } cases[] = {
      {"a file's refused name",
       [](OpenFloppy &o) { o.At("readme.txt")->LongName.Assign("../readme.txt"); },
       {"../readme.txt"},
       [](const OpenFloppy &) { return QString("Refused to extract a file with an unsafe name: '../readme.txt'"); }},
      {"a folder's refused name",
       [](OpenFloppy &o) { o.At("Box")->LongName.Assign(".."); },
       {".."},
       [](const OpenFloppy &) { return QString("Refused to extract a folder with an unsafe name: '..'"); }},
      {"a read that fails",
       [](OpenFloppy &o) { ASSERT_EQ(truncate(o.image.c_str(), 34 * 512), 0); },
       {"Long File Name.html"},
       [](const OpenFloppy &o) {
         return QString("'\\Long File Name.html' could not be read whole from '%1'")
             .arg(QString::fromStdString(o.image));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OpenFloppy o;
    c.spoil(o);
    o.f.DIListModel->RedrawAll();
    o.SelectRows(c.rows);
    auto *data = new CImpDIDataObject(o.h.Form, o.f.ListedDIFolder, true);
    o.h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
    EXPECT_TRUE(data->urls().isEmpty());
    ASSERT_EQ(o.h.Ui.Modals.size(), 1u);
    EXPECT_EQ(o.h.Ui.Modals[0].Name, "ISOExtractNotifyForm");
    QApplication::processEvents();
    ASSERT_EQ(o.h.Ui.MessageBoxes.size(), 1u);
    EXPECT_EQ(o.h.Ui.MessageBoxes[0].Caption, "ERROR");
    EXPECT_EQ(o.h.Ui.MessageBoxes[0].Text, "ISO action is Failed\n" + c.cause(o));
    if (&c == &cases[2])
      testsupport::ShootMessageBox(o.h.Ui.MessageBoxes[0], "gui-floppy-drag-unreadable.png");
    delete data;
  }
}

TEST(DiskImageOwnDrop, ListRowsMoveOntoAFolderRowAndTheRefusalsChangeNothing) {
  OpenFloppy o;
  QAbstractItemView *list = o.f.DIListView;
  // Refused: onto a dragged folder row, onto a file row, onto empty space
  // (the folder the rows are in).
  o.SelectRows({"Docs", "Long File Name.html"});
  const QStringList before = o.Names();
  {
    OwnDIDrag drag(o.h.Form, o.f.ListedDIFolder, true);
    EXPECT_FALSE(DropOn(list, drag.data, o.RowPoint("Docs")));
    EXPECT_FALSE(DropOn(list, drag.data, o.RowPoint("readme.txt")));
    EXPECT_FALSE(DropOn(list, drag.data, o.EmptyListPoint()));
  }
  EXPECT_EQ(o.Names(), before);
  EXPECT_FALSE(o.f.DiskImageControl->Modified);
  // Onto another folder row: moved there, folder and tree node too.
  {
    OwnDIDrag drag(o.h.Form, o.f.ListedDIFolder, true);
    EXPECT_TRUE(DropOn(list, drag.data, o.RowPoint("Box")));
  }
  EXPECT_TRUE(o.h.Ui.Modals.empty());
  EXPECT_EQ(o.Names(), (QStringList{"Box", "readme.txt"}));
  ASSERT_NE(o.TreeItem("Box/Docs"), nullptr);
  EXPECT_EQ(o.TreeItem("Box/Docs")->parent(), o.TreeItem("Box"));
  ASSERT_NE(o.TreeItem("Box/Docs/Sub"), nullptr);
  EXPECT_EQ(o.f.DITreeView->topLevelItem(0)->childCount(), 1);
  o.Save();
  EXPECT_EQ(FatPeerPaths(o.image),
            (std::set<std::string>{"/readme.txt", "/Box/", "/Box/readme.txt", "/Box/Docs/", "/Box/Long File Name.html",
                                   "/Box/Docs/NOTE.TXT", "/Box/Docs/Sub/", "/Box/Docs/Sub/deep.bin"}));
  EXPECT_EQ(PeerFile(o.image, "/Box/Docs/Sub/deep.bin"), kDeep);
  EXPECT_EQ(PeerFile(o.image, "/Box/Long File Name.html"), std::string(3000, 'h'));
  EXPECT_EQ(PeerFile(o.image, "/Box/readme.txt"), "the box's own\n");
}

TEST(DiskImageOwnDrop, TreeFoldersNeverGoIntoThemselvesOrWhereTheyAre) {
  OpenFloppy o;
  QTreeWidget *tree = o.f.DITreeView;
  tree->setCurrentItem(o.TreeItem("Docs")); // selected, and listed
  {
    OwnDIDrag drag(o.h.Form, o.f.ListedDIFolder->Parent, false);
    EXPECT_FALSE(DropOn(tree, drag.data, o.TreePoint("Docs/Sub"))); // inside itself
    EXPECT_FALSE(DropOn(tree, drag.data, o.TreePoint("Docs")));     // itself
    EXPECT_FALSE(DropOn(tree, drag.data, o.TreePoint("")));         // where it is
    EXPECT_FALSE(o.f.DiskImageControl->Modified);
    EXPECT_TRUE(DropOn(tree, drag.data, o.TreePoint("Box")));
  }
  EXPECT_EQ(o.At("Docs"), nullptr);
  ASSERT_NE(o.At("Box/Docs/Sub/deep.bin"), nullptr);
  // The moved folder's node went along and is still the one listed.
  EXPECT_EQ(tree->currentItem(), o.TreeItem("Box/Docs"));
  EXPECT_EQ(o.Names(), (QStringList{"Sub", "NOTE.TXT"}));
  o.Save();
  const std::set<std::string> paths = FatPeerPaths(o.image);
  EXPECT_TRUE(paths.count("/Box/Docs/Sub/deep.bin"));
  EXPECT_FALSE(paths.count("/Docs/"));
  EXPECT_EQ(PeerFile(o.image, "/Box/Docs/Sub/deep.bin"), kDeep);
  EXPECT_EQ(PeerFile(o.image, "/Box/Docs/NOTE.TXT"), "note\n");
}

TEST(DiskImageOwnDrop, AClashAsksAndEachAnswerDoesWhatItSays) {
  struct Case {
    int answer;
    bool moved;
    const char *boxReadme;
  } cases[] = {{vcl::mrNo, false, "the box's own\n"},
               {vcl::mrCancel, false, "the box's own\n"},
               {vcl::mrYes, true, "read me\n"},
               {vcl::mrYesToAll, true, "read me\n"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    OpenFloppy o;
    o.SelectRows({"readme.txt", "Long File Name.html"});
    o.h.Ui.ModalAnswers.push_back([&](QDialog *) { return c.answer; });
    {
      OwnDIDrag drag(o.h.Form, o.f.ListedDIFolder, true);
      EXPECT_TRUE(DropOn(o.f.DIListView, drag.data, o.RowPoint("Box")));
    }
    ASSERT_EQ(o.h.Ui.Modals.size(), 1u);
    EXPECT_EQ(o.h.Ui.Modals[0].Name, "ISOOWQueryForm");
    EXPECT_EQ(o.At("readme.txt") == nullptr, c.moved);
    // The row before the clash was moved whatever the answer.
    EXPECT_EQ(o.At("Long File Name.html"), nullptr);
    o.Save();
    EXPECT_EQ(PeerFile(o.image, "/Box/readme.txt"), c.boxReadme);
    if (!c.moved) {
      EXPECT_EQ(PeerFile(o.image, "/readme.txt"), "read me\n");
    }
    EXPECT_EQ(PeerFile(o.image, "/Box/Long File Name.html"), std::string(3000, 'h'));
  }
}

TEST(DiskImageOwnDrop, AFolderNeverReplacesTheFolderThatHoldsIt) {
  OpenFloppy o;
  // Docs/Sub/Docs dragged onto the root: the root's Docs holds it, so
  // replacing Docs would delete the dragged folder itself.
  OrvekDIObject *made = nullptr;
  ASSERT_EQ(o.At("Docs/Sub")->FolderOperation(1, "Docs", &made), 0);
  o.f.RebuildDITree();
  o.f.DITreeView->setCurrentItem(o.TreeItem("Docs/Sub"));
  o.SelectRows({"Docs"});
  o.h.Ui.ModalAnswers.push_back([](QDialog *) { return int(vcl::mrYes); });
  {
    OwnDIDrag drag(o.h.Form, o.f.ListedDIFolder, true);
    EXPECT_TRUE(DropOn(o.f.DITreeView, drag.data, o.TreePoint("")));
  }
  ASSERT_EQ(o.h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(o.h.Ui.MessageBoxes[0].Text, "Docs has already been existed!");
  ASSERT_NE(o.At("Docs/Sub/Docs"), nullptr);
  EXPECT_EQ(PeerFile(o.image, "/Docs/Sub/deep.bin"), kDeep);
}

TEST(DiskImageExternalDrop, FilesFromOutsideGoWhereTheyAreDroppedWithTheOverwriteQuery) {
  OpenFloppy o;
  ScratchDir source;
  std::filesystem::create_directories(source / "tree/inner");
  WriteWholeFile(source / "new.txt", "fresh\n");
  WriteWholeFile(source / "readme.txt", "from outside\n");
  WriteWholeFile(source / "tree/inner/big.bin", kDeep);
  auto urls = [&](std::initializer_list<const char *> names) {
    auto *data = new QMimeData;
    QList<QUrl> list;
    for (const char *name : names)
      list << QUrl::fromLocalFile(QString::fromStdString(source / name));
    data->setUrls(list);
    return std::unique_ptr<QMimeData>(data);
  };
  // On empty space: the listed folder; the clash answered No keeps the old file.
  o.h.Ui.ModalAnswers.push_back([](QDialog *) { return int(vcl::mrNo); });
  EXPECT_TRUE(DropOn(o.f.DIListView, urls({"new.txt", "readme.txt"}).get(), o.EmptyListPoint()));
  ASSERT_EQ(o.h.Ui.Modals.size(), 1u);
  EXPECT_EQ(o.h.Ui.Modals[0].Name, "ISOOWQueryForm");
  EXPECT_TRUE(o.Names().contains("new.txt"));
  // On a folder row (Yes replaces) and on a tree folder (a whole folder).
  o.h.Ui.ModalAnswers.push_back([](QDialog *) { return int(vcl::mrYes); });
  EXPECT_TRUE(DropOn(o.f.DIListView, urls({"readme.txt"}).get(), o.RowPoint("Box")));
  EXPECT_TRUE(DropOn(o.f.DITreeView, urls({"tree"}).get(), o.TreePoint("Docs/Sub")));
  ASSERT_NE(o.TreeItem("Docs/Sub/tree/inner"), nullptr);
  // Cancel ends the drop at the clash: nothing after it is added.
  o.h.Ui.ModalAnswers.push_back([](QDialog *) { return int(vcl::mrCancel); });
  EXPECT_TRUE(DropOn(o.f.DIListView, urls({"readme.txt", "tree"}).get(), o.EmptyListPoint()));
  EXPECT_EQ(o.At("tree"), nullptr);
  o.Save();
  EXPECT_EQ(PeerFile(o.image, "/new.txt"), "fresh\n");
  EXPECT_EQ(PeerFile(o.image, "/readme.txt"), "read me\n");
  EXPECT_EQ(PeerFile(o.image, "/Box/readme.txt"), "from outside\n");
  EXPECT_EQ(PeerFile(o.image, "/Docs/Sub/tree/inner/big.bin"), kDeep);
  EXPECT_EQ(PeerFile(o.image, "/Docs/Sub/deep.bin"), kDeep);
}

TEST(DiskImageExternalDrop, AnotherInstancesFolderIsTakenOverOnlyWhenItIsOne) {
  OpenFloppy o;
  const std::string given = o.temp.path() + "/OrvekISO_given0";
  ASSERT_EQ(mkdir(given.c_str(), 0700), 0);
  WriteWholeFile(given + "/a.txt", "given\n");
  ScratchDir outside;
  WriteWholeFile(outside / "precious", "keep");
  for (const std::string &claim : {outside.path(), given}) {
    QMimeData data;
    data.setData(kOrvekIsoFormat, QByteArray::fromStdString(claim + "\n" + given + "/a.txt\n"));
    data.setData(kOrvekIsoInternalFormat, QByteArray("\x01\x00\x00\x00", 4));
    if (claim == given)
      o.h.Ui.ModalAnswers.push_back([](QDialog *) { return int(vcl::mrYes); });
    EXPECT_TRUE(DropOn(o.f.DIListView, &data, o.EmptyListPoint()));
  }
  ASSERT_EQ(o.f.DragFolders.GetCount(), 1);
  EXPECT_EQ(std::string(o.f.DragFolders[0].GetData()), given);
  o.Save();
  EXPECT_EQ(PeerFile(o.image, "/a.txt"), "given\n");
  delete o.h.Form;
  o.h.Form = nullptr;
  EXPECT_FALSE(Exists(given));
  EXPECT_EQ(ReadWholeFile(outside / "precious"), "keep");
}

TEST(DiskImageExplorerDrop, TheWindowsOwnDragIsExtractedIntoTheFolderUnderThePointer) {
  OpenFloppy o;
  ScratchDir target;
  ASSERT_EQ(mkdir((target / "sub").c_str(), 0755), 0);
  testsupport::ShowExplorerFolder(o.f, target.path(), 1);
  o.SelectRows({"Docs", "Long File Name.html"});
  o.h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
  {
    OwnDIDrag drag(o.h.Form, o.f.ListedDIFolder, true);
    EXPECT_TRUE(DropOn(o.f.ExploreShellList, drag.data, ExplorerRowPoint(o.f, "sub")));
  }
  EXPECT_EQ(ReadWholeFile(target / "sub/Long File Name.html"), std::string(3000, 'h'));
  EXPECT_EQ(ReadWholeFile(target / "sub/Docs/Sub/deep.bin"), kDeep);
  ASSERT_EQ(o.h.Ui.Modals.size(), 1u);
  EXPECT_EQ(o.h.Ui.Modals[0].Name, "ISOExtractNotifyForm");
  // Straight into the folder: no temp folder between, and the image unchanged.
  EXPECT_TRUE(o.DragFoldersMade().empty());
  EXPECT_FALSE(o.f.DiskImageControl->Modified);
}

// A name that stands in the pane's folder is asked about before the drop
// replaces it: No keeps the user's file, Yes replaces it.
TEST(DiskImageExplorerDrop, AFileThatStandsThereIsAskedAbout) {
  OpenFloppy o;
  ScratchDir target;
  WriteWholeFile(target / "readme.txt", "mine");
  testsupport::ShowExplorerFolder(o.f, target.path(), 1);
  o.SelectRows({"readme.txt"});
  for (const int answer : {int(vcl::mrNo), int(vcl::mrYes)}) {
    o.h.Ui.Modals.clear();
    o.h.Ui.ModalAnswers.push_back([answer](QDialog *) { return answer; });
    if (answer == vcl::mrYes)
      o.h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
    {
      OwnDIDrag drag(o.h.Form, o.f.ListedDIFolder, true);
      EXPECT_TRUE(DropOn(o.f.ExploreShellList, drag.data, ExplorerRowPoint(o.f, "readme.txt")));
    }
    ASSERT_EQ(o.h.Ui.Modals.size(), answer == vcl::mrYes ? 2u : 1u);
    EXPECT_EQ(o.h.Ui.Modals[0].Name, "ISOOWQueryForm");
    EXPECT_EQ(ReadWholeFile(target / "readme.txt"), answer == vcl::mrYes ? "read me\n" : "mine");
  }
}

} // namespace
