#pragma once
// How the file-system readers reach an image: by whole 2048-byte logical
// sectors, whatever container serves them. Keeping the readers behind this
// one signature lets them run over an open image, a raw buffer in a test, or
// a fuzzer's input alike.
#include <cstdint>
#include <functional>
#include "platform/sector_geometry.h"

// Reads `count` logical sectors from `first` into `out` (count x 2048 bytes).
// Returns 0, or an ISO_ERROR code (5 for a short read).
using SectorReader = std::function<int(uint32_t first, uint32_t count, uint8_t *out)>;

// Size of one logical sector of every image container.
