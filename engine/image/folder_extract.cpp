// Extracting a folder with everything below it.
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/extract_safety.h"
#include "engine/image/image_node.h"
#include "engine/image/iso_error.h"
#include "engine/image/rock_ridge_posix.h"

int OrvekISONodeTree::ExtractToDisk(const char *target, int overwrite, ExtractProgressCallback progress,
                                    uintptr_t user) {
  if (!target) {
    if (progress)
      progress(user, this, 0);
    return ISO_ERR_FAILED;
  }
  return ExtractInto(ExtractTarget(target), overwrite, progress, user);
}

int OrvekISONodeTree::ExtractInto(const ExtractTarget &target, int overwrite, ExtractProgressCallback progress,
                                  uintptr_t user) {
  if (progress)
    progress(user, this, 0);
  ExtractTarget made;
  const ExtractTarget *folder = &target;
  if (Parent) {
    // The root goes into the target itself; any other folder becomes one
    // new component under it, whatever its name in the image says.
    if (!IsSafeExtractName(Name.GetData(), size_t(Name.GetSize()))) {
      Image->LastErrorText = "Refused to extract a folder with an unsafe name: '" + std::string(Name.GetData()) + "'";
      return ISO_ERR_FAILED;
    }
    if (!made.OpenSubfolder(target, Name.GetData())) {
      Image->LastErrorText = "Can't make the folder '" + made.Path + "'";
      return ISO_ERR_FAILED;
    }
    folder = &made;
  }
  // A child that fails (an unsafe name, a read error) does not keep the
  // others from being extracted; the first failure is returned, and the
  // image's error text names every failed entry and why, one a line. A full
  // disk ends the run: nothing after it could be written either, so the
  // entries never tried are named too, and the full disk is what is
  // returned, so that whoever extracts this folder among others stops too.
  int result = 0;
  std::string problems;
  const int count = Children.GetCount();
  for (int i = 0; i < count; ++i) {
    if (Image->ExtractCancel)
      break;
    OrvekISONodeObject *child = Children[i];
    Image->LastErrorText.clear();
    const int failed = child->ExtractInto(*folder, overwrite, progress, user);
    if (failed == 0)
      continue;
    if (result == 0)
      result = failed;
    std::string text = Image->LastErrorText;
    if (text.empty())
      text = "Failed to extract '" + GetNodePath(child, false) + "': " + GetEngineErrorText(uint32_t(failed)).GetData();
    problems += problems.empty() ? text : "\n" + text;
    if (failed == ISO_ERR_DISK_FULL) {
      for (int k = i + 1; k < count; ++k)
        problems += "\n" + NotTriedForFullDiskText(GetNodePath(Children[k], false));
      result = failed;
      break;
    }
  }
  Image->LastErrorText = problems;
  // A folder this extraction made and then filled with nothing, because
  // what it was to hold failed, is not left looking like the image's own
  // empty folder; one that holds anything, or that stood before, stays.
  if (result != 0 && made.Made && made.Folder.IsOpen() &&
      ::unlinkat(target.Folder.Descriptor(), Name.GetData(), AT_REMOVEDIR) == 0)
    return result;
  // The permission bits Rock Ridge recorded go on a folder this extraction
  // made once its contents are in (ExtractedPermissions); a folder that was
  // there already keeps its own.
  if (made.Made && made.Folder.IsOpen()) {
    const RockRidgePosix posix = ReadRockRidgePosix(*this);
    if (posix.HasMode)
      ::fchmod(made.Folder.Descriptor(), mode_t(ExtractedPermissions(posix.Mode, true)));
  }
  return result;
}
