/*
 * Stops the image list view painting and holds its model's rows on construction; destruction
 * undoes both in reverse order.
 */
#include "gui/main/image_list_hold.h"

#include <QTreeView>

#include "gui/main/Torvekisoform.h"

ImageListHold::ImageListHold(TISOMakerForm *form) : form_(form) {
  form_->ISOListView->setUpdatesEnabled(false);
  form_->ISOListModel->HoldRows();
}

ImageListHold::~ImageListHold() {
  form_->ISOListModel->ReleaseRows();
  form_->ISOListView->setUpdatesEnabled(true);
}
