/*
 * Writes the input as an MPEG file, opens and scans it, then looks up packs at the first, middle
 * and last index and formats the duration.
 */
#include "fuzz/fuzz_targets.h"

#include "authoring/media/mpeg_source.h"
#include "fuzz/memory_file.h"

int FuzzMpegScan(const uint8_t *data, size_t size) {
  const std::string path = FuzzScratchFolder() + "/scan.mpg";
  WriteFuzzFile(path, data, size);
  TOrvekMPEGSource source;
  if (source.OpenFile(path.c_str()) != MPEG_OK)
    return 0;
  if (source.Scan() == MPEG_OK) {
    uint64_t position = 0;
    uint32_t length = 0;
    uint8_t subheader[8];
    PackKind kind;
    // With PackCount 0 the last index wraps to 4294967295; index 0 is asked again after it.
    for (uint32_t n : {0u, source.PackCount / 2, source.PackCount - 1, 0u}) {
      source.FindPack(n, &position, &length, &kind);
      source.GetSectorPosition(n, &position, &length, subheader);
    }
    source.FormatDuration();
  }
  return 0;
}
