#pragma once
// Fuzz inputs as files the containers can open by path, without touching
// the disk: one anonymous memory file per process, refilled per input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Replaces the memory file's contents by `prefix` zero bytes then `data`;
// returns a path that opens it.
std::string FillMemoryFile(const uint8_t *data, size_t size, size_t prefix);

// Fuzz inputs of the image targets are sectors, 2048 bytes each (the last
// may be short), with two markers that keep seeds small: "ZEROSECT" and a
// little-endian 16-bit count stand for that many zero sectors, "SHORTSEC"
// and a 16-bit length n for one sector of the n bytes that follow, zero
// padded. The result is capped at kMaxFuzzSectors sectors.
// (tests/fuzz/pack_seed.py writes this form from an image.)
inline constexpr size_t kMaxFuzzSectors = 4096;
std::vector<uint8_t> ExpandSectors(const uint8_t *data, size_t size);

// A private folder for the files of one process's inputs (made once).
const std::string &FuzzScratchFolder();

// Writes `size` bytes to path (created or replaced); aborts when it cannot.
void WriteFuzzFile(const std::string &path, const uint8_t *data, size_t size);
