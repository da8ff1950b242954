#pragma once
// Identifiers that stay apart within their folder. Cutting a long name to
// what a record holds, upper-casing it or mapping the characters a tree
// cannot carry can make two children's identifiers equal ("ReadMe.txt" and
// "README.TXT" in the primary tree; two names that share their first 103
// characters in the Joliet tree, or their first 127 in the UDF tree);
// readers would then merge or lose them.
// Where that happens, every child but the first (in name order) gets a
// counter, "README~1.TXT", as the 8.3 names do. Children whose identifiers
// differ keep them as they are.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

class OrvekISONodeObject;

class UniqueIdentifiers {
public:
  // How one tree names a node. Identifiers are UTF-8 text here; their
  // length is counted in the tree's own units (bytes for ISO 9660, UCS-2
  // characters for Joliet).
  struct Rules {
    // The node's identifier before it is kept apart from its siblings.
    std::string (*Make)(const OrvekISONodeObject *node);
    // The most units the node's identifier may take.
    size_t (*Limit)(const OrvekISONodeObject *node);
    // Units of a text, and the bytes of its longest prefix of at most n
    // units that ends on a character boundary.
    size_t (*Units)(const std::string &text);
    size_t (*Cut)(const std::string &text, size_t units);
    // Texts that the tree's readers take for the same identifier share a key.
    std::string (*Key)(const std::string &identifier);
    // True when the node's folder keeps 8.3 names (a counter then stays
    // within the eight characters in front of the dot).
    bool (*EightThree)(const OrvekISONodeObject *folder);
  };

  explicit UniqueIdentifiers(const Rules &rules) : rules_(rules) {}

  // The identifier of node (without a version suffix): made once per folder
  // and run, so every pass of a run gives the same answer.
  const std::string &Of(const OrvekISONodeObject *node);

private:
  void NameFolder(const OrvekISONodeObject *folder);

  Rules rules_;
  std::unordered_map<const OrvekISONodeObject *, std::string> names_;
};

// The rules of the primary (ISO 9660) tree, the Joliet tree and the UDF tree.
const UniqueIdentifiers::Rules &IsoIdentifierRules();
const UniqueIdentifiers::Rules &JolietIdentifierRules();
const UniqueIdentifiers::Rules &UdfIdentifierRules();
