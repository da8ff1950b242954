#include <string>

#include "authoring/diskimage/Torvekfatimage.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/memory_file.h"

namespace {

// Reads every file as extraction would, and gives each folder a new child
// and a rename, so that slot search, short names and chain growth run over
// whatever the image held.
void Walk(OrvekFATControl &fat, OrvekDIObject *folder, int depth) {
  if (depth > 200)
    return;
  uint8_t buffer[4096];
  for (OrvekDIObject *child : folder->Children) {
    if (child->IsFolder())
      Walk(fat, child, depth + 1);
    else if (child->FirstCluster != 0)
      fat.ReadChain(uint32_t(child->FirstCluster), 0, buffer,
                    child->Size < sizeof buffer ? uint32_t(child->Size) : 4096, nullptr);
  }
  OrvekDIObject *made = nullptr;
  if (folder->FolderOperation(1, nullptr, &made) == 0 && made)
    made->Rename("a renamed folder with a long name.txt");
}

} // namespace

int FuzzFatImage(const uint8_t *data, size_t size) {
  const std::string path = FillMemoryFile(data, size, 0);
  OrvekFATControl fat;
  if (fat.Open(path.c_str()) == 0 && fat.Root) {
    Walk(fat, fat.Root, 0);
    uint64_t used = 0, total = 0;
    fat.GetSpace(used, total);
  }
  return 0;
}
