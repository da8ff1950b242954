#pragma once
// The key names of the boot-menu script and the hot-key values they stand for.
#include <cstdint>

#include "engine/image/buffer_ptr.h"

struct BootKeyName {
  const char *Name;
  uint32_t HotKey; // virtual-key code, + 0x2000 Shift, + 0x8000 Alt
};

// The 56 named keys, searched in order (the first row with a value wins).
extern const BootKeyName BootKeyNames[56];

// The script's name of a hot key: a letter or digit key is its own
// (lower-case) name, other keys are looked up in BootKeyNames. False (text unchanged)
// when the key has no name.
bool GetKeyName(uint32_t hotKey, _bufferPtr<char> &text);
