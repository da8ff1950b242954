/*
 * Finds an embedded payload by scanning the generated table for a matching id and type; module is
 * ignored.
 */
#include "resources/resource_lookup.h"

#include <cstring>

#include "resources/resource_table.h"

ResourceBytes LookupResource(const void * /*module*/, const char *type, uint32_t id) {
  if (!type)
    return {};
  // The cheap id test runs before strcmp, and the first match wins.
  for (const ResourceTableEntry *entry = ResourceTable(); entry->type; ++entry) {
    if (entry->id == id && std::strcmp(entry->type, type) == 0)
      return {entry->begin, static_cast<size_t>(entry->end - entry->begin)};
  }
  return {};
}
