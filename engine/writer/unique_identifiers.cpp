#include "engine/writer/unique_identifiers.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/text.h"
#include "engine/writer/record_fit.h"

namespace {

// How readers compare identifiers: case aside, and an extension-less name
// the same with or without its dot.
std::string Key(const std::string &identifier) {
  std::string key = platform::AsciiUpper(identifier);
  if (key.size() > 1 && key.back() == '.')
    key.pop_back();
  return key;
}

// The identifier with "~n" in front of its extension, the name part cut on
// a character boundary so that the whole stays within limit bytes (and an
// 8.3 name within eight characters before its dot).
std::string WithCounter(const std::string &identifier, uint32_t n, size_t limit, bool eightThree) {
  const size_t dot = identifier.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > 0;
  const std::string stem = hasExtension ? identifier.substr(0, dot) : identifier;
  const std::string extension = hasExtension ? identifier.substr(dot) : std::string();
  const std::string counter = "~" + std::to_string(n);
  size_t room = limit > extension.size() + counter.size() ? limit - extension.size() - counter.size() : 0;
  if (eightThree)
    room = std::min<size_t>(room, 8 > counter.size() ? 8 - counter.size() : 0);
  return stem.substr(0, CutUtf8(stem.data(), stem.size(), room)) + counter + extension;
}

// The most bytes node's identifier may take without its version suffix:
// what its record leaves (a CD-XA field, a continuation entry) and the ISO
// level allow, less the suffix that a CD-XA file's identifier carries.
size_t IdentifierLimit(const OrvekISONodeObject *node) {
  const OrvekISOControl *image = node->Image;
  const bool xa = node->XaForm != 0 || image->Psp != 0;
  const uint32_t suffix = !node->IsFolder() && node->XaForm != 0 ? 2 : 0;
  return std::min<size_t>(IsoLevelLimit(image->IsoLevel), IsoIdentifierRoom(xa, image->RockRidge != 0) - suffix);
}

} // namespace

const std::string &UniqueIsoIdentifiers::Of(const OrvekISONodeObject *node) {
  auto found = names_.find(node);
  if (found == names_.end()) {
    if (const OrvekISONodeTree *parent = node->GetParent())
      NameFolder(parent);
    found = names_.find(node);
    if (found == names_.end()) // not among its parent's children: made alone
      found = names_.emplace(node, MakeIsoIdentifier(node, false, uint32_t(IdentifierLimit(node)))).first;
  }
  return found->second;
}

void UniqueIsoIdentifiers::NameFolder(const OrvekISONodeObject *folderNode) {
  const auto *folder = static_cast<const OrvekISONodeTree *>(folderNode);
  struct Child {
    const OrvekISONodeObject *node;
    std::string identifier;
  };
  std::vector<Child> children;
  children.reserve(size_t(folder->Children.GetCount()));
  std::unordered_set<std::string> taken;
  for (const OrvekISONodeObject *child : folder->Children) {
    children.push_back(Child{child, MakeIsoIdentifier(child, false, uint32_t(IdentifierLimit(child)))});
    taken.insert(Key(children.back().identifier));
  }
  // Who keeps a shared identifier does not depend on the children's order.
  std::stable_sort(children.begin(), children.end(), [](const Child &a, const Child &b) {
    return std::strcmp(a.node->Name.GetData(), b.node->Name.GetData()) < 0;
  });
  const int level = folder->Image->IsoLevel;
  std::unordered_set<std::string> given;
  for (Child &child : children) {
    if (given.insert(Key(child.identifier)).second) {
      names_.emplace(child.node, child.identifier);
      continue;
    }
    for (uint32_t n = 1;; ++n) {
      std::string candidate = WithCounter(child.identifier, n, IdentifierLimit(child.node), level <= 0);
      const std::string key = Key(candidate);
      if (taken.count(key) == 0) {
        taken.insert(key);
        given.insert(key);
        names_.emplace(child.node, std::move(candidate));
        break;
      }
    }
  }
}
