// The data image's tree and list driven the way a person drives them: F2 or
// the popup's Rename opens the tree's item editor, keys close it; a click on
// a list header sorts; Delete in the tree removes the listed folder.
// thread lane: deleted folders are freed on tracked background threads.
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/iso_list_model.h"
#include "gui/support/gui_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::MainWindowHarness;
using testsupport::ScratchDir;
using testsupport::ShownNames;

// A shown window whose new image holds the given files (name, size) in the
// root and the folders "alpha" and "beta", "alpha" holding "inner".
struct DrivenWindow {
  ScratchDir dir;
  MainWindowHarness h;
  explicit DrivenWindow(const std::vector<std::pair<std::string, size_t>> &files = {}) {
    for (const auto &[name, size] : files) {
      testsupport::WriteWholeFile(dir / name, std::string(size, 'x'));
      EXPECT_EQ(h.Form->ImageControl->Root->AddPath((dir / name).c_str(), nullptr), 0);
    }
    OrvekISONodeTree *alpha = nullptr, *beta = nullptr, *inner = nullptr;
    h.Form->ImageControl->Root->NewFolder(&alpha, "alpha");
    h.Form->ImageControl->Root->NewFolder(&beta, "beta");
    alpha->NewFolder(&inner, "inner");
    h.Form->RebuildImageTree();
    h.Form->resize(900, 600);
    h.Form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(h.Form));
  }
  TISOMakerForm &Form() { return *h.Form; }
  OrvekISONodeTree &Root() { return *h.Form->ImageControl->Root; }
  QTreeWidgetItem *RootItem() { return Form().ISOTreeView->topLevelItem(0); }
  QTreeWidgetItem *Item(const QString &path) { return testsupport::FolderItem(Form(), path); }
  // Clicks the tree item, as a person picks a folder.
  void ClickItem(QTreeWidgetItem *item) {
    QTreeWidget *tree = Form().ISOTreeView;
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
  }
  // The open item editor of the tree, or null.
  QLineEdit *TreeEditor() {
    QWidget *focus = QApplication::focusWidget();
    auto *editor = qobject_cast<QLineEdit *>(focus);
    return editor && Form().ISOTreeView->isAncestorOf(editor) ? editor : nullptr;
  }
  // Types text over the editor's selected name and closes it with key.
  void TypeAndClose(const QString &text, Qt::Key key) {
    QLineEdit *editor = TreeEditor();
    ASSERT_NE(editor, nullptr) << "no item editor is open";
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, key);
    QApplication::processEvents();
  }
  void ClickHeader(int column) {
    QHeaderView *header = Form().ISOListView->header();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  }
  QStringList SelectedNames() {
    QStringList names;
    for (const QModelIndex &index : Form().ISOListView->selectionModel()->selectedRows())
      names << index.data().toString();
    names.sort();
    return names;
  }
};

TEST(TreeRename, F2TypeAndEnterRenamesTheFolderInTreeListAndImage) {
  DrivenWindow w;
  w.ClickItem(w.Item("/alpha"));
  ASSERT_EQ(w.Form().ListedFolder, w.Root().FindChild("alpha"));
  QTest::keyClick(w.Form().ISOTreeView, Qt::Key_F2);
  // Nothing is said before anything is typed.
  EXPECT_TRUE(w.h.Ui.MessageBoxes.empty());
  w.TypeAndClose("gamma", Qt::Key_Return);
  EXPECT_TRUE(w.h.Ui.MessageBoxes.empty());
  EXPECT_EQ(w.Root().FindChild("alpha"), nullptr);
  ASSERT_NE(w.Root().FindChild("gamma"), nullptr);
  EXPECT_NE(w.Item("/gamma"), nullptr);
  w.ClickItem(w.RootItem());
  EXPECT_EQ(ShownNames(w.Form()), (QStringList{"beta", "gamma"}));
}

TEST(TreeRename, EscapeKeepsTheNameAndAClashIsRefusedOnce) {
  DrivenWindow w;
  w.ClickItem(w.Item("/alpha"));
  QTest::keyClick(w.Form().ISOTreeView, Qt::Key_F2);
  w.TypeAndClose("other", Qt::Key_Escape);
  EXPECT_NE(w.Item("/alpha"), nullptr);
  EXPECT_NE(w.Root().FindChild("alpha"), nullptr);
  EXPECT_TRUE(w.h.Ui.MessageBoxes.empty());
  // The popup's Rename opens the same editor; a sibling's name is refused.
  w.Form().Rename2->trigger();
  w.TypeAndClose("BETA", Qt::Key_Return);
  ASSERT_EQ(w.h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(w.h.Ui.MessageBoxes[0].Text, "BETA has already been existed!");
  EXPECT_EQ(w.h.Ui.MessageBoxes[0].Caption, "ERROR");
  EXPECT_EQ(w.Item("/alpha")->text(0), "alpha");
  EXPECT_NE(w.Root().FindChild("alpha"), nullptr);
  // The editor is closed: a second F2 opens it again and a rename works.
  QTest::keyClick(w.Form().ISOTreeView, Qt::Key_F2);
  w.TypeAndClose("delta", Qt::Key_Return);
  EXPECT_NE(w.Root().FindChild("delta"), nullptr);
  EXPECT_EQ(w.h.Ui.MessageBoxes.size(), 1u);
}

TEST(TreeRename, TheRootsNameIsTheVolumeLabel) {
  DrivenWindow w;
  w.ClickItem(w.RootItem());
  QTest::keyClick(w.Form().ISOTreeView, Qt::Key_F2);
  w.TypeAndClose("MY_DISC", Qt::Key_Return);
  EXPECT_STREQ(w.Form().ImageControl->Label, "MY_DISC");
  EXPECT_EQ(w.RootItem()->text(0), "MY_DISC");
  EXPECT_TRUE(w.Form().ImageControl->Modified);
  EXPECT_TRUE(w.h.Ui.MessageBoxes.empty());
}

TEST(ListSort, HeaderClicksKeepTheSameFilesSelected) {
  DrivenWindow w({{"big.bin", 9000}, {"a.txt", 10}, {"mid.txt", 500}, {"z.txt", 1}});
  w.ClickItem(w.RootItem());
  ASSERT_EQ(ShownNames(w.Form()), (QStringList{"alpha", "beta", "a.txt", "big.bin", "mid.txt", "z.txt"}));
  // Pick a.txt, then add mid.txt with Ctrl, as a person does.
  QTreeView *list = w.Form().ISOListView;
  auto clickRow = [&](int row, Qt::KeyboardModifiers keys) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, keys,
                      list->visualRect(w.Form().ISOListModel->index(row, 0)).center());
  };
  clickRow(2, {});
  clickRow(4, Qt::ControlModifier);
  ASSERT_EQ(w.SelectedNames(), (QStringList{"a.txt", "mid.txt"}));
  for (int column : {1, 1, 0, 4, 2}) {
    w.ClickHeader(column);
    EXPECT_EQ(w.SelectedNames(), (QStringList{"a.txt", "mid.txt"})) << "after a click on column " << column;
    EXPECT_EQ(list->currentIndex().data().toString(), "mid.txt");
  }
  // Sorted by size descending, Delete removes the selected files only.
  w.ClickHeader(1);
  w.ClickHeader(1);
  ASSERT_EQ(ShownNames(w.Form()).mid(0, 4), (QStringList{"big.bin", "mid.txt", "a.txt", "z.txt"}));
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(w.Root().FindChild("a.txt"), nullptr);
  EXPECT_EQ(w.Root().FindChild("mid.txt"), nullptr);
  EXPECT_NE(w.Root().FindChild("big.bin"), nullptr);
  EXPECT_NE(w.Root().FindChild("z.txt"), nullptr);
}

TEST(TreeDelete, DeletingTheListedFolderShowsItsParent) {
  DrivenWindow w;
  w.ClickItem(w.Item("/alpha/inner"));
  ASSERT_EQ(w.Form().ListedFolder->GetParent(), w.Root().FindChild("alpha"));
  QTest::keyClick(w.Form().ISOTreeView, Qt::Key_Delete);
  auto *alpha = static_cast<OrvekISONodeTree *>(w.Root().FindChild("alpha"));
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->FindChild("inner"), nullptr);
  EXPECT_EQ(w.Form().ListedFolder, alpha);
  EXPECT_EQ(w.Form().ISOTreeView->currentItem(), w.Item("/alpha"));
  EXPECT_EQ(w.Form().ISOTreeView->selectedItems(), QList<QTreeWidgetItem *>{w.Item("/alpha")});
  // A folder deleted with its sibling in view: what is added next goes to
  // the parent that is shown.
  w.ClickItem(w.Item("/alpha"));
  QTest::keyClick(w.Form().ISOTreeView, Qt::Key_Delete);
  EXPECT_EQ(w.Form().ListedFolder, &w.Root());
  EXPECT_EQ(w.Form().ISOTreeView->selectedItems(), QList<QTreeWidgetItem *>{w.RootItem()});
  w.Form().NewFolder1->trigger();
  QApplication::processEvents();
  EXPECT_NE(w.Root().FindChild("New Folder"), nullptr);
  EXPECT_EQ(static_cast<OrvekISONodeTree *>(w.Root().FindChild("beta"))->Children.GetCount(), 0);
}

} // namespace

namespace {

// The listed folder's count and bytes in the status bar follow every add,
// delete, move and drop, not only a change of folder.
TEST(StatusTotals, FollowAddsDeletesMovesAndDrops) {
  DrivenWindow w;
  TISOMakerForm &form = w.Form();
  ASSERT_TRUE(testsupport::ShowPath(form, "/"));
  QLabel *totals = form.StatusPanels[2];
  // The two folders count with the 2048 bytes of their directories.
  EXPECT_EQ(totals->text(), "2 files  4,096 bytes");
  for (const char *name : {"one.txt", "two.txt", "three.txt"})
    testsupport::WriteWholeFile(w.dir / name, std::string(1000, 'x'));
  // Add Files.
  w.h.Ui.FileAnswers = {QString::fromStdString((w.dir / "one.txt") + "\n" + (w.dir / "two.txt"))};
  form.AddFiles1->trigger();
  EXPECT_EQ(totals->text(), "4 files  6,096 bytes");
  // A drop from outside.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(w.dir / "three.txt"))});
  EXPECT_TRUE(testsupport::DropOn(form.ISOListView, &data, QPoint(5, form.ISOListView->viewport()->height() - 5)));
  EXPECT_EQ(totals->text(), "5 files  7,096 bytes");
  // Delete through the tool button.
  const int row = testsupport::ShownNames(form).indexOf("two.txt");
  ASSERT_GE(row, 0);
  form.ISOListView->selectionModel()->select(form.ISOListModel->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QTest::mouseClick(form.ToolButton7, Qt::LeftButton);
  EXPECT_EQ(totals->text(), "4 files  6,096 bytes");
  // Moved into a folder (a drag of the window's own, dropped on "alpha").
  const int moved = testsupport::ShownNames(form).indexOf("one.txt");
  form.ISOListView->selectionModel()->select(form.ISOListModel->index(moved, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  form.CopyDraggedNodes(static_cast<OrvekISONodeTree *>(w.Root().FindChild("alpha")), true, true);
  EXPECT_EQ(totals->text(), "3 files  5,096 bytes");
}

} // namespace
