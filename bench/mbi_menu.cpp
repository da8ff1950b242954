// Loads a multi-boot container and builds its boot-menu script and menu
// screen, or makes a container to load: the program of mbi_menu.sh.
//   orvek-mbi-bench make FILE ITEMS LINES   (ITEMS reboot items, LINES empty information lines)
//   orvek-mbi-bench load FILE               (prints "load SECONDS s" and what came of it)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "authoring/diskimage/multiboot_image.h"

namespace {

int Make(const char *path, long items, long lines) {
  OrvekMultiBootImage menu;
  // Made in an array of the whole size: a step per line would take minutes.
  _Array<char *> info(lines > 0 ? int(lines) : 1);
  for (long i = 0; i < lines; ++i)
    info.Add(CopyMenuLine("", 0));
  menu.InfoLines = std::move(info);
  for (long i = 0; i < items; ++i) {
    auto *item = new _ORVEK_BOOT_ITEM;
    item->Kind = BOOT_ITEM_REBOOT;
    item->Title.Assign("Restart");
    item->HotKey = 'A' + i % 26;
    menu.Items.Add(item);
  }
  return menu.Save(path) == 0 ? 0 : 1;
}

int Load(const char *path) {
  const auto start = std::chrono::steady_clock::now();
  OrvekMultiBootImage menu;
  const int result = menu.Load(path);
  _bufferPtr<char> script(0), screen(0);
  int scriptLength = 0, screenLength = 0;
  if (result == 0) {
    menu.BuildBootScript(script, scriptLength, 1);
    menu.BuildMenuScreen(screen, screenLength);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("load %.6f s\n", seconds);
  std::printf("result %d, %d lines, %d items, script %d bytes, screen %d bytes\n", result, menu.InfoLines.GetCount(),
              menu.Items.GetCount(), scriptLength, screenLength);
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 5 && std::strcmp(argv[1], "make") == 0)
    return Make(argv[2], std::atol(argv[3]), std::atol(argv[4]));
  if (argc == 3 && std::strcmp(argv[1], "load") == 0)
    return Load(argv[2]);
  std::fprintf(stderr, "usage: %s make FILE ITEMS LINES | load FILE\n", argv[0]);
  return 2;
}
