// Opens an image and prints every file and folder with its size, one
// "size path" line each, folders ending in '/'. It is the listing side of
// list_images.sh: its time and peak memory are what the script measures,
// so it does nothing beyond opening the image and walking the tree.
//   orvek-list IMAGE
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"

namespace {

// Writes the lines of every node below root, each folder's children in
// their attach order. An explicit stack keeps deep trees off the call stack;
// each line is put together in one reused buffer and written with one call.
void ListTree(OrvekISONodeTree *root, std::FILE *out) {
  struct Pending {
    OrvekISONodeTree *folder;
    std::string prefix;
  };
  std::vector<Pending> stack{{root, "/"}};
  std::string line;
  while (!stack.empty()) {
    Pending current = std::move(stack.back());
    stack.pop_back();
    const _Array<OrvekISONodeObject *> &children = current.folder->Children;
    for (int i = 0; i < children.GetCount(); ++i) {
      OrvekISONodeObject *child = children[i];
      char size[16];
      const char *sizeEnd = std::to_chars(size, size + sizeof size, child->Size).ptr;
      line.assign(size, size_t(sizeEnd - size));
      line += ' ';
      line += current.prefix;
      line += child->Name.GetData();
      if (child->IsFolder()) {
        stack.push_back({static_cast<OrvekISONodeTree *>(child), current.prefix + child->Name.GetData() + "/"});
        line += '/';
      }
      line += '\n';
      fwrite_unlocked(line.data(), 1, line.size(), out);
    }
  }
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s IMAGE\n", argv[0]);
    return 2;
  }
  // The image stays open until the process ends, as a lister that prints
  // and exits has no use for taking the tree apart entry by entry first.
  OrvekISOControl &image = *new OrvekISOControl;
  const int result = image.OpenImage(argv[1], 0, nullptr, nullptr);
  if (result != 0 || !image.Root) {
    std::fprintf(stderr, "cannot open %s: %d %s\n", argv[1], result, image.LastErrorText.c_str());
    return 1;
  }
  // A buffer of its own so that lines go out in large writes; no larger,
  // since what it holds counts in the peak memory measured per entry.
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  ListTree(image.Root, stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
