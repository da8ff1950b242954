// The disk image's drag and drop as a person sees it: rows dragged over a
// folder row (that row drawn as the drop target) and the overwrite question
// of a move whose name is taken, saved as pictures under the build folder
// for looking at (run under Xvfb with QT_QPA_PLATFORM=xcb for a real window
// system; offscreen otherwise).
// thread lane: the image an opened one replaces is deleted on a background thread.
#include <QApplication>
#include <QDialog>
#include <QDragMoveEvent>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QTreeView>
#include <gtest/gtest.h>

#include "authoring/diskimage/Torvekfatimage.h"
#include "gui/main/Torvekisoform.h"
#include "gui/main/drag_data.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/peer_tools.h"

namespace {

void Settle() {
  for (int i = 0; i < 20; ++i)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
}

QPoint RowPoint(TISOMakerForm &form, const QString &name) {
  QAbstractItemModel *model = form.DIListView->model();
  for (int row = 0; row < model->rowCount(); ++row)
    if (model->index(row, 0).data().toString() == name)
      return form.DIListView->visualRect(model->index(row, 0)).center();
  ADD_FAILURE() << name.toStdString();
  return {};
}

void SelectRow(TISOMakerForm &form, const QString &name) {
  QAbstractItemModel *model = form.DIListView->model();
  for (int row = 0; row < model->rowCount(); ++row)
    if (model->index(row, 0).data().toString() == name)
      form.DIListView->selectionModel()->select(model->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TakeShots(const char *language, const char *dragFile, const char *queryFile) {
  testsupport::ScratchDir dir;
  const std::string image = testsupport::MakePeerFloppy(dir);
  testsupport::MainWindowHarness h;
  TISOMakerForm &f = *h.Form;
  f.LoadLanguage(language);
  ASSERT_TRUE(f.OpenImageByName(QString::fromStdString(image)));
  f.resize(1000, 680);
  f.show();
  QApplication::processEvents();
  f.RestoreWindowLayout();
  Settle();
  // "readme.txt" is dragged over the folder row "Docs".
  OrvekDIObject *docs = f.DiskImageControl->Root->FindChild("Docs");
  ASSERT_NE(docs, nullptr);
  OrvekDIObject *clash = nullptr;
  ASSERT_EQ(docs->FolderOperation(3, (dir / "peerfiles/readme.txt").c_str(), &clash), 0);
  SelectRow(f, "readme.txt");
  auto *data = new CImpDIDataObject(&f, f.ListedDIFolder, true);
  f.DIDraggedData = data;
  const QPoint over = RowPoint(f, "Docs");
  QDragEnterEvent enter(over, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f.DIListView->viewport(), &enter);
  QDragMoveEvent move(over, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f.DIListView->viewport(), &move);
  EXPECT_TRUE(move.isAccepted());
  testsupport::SaveShot(&f, dragFile, true);
  // The drop: the name is taken in Docs, so the overwrite question comes.
  h.Ui.ModalAnswers.push_back([&](QDialog *query) {
    testsupport::SaveShot(query, queryFile, true);
    return int(vcl::mrNo);
  });
  QDropEvent drop(QPointF(over), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f.DIListView->viewport(), &drop);
  ASSERT_EQ(h.Ui.Modals.size(), 1u);
  EXPECT_EQ(h.Ui.Modals[0].Name, "ISOOWQueryForm");
  f.DIDraggedData = nullptr;
  delete data;
}

TEST(Screenshot, DiskImageDragOverAFolderAndTheOverwriteQuestion) {
  for (const char *tool : {"mkfs.fat", "mcopy"})
    testsupport::RequirePeer(tool);
  ASSERT_FALSE(HasFatalFailure());
  TakeShots("English", "gui-disk-image-drag.png", "gui-disk-image-drag-query.png");
  TakeShots("German", "gui-disk-image-drag-german.png", "gui-disk-image-drag-query-german.png");
}

} // namespace
