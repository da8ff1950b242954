#pragma once
// Applying a multi-boot menu to an open data image: the items' boot images
// go into the folder "mboot" as "<position>.bin", the script "mboot.mbt" and
// the menu program "mboot.bin" into the root, and the loader becomes the
// image's El Torito boot image (no emulation, segment 0x7C0, 4 sectors).
//
// The procedure is headless: what the windows must follow (new folders,
// removed nodes, messages, the boot indicator) goes through a
// MultiBootApplyView, which the main window implements over its views and
// HeadlessMultiBootView over the bare tree.
#include <string>
#include <vector>

#include "multiboot_image.h"

class OrvekISOControl;
class OrvekISONodeObject;
class OrvekISONodeTree;

// The boot programs among the "DRIVER_RES" resources.
enum : uint32_t {
  MULTIBOOT_LOADER_RES = 140, // written as "loader.bin", the El Torito boot image
  MULTIBOOT_MENU_RES = 141,   // written as "mboot.bin" into the root
};

class MultiBootApplyView {
public:
  virtual ~MultiBootApplyView() = default;
  // A new folder named name below parent, shown in the views; null on failure.
  virtual OrvekISONodeTree *AddFolderNode(OrvekISONodeTree *parent, const char *name) = 0;
  // Takes node out of its folder and out of the views.
  virtual void RemoveNodeFromViews(OrvekISONodeObject *node) = 0;
  // Shows the engine's text of code under "ERROR".
  virtual void ShowEngineError(int code) = 0;
  // Shows a fixed text under "ERROR".
  virtual void ShowErrorText(const char *text) = 0;
  // The boot record and the root folder changed.
  virtual void ShowBootChanged(bool hasBootImage) = 0;
};

// The view of a procedure run without windows: tree edits go straight to
// the tree, messages are collected.
class HeadlessMultiBootView : public MultiBootApplyView {
public:
  OrvekISONodeTree *AddFolderNode(OrvekISONodeTree *parent, const char *name) override;
  void RemoveNodeFromViews(OrvekISONodeObject *node) override;
  void ShowEngineError(int code) override { Errors.push_back(code); }
  void ShowErrorText(const char *text) override { Texts.push_back(text); }
  void ShowBootChanged(bool hasBootImage) override { BootShown = hasBootImage ? 1 : 0; }

  std::vector<int> Errors;
  std::vector<std::string> Texts;
  int BootShown = -1; // -1 until the procedure reported the boot record
};

// Places the boot image of item (at 0-based menu position) in the image as
// "mboot/<position>.bin"; items that are not BOOT_ITEM_IMAGE need nothing.
// A failure is shown through view; false then.
bool PlaceBootItemImage(OrvekMultiBootImage &menu, int position, _ORVEK_BOOT_ITEM &item, OrvekISOControl &image,
                        const char *tempFolder, MultiBootApplyView &view);

// The whole procedure, with tempFolder receiving the files that are added.
// Stops at the first failure (shown through view; earlier steps stay done).
bool ApplyMultiBootImage(OrvekMultiBootImage &menu, OrvekISOControl &image, const char *tempFolder,
                         MultiBootApplyView &view);
