/*
 * Reads the directory trees of an Xbox disc image for tests to check. WalkXboxDirectory walks one
 * directory's binary tree of entries through their left and right links, collecting problems
 * instead of stopping. WalkXboxImage checks the header at sector 32, reads each directory's
 * sectors and walks them, then descends into folder entries, prefixing each path and problem with
 * its folder.
 */
#include "support/xbox_tree_walk.h"

#include <fstream>
#include <functional>
#include <set>

#include "platform/byte_order.h"
#include "platform/sector_geometry.h"

namespace testsupport {

namespace {} // namespace

XboxWalk WalkXboxDirectory(const uint8_t *stream, uint32_t size) {
  XboxWalk walk;
  std::set<uint32_t> seen;
  // Left subtree, then the entry, then the right subtree, so InOrder lists entries in the tree's
  // in-order sequence.
  std::function<void(uint32_t, int)> visit = [&](uint32_t offset, int depth) {
    if (depth > 64) {
      walk.Problems.push_back("tree deeper than 64");
      return;
    }
    // An entry needs its 14-byte fixed part inside the stream, and a first link of 0xFFFF counts
    // as no entry.
    if (offset + 14 > size || (stream[offset] == 0xFF && stream[offset + 1] == 0xFF)) {
      walk.Problems.push_back("link to no entry at " + std::to_string(offset));
      return;
    }
    // Each offset is visited once, so links that loop back end here.
    if (!seen.insert(offset).second) {
      walk.Problems.push_back("entry reached twice at " + std::to_string(offset));
      return;
    }
    const uint8_t *e = stream + offset;
    XboxWalkEntry entry;
    entry.Offset = offset;
    // The 14-byte head plus the name, rounded up to four bytes: a 5-byte name gives 19, stored as
    // 20.
    entry.Length = (14 + e[13] + 3) & ~3u;
    entry.Sector = get_le32(e + 4);
    entry.Size = get_le32(e + 8);
    entry.Attributes = e[12];
    if (offset + 14 + e[13] > size) {
      walk.Problems.push_back("entry past the stream at " + std::to_string(offset));
      return;
    }
    entry.Name.assign(reinterpret_cast<const char *>(e + 14), e[13]);
    if (offset / kSectorBytes != (offset + entry.Length - 1) / kSectorBytes)
      walk.Problems.push_back("entry crosses a sector end: " + entry.Name);
    // Links count four-byte units, so link 3 points at offset 12; link 0 means no child.
    if (const uint16_t left = get_le16(e))
      visit(uint32_t(left) * 4, depth + 1);
    walk.InOrder.push_back(entry);
    if (const uint16_t right = get_le16(e + 2))
      visit(uint32_t(right) * 4, depth + 1);
  };
  // An empty stream, or one opening with 0xFFFF, has no entries.
  if (size > 0 && !(stream[0] == 0xFF && stream[1] == 0xFF))
    visit(0, 0);
  return walk;
}

std::vector<std::pair<std::string, XboxImageEntry>> WalkXboxImage(const std::string &path,
                                                                  std::vector<std::string> &problems) {
  std::vector<std::pair<std::string, XboxImageEntry>> out;
  std::ifstream file(path, std::ios::binary);
  auto read = [&](uint32_t sector, uint32_t bytes) {
    // Reads whole sectors, zero-filled; clear() drops a previous end-of-file state so the seek
    // still works.
    std::vector<uint8_t> data((bytes + kSectorBytes - 1) / kSectorBytes * kSectorBytes, 0);
    file.clear();
    file.seekg(std::streamoff(sector) * kSectorBytes);
    file.read(reinterpret_cast<char *>(data.data()), std::streamsize(data.size()));
    if (file.gcount() != std::streamsize(data.size()))
      problems.push_back("short read at sector " + std::to_string(sector));
    return data;
  };
  const std::vector<uint8_t> header = read(32, kSectorBytes);
  if (std::string(reinterpret_cast<const char *>(header.data()), 20) != "MICROSOFT*XBOX*MEDIA") {
    problems.push_back("no Xbox header");
    return out;
  }
  std::function<void(const std::string &, uint32_t, uint32_t, int)> directory =
      [&](const std::string &prefix, uint32_t sector, uint32_t size, int depth) {
        // Depth and size caps keep a damaged image from recursing endlessly or allocating huge
        // buffers.
        if (depth > 32 || size > (64u << 20)) {
          problems.push_back("unreasonable directory " + prefix);
          return;
        }
        // A size of 0 still reads one sector but walks zero bytes, so the directory yields no
        // entries.
        const std::vector<uint8_t> stream = read(sector, size == 0 ? kSectorBytes : size);
        XboxWalk walk = WalkXboxDirectory(stream.data(), size);
        for (const auto &problem : walk.Problems)
          problems.push_back(prefix + ": " + problem);
        for (const auto &entry : walk.InOrder) {
          // Attribute bit 0x10 marks a folder.
          XboxImageEntry row{(entry.Attributes & 0x10) != 0, entry.Sector, entry.Size, entry.Attributes};
          out.emplace_back(prefix + "/" + entry.Name, row);
          if (row.Folder)
            directory(prefix + "/" + entry.Name, entry.Sector, entry.Size, depth + 1);
        }
      };
  // The root directory's sector and size follow the 20-byte header text.
  directory("", get_le32(header.data() + 20), get_le32(header.data() + 24), 0);
  return out;
}

} // namespace testsupport
