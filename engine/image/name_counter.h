#pragma once
// The one rule for keeping a name apart from its siblings' with a counter:
// "README~1.TXT", as the 8.3 names do. A save gives it to identifiers that a
// tree would take for the same one; an opened folder gives it to an entry
// whose name an earlier one already has.
#include <cstddef>
#include <cstdint>
#include <string>

// How a text is measured: its units (bytes, or UCS-2 characters), and the
// bytes of its longest prefix of at most n units that ends on a character
// boundary.
struct NameUnits {
  size_t (*Units)(const std::string &text);
  size_t (*Cut)(const std::string &text, size_t units);
};

// name with "~n" in front of its extension, the name part cut on a character
// boundary so that the whole stays within limit units (and, with
// eightThree, within eight characters before its dot). An extension too
// long to leave room for the counter counts as part of the name.
std::string NameWithCounter(const std::string &name, uint32_t n, size_t limit, bool eightThree, const NameUnits &units);
