// The node operations that write Xbox directories into an image file: the
// writers of xbox_entries.cpp over the image file's target.
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/writer/image_file_target.h"
#include "engine/writer/xbox_entries.h"

int OrvekISONodeTree::WriteXboxEntries(OrvekOuputControl *control, uint8_t *slot) {
  ImageFileTarget target(control);
  return WriteXboxFolder(this, target, slot);
}

int OrvekISONodeFile::WriteXboxEntries(OrvekOuputControl *control, uint8_t *slot) {
  ImageFileTarget target(control);
  return WriteXboxFile(this, target, slot);
}
