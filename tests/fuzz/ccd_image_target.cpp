// A CCD descriptor (the input up to its first NUL) and its .img data file
// (the rest), opened by the CCD reader, read through and opened as an image.
#include "fuzz/fuzz_targets.h"
#include "fuzz/track_table_fuzzing.h"

using namespace tracktablefuzz;

int FuzzCcdImage(const uint8_t *data, size_t size) {
  const std::string &folder = FuzzScratchFolder();
  SplitAtNul(data, size, folder + "/disc.ccd", folder + "/disc.img");
  OpenAll<OrvekCCDImageFile>(folder + "/disc.ccd");
  return 0;
}
