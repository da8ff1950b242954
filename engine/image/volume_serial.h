#pragma once
// The volume serial of an ISO 9660 volume descriptor: a byte sum in four
// lanes over the whole descriptor. The in-place saver can force a wanted
// serial by rewriting the descriptor's last four bytes, which lie in its
// reserved area.
#include <cstddef>
#include <cstdint>

// Byte k of the length bytes is added (modulo 256) into lane
// (length - 1 - k) mod 4; the serial's lowest byte is lane 0. Null or empty
// input gives 0.
uint32_t ComputeVolumeSerial(const uint8_t *bytes, size_t length);

// Rewrites the last four bytes so that ComputeVolumeSerial over the same
// length gives wanted; nothing else changes. Returns the four written bytes as
// a little-endian value (byte length-1 lowest); 0, and nothing written, when
// length is below 4 or bytes is null.
uint32_t ForceVolumeSerial(uint8_t *bytes, size_t length, uint32_t wanted);
