#include "engine/writer/unique_identifiers.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/name_counter.h"
#include "platform/text.h"
#include "engine/writer/record_fit.h"
#include "engine/writer/xa_field.h"

namespace {

// How readers compare primary identifiers: case aside, and an
// extension-less name the same with or without its dot.
std::string IsoKey(const std::string &identifier) {
  std::string key = platform::AsciiUpper(identifier);
  if (key.size() > 1 && key.back() == '.')
    key.pop_back();
  return key;
}

// The most bytes node's identifier may take without its version suffix:
// what its record leaves (a CD-XA field, a continuation entry) and the ISO
// level allow, less the suffix that a CD-XA file's identifier carries.
size_t IsoLimit(const OrvekISONodeObject *node) {
  const OrvekISOControl *image = node->Image;
  const uint32_t suffix = !node->IsFolder() && CarriesVersionSuffix(node) ? 2 : 0;
  return std::min<size_t>(IsoLevelLimit(image->IsoLevel),
                          IsoIdentifierRoom(CarriesXaField(node), image->RockRidge != 0) - suffix);
}

std::string IsoMake(const OrvekISONodeObject *node) { return MakeIsoIdentifier(node, false, uint32_t(IsoLimit(node))); }

size_t Bytes(const std::string &text) { return text.size(); }

size_t CutBytes(const std::string &text, size_t units) { return CutUtf8(text.data(), text.size(), units); }

bool KeepsEightThree(const OrvekISONodeObject *folder) { return folder->Image->IsoLevel <= 0; }

// Joliet texts are made from UCS-2 characters, one UTF-8 sequence each.
size_t Characters(const std::string &text) {
  return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

size_t CutCharacters(const std::string &text, size_t units) {
  size_t seen = 0;
  for (size_t at = 0; at < text.size(); ++at)
    if ((uint8_t(text[at]) & 0xC0) != 0x80 && seen++ == units)
      return at;
  return text.size();
}

size_t JolietLimit(const OrvekISONodeObject *) { return kJolietIdentifierBytes / 2; }

// Joliet keeps the case of names; readers on case-sensitive systems show
// "a.txt" and "A.txt" side by side, so only equal texts clash.
std::string SameText(const std::string &identifier) { return identifier; }

bool NeverEightThree(const OrvekISONodeObject *) { return false; }

// A UDF identifier holds 127 UCS-2 characters behind its compression id.
constexpr size_t kUdfIdentifierCharacters = 127;

std::string UdfMake(const OrvekISONodeObject *node) { return Ucs2NamePrefix(node, kUdfIdentifierCharacters); }

size_t UdfLimit(const OrvekISONodeObject *) { return kUdfIdentifierCharacters; }

} // namespace

const UniqueIdentifiers::Rules &IsoIdentifierRules() {
  static const UniqueIdentifiers::Rules rules{IsoMake, IsoLimit, Bytes, CutBytes, IsoKey, KeepsEightThree};
  return rules;
}

const UniqueIdentifiers::Rules &JolietIdentifierRules() {
  static const UniqueIdentifiers::Rules rules{JolietName,    JolietLimit, Characters,
                                              CutCharacters, SameText,    NeverEightThree};
  return rules;
}

// UDF, like Joliet, keeps the case of names.
const UniqueIdentifiers::Rules &UdfIdentifierRules() {
  static const UniqueIdentifiers::Rules rules{UdfMake, UdfLimit, Characters, CutCharacters, SameText, NeverEightThree};
  return rules;
}

const std::string &UniqueIdentifiers::Of(const OrvekISONodeObject *node) {
  auto found = names_.find(node);
  if (found == names_.end()) {
    if (const OrvekISONodeTree *parent = node->GetParent())
      NameFolder(parent);
    found = names_.find(node);
    if (found == names_.end()) // not among its parent's children: made alone
      found = names_.emplace(node, rules_.Make(node)).first;
  }
  return found->second;
}

void UniqueIdentifiers::NameFolder(const OrvekISONodeObject *folderNode) {
  const auto *folder = static_cast<const OrvekISONodeTree *>(folderNode);
  struct Child {
    const OrvekISONodeObject *node;
    std::string identifier;
  };
  std::vector<Child> children;
  children.reserve(size_t(folder->Children.GetCount()));
  std::unordered_set<std::string> taken;
  for (const OrvekISONodeObject *child : folder->Children) {
    children.push_back(Child{child, rules_.Make(child)});
    taken.insert(rules_.Key(children.back().identifier));
  }
  // Who keeps a shared identifier does not depend on the children's order.
  std::stable_sort(children.begin(), children.end(), [](const Child &a, const Child &b) {
    return std::strcmp(a.node->Name.GetData(), b.node->Name.GetData()) < 0;
  });
  const bool eightThree = rules_.EightThree(folder);
  std::unordered_set<std::string> given;
  for (Child &child : children) {
    if (given.insert(rules_.Key(child.identifier)).second) {
      names_.emplace(child.node, child.identifier);
      continue;
    }
    for (uint32_t n = 1;; ++n) {
      std::string candidate =
          NameWithCounter(child.identifier, n, rules_.Limit(child.node), eightThree, {rules_.Units, rules_.Cut});
      const std::string key = rules_.Key(candidate);
      if (taken.count(key) == 0) {
        taken.insert(key);
        given.insert(key);
        names_.emplace(child.node, std::move(candidate));
        break;
      }
    }
  }
}
