#pragma once
// The main window as the view of applying a multi-boot menu: new folders
// and removed nodes go through its views, failures into message boxes over
// the dialog that applies, and the new boot record into its indicator, list
// and capacity display.
#include "authoring/diskimage/multiboot_apply.h"

class QWidget;
class TISOMakerForm;

class MainWindowMultiBootView : public MultiBootApplyView {
public:
  // Messages are owned by owner (the applying dialog).
  MainWindowMultiBootView(TISOMakerForm &form, QWidget *owner) : form_(form), owner_(owner) {}

  OrvekISONodeTree *AddFolderNode(OrvekISONodeTree *parent, const char *name) override;
  void RemoveNodeFromViews(OrvekISONodeObject *node) override;
  void ShowEngineError(int code) override;
  void ShowErrorText(const char *text) override;
  void ShowBootChanged(bool hasBootImage) override;

private:
  TISOMakerForm &form_;
  QWidget *owner_;
};

// Applies menu to the main window's open data image with its temp folder;
// false after a failure (already shown).
bool ApplyMultiBootToMainWindow(OrvekMultiBootImage &menu, TISOMakerForm &form, QWidget *owner);
