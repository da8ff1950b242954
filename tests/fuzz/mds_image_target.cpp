// An MDS descriptor and its .mdf data file: the first four input bytes
// (little-endian) give the descriptor's length, the rest behind it is the
// data file. Opened by the MDS reader, read through and opened as an image.
#include "fuzz/fuzz_targets.h"
#include "fuzz/track_table_fuzzing.h"

using namespace tracktablefuzz;

int FuzzMdsImage(const uint8_t *data, size_t size) {
  // The first four bytes (little-endian) give the descriptor's length; the
  // rest of the input behind the descriptor is the data file.
  const std::string &folder = FuzzScratchFolder();
  uint32_t head = 0;
  if (size >= 4)
    std::memcpy(&head, data, 4);
  data += std::min<size_t>(size, 4);
  size -= std::min<size_t>(size, 4);
  head = uint32_t(std::min<size_t>(head, size));
  WriteFuzzFile(folder + "/disc.mds", data, head);
  WriteFuzzFile(folder + "/disc.mdf", data + head, size - head);
  OpenAll<OrvekMDSImageFile>(folder + "/disc.mds");
  return 0;
}
