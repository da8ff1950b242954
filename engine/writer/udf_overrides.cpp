// The node operations that write UDF records into an image file: the
// writers of udf_entries.cpp over the image file's target.
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/writer/image_file_target.h"
#include "engine/writer/udf_entries.h"

int OrvekISONodeTree::WriteUdfEntries(OrvekOuputControl *control, uint8_t *slot) {
  ImageFileTarget target(control);
  return WriteUdfFolder(this, target, slot, nullptr);
}

int OrvekISONodeFile::WriteUdfEntries(OrvekOuputControl *control, uint8_t *slot) {
  ImageFileTarget target(control);
  return WriteUdfFile(this, target, slot);
}
