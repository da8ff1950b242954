/*
 * Renders an image opened by the engine, or a peer's listing, as one outline line. Walk and
 * OutlineRows both fill a map keyed by path, so Join emits the entries in path byte order,
 * whatever order the tree or listing held.
 */
#include "support/image_outline.h"

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/open_image.h"
#include "platform/file.h"

namespace testsupport {
namespace {

void Walk(const OrvekISONodeTree *folder, const std::string &prefix, bool markHidden,
          std::map<std::string, std::string> &entries, int depth) {
  // Stops at 300 levels. Deeper folders are left out of the outline.
  if (depth > 300)
    return;
  for (const OrvekISONodeObject *child : folder->Children) {
    const std::string path = prefix + "/" + child->Name.GetData();
    std::string text = path;
    // The '*' comes after the name and before the '/' or size, as in "/a.txt*(5)".
    if (markHidden && (child->Attributes & NODE_ATTR_HIDDEN))
      text += "*";
    text += child->IsFolder() ? "/" : "(" + std::to_string(child->Size) + ")";
    entries[path] = text;
    if (child->IsFolder())
      Walk(static_cast<const OrvekISONodeTree *>(child), path, markHidden, entries, depth + 1);
  }
}

std::string Join(const std::map<std::string, std::string> &entries) {
  std::string line;
  for (const auto &[path, text] : entries)
    line += (line.empty() ? "" : " ") + text;
  return line;
}

} // namespace

std::string OutlineImage(const std::string &path, bool markHidden) {
  if (!platform::FileExists(path))
    return "(no file)";
  OrvekISOControl image;
  // Either a nonzero open result or a missing root gives "(not an image)".
  if (OpenImageInto(image, path.c_str(), 0, nullptr, nullptr) != 0 || !image.Root)
    return "(not an image)";
  std::map<std::string, std::string> entries;
  Walk(image.Root, "", markHidden, entries, 0);
  return Join(entries);
}

std::string OutlineRows(const std::map<std::string, ListedNode> &rows) {
  std::map<std::string, std::string> entries;
  for (const auto &[path, row] : rows)
    entries[path] = path + (row.folder ? "/" : "(" + std::to_string(row.size) + ")");
  return Join(entries);
}

} // namespace testsupport
