#pragma once
// ISO 9660 identifiers that stay apart within their folder. Cutting a long
// name to the level's limit and upper-casing it can make two children's
// identifiers equal ("ReadMe.txt" and "README.TXT"); readers that go by the
// primary tree would then merge or lose them. Where that happens, every
// child but the first (in name order) gets a counter, "README~1.TXT", as
// the 8.3 names do. Children whose identifiers differ keep them as they are.
#include <cstdint>
#include <string>
#include <unordered_map>

class OrvekISONodeObject;

class UniqueIsoIdentifiers {
public:
  // The identifier of node without its version suffix: made once per folder
  // and run, so every pass of a run gives the same answer.
  const std::string &Of(const OrvekISONodeObject *node);

private:
  void NameFolder(const OrvekISONodeObject *folder);

  std::unordered_map<const OrvekISONodeObject *, std::string> names_;
};
