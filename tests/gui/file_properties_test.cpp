// The file properties dialog from the views' popups: totals through
// folders, size on disk in whole sectors, the location, the three states of
// Hide and what OK writes back; and the dialog over disk-image objects.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

#include "authoring/diskimage/Torvekdiskimage.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "gui/dialogs/iso_file_prop_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/gui_fixtures.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::MainWindowHarness;

// What the dialog showed, read while it was open.
struct Shown {
  QString Name, Type, Location, Size, SizeOnDisk, Contains, Created;
  Qt::CheckState Hide = Qt::Unchecked;
  bool HideEnabled = true;
};

// Answers the dialog: records it, then sets Hide (unless left) and OK.
std::function<int(QDialog *)> Answer(Shown &shown, std::optional<Qt::CheckState> hide = {}) {
  return [&shown, hide](QDialog *dialog) {
    auto *form = dynamic_cast<TISOFilePropForm *>(dialog);
    EXPECT_NE(form, nullptr);
    if (form == nullptr)
      return int(vcl::mrCancel);
    shown = {form->NameLabel->text(),    form->TypefcLabel->text(),        form->LocationLabel->text(),
             form->SizeLabel->text(),    form->SizeOnLabel->text(),        form->ContainsLabel->text(),
             form->CreatedLabel->text(), form->HideCheckBox->checkState(), form->HideCheckBox->isEnabled()};
    EXPECT_EQ(form->LocationLabel->toolTip(), shown.Location);
    if (hide)
      form->HideCheckBox->setCheckState(*hide);
    QTest::mouseClick(form->OkBtn, Qt::LeftButton);
    return int(vcl::mrNone);
  };
}

// Selects the list rows of the given names.
void SelectRows(TISOMakerForm &form, const QStringList &names) {
  form.ISOListView->clearSelection();
  const QStringList shown = testsupport::ShownNames(form);
  for (const QString &name : names) {
    const int row = int(shown.indexOf(name));
    ASSERT_GE(row, 0) << name.toStdString();
    form.ISOListView->selectionModel()->select(form.ISOListModel->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
}

// A folder "box" holding three files and a sub-folder with one file, and a
// 1536-byte file beside it, added to the image's root.
void AddSample(MainWindowHarness &h, testsupport::ScratchDir &dir) {
  ::mkdir((dir / "box").c_str(), 0755);
  ::mkdir((dir / "box/inner").c_str(), 0755);
  for (const char *name : {"box/a.txt", "box/b.txt", "box/c.txt", "box/inner/d.txt"})
    testsupport::WriteWholeFile(dir / name, "data");
  testsupport::WriteWholeFile(dir / "sized.bin", std::string(1536, 'x'));
  ASSERT_TRUE(testsupport::ShowPath(*h.Form, "/"));
  h.Form->AddPathsToListedFolder({QString::fromStdString(dir / "box"), QString::fromStdString(dir / "sized.bin")});
  ASSERT_TRUE(testsupport::ShowPath(*h.Form, "/"));
}

} // namespace

TEST(FileProperties, TotalsSizesAndLocationOfListSelections) {
  testsupport::ScratchDir dir;
  MainWindowHarness h;
  AddSample(h, dir);
  ASSERT_FALSE(HasFatalFailure());
  TISOMakerForm &form = *h.Form;

  Shown shown;
  const struct {
    QStringList Rows;
    QString Name, Size, SizeOnDisk, Contains;
  } cases[] = {
      {{"sized.bin"}, "sized.bin", "1.5 KB (1,536 bytes)", "2.0 KB (2,048 bytes)", "1 Files, 0 folders"},
      // The folder itself is not counted under "Contains:".
      // Folders add the size of their own directory records (2,048 bytes each).
      {{"box"}, "box", "4.0 KB (4,112 bytes)", "12.0 KB (12,288 bytes)", "4 Files, 1 folders"},
      {{"box", "sized.bin"},
       "5 Files, 2 folders",
       "5.5 KB (5,648 bytes)",
       "14.0 KB (14,336 bytes)",
       "5 Files, 2 folders"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Rows.join(",").toStdString());
    SelectRows(form, c.Rows);
    h.Ui.ModalAnswers = {Answer(shown)};
    form.Properties3->trigger();
    EXPECT_EQ(shown.Name, c.Name);
    EXPECT_EQ(shown.Size, c.Size);
    EXPECT_EQ(shown.SizeOnDisk, c.SizeOnDisk);
    EXPECT_EQ(shown.Contains, c.Contains);
    EXPECT_EQ(shown.Location, "\\");
    EXPECT_TRUE(shown.HideEnabled);
  }
  // One folder is a "Folder"; in a sub-folder the location is its path.
  EXPECT_EQ(h.Ui.Modals.back().Name, "ISOFilePropForm");
  SelectRows(form, {"box"});
  h.Ui.ModalAnswers = {Answer(shown)};
  form.Properties3->trigger();
  EXPECT_EQ(shown.Type, "Folder");
  ASSERT_TRUE(testsupport::ShowPath(form, "/box/inner"));
  SelectRows(form, {"d.txt"});
  h.Ui.ModalAnswers = {Answer(shown)};
  form.Properties3->trigger();
  EXPECT_EQ(shown.Location, "\\box\\inner");
  EXPECT_FALSE(shown.Type.isEmpty());
  EXPECT_FALSE(shown.Created.isEmpty());

  // With no row selected the listed folder itself; the root cannot be hidden.
  ASSERT_TRUE(testsupport::ShowPath(form, "/"));
  form.ISOListView->clearSelection();
  h.Ui.ModalAnswers = {Answer(shown)};
  form.Properties3->trigger();
  EXPECT_EQ(shown.Location, "\\");
  EXPECT_FALSE(shown.HideEnabled);
  EXPECT_EQ(shown.Contains, "5 Files, 2 folders");
}

TEST(FileProperties, HideHasThreeStatesAndMarksTheImageOnlyOnChange) {
  testsupport::ScratchDir dir;
  MainWindowHarness h;
  AddSample(h, dir);
  ASSERT_FALSE(HasFatalFailure());
  TISOMakerForm &form = *h.Form;
  OrvekISONodeTree *root = form.ImageControl->Root;
  OrvekISONodeObject *sized = nullptr, *box = nullptr;
  for (OrvekISONodeObject *child : root->Children)
    (child->IsFolder() ? box : sized) = child;
  ASSERT_TRUE(sized && box);
  Shown shown;

  // Hide one file: the image is changed.
  form.ImageControl->SetModified(0);
  SelectRows(form, {"sized.bin"});
  h.Ui.ModalAnswers = {Answer(shown, Qt::Checked)};
  form.Properties3->trigger();
  EXPECT_EQ(shown.Hide, Qt::Unchecked);
  EXPECT_TRUE(sized->Attributes & NODE_ATTR_HIDDEN);
  EXPECT_TRUE(form.ImageControl->Modified);

  // Hiding it again changes nothing.
  form.ImageControl->SetModified(0);
  SelectRows(form, {"sized.bin"});
  h.Ui.ModalAnswers = {Answer(shown, Qt::Checked)};
  form.Properties3->trigger();
  EXPECT_EQ(shown.Hide, Qt::Checked);
  EXPECT_FALSE(form.ImageControl->Modified);

  // One hidden, one visible: grayed; OK leaves both.
  SelectRows(form, {"sized.bin", "box"});
  h.Ui.ModalAnswers = {Answer(shown)};
  form.Properties3->trigger();
  EXPECT_EQ(shown.Hide, Qt::PartiallyChecked);
  EXPECT_TRUE(sized->Attributes & NODE_ATTR_HIDDEN);
  EXPECT_FALSE(box->Attributes & NODE_ATTR_HIDDEN);
  EXPECT_FALSE(form.ImageControl->Modified);

  // The tree's Properties on a folder: hidden, and its tree picture follows.
  auto *item = static_cast<QTreeWidgetItem *>(static_cast<OrvekISONodeTree *>(box)->TreeItem);
  ASSERT_NE(item, nullptr);
  const QImage before = item->icon(0).pixmap(16, 16).toImage();
  form.ISOTreeView->setCurrentItem(item);
  h.Ui.ModalAnswers = {Answer(shown, Qt::Checked)};
  form.Property1->trigger();
  EXPECT_EQ(shown.Name, "box");
  EXPECT_TRUE(box->Attributes & NODE_ATTR_HIDDEN);
  EXPECT_NE(item->icon(0).pixmap(16, 16).toImage(), before);
  EXPECT_TRUE(form.ImageControl->Modified);
}

TEST(FileProperties, DiskImageObjectsCountInClusters) {
  MainWindowHarness h;
  OrvekDIControl control;
  control.UnitSize = 4096;
  control.UnitMask = 4095;
  OrvekDIObject root(&control, nullptr, "");
  root.Kind = 1;
  auto *folder = new OrvekDIObject(&control, &root, "docs");
  folder->Kind = 1;
  root.Children.Add(folder);
  auto *file = new OrvekDIObject(&control, folder, "notes.txt");
  file->Kind = 2;
  file->Size = 5000;
  folder->Children.Add(file);
  _Array<OrvekDIObject *> selection{512};
  selection.Add(folder);
  std::unique_ptr<TISOFilePropForm> form(vcl::CreateForm<TISOFilePropForm>(h.Form, selection));
  EXPECT_EQ(form->NameLabel->text(), "docs");
  EXPECT_EQ(form->TypefcLabel->text(), "Folder");
  EXPECT_EQ(form->SizeLabel->text(), "4.9 KB (5,000 bytes)");
  EXPECT_EQ(form->SizeOnLabel->text(), "8.0 KB (8,192 bytes)");
  EXPECT_EQ(form->ContainsLabel->text(), "1 Files, 0 folders");
  EXPECT_EQ(form->LocationLabel->text(), "\\");
  form->HideCheckBox->setCheckState(Qt::Checked);
  control.SetModified(0);
  form->OkBtnClick();
  EXPECT_TRUE(folder->Flags & DI_HIDDEN);
  EXPECT_FALSE(file->Flags & DI_HIDDEN); // only the selection, not its contents
  EXPECT_EQ(control.Modified, 1);
}
