// An NRG file, opened by the NRG reader, read through and opened as an image.
#include "fuzz/fuzz_targets.h"
#include "fuzz/track_table_fuzzing.h"

using namespace tracktablefuzz;

int FuzzNrgImage(const uint8_t *data, size_t size) {
  const std::string &folder = FuzzScratchFolder();
  WriteFuzzFile(folder + "/disc.nrg", data, size);
  OpenAll<OrvekNRGImageFile>(folder + "/disc.nrg");
  return 0;
}
