#pragma once
// Packed-BCD stepping for the minute/second/frame fields of raw sector headers.
#include <cstdint>

// Returns the packed-BCD value after v: 0x09 -> 0x10, 0x59 -> 0x60, 0x99 -> 0x00.
// It knows no field limits; callers wrap frames past 0x74 and seconds past
// 0x59 themselves.
uint8_t BcdIncrement(uint8_t v);
