#pragma once
// Walks Xbox directories the way an Xbox reads them: from the entry at
// offset 0 along the left and right subtree links, never in stream order.
// Every link must land on the start of an entry, no entry may cross a
// sector end, and the walk meets no entry twice.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct XboxWalkEntry {
  std::string Name;
  uint32_t Offset = 0; // in the stream
  uint32_t Length = 0; // of the entry
  uint32_t Sector = 0;
  uint32_t Size = 0;
  uint8_t Attributes = 0;
};

struct XboxWalk {
  std::vector<XboxWalkEntry> InOrder; // left subtree, entry, right subtree
  std::vector<std::string> Problems;  // what a reader would trip over
};

// One directory stream of size bytes.
XboxWalk WalkXboxDirectory(const uint8_t *stream, uint32_t size);

// Every file and folder of the Xbox image at path (header at sector 32), by
// path ("/a/b"). Problems of any directory are collected in problems.
struct XboxImageEntry {
  bool Folder = false;
  uint32_t Sector = 0;
  uint32_t Size = 0;
  uint8_t Attributes = 0;
};
std::vector<std::pair<std::string, XboxImageEntry>> WalkXboxImage(const std::string &path,
                                                                  std::vector<std::string> &problems);

} // namespace testsupport
