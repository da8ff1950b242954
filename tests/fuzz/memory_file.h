#pragma once
// Fuzz inputs as files the containers can open by path, without touching
// the disk: one anonymous memory file per process, refilled per input.
#include <cstddef>
#include <cstdint>
#include <string>

// Replaces the memory file's contents by `prefix` zero bytes then `data`;
// returns a path that opens it.
std::string FillMemoryFile(const uint8_t *data, size_t size, size_t prefix);

// A private folder for the files of one process's inputs (made once).
const std::string &FuzzScratchFolder();

// Writes `size` bytes to path (created or replaced); aborts when it cannot.
void WriteFuzzFile(const std::string &path, const uint8_t *data, size_t size);
