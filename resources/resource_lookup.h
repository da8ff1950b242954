#pragma once
// The one lookup of embedded resources by type and id.
#include <cstddef>
#include <cstdint>

struct ResourceBytes {
  const uint8_t *data = nullptr;
  size_t size = 0;
};

// The resource of that type and numeric id in module (null: the program
// itself); an empty result when there is none. Every program carries the same
// payloads, so module only matters to callers that name another program.
ResourceBytes LookupResource(const void *module, const char *type, uint32_t id);
