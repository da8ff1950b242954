#pragma once
// What a test reads back from an image object, and the file-system options
// it gives one: the data of every file through the engine's own reader, and
// one row of settings per mix of file systems.
#include <map>
#include <string>

class OrvekISOControl;

namespace testsupport {

// Every file below the root by its path ("/a/b") with its data as ReadData
// serves it ("<unreadable>" when that fails).
std::map<std::string, std::string> ReadImageFiles(const OrvekISOControl &image);

// The file systems an image is written with.
struct FileSystemMix {
  const char *name;
  int joliet, rockRidge, udf, iso9660, xbox, psp;
  int isoLevel; // 0 8.3, 1 31 characters, 2 207
};

// Sets the image's options to the mix.
void ApplyMix(OrvekISOControl &image, const FileSystemMix &mix);

} // namespace testsupport
