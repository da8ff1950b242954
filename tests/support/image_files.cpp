/*
 * Reads every file of an opened image into a path-to-bytes map by recursing from the root, and
 * copies one FileSystemMix row onto the control's option fields.
 */
#include "support/image_files.h"

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"

namespace testsupport {
namespace {

void ReadBelow(const OrvekISONodeTree *folder, const std::string &prefix, std::map<std::string, std::string> &out,
               int depth) {
  // Limits recursion to kMaxDepth levels, so a deep or looping tree ends the walk instead of the
  // stack.
  if (depth > OrvekISONodeTree::kMaxDepth)
    return;
  for (OrvekISONodeObject *child : folder->Children) {
    const std::string path = prefix + "/" + child->Name.GetData();
    if (child->IsFolder()) {
      ReadBelow(static_cast<const OrvekISONodeTree *>(child), path, out, depth + 1);
      continue;
    }
    std::string bytes(child->Size, '\0');
    // A nonzero ReadData result marks only this file as "<unreadable>". The walk goes on, and the
    // buffer's size comes from the node's Size.
    if (static_cast<OrvekISONodeFile *>(child)->ReadData(bytes.data(), 0, child->Size) != 0)
      bytes = "<unreadable>";
    out[path] = bytes;
  }
}

} // namespace

std::map<std::string, std::string> ReadImageFiles(const OrvekISOControl &image) {
  std::map<std::string, std::string> files;
  if (image.Root)
    ReadBelow(image.Root, "", files, 0);
  return files;
}

void ApplyMix(OrvekISOControl &image, const FileSystemMix &mix) {
  image.Joliet = mix.joliet;
  image.RockRidge = uint8_t(mix.rockRidge);
  image.Udf = uint8_t(mix.udf);
  image.Iso9660 = uint8_t(mix.iso9660);
  image.Xbox = uint8_t(mix.xbox);
  image.Psp = uint8_t(mix.psp);
  image.IsoLevel = mix.isoLevel;
}

} // namespace testsupport
