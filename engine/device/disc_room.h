#pragma once
// Whether an image fits onto the disc in the drive, judged by what the
// drive reports free, never by the size a disc of that kind usually has:
// a disc holds what its drive says, and one burnt past its end is spent.
// Every burn of both programs asks here before it writes a sector.
#include <cstdint>
#include <string>

#include "engine/device/cdc_records.h"
#include "engine/device/mmc_records.h"

// One burn's demand on the disc, in 2048-byte blocks.
struct DiscRoom {
  uint64_t needed = 0; // what the burn writes: the image and what its road adds
  uint64_t free = 0;   // what the drive reports free where the burn starts
};

// The CD burns and the session continuations keep the last free block
// unwritten: their image needs this many blocks beyond what they write.
inline constexpr uint64_t kLastBlockKept = 1;

// The text that says how large the image and the free space are; the
// window shows it in the chosen language (message 330), vesk as it stands.
inline constexpr char kDiscRoomText[] =
    "The image needs %s sectors (%s MB) on the disc; the disc has %s sectors (%s MB) free.";

// 0 when the needed blocks fit into the free ones, else ISO_ERR_DISK_FULL
// with *refused (when given) set to the room that did not do.
int CheckDiscRoom(const DiscRoom &room, DiscRoom *refused);

// form (kDiscRoomText or its translation) with the needed and the free
// blocks, each also in MB, for its four "%s".
std::string DiscRoomText(const DiscRoom &room, const std::string &form);

// The blocks the disc in the drive has free from its next writable address
// on, as its invisible track reports them. False when the drive does not
// answer or gives no next writable address (a check that cannot read is
// no room).
bool ReadFreeBlocks(_CDC_HANDLE1 *drive, uint64_t &free);

// The blocks a formatted overwritable disc (DVD+RW, restricted-overwrite
// DVD-RW) holds, from READ FORMAT CAPACITIES. False when the drive does not
// say or reports the disc unformatted.
bool ReadFormattedBlocks(_CDC_HANDLE1 *drive, uint64_t &blocks);

// The blocks a CD holds before its last possible lead-out, given as the
// frame count of the disc information's MSF address (CdCapacity); 0 on DVD
// media, which report none.
uint64_t CdFreeBlocks(uint32_t leadOutFrames);
