// Scans one MPEG file as a Video CD track and prints what the scan found,
// for bench/mpeg_scan.sh.
#include <cstdio>

#include "authoring/media/mpeg_source.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvek-mpeg-scan FILE\n");
    return 2;
  }
  TOrvekMPEGSource source;
  if (source.OpenFile(argv[1]) != MPEG_OK || source.Scan() != MPEG_OK) {
    std::fprintf(stderr, "cannot scan %s\n", argv[1]);
    return 1;
  }
  std::printf("packs %u access points %d duration %s\n", source.PackCount, source.AccessPoints.GetCount(),
              source.FormatDuration().c_str());
  return 0;
}
