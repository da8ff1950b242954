#pragma once
// The error detection code (EDC) and the two Reed-Solomon product-code
// parities (P and Q) of raw 2352-byte CD sectors, as ECMA-130 and its CD-ROM
// XA extension define them, and small helpers that build whole raw sectors.
// Everything here is a pure function over the caller's buffer.
#include <cstddef>
#include <cstdint>

#include "platform/sector_geometry.h"

// The sync pattern that opens every raw data sector (bytes 0-11).
inline constexpr uint8_t kSectorSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// Disc time runs this many sectors ahead of the logical address: LBA 0 is 00:02:00.
inline constexpr int64_t kLbaToMsfOffset = 150;

// The 32-bit EDC of `count` bytes (CRC over the ECMA-130 polynomial, least
// significant bit first, no final inversion). Callers store it little-endian.
uint32_t ComputeEdc(const uint8_t *data, size_t count);
// Writes the 172 P-parity bytes at sector bytes 2076-2247 from bytes 12-2075.
// `from_header` points to sector byte 12.
void ComputeEccP(uint8_t *from_header);
// Writes the 104 Q-parity bytes at sector bytes 2248-2351 from bytes 12-2247,
// which include the P parity: compute P first. `from_header` points to byte 12.
void ComputeEccQ(uint8_t *from_header);

// Writes the sync pattern (bytes 0-11) and the header (bytes 12-15): the disc
// address lba + offset as BCD minute, second, frame, then `mode`. Addresses
// below 0 wrap into the lead-in range (90:00:00 and up) as drives report
// them. Returns false, writing nothing, when the address has no MSF form.
bool WriteSyncAndHeader(uint8_t *sector, int64_t lba, uint8_t mode, int64_t offset = kLbaToMsfOffset);
// The LBA a raw data sector's header gives (its BCD minute, second, frame
// less 150): false when the sector has no sync pattern or its address is no
// BCD time. Lead-in addresses (90:00:00 and up) come back below 0.
bool ReadSyncAndHeader(const uint8_t *sector, int64_t &lba);

// Each takes a whole 2352-byte sector whose sync, header, (subheader) and
// user data are filled, and fills the rest.
// Mode 1: EDC over bytes 0-2063, zero bytes 2068-2075, then P and Q.
void EncodeMode1Sector(uint8_t *sector);
// Mode 2 Form 1: EDC over bytes 16-2071; P and Q as if the header were zero.
void EncodeMode2Form1Sector(uint8_t *sector);
// Mode 2 Form 2: EDC over bytes 16-2347; no parity.
void EncodeMode2Form2Sector(uint8_t *sector);
