#pragma once
// What a search window asks of the window that shows the searched image:
// the list of open search windows, and the steps by which results are
// shown, changed, dragged and dropped in the image's own views. The main
// window implements it (see vcl::SearchHost()).

#include <QString>

#include "engine/image/growable_array.h"

class OrvekISONodeObject;
class OrvekISONodeTree;
class QWidget;
class TISOMakerSearch;

namespace vcl {

class SearchWindowHost {
public:
  virtual ~SearchWindowHost() = default;

  // The open search windows; each adds and removes itself.
  virtual _Array<TISOMakerSearch *> &OpenSearchForms() = 0;
  // Shows folder in the image's views.
  virtual void SelectFolder(OrvekISONodeTree *folder) = 0;
  // Shows the window and puts it on top.
  virtual void BringToFront() = 0;
  // Extracts node into the temp folder; its path, empty after a failure.
  virtual QString ExtractToTempFolder(OrvekISONodeObject *node) = 0;
  virtual void ViewWithTextViewer(OrvekISONodeObject *node) = 0;
  // The views show node's new name.
  virtual void ShowRenamed(OrvekISONodeObject *node) = 0;
  virtual void RemoveNodeFromViews(OrvekISONodeObject *node) = 0;
  // A copied folder gets its branch under parent in the tree.
  virtual void AddFolderToTree(OrvekISONodeTree *parent, OrvekISONodeTree *folder) = 0;
  virtual void RefreshList() = 0;
  virtual void UpdateCapacityDisplay() = 0;
  // Drags the selected results of search out of view (when no other drag runs).
  virtual void DragSearchResults(TISOMakerSearch *search, QWidget *view) = 0;
  // While a search walks the tree, the window's editing commands wait:
  // free false holds them, true lets them go.
  virtual void HoldEdits(bool free) = 0;
};

} // namespace vcl
