/*
 * Builds the file names of a DVD-Video title set and looks up a named child of a folder node,
 * telling a folder apart from a file.
 */
#include "dvd_video_names.h"

#include <cstdio>

#include "Torvekisoobjfile.h"
#include "Torvekisoobjtree.h"

std::string TitleSetFileName(int set, const char *extension, int part) {
  char name[32];
  // Set 3, part 1 and "VOB" give "VTS_03_1.VOB"; the 32-byte buffer bounds the name.
  std::snprintf(name, sizeof name, "VTS_%02d_%d.%s", set, part, extension);
  return name;
}

OrvekISONodeTree *FindDvdFolder(OrvekISONodeTree *folder, const char *name) {
  OrvekISONodeObject *node = folder ? folder->FindChild(name) : nullptr;
  return node && node->IsFolder() ? static_cast<OrvekISONodeTree *>(node) : nullptr;
}

OrvekISONodeFile *FindDvdFile(OrvekISONodeTree *folder, const std::string &name) {
  OrvekISONodeObject *node = folder ? folder->FindChild(name.c_str()) : nullptr;
  return node && !node->IsFolder() ? static_cast<OrvekISONodeFile *>(node) : nullptr;
}
