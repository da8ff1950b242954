#pragma once
// Steps shared by the session-at-once CD burns, the DVD burns and the
// multisession continuations of TBurnThread: profiles and capacities, the
// write parameters of each road, zero fill, and the DVD write loop with its
// whole ECC blocks and padding.
#include <cstdint>

#include <vector>

#include "engine/containers/disc_descriptor.h"
#include "engine/device/dvd_disc_steps.h"
#include "engine/device/mmc_configuration.h"
#include "engine/device/mmc_records.h"
#include "engine/device/track_table_burn.h"
#include "gui/burn/burn_thread.h"

struct _READ_CACHE;

// True for the DVD profiles the burns write (DVD-R, DVD-RW, DVD+RW, DVD+R).
bool IsDvdProfile(uint16_t profile);
// The current profile, 0 when the drive does not say.
uint16_t CurrentProfile(_CDC_HANDLE1 *drive);

// MODE SELECT of a DVD road's write parameters: byte 10 (gains the test
// write bit when the dialog asks for it), byte 11, the data block type of
// the chosen format and the link size.
bool SelectDvdParameters(TBurnThread &thread, uint8_t writeType, uint8_t sessionTrack, uint8_t linkSize);

// MODE SELECT of the session-at-once parameters of raw CD writing (block
// type 0); sessionTrack 0xC4 leaves the disc open for another session,
// 0x04 does not.
bool SelectSessionAtOnce(TBurnThread &thread, uint8_t sessionTrack);

// Writes count zero sectors of sectorBytes from lba in chunks of
// blocksPerChunk. 0, or 1 when the drive refused a write.
int WriteZeroSectors(TBurnThread &thread, int32_t lba, uint32_t count, uint32_t blocksPerChunk, uint32_t sectorBytes);

// The 2048-byte sectors a DVD write sends per WRITE(10), and the buffer for
// them: whole ECC blocks of 16 when eccBlocks is set (16 blocks in a 32 KiB
// buffer when the drive's transfer holds fewer), else the plain quotient.
// Blocks 0 when not even one sector fits.
struct DvdChunk {
  uint32_t blocks = 0;
  uint32_t bufferBytes = 0;
};
DvdChunk DvdChunkFor(const TBurnThread &thread, bool eccBlocks);
// The written length of a padded DVD session: sectors and at least 145
// zero sectors, ending on an ECC block boundary.
uint32_t PaddedDvdTotal(uint32_t sectors);

// One DVD write: `sectors` sectors of the source (through the cache when
// one is open) from LBA first, zero-filled up to `total`; the status text
// after every chunk, or only at multiples of 64 and at the end when sparse.
// Then the cache is closed and the drive's cache flushed. 0 when all was
// written, 5 a short read, 1 a refused write or flush, a cancel, or an
// incomplete write.
struct DvdWrite {
  uint32_t first = 0;
  uint32_t sectors = 0;
  uint32_t total = 0;
  DvdChunk chunk;
  bool sparse = true;
};
int WriteDvdSectors(TBurnThread &thread, BurnSource &source, _READ_CACHE *&cache, const DvdWrite &write);

// "Close Session ..." on the status line, the gauge at position.
void ShowClosing(TBurnThread &thread, int32_t position);
