#pragma once
// What a PSP game image changes in its primary volume descriptor, and the
// spaces in the last two sectors of its system area.
#include <cstdint>

// Sectors 14 and 15 of a PSP image hold spaces.
inline constexpr uint32_t kPspSpaceSector = 14;
inline constexpr uint32_t kPspSpaceBytes = 4096;

// Sets the system and application identifiers to "PSP GAME" and lays the
// PSP application use area (bytes 883 to 1394, "CD-XA001" at 1024) into a
// 2048-byte primary volume descriptor.
void ApplyPspLayout(uint8_t *descriptor);
