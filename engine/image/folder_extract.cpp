// Extracting a folder with everything below it.
#include <string>

#include "Torvekisoobject.h"
#include "Torvekisoobjtree.h"
#include "extract_safety.h"
#include "iso_error.h"

int OrvekISONodeTree::ExtractToDisk(const char *target, int overwrite, ExtractProgressCallback progress,
                                    uintptr_t user) {
  if (progress)
    progress(user, this, 0);
  if (!target)
    return ISO_ERR_FAILED;
  std::string folder = target;
  if (Parent) {
    // The root goes into the target itself; any other folder becomes one
    // new component under it, whatever its name in the image says.
    if (!IsSafeExtractName(Name.GetData(), size_t(Name.GetSize()))) {
      Image->LastErrorText = "Refused to extract a folder with an unsafe name: '" + std::string(Name.GetData()) + "'";
      return ISO_ERR_FAILED;
    }
    folder = ExtractDestination(target, Name.GetData());
    if (!PrepareFolderDestination(folder)) {
      Image->LastErrorText = "Can't make the folder '" + folder + "'";
      return ISO_ERR_FAILED;
    }
  }
  int result = 0;
  for (OrvekISONodeObject *child : Children) {
    if (Image->ExtractCancel)
      return 0;
    result = child->ExtractToDisk(folder.c_str(), overwrite, progress, user);
    if (result != 0)
      return result;
  }
  return result;
}
