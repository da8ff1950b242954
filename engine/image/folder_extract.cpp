// Extracting a folder with everything below it.
#include <string>

#include "Torvekisoobject.h"
#include "Torvekisoobjtree.h"
#include "extract_safety.h"
#include "image_node.h"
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
  // A child that fails (an unsafe name, a read error) does not keep the
  // others from being extracted; the first failure is returned, and the
  // image's error text names every failed entry and why, one a line.
  int result = 0;
  std::string problems;
  for (OrvekISONodeObject *child : Children) {
    if (Image->ExtractCancel)
      break;
    Image->LastErrorText.clear();
    const int failed = child->ExtractToDisk(folder.c_str(), overwrite, progress, user);
    if (failed == 0)
      continue;
    if (result == 0)
      result = failed;
    std::string text = Image->LastErrorText;
    if (text.empty())
      text = "Failed to extract '" + GetNodePath(child, false) + "': " + GetEngineErrorText(uint32_t(failed)).GetData();
    problems += problems.empty() ? text : "\n" + text;
  }
  Image->LastErrorText = problems;
  return result;
}
