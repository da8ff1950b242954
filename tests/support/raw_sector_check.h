#pragma once
// Independent checks of raw 2352-byte CD sectors for tests: the EDC by a
// bit-serial CRC with the polynomial multiplied out here, and the P and Q
// parity by their syndromes over GF(2^8) computed by shift and xor, so that
// nothing is checked against the encoder's own tables.
#include <cstddef>
#include <cstdint>

namespace testsupport {

// The EDC of count bytes, one bit at a time.
uint32_t BitSerialEdc(const uint8_t *data, size_t count);
// True when every P column and Q diagonal of both planes of the sector
// (from byte 12 on, as stored) has both syndromes zero.
bool RawParityHolds(const uint8_t *sector);
// Mode 1: sync, mode byte 1, EDC over bytes 0-2063, zero bytes 2068-2075,
// parity.
bool Mode1SectorVerifies(const uint8_t *sector);
// Mode 2 Form 1: sync, mode byte 2, a Form 1 subheader, EDC over bytes
// 16-2071, parity computed with the header taken as zero.
bool Mode2Form1SectorVerifies(const uint8_t *sector);
// The sector's header address as a sector count from 00:00:00, or -1 when
// the three bytes are no BCD minute, second and frame.
long HeaderAddress(const uint8_t *sector);

} // namespace testsupport
