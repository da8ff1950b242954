// Builds an image of a folder's contents with Rock Ridge and Joliet and
// saves it, as the benchmark's stand-in for the console: the time and peak
// memory of this program are what build_image.sh measures.
//   orvek-build FOLDER IMAGE [iso|udf|iso+udf]   (default iso: Rock
//   Ridge and Joliet; udf: UDF alone; iso+udf: both)
#include <cstdio>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/directory.h"

int main(int argc, char **argv) {
  const std::string systems = argc > 3 ? argv[3] : "iso";
  if ((argc != 3 && argc != 4) || (systems != "iso" && systems != "udf" && systems != "iso+udf")) {
    std::fprintf(stderr, "usage: %s FOLDER IMAGE [iso|udf|iso+udf]\n", argv[0]);
    return 2;
  }
  OrvekISOControl image;
  int result = image.NewImage();
  std::vector<platform::DirEntry> entries;
  if (result == 0 && !platform::ListDirectory(argv[1], entries))
    result = ISO_ERR_LOAD_FILE;
  for (const platform::DirEntry &entry : entries)
    if (result == 0)
      result = image.Root->AddPath(platform::JoinPath(argv[1], entry.name).c_str(), nullptr);
  image.RockRidge = 1;
  image.Joliet = 1;
  image.Iso9660 = systems != "udf";
  image.Udf = systems != "iso";
  if (result == 0)
    result = image.SaveAs(argv[2], nullptr, 0);
  if (result != 0)
    std::fprintf(stderr, "failed: %d %s\n", result, image.LastErrorText.c_str());
  return result == 0 ? 0 : 1;
}
