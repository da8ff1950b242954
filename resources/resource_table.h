#pragma once
// The table of embedded payloads that the build generates (resources/CMakeLists.txt).
#include <cstdint>

struct ResourceTableEntry {
  const char *type; // "LANGUAGE_RES", "DRIVER_RES", ...
  uint32_t id;
  const uint8_t *begin;
  const uint8_t *end; // one past the last byte
};

// Every embedded payload, ended by an entry whose type is null.
const ResourceTableEntry *ResourceTable();
