#include "fuzz/fuzz_targets.h"

#include <string>

#include "authoring/media/m3u_list.h"

int FuzzM3uList(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  // Every other relative path "exists", so both ways of placing one run.
  bool flip = false;
  M3UListPaths(text, "/list/", [&](const std::string &) { return flip = !flip; });
  return 0;
}
