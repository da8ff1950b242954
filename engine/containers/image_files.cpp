/*
 * Lists the files an open image is made of and tells whether a path is one of them.
 * FilesOfOpenImage starts from the image path and adds the CUE sheet's data file, the sector
 * server's data file when it differs from the image path, and a CCD image's .sub. IsOneOfFiles
 * compares a path with each listed file, first by file identity and then by the normalized
 * absolute path.
 */
#include "engine/containers/image_files.h"

#include <filesystem>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/containers/descriptor_files.h"
#include "engine/containers/raw_image.h"
#include "platform/file.h"

std::vector<std::string> FilesOfOpenImage(const std::string &imagePath, const OrvekFile *reader) {
  // The reader's own File, which for a track-table reader is its sector server, is passed on as
  // the server.
  return FilesOfOpenImage(imagePath, reader, reader ? reader->File : nullptr);
}

std::vector<std::string> FilesOfOpenImage(const std::string &imagePath, const OrvekFile *reader,
                                          const OrvekRAWFile *server) {
  // A drive's path names no file on disk, so the list is empty.
  if (imagePath.empty() || IsDriveImagePath(imagePath.c_str()))
    return {};
  std::vector<std::string> files{imagePath};
  if (const auto *sheet = dynamic_cast<const OrvekCUEFile *>(reader); sheet && !sheet->DataFilePath.empty())
    files.push_back(sheet->DataFilePath);
  // A track-table reader's sector server stands where a sheet's data file
  // would, and knows the file it reads.
  if (const auto *image = dynamic_cast<const OrvekRAWImage *>(server);
      image && !image->DataPath().empty() && image->DataPath() != imagePath)
    files.push_back(image->DataPath());
  if (dynamic_cast<const OrvekCCDImageFile *>(reader))
    files.push_back(ReplaceExtension(imagePath, ".sub"));
  return files;
}

namespace {

// The path made absolute and plain ("a/./b", "a/c/../b" -> "a/b"), without
// asking the file system.
std::filesystem::path PlainPath(const std::string &path) {
  std::error_code ignored;
  // Only the text is normalized, so a path to a file that does not exist yet still compares.
  return std::filesystem::absolute(path, ignored).lexically_normal();
}

} // namespace

bool IsOneOfFiles(const std::string &path, const std::vector<std::string> &files) {
  const platform::FileIdentity identity = platform::IdentityOf(path);
  const std::filesystem::path plain = PlainPath(path);
  for (const std::string &file : files)
    if (identity == platform::IdentityOf(file) || plain == PlainPath(file))
      return true;
  return false;
}
