/*
 * Ties the image's folder tree and file list to the main window. The constructors set the view
 * options and bind the four drop closures to the window's tree or list handlers. Key presses,
 * mouse presses and drag starts are sent on to window methods, and only keys those methods do not
 * take reach the Qt base classes.
 */
#include "gui/main/image_view_widgets.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "gui/main/Torvekisoform.h"

ImageTreeWidget::ImageTreeWidget(TISOMakerForm *form) : form_(form) {
  setAcceptDrops(true);
  setDragEnabled(true);
  setDropIndicatorShown(false);
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The closures capture the window pointer by value and are what DropView calls for drags that
  // come from outside.
  OnEnter = [form](const QMimeData *data) { return form->TreeDragEnter(data); };
  OnOver = [form](const QPoint &point) { return form->TreeDragOver(point); };
  OnLeave = [form] { form->TreeDragLeave(); };
  OnDrop = [form](const QMimeData *data, const QPoint &point) { return form->TreeDrop(data, point); };
}

void ImageTreeWidget::keyPressEvent(QKeyEvent *event) {
  // Delete removes the selected tree folders through the window and never reaches QTreeWidget.
  if (event->key() == Qt::Key_Delete) {
    form_->DeleteSelectedFolders();
    return;
  }
  // F2 renames only while no edit is open and an item is current; otherwise the key falls through
  // to the base handling.
  if (event->key() == Qt::Key_F2 && state() != QAbstractItemView::EditingState && currentItem()) {
    form_->Rename2Click();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void ImageTreeWidget::mousePressEvent(QMouseEvent *event) {
  // The window keeps the point of the last press before the base class handles it, so that point
  // is set by the time a drag starts.
  form_->TreeMousePos = event->position().toPoint();
  QTreeWidget::mousePressEvent(event);
}

// Qt's own drag is not started: the supported actions are ignored and the window's handler starts
// the drag instead.
void ImageTreeWidget::startDrag(Qt::DropActions) { form_->ISOTreeViewMouseMove(); }

void SetUpFileList(QTreeView *view) {
  view->setRootIsDecorated(false);
  view->setUniformRowHeights(true); // rows are laid out without asking each one
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  // A name is edited by the edit key or by a click on a row that is already selected, not by a
  // double click.
  view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  view->setAllColumnsShowFocus(true);
  view->header()->setSectionsClickable(true);
  view->header()->setSortIndicatorShown(true);
  view->header()->setStretchLastSection(false);
}

ImageListView::ImageListView(TISOMakerForm *form) : form_(form) {
  setAcceptDrops(true);
  setDragEnabled(true);
  setDropIndicatorShown(false);
  SetUpFileList(this);
  OnEnter = [form](const QMimeData *data) { return form->ListDragEnter(data); };
  OnOver = [form](const QPoint &point) { return form->ListDragOver(point); };
  OnLeave = [form] { form->ListDragLeave(); };
  OnDrop = [form](const QMimeData *data, const QPoint &point) { return form->ListDrop(data, point); };
}

void ImageListView::keyPressEvent(QKeyEvent *event) {
  // While an editor is open every key goes to the base view, so the editor gets Delete, F2 and
  // Ctrl+A; otherwise a key stops here when the window's handler returns true.
  if (state() != QAbstractItemView::EditingState && form_->ISOListViewKeyDown(event->key(), event->modifiers()))
    return;
  QTreeView::keyPressEvent(event);
}

void ImageListView::startDrag(Qt::DropActions) { form_->ISOListViewMouseMove(); }
