#include "fuzz/fuzz_targets.h"

#include "authoring/diskimage/multiboot_image.h"
#include "fuzz/memory_file.h"

int FuzzMultibootImage(const uint8_t *data, size_t size) {
  const std::string path = FillMemoryFile(data, size, 0);
  OrvekMultiBootImage menu;
  menu.Load(path.c_str());
  // The images are read from the container named by Path, which a failed
  // load leaves unset: name it here so they are read in any case.
  menu.Path.Assign(path.c_str());
  for (int n = -1; n < 4; ++n) {
    _bufferPtr<char> bytes(0);
    uint32_t length = 0;
    menu.ReadItemImage(n, bytes, length);
  }
  _bufferPtr<char> text(0);
  int length = 0;
  menu.BuildBootScript(text, length, 1);
  menu.BuildMenuScreen(text, length);
  return 0;
}
