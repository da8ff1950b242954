/*
 * Checks that the registry parser and formatter agree: whatever keys any text parses to must, once
 * formatted, parse back to the same keys and values.
 */
#include "fuzz/fuzz_targets.h"

#include <cstdlib>
#include <string>

#include "platform/registry.h"

namespace {

// Compares the two key sets in order, matching key names, value names, the number-or-text flag and
// both the number and the text of every value.
bool SameKeys(const platform::RegistryKeys &a, const platform::RegistryKeys &b) {
  if (a.size() != b.size())
    return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->first != j->first || i->second.size() != j->second.size())
      return false;
    for (auto v = i->second.begin(), w = j->second.begin(); v != i->second.end(); ++v, ++w)
      if (v->first != w->first || v->second.IsNumber != w->second.IsNumber || v->second.Number != w->second.Number ||
          v->second.Text != w->second.Text)
        return false;
  }
  return true;
}

} // namespace

int FuzzRegistry(const uint8_t *data, size_t size) {
  const platform::RegistryKeys keys = platform::ParseRegistry(std::string(reinterpret_cast<const char *>(data), size));
  // What was read is written back in a form that reads the same.
  if (!SameKeys(keys, platform::ParseRegistry(platform::FormatRegistry(keys))))
    std::abort();
  return 0;
}
