// Opens an image and prints every file and folder with its size, one
// "size path" line each, folders ending in '/'. It is the listing side of
// list_images.sh: its time and peak memory are what the script measures,
// so it does nothing beyond opening the image and walking the tree.
//   orvek-list IMAGE
#include <cstdio>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"

namespace {

// Writes the lines of every node below root, each folder's children in
// their attach order. An explicit stack keeps deep trees off the call stack;
// each line is written in pieces, so no path is built for a file.
void ListTree(OrvekISONodeTree *root, std::FILE *out) {
  struct Pending {
    OrvekISONodeTree *folder;
    std::string prefix;
  };
  std::vector<Pending> stack{{root, "/"}};
  char size[16];
  while (!stack.empty()) {
    Pending current = std::move(stack.back());
    stack.pop_back();
    const _Array<OrvekISONodeObject *> &children = current.folder->Children;
    for (int i = 0; i < children.GetCount(); ++i) {
      OrvekISONodeObject *child = children[i];
      const int sizeLength = std::snprintf(size, sizeof size, "%u ", unsigned(child->Size));
      fwrite_unlocked(size, 1, size_t(sizeLength), out);
      fwrite_unlocked(current.prefix.data(), 1, current.prefix.size(), out);
      fputs_unlocked(child->Name.GetData(), out);
      if (child->IsFolder()) {
        fputs_unlocked("/\n", out);
        stack.push_back({static_cast<OrvekISONodeTree *>(child), current.prefix + child->Name.GetData() + "/"});
      } else {
        fputc_unlocked('\n', out);
      }
    }
  }
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s IMAGE\n", argv[0]);
    return 2;
  }
  OrvekISOControl image;
  const int result = image.OpenImage(argv[1], 0, nullptr, nullptr);
  if (result != 0 || !image.Root) {
    std::fprintf(stderr, "cannot open %s: %d %s\n", argv[1], result, image.LastErrorText.c_str());
    return 1;
  }
  static char buffer[1 << 20]; // one large buffer: the listing is the output
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  ListTree(image.Root, stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
