#include "gui/main/image_view_widgets.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>

#include "gui/main/Torvekisoform.h"

namespace {

template <class Event> void Answer(Event *event, bool accepted) {
  if (accepted) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

} // namespace

ImageTreeWidget::ImageTreeWidget(TISOMakerForm *form) : form_(form) {
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void ImageTreeWidget::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Delete) {
    form_->DeleteSelectedFolders();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void ImageTreeWidget::mousePressEvent(QMouseEvent *event) {
  form_->TreeMousePos = event->position().toPoint();
  QTreeWidget::mousePressEvent(event);
}

void ImageTreeWidget::dragEnterEvent(QDragEnterEvent *event) { Answer(event, form_->TreeDragEnter(event->mimeData())); }

void ImageTreeWidget::dragMoveEvent(QDragMoveEvent *event) {
  Answer(event, form_->TreeDragOver(event->position().toPoint()));
}

void ImageTreeWidget::dragLeaveEvent(QDragLeaveEvent *) { form_->TreeDragLeave(); }

void ImageTreeWidget::dropEvent(QDropEvent *event) {
  Answer(event, form_->TreeDrop(event->mimeData(), event->position().toPoint()));
}

ImageListView::ImageListView(TISOMakerForm *form) : form_(form) {
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  setRootIsDecorated(false);
  setUniformRowHeights(true); // rows are laid out without asking each one
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setAllColumnsShowFocus(true);
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(true);
  header()->setStretchLastSection(false);
}

void ImageListView::keyPressEvent(QKeyEvent *event) {
  if (state() != QAbstractItemView::EditingState && form_->ISOListViewKeyDown(event->key(), event->modifiers()))
    return;
  QTreeView::keyPressEvent(event);
}

void ImageListView::dragEnterEvent(QDragEnterEvent *event) { Answer(event, form_->ListDragEnter(event->mimeData())); }

void ImageListView::dragMoveEvent(QDragMoveEvent *event) {
  Answer(event, form_->ListDragOver(event->position().toPoint()));
}

void ImageListView::dragLeaveEvent(QDragLeaveEvent *) { form_->ListDragLeave(); }

void ImageListView::dropEvent(QDropEvent *event) {
  Answer(event, form_->ListDrop(event->mimeData(), event->position().toPoint()));
}
