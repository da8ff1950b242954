// The node operations that write Xbox directories into an image file: the
// writers of xbox_entries.cpp over the image file's target.
#include "Torvekisoobjfile.h"
#include "Torvekisoobjtree.h"
#include "image_file_target.h"
#include "xbox_entries.h"

int OrvekISONodeTree::WriteXboxEntries(OrvekOuputControl *control, uint8_t *slot) {
  ImageFileTarget target(control);
  return WriteXboxFolder(this, target, slot);
}

int OrvekISONodeFile::WriteXboxEntries(OrvekOuputControl *control, uint8_t *slot) {
  ImageFileTarget target(control);
  return WriteXboxFile(this, target, slot);
}
