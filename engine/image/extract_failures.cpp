/*
 * Gathers the failures of an extraction run. Note keeps the first nonzero code as the result and
 * appends one line for each failure, using the image's own error text when it has one.
 */
#include "engine/image/extract_failures.h"

#include "engine/image/Torvekisoobject.h"
#include "engine/image/image_node.h"
#include "engine/image/iso_error.h"

bool ExtractFailures::Note(const OrvekISONodeObject *entry, int result) {
  if (result == 0)
    return true;
  if (result_ == 0)
    result_ = result;
  std::string why = entry->Image ? entry->Image->LastErrorText : std::string();
  if (why.empty())
    why = "Failed to extract '" + GetNodePath(entry, false) + "': " + GetEngineErrorText(uint32_t(result)).GetData();
  text_ += text_.empty() ? why : "\n" + why;
  return result != ISO_ERR_DISK_FULL;
}
