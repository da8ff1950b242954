#pragma once
// The tree of an opened image as plain rows, for comparing with what peer
// programs list.
#include <map>
#include <string>

class OrvekISOControl;

namespace testsupport {

struct ListedNode {
  bool folder = false;
  uint64_t size = 0; // files only
  std::string date;  // "YYYY-MM-DD HH:MM:SS" from the node's six date bytes
  bool operator==(const ListedNode &o) const { return folder == o.folder && size == o.size && date == o.date; }
};

// Every node below the root by its path ("/a/b"), names as the tree holds them.
std::map<std::string, ListedNode> ListTree(const OrvekISOControl &image);

} // namespace testsupport
