// Dragging out of the image views, headless: the drag's data renders its
// files only after the drop and only once, the extraction folder goes to
// whoever takes it over, drops of the window's own drags move and copy items
// inside the image (through the views' real drop events), the Explorer pane
// takes the window's own drags and other programs' files, and a drop in the
// private format from another process cannot make the window delete
// anything but a temp folder such a process makes.
// thread lane: the image an opened one replaces is deleted on a background thread.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QTreeView>
#include <QTreeWidget>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/image_node.h"
#include "gui/dialogs/iso_maker_search.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/drag_data.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/temp_path_override.h"

namespace {

using testsupport::TempPathOverride;

using testsupport::DropOn;
using testsupport::ExplorerRowPoint;
using testsupport::MainWindowHarness;
using testsupport::ReadWholeFile;
using testsupport::ScratchDir;
using testsupport::ShownNames;
using testsupport::TempFoldersIn;
using testsupport::WriteWholeFile;

bool Exists(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entries directly in folder.
int EntryCount(const std::string &folder) {
  int count = 0;
  if (DIR *dir = opendir(folder.c_str())) {
    while (const dirent *entry = readdir(dir))
      count += std::string(entry->d_name) != "." && std::string(entry->d_name) != "..";
    closedir(dir);
  }
  return count;
}

// A window over an image the engine saved (top.bin, docs/readme.txt,
// docs/deep/leaf.dat, see FillSampleTree), with an empty folder "box" added,
// shown so that its views have rows on screen.
struct OpenImage {
  ScratchDir dir;
  ScratchDir temp;
  TempPathOverride tempPath{temp.path()};
  std::string image = testsupport::MakeEngineImage(dir);
  MainWindowHarness h;
  std::string ownTemp = h.Form->TempFolder.GetData();
  OpenImage() {
    EXPECT_TRUE(h.Form->OpenImageByName(QString::fromStdString(image)));
    OrvekISONodeTree *box = nullptr;
    EXPECT_EQ(h.Form->AddFolderNode(h.Form->ListedFolder, "box", &box), 0);
    h.Form->RefreshList();
    h.Form->resize(1000, 700);
    h.Form->show();
    QApplication::processEvents();
  }
  std::string Source(const std::string &name) const { return dir / ("src/" + name); }
  OrvekISONodeTree &Root() { return *h.Form->ImageControl->Root; }
  int Row(const QString &name) { return int(ShownNames(*h.Form).indexOf(name)); }
  void SelectRows(const QStringList &names) {
    QItemSelectionModel *selection = h.Form->ISOListView->selectionModel();
    selection->clearSelection();
    for (const QString &name : names) {
      ASSERT_GE(Row(name), 0) << name.toStdString();
      selection->select(h.Form->ISOListModel->index(Row(name), 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  QPoint RowPoint(const QString &name) {
    return h.Form->ISOListView->visualRect(h.Form->ISOListModel->index(Row(name), 0)).center();
  }
  // Temp folders other than the window's own.
  std::vector<std::string> DragFoldersMade() {
    std::vector<std::string> found = TempFoldersIn(temp.path());
    found.erase(std::remove(found.begin(), found.end(), ownTemp), found.end());
    return found;
  }
};

// The window's own drag of what is selected, as its drag start makes it,
// running until the object goes.
struct OwnDrag {
  TISOMakerForm *form;
  CImpIDataObject *data;
  OwnDrag(TISOMakerForm *f, OrvekISONodeTree *source, bool fromList)
      : form(f), data(new CImpIDataObject(f, source, fromList)) {
    form->DraggedData = data;
    form->DropSource->Dropped = 1;
  }
  ~OwnDrag() {
    form->DraggedData = nullptr;
    delete data;
  }
};

TEST(DragOut, FilesAreExtractedOnlyAfterTheDropAndOnlyOnce) {
  OpenImage o;
  o.SelectRows({"top.bin", "docs"});
  auto *data = new CImpIDataObject(o.h.Form, o.h.Form->ListedFolder, true);
  EXPECT_EQ(data->formats(), (QStringList{"text/uri-list", kOrvekIsoFormat, kOrvekIsoInternalFormat}));
  EXPECT_TRUE(IsDragOfThisProcess(data));
  // While the button is held, nothing is rendered or extracted.
  o.h.Form->DropSource->BeginDrag();
  EXPECT_TRUE(data->data("text/uri-list").isEmpty());
  EXPECT_TRUE(data->data(kOrvekIsoFormat).isEmpty());
  EXPECT_TRUE(o.h.Ui.Modals.empty());
  EXPECT_TRUE(o.DragFoldersMade().empty());
  // After the drop: one extraction through the progress dialog.
  o.h.Form->DropSource->EndDrag();
  o.h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
  const QList<QUrl> urls = data->urls();
  ASSERT_EQ(o.h.Ui.Modals.size(), 1u);
  EXPECT_EQ(o.h.Ui.Modals[0].Name, "ISOExtractNotifyForm");
  const std::vector<std::string> made = o.DragFoldersMade();
  ASSERT_EQ(made.size(), 1u);
  const QString folder = QString::fromStdString(made[0]);
  EXPECT_EQ(urls, (QList<QUrl>{QUrl::fromLocalFile(folder + "/docs"), QUrl::fromLocalFile(folder + "/top.bin")}));
  EXPECT_EQ(ReadWholeFile(made[0] + "/top.bin"), ReadWholeFile(o.Source("top.bin")));
  EXPECT_EQ(ReadWholeFile(made[0] + "/docs/readme.txt"), ReadWholeFile(o.Source("docs/readme.txt")));
  EXPECT_EQ(ReadWholeFile(made[0] + "/docs/deep/leaf.dat"), ReadWholeFile(o.Source("docs/deep/leaf.dat")));
  // A second request, in the other format, is served from the same folder.
  EXPECT_EQ(testsupport::DropLines(data->data(kOrvekIsoFormat)),
            (QStringList{folder, folder + "/docs", folder + "/top.bin"}));
  EXPECT_EQ(o.h.Ui.Modals.size(), 1u);
  EXPECT_EQ(o.DragFoldersMade().size(), 1u);
  // File URLs were handed out, so the source window keeps the folder and
  // deletes it when it closes; the data going does not delete it.
  ASSERT_EQ(o.h.Form->DragFolders.GetCount(), 1);
  EXPECT_EQ(QString::fromUtf8(o.h.Form->DragFolders[0].GetData()), folder);
  delete data;
  EXPECT_TRUE(Exists(made[0]));
  delete o.h.Form;
  o.h.Form = nullptr;
  EXPECT_FALSE(Exists(made[0]));
}

TEST(DragOut, TheFolderGoesToWhoeverTookItOver) {
  OpenImage o;
  o.SelectRows({"top.bin"});
  // Rendered in the private format only: another instance takes the folder
  // over; neither this window nor the data deletes it.
  {
    auto *data = new CImpIDataObject(o.h.Form, o.h.Form->ListedFolder, true);
    o.h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
    EXPECT_EQ(testsupport::DropLines(data->data(kOrvekIsoFormat)).size(), 2);
    delete data;
  }
  EXPECT_EQ(o.h.Form->DragFolders.GetCount(), 0);
  const std::vector<std::string> handed = o.DragFoldersMade();
  ASSERT_EQ(handed.size(), 1u);
  // A drag that never dropped makes nothing and leaves nothing.
  {
    auto *data = new CImpIDataObject(o.h.Form, o.h.Form->ListedFolder, true);
    o.h.Form->DropSource->BeginDrag();
    EXPECT_TRUE(data->urls().isEmpty());
    o.h.Form->DropSource->EndDrag();
    delete data;
  }
  EXPECT_EQ(o.h.Ui.Modals.size(), 1u);
  delete o.h.Form;
  o.h.Form = nullptr;
  EXPECT_EQ(o.DragFoldersMade(), handed);
}

TEST(DragOut, NamesThatAreNotOnePathComponentNeverBecomeLocalPaths) {
  OpenImage o;
  ScratchDir other;
  OrvekISONodeObject *top = o.Root().FindChild("top.bin");
  ASSERT_NE(top, nullptr);
  top->Name = MakeText(("../../" + other.path().substr(1) + "/escaped").c_str());
  o.h.Form->RefreshList();
  o.SelectRows({QString::fromUtf8(top->Name.GetData()), "docs"});
  auto *data = new CImpIDataObject(o.h.Form, o.h.Form->ListedFolder, true);
  o.h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
  const QStringList lines = testsupport::DropLines(data->data(kOrvekIsoFormat));
  // The extraction refuses the name (its error is shown once the request is
  // over) and a drop whose extraction failed carries nothing.
  EXPECT_TRUE(lines.isEmpty()) << lines.join(' ').toStdString();
  EXPECT_FALSE(Exists(other / "escaped"));
  EXPECT_TRUE(o.h.Ui.MessageBoxes.empty());
  QApplication::processEvents();
  EXPECT_EQ(o.h.Ui.MessageBoxes.size(), 1u);
  delete data;
}

// Answers as the harness does, but deletes the drag's data when a message
// box is answered: a person reads the box while the drop target gives up
// waiting and the window system ends the drag.
struct DataGoesAtTheBox : testsupport::ScriptedUi {
  QPointer<QMimeData> data;
  int AnswerMessageBox(const vcl::MessageBoxCall &call) override {
    delete data.data();
    return ScriptedUi::AnswerMessageBox(call);
  }
};

// A file whose read fails, dropped onto another program: the data may go
// while its extraction runs (the target gave up) or while its error would be
// read. Nothing touches them after; the error, naming the file, is shown
// once the request is over, and nothing of the file is handed on.
TEST(DragOut, AFailedExtractionIsSaidAfterTheRequestWhileTheDataMayGo) {
  for (const bool goneDuringExtraction : {true, false}) {
    SCOPED_TRACE(goneDuringExtraction ? "gone during the extraction" : "gone at the box");
    OpenImage o;
    DataGoesAtTheBox ui;
    OrvekISONodeObject *top = o.Root().FindChild("top.bin");
    ASSERT_NE(top, nullptr);
    // The image cut in front of the file's data: its read fails.
    ASSERT_EQ(truncate(o.image.c_str(), off_t(top->StartSector) * 2048), 0);
    o.SelectRows({"top.bin"});
    auto *data = new CImpIDataObject(o.h.Form, o.h.Form->ListedFolder, true);
    ui.data = data;
    ui.ModalAnswers.push_back([&](QDialog *form) {
      if (goneDuringExtraction)
        delete ui.data.data();
      return testsupport::WaitForModalResult(form);
    });
    const QByteArray urls = data->data("text/uri-list");
    EXPECT_TRUE(urls.isEmpty()) << urls.toStdString();
    ASSERT_EQ(ui.Modals.size(), 1u);
    EXPECT_EQ(ui.Modals[0].Name, "ISOExtractNotifyForm");
    EXPECT_TRUE(ui.MessageBoxes.empty());
    QApplication::processEvents();
    ASSERT_EQ(ui.MessageBoxes.size(), 1u);
    EXPECT_TRUE(ui.MessageBoxes[0].Text.contains("top.bin")) << ui.MessageBoxes[0].Text.toStdString();
    EXPECT_TRUE(ui.data.isNull());
  }
}

TEST(OwnDrop, ListItemsMoveOntoAFolderRowAndCopyWithCtrl) {
  OpenImage o;
  QAbstractItemView *list = o.h.Form->ISOListView;
  o.SelectRows({"top.bin"});
  {
    OwnDrag drag(o.h.Form, o.h.Form->ListedFolder, true);
    EXPECT_TRUE(DropOn(list, drag.data, o.RowPoint("box")));
  }
  EXPECT_EQ(o.Root().FindChild("top.bin"), nullptr);
  auto *box = static_cast<OrvekISONodeTree *>(o.Root().FindChild("box"));
  EXPECT_NE(box->FindChild("top.bin"), nullptr);
  o.SelectRows({"docs"});
  {
    OwnDrag drag(o.h.Form, o.h.Form->ListedFolder, true);
    EXPECT_TRUE(DropOn(list, drag.data, o.RowPoint("box"), Qt::ControlModifier));
  }
  EXPECT_NE(o.Root().FindChild("docs"), nullptr);
  EXPECT_NE(box->FindChild("docs"), nullptr);
  // The copied folder has its tree items.
  EXPECT_NE(testsupport::FolderItem(*o.h.Form, "box/docs/deep"), nullptr);
  // Refused: onto a selected row (a folder cannot take itself), onto a file
  // row or empty space (the folder the items are in).
  o.SelectRows({"docs", "box"});
  const QStringList before = ShownNames(*o.h.Form);
  {
    OwnDrag drag(o.h.Form, o.h.Form->ListedFolder, true);
    EXPECT_FALSE(DropOn(list, drag.data, o.RowPoint("box")));
    EXPECT_FALSE(DropOn(list, drag.data, QPoint(5, list->viewport()->height() - 3)));
  }
  EXPECT_EQ(ShownNames(*o.h.Form), before);
}

TEST(OwnDrop, AClashAsksAndNoOrASystemObjectKeepsTheItemWhereItWas) {
  OpenImage o;
  auto *box = static_cast<OrvekISONodeTree *>(o.Root().FindChild("box"));
  ASSERT_EQ(box->AddPath(o.Source("top.bin").c_str(), nullptr), 0);
  o.SelectRows({"top.bin"});
  o.h.Ui.ModalAnswers.push_back([](QDialog *) { return int(vcl::mrNo); });
  {
    OwnDrag drag(o.h.Form, o.h.Form->ListedFolder, true);
    EXPECT_TRUE(DropOn(o.h.Form->ISOListView, drag.data, o.RowPoint("box")));
  }
  ASSERT_EQ(o.h.Ui.Modals.size(), 1u);
  EXPECT_EQ(o.h.Ui.Modals[0].Name, "ISOOWQueryForm");
  EXPECT_NE(o.Root().FindChild("top.bin"), nullptr);
  // Yes over a system object: refused with its message, and the dragged
  // item stays where it was.
  box->FindChild("top.bin")->State |= NODE_STATE_SYSTEM;
  o.SelectRows({"top.bin"});
  o.h.Ui.ModalAnswers.push_back([](QDialog *) { return int(vcl::mrYes); });
  {
    OwnDrag drag(o.h.Form, o.h.Form->ListedFolder, true);
    EXPECT_TRUE(DropOn(o.h.Form->ISOListView, drag.data, o.RowPoint("box")));
  }
  ASSERT_EQ(o.h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(o.h.Ui.MessageBoxes[0].Text, "'top.bin' is a system object so that it can't be replaced!");
  EXPECT_NE(o.Root().FindChild("top.bin"), nullptr);
  EXPECT_NE(box->FindChild("top.bin")->State & NODE_STATE_SYSTEM, 0u);
}

TEST(OwnDrop, TreeFoldersNeverGoIntoThemselvesOrWhereTheyAre) {
  OpenImage o;
  QTreeWidget *tree = o.h.Form->ISOTreeView;
  QTreeWidgetItem *docs = testsupport::FolderItem(*o.h.Form, "docs");
  ASSERT_NE(docs, nullptr);
  tree->setCurrentItem(docs); // selected, and listed
  tree->expandAll();
  QApplication::processEvents();
  auto point = [&](const QString &path) {
    return tree->visualItemRect(testsupport::FolderItem(*o.h.Form, path)).center();
  };
  {
    OwnDrag drag(o.h.Form, o.h.Form->ListedFolder->Parent, false);
    EXPECT_FALSE(DropOn(tree, drag.data, point("docs/deep"))); // inside the dragged folder
    EXPECT_FALSE(DropOn(tree, drag.data, point("docs")));      // itself
    EXPECT_FALSE(DropOn(tree, drag.data, point("")));          // where it already is
    EXPECT_TRUE(DropOn(tree, drag.data, point("box")));
  }
  EXPECT_EQ(o.Root().FindChild("docs"), nullptr);
  auto *box = static_cast<OrvekISONodeTree *>(o.Root().FindChild("box"));
  EXPECT_NE(box->FindChild("docs"), nullptr);
  EXPECT_NE(testsupport::FolderItem(*o.h.Form, "box/docs/deep"), nullptr);
}

TEST(ExplorerDrop, TheWindowsOwnDragIsExtractedIntoTheFolderUnderThePointer) {
  OpenImage o;
  ScratchDir target;
  ASSERT_EQ(mkdir((target / "sub").c_str(), 0755), 0);
  WriteWholeFile(target / "file.txt", "x");
  testsupport::ShowExplorerFolder(*o.h.Form, target.path(), 2);
  QAbstractItemView *pane = o.h.Form->ExploreShellList;
  o.SelectRows({"top.bin", "docs"});
  // Over a folder, over a file, over empty space.
  const struct {
    const char *row;
    std::string folder;
  } cases[] = {{"sub", target / "sub"}, {"file.txt", target.path()}, {nullptr, target.path()}};
  for (const auto &c : cases) {
    OwnDrag drag(o.h.Form, o.h.Form->ListedFolder, true);
    o.h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
    const QPoint point = c.row ? ExplorerRowPoint(*o.h.Form, c.row) : QPoint(5, pane->viewport()->height() - 3);
    EXPECT_TRUE(DropOn(pane, drag.data, point));
    EXPECT_EQ(ReadWholeFile(c.folder + "/top.bin"), ReadWholeFile(o.Source("top.bin"))) << c.folder;
    EXPECT_EQ(ReadWholeFile(c.folder + "/docs/deep/leaf.dat"), ReadWholeFile(o.Source("docs/deep/leaf.dat")));
    testsupport::RunPeer("rm -r " + testsupport::ShellQuote(c.folder + "/top.bin") + " " +
                         testsupport::ShellQuote(c.folder + "/docs"));
  }
  // Straight into the folder: no temp folder between.
  EXPECT_TRUE(o.DragFoldersMade().empty());
  EXPECT_EQ(o.h.Ui.Modals.size(), 3u);
}

// The user's files that stand under a dragged item's name are asked about
// before the drop replaces them, as a file manager asks: each answer does
// what it says, "to all" settles the rest, and Cancel extracts nothing. A
// folder that stands is merged into only when agreed to. Dropped onto the
// user's own file and onto the pane's empty area alike.
TEST(ExplorerDrop, NamesThatStandInTheFolderAreAskedAboutFirst) {
  OpenImage o;
  ScratchDir target;
  const auto standing = [&] {
    testsupport::RunPeer("rm -rf " + testsupport::ShellQuote(target / "docs"));
    WriteWholeFile(target / "top.bin", "mine");
    ASSERT_EQ(mkdir((target / "docs").c_str(), 0755), 0);
    WriteWholeFile(target / "docs/readme.txt", "mine too");
  };
  standing();
  testsupport::ShowExplorerFolder(*o.h.Form, target.path(), 2);
  QAbstractItemView *pane = o.h.Form->ExploreShellList;
  o.SelectRows({"top.bin", "docs"});
  const std::string top = ReadWholeFile(o.Source("top.bin"));
  const std::string readme = ReadWholeFile(o.Source("docs/readme.txt"));
  // The answers in the order asked: the list shows (and drags) "docs" first.
  const struct {
    std::vector<int> answers;
    bool docsMerged, topReplaced;
  } cases[] = {
      {{vcl::mrNo, vcl::mrNo}, false, false}, {{vcl::mrYes, vcl::mrNo}, true, false},
      {{vcl::mrNo, vcl::mrYes}, false, true}, {{vcl::mrYesToAll}, true, true},
      {{vcl::mrNoToAll}, false, false},       {{vcl::mrCancel}, false, false},
  };
  bool ontoFile = true;
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.answers));
    standing();
    o.h.Ui.Modals.clear();
    OwnDrag drag(o.h.Form, o.h.Form->ListedFolder, true);
    for (const int answer : c.answers)
      o.h.Ui.ModalAnswers.push_back([answer](QDialog *) { return answer; });
    const bool extracts = c.topReplaced || c.docsMerged;
    if (extracts)
      o.h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
    const QPoint point = ontoFile ? ExplorerRowPoint(*o.h.Form, "top.bin") : QPoint(5, pane->viewport()->height() - 3);
    ontoFile = !ontoFile;
    EXPECT_TRUE(DropOn(pane, drag.data, point));
    ASSERT_EQ(o.h.Ui.Modals.size(), c.answers.size() + (extracts ? 1 : 0));
    for (size_t i = 0; i < c.answers.size(); ++i) {
      EXPECT_EQ(o.h.Ui.Modals[i].Name, "ISOOWQueryForm");
      EXPECT_EQ(o.h.Ui.Modals[i].Caption, "Query for overwriting");
    }
    if (extracts) {
      EXPECT_EQ(o.h.Ui.Modals.back().Name, "ISOExtractNotifyForm");
    }
    EXPECT_EQ(ReadWholeFile(target / "top.bin"), c.topReplaced ? top : "mine");
    EXPECT_EQ(ReadWholeFile(target / "docs/readme.txt"), c.docsMerged ? readme : "mine too");
    EXPECT_EQ(Exists(target / "docs/deep/leaf.dat"), c.docsMerged);
    EXPECT_TRUE(o.h.Ui.ModalAnswers.empty());
    o.h.Ui.ModalAnswers.clear();
  }
  EXPECT_TRUE(o.h.Ui.MessageBoxes.empty());
  EXPECT_TRUE(o.DragFoldersMade().empty());

  // The question as the window shows it, in English and in German.
  for (const char *language : {"English", "German"}) {
    o.h.Form->LoadLanguage(language);
    o.SelectRows({"top.bin"});
    OwnDrag drag(o.h.Form, o.h.Form->ListedFolder, true);
    QString asked;
    o.h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
      asked = dialog->findChild<QLabel *>("MessageLabel")->text();
      testsupport::SaveShot(dialog, (std::string("gui-drop-overwrite-") + language + ".png").c_str());
      return int(vcl::mrCancel);
    });
    EXPECT_TRUE(DropOn(pane, drag.data, ExplorerRowPoint(*o.h.Form, "top.bin")));
    if (std::string(language) == "English") {
      EXPECT_EQ(asked, "'top.bin' has already been existed. Do you want to overwrite it?");
    }
    EXPECT_EQ(ReadWholeFile(target / "top.bin"), "mine");
  }
}

TEST(ExplorerDrop, FilesOfOtherProgramsAreCopiedWithTheOverwriteQuery) {
  ScratchDir source, target, victim;
  WriteWholeFile(source / "new.txt", "fresh");
  WriteWholeFile(source / "same.txt", "from the drop");
  ASSERT_EQ(mkdir((source / "tree").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((source / "tree/inner").c_str(), 0755), 0);
  WriteWholeFile(source / "tree/inner/deep.bin", std::string(70000, 'd'));
  WriteWholeFile(victim / "secret", "keep");
  ASSERT_EQ(symlink(victim.path().c_str(), (source / "tree/link").c_str()), 0);
  WriteWholeFile(target / "same.txt", "already there");
  struct Case {
    int answer;
    const char *same;
  } cases[] = {{vcl::mrNo, "already there"}, {vcl::mrYes, "from the drop"}};
  for (const Case &c : cases) {
    MainWindowHarness h;
    h.Form->resize(1000, 700);
    h.Form->show();
    QApplication::processEvents();
    testsupport::ShowExplorerFolder(*h.Form, target.path(), EntryCount(target.path()));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(source / "new.txt")),
                  QUrl::fromLocalFile(QString::fromStdString(source / "same.txt")),
                  QUrl::fromLocalFile(QString::fromStdString(source / "tree"))});
    // Another process of the program says so; its files are copied as any.
    data.setData(kOrvekIsoInternalFormat, QByteArray("\x01\x00\x00\x00", 4));
    h.Ui.ModalAnswers.push_back([&](QDialog *) { return c.answer; });
    if (Exists(target / "tree"))
      h.Ui.ModalAnswers.push_back([](QDialog *) { return int(vcl::mrYesToAll); });
    QWidget *viewport = h.Form->ExploreShellList->viewport();
    EXPECT_TRUE(DropOn(h.Form->ExploreShellList, &data, QPoint(5, viewport->height() - 3)));
    EXPECT_EQ(ReadWholeFile(target / "new.txt"), "fresh");
    EXPECT_EQ(ReadWholeFile(target / "same.txt"), c.same);
    EXPECT_EQ(ReadWholeFile(target / "tree/inner/deep.bin"), std::string(70000, 'd'));
    // A link in a dropped folder is not followed.
    EXPECT_FALSE(Exists(target / "tree/link"));
    EXPECT_FALSE(h.Ui.Modals.empty());
    for (const auto &modal : h.Ui.Modals)
      EXPECT_EQ(modal.Name, "ISOOWQueryForm");
  }
  EXPECT_EQ(ReadWholeFile(victim / "secret"), "keep");
}

// A search window opened by the list's tool button over the image's root,
// having found every name with a dot in it (top.bin, docs/readme.txt,
// docs/deep/leaf.dat), and a drag of its selected rows as its drag start
// makes it.
struct SearchDrag {
  TISOMakerSearch *window = nullptr;
  CImpIDataObject *data = nullptr;
  TISOMakerForm *form;
  explicit SearchDrag(OpenImage &o, const QStringList &rows) : form(o.h.Form) {
    form->ToolButton38->click();
    EXPECT_EQ(form->SearchForms.GetCount(), 1);
    window = form->SearchForms[0];
    // Modeless: the main window is not blocked and takes the drops.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::keyClicks(window->NameEdit, "*.*");
    QTest::mouseClick(window->StartBtn, Qt::LeftButton);
    QElapsedTimer clock;
    clock.start();
    while (window->Running() && clock.elapsed() < 600000)
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(window->Rows().size(), 3);
    for (SearchResultItem *row : window->Rows())
      row->setSelected(rows.contains(row->text(0)));
    data = new CImpIDataObject(form, nullptr, true);
    data->SearchForm = window;
    data->FromSearch = 1;
  }
  void Begin() {
    form->DraggedData = data;
    form->DropSource->Dropped = 1;
  }
  ~SearchDrag() {
    form->DraggedData = nullptr;
    delete data;
    if (form->SearchForms.GetCount() > 0)
      form->SearchForms[0]->close();
    QApplication::processEvents();
  }
};

TEST(SearchDragOut, ResultRowsAreExtractedOnlyAfterTheDropAndOnlyOnce) {
  OpenImage o;
  SearchDrag drag(o, {"leaf.dat", "readme.txt"});
  o.h.Form->DropSource->BeginDrag();
  EXPECT_TRUE(drag.data->urls().isEmpty());
  EXPECT_TRUE(o.h.Ui.Modals.empty());
  EXPECT_TRUE(o.DragFoldersMade().empty());
  o.h.Form->DropSource->EndDrag();
  o.h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
  const QList<QUrl> urls = drag.data->urls();
  ASSERT_EQ(o.h.Ui.Modals.size(), 1u);
  EXPECT_EQ(o.h.Ui.Modals[0].Name, "ISOExtractNotifyForm");
  const std::vector<std::string> made = o.DragFoldersMade();
  ASSERT_EQ(made.size(), 1u);
  ASSERT_EQ(urls.size(), 2);
  EXPECT_EQ(ReadWholeFile(made[0] + "/leaf.dat"), ReadWholeFile(o.Source("docs/deep/leaf.dat")));
  EXPECT_EQ(ReadWholeFile(made[0] + "/readme.txt"), ReadWholeFile(o.Source("docs/readme.txt")));
  EXPECT_EQ(testsupport::DropLines(drag.data->data(kOrvekIsoFormat)).size(), 3);
  EXPECT_EQ(o.h.Ui.Modals.size(), 1u);
}

TEST(SearchDragOut, ResultRowsGoStraightIntoTheExplorerPanesFolder) {
  OpenImage o;
  ScratchDir target;
  testsupport::ShowExplorerFolder(*o.h.Form, target.path(), 0);
  SearchDrag drag(o, {"top.bin", "leaf.dat"});
  drag.Begin();
  o.h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
  QWidget *viewport = o.h.Form->ExploreShellList->viewport();
  EXPECT_TRUE(DropOn(o.h.Form->ExploreShellList, drag.data, QPoint(5, viewport->height() - 3)));
  EXPECT_EQ(ReadWholeFile(target / "top.bin"), ReadWholeFile(o.Source("top.bin")));
  EXPECT_EQ(ReadWholeFile(target / "leaf.dat"), ReadWholeFile(o.Source("docs/deep/leaf.dat")));
  EXPECT_TRUE(o.DragFoldersMade().empty());
}

// A result row whose name stands in the pane's folder is asked about: No
// keeps the user's file while the other rows go in, Yes replaces it.
TEST(SearchDragOut, ResultRowsThatStandInThePanesFolderAreAskedAbout) {
  OpenImage o;
  ScratchDir target;
  WriteWholeFile(target / "leaf.dat", "mine");
  testsupport::ShowExplorerFolder(*o.h.Form, target.path(), 1);
  SearchDrag drag(o, {"top.bin", "leaf.dat"});
  drag.Begin();
  QWidget *viewport = o.h.Form->ExploreShellList->viewport();
  for (const int answer : {int(vcl::mrNo), int(vcl::mrYes)}) {
    unlink((target / "top.bin").c_str());
    o.h.Ui.Modals.clear();
    o.h.Ui.ModalAnswers.push_back([answer](QDialog *) { return answer; });
    o.h.Ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
    EXPECT_TRUE(DropOn(o.h.Form->ExploreShellList, drag.data, QPoint(5, viewport->height() - 3)));
    ASSERT_EQ(o.h.Ui.Modals.size(), 2u);
    EXPECT_EQ(o.h.Ui.Modals[0].Name, "ISOOWQueryForm");
    EXPECT_EQ(o.h.Ui.Modals[1].Name, "ISOExtractNotifyForm");
    EXPECT_EQ(ReadWholeFile(target / "top.bin"), ReadWholeFile(o.Source("top.bin")));
    EXPECT_EQ(ReadWholeFile(target / "leaf.dat"),
              answer == vcl::mrNo ? "mine" : ReadWholeFile(o.Source("docs/deep/leaf.dat")));
  }
}

TEST(SearchDragIn, ResultRowsMoveOntoAFolderRowAndCopyWithCtrl) {
  OpenImage o;
  auto *box = static_cast<OrvekISONodeTree *>(o.Root().FindChild("box"));
  auto *docs = static_cast<OrvekISONodeTree *>(o.Root().FindChild("docs"));
  auto *deep = static_cast<OrvekISONodeTree *>(docs->FindChild("deep"));
  {
    SearchDrag drag(o, {"leaf.dat"});
    drag.Begin();
    // Not onto a file row: only folders take results.
    EXPECT_FALSE(DropOn(o.h.Form->ISOListView, drag.data, o.RowPoint("top.bin")));
    EXPECT_TRUE(DropOn(o.h.Form->ISOListView, drag.data, o.RowPoint("box")));
    EXPECT_NE(box->FindChild("leaf.dat"), nullptr);
    EXPECT_EQ(deep->FindChild("leaf.dat"), nullptr);
    // The moved node's row went with it.
    EXPECT_EQ(drag.window->Rows().size(), 2);
  }
  {
    SearchDrag drag(o, {"readme.txt"});
    drag.Begin();
    EXPECT_TRUE(DropOn(o.h.Form->ISOListView, drag.data, o.RowPoint("box"), Qt::ControlModifier));
    EXPECT_NE(box->FindChild("readme.txt"), nullptr);
    EXPECT_NE(docs->FindChild("readme.txt"), nullptr);
  }
}

// Another process's drop in the private format names the folder to be
// deleted when the window closes. Only a real folder of the temp path
// named as the program names them is believed.
TEST(HostileDrop, OnlyARealTempFolderOfTheProgramIsEverDeleted) {
  ScratchDir temp, outside;
  TempPathOverride tempPath(temp.path());
  WriteWholeFile(outside / "precious", "keep");
  ASSERT_EQ(mkdir((temp.path() + "/OrvekISO_nested").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((temp.path() + "/OrvekISO_nested/OrvekISO_abcdef").c_str(), 0700), 0);
  WriteWholeFile(temp.path() + "/OrvekISO_nested/OrvekISO_abcdef/x", "keep");
  ASSERT_EQ(symlink(outside.path().c_str(), (temp.path() + "/OrvekISO_link00").c_str()), 0);
  ASSERT_EQ(mkdir((temp.path() + "/OrvekISO_given0").c_str(), 0700), 0);
  WriteWholeFile(temp.path() + "/OrvekISO_given0/a.txt", "given");
  const std::string claims[] = {outside.path(),
                                temp.path(),
                                temp.path() + "/OrvekISO_link00",
                                temp.path() + "/OrvekISO_nested/OrvekISO_abcdef",
                                temp.path() + "/OrvekISO_nested/../OrvekISO_nested",
                                "/",
                                temp.path() + "/OrvekISO_given0"};
  {
    MainWindowHarness h;
    for (const std::string &claim : claims) {
      QMimeData data;
      if (&claim != &claims[0])
        h.Ui.ModalAnswers.push_back([](QDialog *) { return int(vcl::mrYes); });
      data.setData(kOrvekIsoFormat, QByteArray::fromStdString(claim + "\n" + temp.path() + "/OrvekISO_given0/a.txt\n"));
      data.setData(kOrvekIsoInternalFormat, QByteArray("\x01\x00\x00\x00", 4));
      EXPECT_TRUE(h.Form->ListDrop(&data, QPoint(-1, -1)));
    }
    EXPECT_EQ(ShownNames(*h.Form), QStringList{"a.txt"});
    ASSERT_EQ(h.Form->DragFolders.GetCount(), 1);
    EXPECT_EQ(std::string(h.Form->DragFolders[0].GetData()), temp.path() + "/OrvekISO_given0");
    // What lies at a recorded path is checked again when the window closes.
  }
  EXPECT_EQ(ReadWholeFile(outside / "precious"), "keep");
  EXPECT_EQ(ReadWholeFile(temp.path() + "/OrvekISO_nested/OrvekISO_abcdef/x"), "keep");
  EXPECT_TRUE(Exists(temp.path() + "/OrvekISO_link00"));
  EXPECT_FALSE(Exists(temp.path() + "/OrvekISO_given0"));
}

TEST(HostileDrop, ARecordedFolderSwappedForALinkIsNotFollowed) {
  ScratchDir temp, outside;
  TempPathOverride tempPath(temp.path());
  WriteWholeFile(outside / "precious", "keep");
  const std::string given = temp.path() + "/OrvekISO_swap00";
  ASSERT_EQ(mkdir(given.c_str(), 0700), 0);
  {
    MainWindowHarness h;
    QMimeData data;
    data.setData(kOrvekIsoFormat, QByteArray::fromStdString(given + "\n"));
    EXPECT_TRUE(h.Form->ListDrop(&data, QPoint(-1, -1)));
    ASSERT_EQ(h.Form->DragFolders.GetCount(), 1);
    ASSERT_EQ(rmdir(given.c_str()), 0);
    ASSERT_EQ(symlink(outside.path().c_str(), given.c_str()), 0);
  }
  EXPECT_EQ(ReadWholeFile(outside / "precious"), "keep");
}

} // namespace
