#pragma once
// The header of a WAV file of CD audio (44.1 kHz, 16-bit, stereo PCM).
#include <cstdint>

inline constexpr uint32_t kWaveHeaderBytes = 44;

// Fills the 44-byte header of a PCM WAV of CD audio holding dataBytes of sound.
void MakeWaveHeader(uint8_t *header, uint32_t dataBytes);
