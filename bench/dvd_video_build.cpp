// orvek-dvd-build VIDEO_TS.IFO OUT.iso: imports a VIDEO_TS folder as a
// DVD-Video image and saves it (bench/dvd_video_build.sh).
#include <cstdio>

#include "authoring/media/Torvekdvdimager.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orvek-dvd-build VIDEO_TS.IFO OUT.iso\n");
    return 2;
  }
  TOrvekDVDControl image;
  int result = image.ImportDVDVideoFolder(argv[1]);
  if (result == 0)
    result = image.SaveAs(argv[2], nullptr, 0);
  if (result != 0)
    std::fprintf(stderr, "failed: %d %s\n", result, image.LastErrorText.c_str());
  return result == 0 ? 0 : 1;
}
