// The small dialogs inside an image: the overwrite query answering a drop
// of several clashing files with each of its five buttons, the folder
// chooser and the file browser over an image made by xorriso.
// thread lane: the image an opened one replaces is deleted on a background thread.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/dir_select_form.h"
#include "gui/dialogs/file_browser_form.h"
#include "gui/dialogs/overwrite_query.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/peer_tools.h"

namespace {

using testsupport::ScratchDir;

// A new image holding a.txt, b.txt and c.txt of one byte each; the drop
// brings new versions of all three (three bytes) and d.txt.
struct ClashingDrop {
  ScratchDir dir;
  testsupport::MainWindowHarness h;
  std::unique_ptr<QMimeData> data{new QMimeData};
  ClashingDrop() {
    testsupport::RunPeer("mkdir -p " + testsupport::ShellQuote(dir / "old") + " " +
                         testsupport::ShellQuote(dir / "new"));
    QList<QUrl> urls;
    for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
      testsupport::WriteWholeFile(dir / (std::string("old/") + name), "1");
      EXPECT_EQ(h.Form->ImageControl->Root->AddPath((dir / (std::string("old/") + name)).c_str(), nullptr), 0);
    }
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
      testsupport::WriteWholeFile(dir / (std::string("new/") + name), "333");
      urls << QUrl::fromLocalFile(QString::fromStdString(dir / (std::string("new/") + name)));
    }
    data->setUrls(urls);
    h.Form->RebuildImageTree();
  }
  // name -> size as the list shows it.
  std::map<QString, QString> Sizes() {
    std::map<QString, QString> sizes;
    for (const auto &row : testsupport::ShownRows(*h.Form))
      sizes[row.Name] = row.Size;
    return sizes;
  }
};

// Answers a query by clicking one of the real form's buttons, so the
// button-to-result mapping is what is tested.
std::function<int(QDialog *)> Click(const char *button, QStringList *asked) {
  return [button, asked](QDialog *form) {
    EXPECT_EQ(form->windowTitle(), "Query for overwriting");
    asked->append(form->findChild<QLabel *>("MessageLabel")->text());
    EXPECT_FALSE(form->findChild<QLabel *>("Image1")->pixmap().isNull());
    form->findChild<QPushButton *>(button)->click();
    return int(vcl::mrNone);
  };
}

TEST(OverwriteQuery, FiveAnswersOverADropOfSeveralClashingFiles) {
  const QString query = "'%1' has already been existed. Do you want to overwrite it?";
  const struct {
    std::vector<const char *> buttons; // clicked in turn
    int queries;
    const char *a, *b, *c; // sizes after the drop ("" absent)
    bool dAdded;
  } cases[] = {
      {{"YesBtn", "NoBtn", "YesBtn"}, 3, "3", "1", "3", true}, {{"NoBtn", "NoBtn", "NoBtn"}, 3, "1", "1", "1", true},
      {{"NoBtn", "AllYesBtn"}, 2, "1", "3", "3", true},        {{"YesBtn", "AllNoBtn"}, 2, "3", "1", "1", true},
      {{"YesBtn", "BitBtn5"}, 2, "3", "1", "1", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.buttons.back());
    ClashingDrop drop;
    QStringList asked;
    for (const char *button : c.buttons)
      drop.h.Ui.ModalAnswers.push_back(Click(button, &asked));
    EXPECT_TRUE(drop.h.Form->ListDrop(drop.data.get(), QPoint(-1, -1)));
    EXPECT_EQ(int(drop.h.Ui.Modals.size()), c.queries);
    for (int i = 0; i < asked.size(); ++i)
      EXPECT_EQ(asked[i], query.arg(QString("abc")[i] + QString(".txt")));
    auto sizes = drop.Sizes();
    EXPECT_EQ(sizes["a.txt"], c.a);
    EXPECT_EQ(sizes["b.txt"], c.b);
    EXPECT_EQ(sizes["c.txt"], c.c);
    EXPECT_EQ(sizes.count("d.txt"), c.dAdded ? 1u : 0u);
  }
}

TEST(OverwriteQuery, AClashingSystemObjectIsRefusedAndTheDropGoesOn) {
  ClashingDrop drop;
  drop.h.Form->ImageControl->Root->FindChild("b.txt")->State |= NODE_STATE_SYSTEM;
  QStringList asked;
  drop.h.Ui.ModalAnswers.push_back(Click("AllYesBtn", &asked));
  drop.h.Form->ListDrop(drop.data.get(), QPoint(-1, -1));
  EXPECT_EQ(asked.size(), 1);
  ASSERT_EQ(drop.h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(drop.h.Ui.MessageBoxes[0].Text, "'b.txt' is a system object so that it can't be replaced!");
  EXPECT_EQ(drop.h.Ui.MessageBoxes[0].Caption, "ERROR");
  auto sizes = drop.Sizes();
  EXPECT_EQ(sizes["a.txt"], "3");
  EXPECT_EQ(sizes["b.txt"], "1");
  EXPECT_EQ(sizes["c.txt"], "3");
  EXPECT_EQ(sizes.count("d.txt"), 1u);
}

TEST(OverwriteQuery, TheQueryAsAPersonSeesIt) {
  std::unique_ptr<TISOOWQueryForm> form(vcl::CreateForm<TISOOWQueryForm>(
      nullptr, QString("'readme-with-a-long-name.txt' has already been existed. Do you want to overwrite it?")));
  testsupport::SaveShot(form.get(), "gui-overwrite-query.png");
  // Escape or closing the window is Cancel.
  form->show();
  form->close();
  EXPECT_EQ(form->GetModalResult(), vcl::mrCancel);
}

// The main window over an xorriso image of the gui fixtures' sample tree
// (top.bin, docs/readme.txt, docs/deep/leaf.dat) plus one more file.
struct ImageWindow {
  ScratchDir dir;
  testsupport::MainWindowHarness h;
  ImageWindow() {
    testsupport::RequirePeer("xorriso");
    const std::string src = dir / "src";
    testsupport::FillSampleTree(src);
    testsupport::WriteWholeFile(src + "/docs/big.txt", std::string(70000, 'b'));
    testsupport::RunPeer("xorriso -outdev " + testsupport::ShellQuote(dir / "s.iso") +
                         " -rockridge on -volid 'SAMPLE' -map " + testsupport::ShellQuote(src) + " / -commit 2>&1");
    EXPECT_TRUE(h.Form->OpenImageByName(QString::fromStdString(dir / "s.iso")));
  }
};

QTreeWidgetItem *ItemNamed(QTreeWidget *tree, const QString &name) {
  const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.first();
}

TEST(FolderChooser, ShowsTheImageFoldersAndReturnsTheChosenOne) {
  ImageWindow w;
  std::unique_ptr<TISODirSelectForm> form(vcl::CreateForm<TISODirSelectForm>(w.h.Form));
  ASSERT_EQ(form->ISODirTreeView->topLevelItemCount(), 1);
  QTreeWidgetItem *top = form->ISODirTreeView->topLevelItem(0);
  EXPECT_EQ(top->text(0), "SAMPLE");
  EXPECT_TRUE(top->isExpanded());
  EXPECT_TRUE(form->OkBitBtn->isEnabled());
  EXPECT_EQ(form->DirLabel->text(), ""); // the root
  QTreeWidgetItem *deep = ItemNamed(form->ISODirTreeView, "deep");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(form->ISODirTreeView->findItems("top.bin", Qt::MatchRecursive).size(), 0); // folders only
  form->ISODirTreeView->setCurrentItem(deep);
  EXPECT_EQ(form->DirLabel->text(), "\\docs\\deep");
  testsupport::SaveShot(form.get(), "gui-folder-chooser.png");
  form->OkBitBtnClick();
  EXPECT_EQ(form->GetModalResult(), vcl::mrOk);
  ASSERT_NE(form->SelectedFolder, nullptr);
  EXPECT_STREQ(form->SelectedFolder->Name.GetData(), "deep");
  // Nothing selected: OK is off.
  form->ISODirTreeView->clearSelection();
  EXPECT_FALSE(form->OkBitBtn->isEnabled());
}

TEST(FolderChooser, WithoutAnImageTheTreeIsEmpty) {
  testsupport::MainWindowHarness h;
  OrvekISOControl *image = h.Form->ImageControl;
  h.Form->ImageControl = nullptr;
  std::unique_ptr<TISODirSelectForm> dirs(vcl::CreateForm<TISODirSelectForm>(h.Form));
  EXPECT_EQ(dirs->ISODirTreeView->topLevelItemCount(), 0);
  EXPECT_FALSE(dirs->OkBitBtn->isEnabled());
  std::unique_ptr<TISOFileBrowserForm> files(vcl::CreateForm<TISOFileBrowserForm>(h.Form));
  EXPECT_EQ(files->ISOTreeView->topLevelItemCount(), 0);
  EXPECT_EQ(files->ISOListView->model()->rowCount(), 0);
  h.Form->ImageControl = image;
}

QStringList ListedNames(TISOFileBrowserForm &form) {
  QStringList names;
  QAbstractItemModel *model = form.ISOListView->model();
  for (int row = 0; row < model->rowCount(); ++row)
    names << model->index(row, 0).data().toString();
  return names;
}

TEST(FileBrowser, ListsFoldersAndPicksOnlyAFile) {
  ImageWindow w;
  std::unique_ptr<TISOFileBrowserForm> form(vcl::CreateForm<TISOFileBrowserForm>(w.h.Form));
  EXPECT_FALSE(form->OkBitBtn->isEnabled());
  EXPECT_EQ(ListedNames(*form), (QStringList{"docs", "top.bin"}));
  // A folder row keeps OK off; a double click on it shows it.
  form->ISOListView->setCurrentIndex(form->ISOListView->model()->index(0, 0));
  EXPECT_FALSE(form->OkBitBtn->isEnabled());
  EXPECT_EQ(form->SelectedNode, nullptr);
  form->ISOListViewDblClick();
  EXPECT_STREQ(form->CurrentFolder->Name.GetData(), "docs");
  EXPECT_EQ(ListedNames(*form), (QStringList{"deep", "big.txt", "readme.txt"}));
  QAbstractItemModel *model = form->ISOListView->model();
  EXPECT_EQ(model->index(1, 1).data().toString(), "70,000");
  EXPECT_EQ(model->index(0, 2).data().toString(), "Directory");
  EXPECT_EQ(model->index(2, 3).data().toString(), "2021-03-04 05:06");
  // Size twice: descending, files before folders.
  form->ISOListViewColumnClick(1);
  form->ISOListViewColumnClick(1);
  EXPECT_EQ(ListedNames(*form), (QStringList{"big.txt", "readme.txt", "deep"}));
  // A file row enables OK and is the answer.
  form->ISOListView->setCurrentIndex(model->index(1, 0));
  EXPECT_TRUE(form->OkBitBtn->isEnabled());
  ASSERT_NE(form->SelectedNode, nullptr);
  EXPECT_STREQ(form->SelectedNode->Name.GetData(), "readme.txt");
  testsupport::SaveShot(form.get(), "gui-file-browser.png");
  // Up one level goes to the root; on the root it does nothing.
  form->ToolButton1Click();
  EXPECT_EQ(form->CurrentFolder, w.h.Form->ImageControl->Root);
  form->ToolButton1Click();
  EXPECT_EQ(form->CurrentFolder, w.h.Form->ImageControl->Root);
}

} // namespace
