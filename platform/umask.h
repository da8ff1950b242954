#pragma once
// The process's file mode creation mask, for code that gives files and
// folders permission bits of its own choosing and must still leave out
// what the user masked.
#include <cstdint>

namespace platform {

// The permission bits the mask takes away, read once per process (later
// changes are not seen). Reading never changes the mask, so threads that
// make files meanwhile are not affected. Where the mask cannot be read,
// every bit for the group and others (077).
uint32_t ProcessUmask();

} // namespace platform
