#pragma once
// What the image fuzz targets do with an image once it opened: everything a
// user could reach through the tree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class OrvekISOControl;

// Walks the whole tree of an open image: gives each folder's children their
// 8.3 names (as a save or a view would) and reads every file's data into
// memory, as extraction would, bounded per file and per image.
void WalkAndExtract(OrvekISOControl &image);

// Opens the fuzz input as an image file (16 zero sectors, then the input
// expanded by ExpandSectors) and walks it. Returns the open result.
int OpenAndWalk(const uint8_t *data, size_t size);
// The same for sectors already expanded.
int OpenAndWalkSectors(const std::vector<uint8_t> &sectors);
// Opens the sectors as OpenAndWalkSectors does, marks the image changed and
// saves it in place into the memory file: the save walks the old volumes
// again to keep them whole, and clears what the new one leaves behind.
void OpenAndSaveInPlace(const std::vector<uint8_t> &sectors);
