#include "multiboot_apply.h"

#include <cstring>

#include "engine/device/driver_resource.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/iso_error.h"
#include "engine/image/raw_file.h"
#include "platform/directory.h"

namespace {

constexpr const char *kItemFolder = "mboot";
constexpr const char *kScriptName = "mboot.mbt";
constexpr const char *kMenuName = "mboot.bin";
constexpr const char *kLoaderName = "loader.bin";
// How the El Torito entry starts the loader.
constexpr uint32_t kLoaderSegment = 0x7C0;
constexpr uint32_t kLoaderSectors = 4;

// The folder that receives the items' images: "mboot" in the root, made when
// missing; the root when "mboot" is a file or cannot be made.
OrvekISONodeTree *ItemFolder(OrvekISOControl &image, MultiBootApplyView &view) {
  OrvekISONodeObject *found = image.Root->FindChild(kItemFolder);
  if (found)
    return found->IsFolder() ? static_cast<OrvekISONodeTree *>(found) : image.Root;
  OrvekISONodeTree *made = view.AddFolderNode(image.Root, kItemFolder);
  return made ? made : image.Root;
}

// True when an item of the menu other than `except` takes its image from node.
bool UsedByAnotherItem(const OrvekMultiBootImage &menu, const _ORVEK_BOOT_ITEM *except,
                       const OrvekISONodeObject *node) {
  for (const _ORVEK_BOOT_ITEM *item : menu.Items)
    if (item != except && item->Kind == BOOT_ITEM_IMAGE && item->ImageIndex == -1 && item->SourceKind != 1 &&
        item->ImageNode == node)
      return true;
  return false;
}

// Replaces the root's child name by the disk file at path.
int ReplaceRootFile(OrvekISOControl &image, const char *name, const std::string &path, MultiBootApplyView &view) {
  if (OrvekISONodeObject *old = image.Root->FindChild(name))
    view.RemoveNodeFromViews(old);
  return image.Root->AddPath(path.c_str(), nullptr);
}

int WriteTempFile(const std::string &path, const char *bytes, uint32_t length) {
  OrvekRAWFile *file = OpenRawFile(path.c_str(), "wb");
  if (!file)
    return ISO_ERR_CREATE_FILE;
  const bool written = length == 0 || WriteRawFile(bytes, 1, length, file) == length;
  CloseRawFile(file);
  return written ? 0 : ISO_ERR_CREATE_FILE;
}

// The placement itself; 0 or the code to show.
int PlaceImage(OrvekMultiBootImage &menu, int position, _ORVEK_BOOT_ITEM &item, OrvekISOControl &image,
               const char *tempFolder, MultiBootApplyView &view) {
  OrvekISONodeTree *folder = ItemFolder(image, view);
  const std::string name = std::to_string(position) + ".bin";
  if (OrvekISONodeObject *old = folder->FindChild(name.c_str())) {
    // The menu may take an image from the very node it replaces (a menu
    // applied a second time): that node stays, and no item is left holding
    // a deleted node.
    if (old == item.ImageNode && item.ImageIndex == -1 && item.SourceKind != 1)
      return 0;
    if (UsedByAnotherItem(menu, &item, old))
      return ISO_ERR_FILE_EXISTS;
    view.RemoveNodeFromViews(old);
  }
  OrvekISONodeObject *added = nullptr;
  if (item.ImageIndex != -1) {
    _bufferPtr<char> bytes(0);
    uint32_t length = 0;
    if (const int read = menu.ReadItemImage(item.ImageIndex, bytes, length))
      return read;
    const std::string path = platform::JoinPath(tempFolder, name);
    if (const int written = WriteTempFile(path, bytes.GetData(), length))
      return written;
    return folder->AddPath(path.c_str(), nullptr);
  }
  if (item.SourceKind == 1) {
    if (const int result = folder->AddPath(item.SourcePath.GetData(), &added))
      return result;
    return added->Rename(name.c_str());
  }
  if (!item.ImageNode)
    return ISO_ERR_OPEN_FILE;
  if (const int result = folder->CopyNode(item.ImageNode, &added))
    return result;
  return added->Rename(name.c_str());
}

} // namespace

OrvekISONodeTree *HeadlessMultiBootView::AddFolderNode(OrvekISONodeTree *parent, const char *name) {
  OrvekISONodeTree *made = nullptr;
  return parent->NewFolder(&made, name) == 0 ? made : nullptr;
}

void HeadlessMultiBootView::RemoveNodeFromViews(OrvekISONodeObject *node) {
  if (OrvekISONodeTree *parent = node->GetParent())
    parent->RemoveChild(node);
}

bool PlaceBootItemImage(OrvekMultiBootImage &menu, int position, _ORVEK_BOOT_ITEM &item, OrvekISOControl &image,
                        const char *tempFolder, MultiBootApplyView &view) {
  if (item.Kind != BOOT_ITEM_IMAGE)
    return true;
  const int result = PlaceImage(menu, position, item, image, tempFolder, view);
  if (result)
    view.ShowEngineError(result);
  return result == 0;
}

bool ApplyMultiBootImage(OrvekMultiBootImage &menu, OrvekISOControl &image, const char *tempFolder,
                         MultiBootApplyView &view) {
  if (!image.Root) {
    view.ShowEngineError(ISO_ERR_NOT_OPENED);
    return false;
  }
  // The loader finds the menu program through the ISO 9660 directories, and
  // only images with ISO 9660 carry a boot record: an image without them
  // would come out unbootable.
  if (!image.Iso9660) {
    view.ShowEngineError(ISO_ERR_NO_BOOT);
    return false;
  }
  for (int p = 0; p < menu.Items.GetCount(); ++p)
    if (!PlaceBootItemImage(menu, p, *menu.Items[p], image, tempFolder, view))
      return false;

  _bufferPtr<char> script(0);
  int length = 0;
  menu.BuildBootScript(script, length, 1);
  const std::string scriptPath = platform::JoinPath(tempFolder, kScriptName);
  if (WriteTempFile(scriptPath, script.GetData(), uint32_t(length)) != 0) {
    view.ShowErrorText("Can't create file!");
    return false;
  }
  if (const int added = ReplaceRootFile(image, kScriptName, scriptPath, view)) {
    view.ShowEngineError(added);
    return false;
  }
  const std::string menuPath = platform::JoinPath(tempFolder, kMenuName);
  const std::string loaderPath = platform::JoinPath(tempFolder, kLoaderName);
  if (!ExtractDriverResource(menuPath, nullptr, MULTIBOOT_MENU_RES) ||
      !ExtractDriverResource(loaderPath, nullptr, MULTIBOOT_LOADER_RES)) {
    view.ShowErrorText("Can't create file!");
    return false;
  }
  if (const int added = ReplaceRootFile(image, kMenuName, menuPath, view)) {
    view.ShowEngineError(added);
    return false;
  }
  if (const int set = image.SetBootImage(loaderPath.c_str(), 0, kLoaderSegment, kLoaderSectors)) {
    view.ShowEngineError(set);
    return false;
  }
  view.ShowBootChanged(image.HasBootImage());
  return true;
}
