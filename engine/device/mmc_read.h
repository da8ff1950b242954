#pragma once
// Reading a disc: capacity, user-data blocks, raw sectors, sector headers.
#include <cstdint>

#include "engine/device/cdc_records.h"
#include "platform/sector_geometry.h"

// READ CAPACITY: the last logical block address (not a count) and the block
// length. True when sent with good status and no sense; the outputs are left
// alone otherwise. Sends nothing before the layer starts.
bool ReadCapacity(_CDC_HANDLE1 *drive, uint32_t &last_lba, uint32_t &block_length);
// READ(10) of count 2048-byte blocks from lba into buffer. The count is cut
// to what length holds; a count of 0 returns true without a command.
// True when sent without sense.
bool ReadBlocks(_CDC_HANDLE1 *drive, uint32_t lba, uint32_t count, void *buffer, uint32_t length);
// READ CD of count raw 2352-byte sectors (sync, headers, user data,
// EDC/ECC; any sector type). The count is cut to what length holds; 0 returns
// true without a command. True when sent without sense.
bool ReadCDRaw(_CDC_HANDLE1 *drive, uint32_t lba, uint32_t count, void *buffer, uint32_t length);
// READ HEADER of lba: mode = the sector's data mode (0, 1 or 2). True when
// sent without sense; mode is left alone otherwise.
bool ReadHeaderMode(_CDC_HANDLE1 *drive, uint32_t lba, uint8_t &mode);
