// Builds an audio CD image (BIN/CUE) from audio files, as the save of an
// audio CD does: orvek-audio-bench OUT.cue FILE...
#include <cstdio>

#include "authoring/media/Torvekaudioimage.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT.cue FILE...\n", argv[0]);
    return 2;
  }
  TOrvekAudioControl control;
  for (int i = 2; i < argc; ++i)
    if (control.AddTrackFile(argv[i]) != 0) {
      std::fprintf(stderr, "%s\n", control.LastError.c_str());
      return 1;
    }
  return control.SaveImage(argv[1], nullptr, nullptr);
}
