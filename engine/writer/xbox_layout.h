#pragma once
// The byte layout of Xbox (XDVDFS) directories. A directory is a binary
// search tree of entries ordered by name without regard to case: a reader
// starts at the entry at offset 0 and follows the left and right subtree
// offsets (in 4-byte units from the start of the stream). No entry crosses
// a sector end; the rest of a sector behind its last entry is 0xFF.
#include <cstdint>
#include <string>
#include <vector>

// Bytes of an entry in front of its name.
inline constexpr uint32_t kXboxEntryFixedBytes = 14;
// The longest entry: a 255-byte name, padded to 4.
inline constexpr uint32_t kXboxEntryMaxBytes = 272;
// Attribute bits.
enum : uint8_t { XBOX_ATTR_HIDDEN = 0x02, XBOX_ATTR_DIRECTORY = 0x10 };
// Fill byte of the stream outside entries.
inline constexpr uint8_t kXboxPadByte = 0xFF;

// Length of an entry whose name has nameBytes bytes: 14 + name, rounded up to 4.
uint32_t XboxEntryLength(uint32_t nameBytes);
// Length of a filled entry (from its name length byte).
inline uint32_t XboxEntryLength(const uint8_t *entry) { return XboxEntryLength(entry[13]); }

// Fills an entry with subtree offsets 0 and its padding (0xFF). The name
// (UTF-8) is cut to 255 bytes on a character boundary. Returns the length.
uint32_t FillXboxEntry(uint8_t *out, uint32_t sector, uint32_t size, uint8_t attributes, const std::string &name);

// Lays the entries (each as filled, in name order) out as one directory
// stream: a balanced tree with its root at offset 0, each entry in the
// sector where it fits whole, links set. stream gets whole sectors; size
// gets the bytes up to the end of the last entry. A directory without
// entries is one sector of 0xFF (size 2048). False when the stream would be
// too large for 16-bit subtree offsets.
bool LayOutXboxDirectory(const std::vector<std::string> &entries, std::vector<uint8_t> &stream, uint32_t &size);
