// Makes a new 1.44 MB floppy image holding a folder's contents and saves
// it: the FAT side of fat_save.sh, whose time this program's run is.
//   orvek-fat-bench FOLDER IMAGE
#include <cstdio>
#include <string>
#include <vector>

#include "authoring/diskimage/Torvekfatimage.h"
#include "platform/directory.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FOLDER IMAGE\n", argv[0]);
    return 2;
  }
  // The new image is made in the floppy temp folder first: beside the output.
  std::string image = argv[2];
  const std::string::size_type slash = image.find_last_of('/');
  SetFloppyTempFolder(slash == std::string::npos ? "." : image.substr(0, slash).c_str());
  OrvekFATControl fat;
  int result = fat.NewImage(0);
  std::vector<platform::DirEntry> entries;
  if (result == 0 && !platform::ListDirectory(argv[1], entries))
    result = 1;
  for (const platform::DirEntry &entry : entries) {
    OrvekDIObject *added = nullptr;
    const std::string path = platform::JoinPath(argv[1], entry.name);
    if (result == 0)
      result = fat.Root->FolderOperation(3, path.c_str(), &added);
  }
  if (result == 0)
    result = fat.SaveAs(argv[2], nullptr, 0);
  // The new image's own file is a work copy the window's temp folder sweep
  // takes away; this program has no such sweep, so it removes the file.
  if (fat.TempImagePath.GetData()[0] != '\0')
    std::remove(fat.TempImagePath.GetData());
  if (result != 0)
    std::fprintf(stderr, "failed: %d\n", result);
  return result == 0 ? 0 : 1;
}
