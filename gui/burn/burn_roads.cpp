/*
 * Carries the steps the burn routines share: MMC profile checks, MODE SELECT of write parameters,
 * zero fill and the DVD write loop. DvdChunkFor sizes the chunk and buffer that a DvdWrite hands
 * to WriteDvdSectors, and PaddedDvdTotal gives that write's total. WriteDvdSectors reads each
 * chunk through the cache or source, fills the rest with zeros and reports progress after each
 * chunk. It closes the cache it is given and leaves the caller's pointer null.
 */
#include "gui/burn/burn_roads.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/device/checked_commands.h"
#include "engine/device/mmc_commands.h"
#include "engine/device/read_cache.h"
#include "platform/sector_geometry.h"

namespace {

constexpr uint32_t kEccBlock = 16;
constexpr uint32_t kPadSectors = 160;
constexpr uint32_t kSmallDvdBuffer = 32768;
constexpr uint32_t kStatusEvery = 64;

} // namespace

bool IsDvdProfile(uint16_t profile) {
  switch (profile) {
  case kProfileDvdMinusR:
  case kProfileDvdMinusRwRestricted:
  case kProfileDvdMinusRwSequential:
  case kProfileDvdPlusRw:
  case kProfileDvdPlusR: return true;
  default: return false;
  }
}

uint16_t CurrentProfile(_CDC_HANDLE1 *drive) {
  _Array<_CDC_DEVICE_PROFILE> profiles;
  uint16_t current = 0;
  return GetProfiles(drive, profiles, &current) ? current : 0;
}

bool SelectDvdParameters(TBurnThread &thread, uint8_t writeType, uint8_t sessionTrack, uint8_t linkSize) {
  const uint8_t type = uint8_t(writeType | (thread.TestWrite ? 0x10 : 0));
  return thread.SelectWriteParameters(type, sessionTrack, thread.DataBlockType(), linkSize);
}

bool SelectSessionAtOnce(TBurnThread &thread, uint8_t sessionTrack) {
  // 0x52 and 0x42 differ only by the 0x10 test-write bit that SelectDvdParameters adds too.
  return thread.SelectWriteParameters(thread.TestWrite ? 0x52 : 0x42, sessionTrack, 0, 0);
}

int WriteZeroSectors(TBurnThread &thread, int32_t lba, uint32_t count, uint32_t blocksPerChunk, uint32_t sectorBytes) {
  return WriteZeroBlocks(thread.Drive, lba, count, blocksPerChunk, sectorBytes) ? 0 : kBurnFailed;
}

DvdChunk DvdChunkFor(const TBurnThread &thread, bool eccBlocks) {
  DvdChunk chunk;
  const uint32_t bytes = thread.ChunkBytes();
  chunk.blocks = bytes / kSectorBytes;
  if (eccBlocks) {
    // Rounds down to whole ECC blocks: a 65536-byte transfer gives 32 sectors, kept as 32; 24576
    // bytes gives 12, rounded to 0, so the fixed 16 sectors in a 32 KiB buffer follow.
    chunk.blocks = chunk.blocks / kEccBlock * kEccBlock;
    if (chunk.blocks == 0) {
      // The drive may well refuse a block this large; the refusal then
      // ends the burn with an error.
      chunk.blocks = kEccBlock;
      chunk.bufferBytes = kSmallDvdBuffer;
      return chunk;
    }
  }
  chunk.bufferBytes = chunk.blocks * kSectorBytes;
  return chunk;
}

uint32_t PaddedDvdTotal(uint32_t sectors) {
  // Adds 160 and clears the low four bits: 100 sectors give 260 & ~15 = 256, so 156 zeros; 15
  // sectors give 175 → 160, the fewest zeros, 145.
  return uint32_t((uint64_t(sectors) + kPadSectors) & ~uint64_t(kEccBlock - 1));
}

int WriteDvdSectors(TBurnThread &thread, BurnSource &source, _READ_CACHE *&cache, const DvdWrite &write) {
  // At least one whole chunk, since the zero-fill branch clears up to n sectors even when
  // bufferBytes is smaller.
  std::vector<uint8_t> buffer(std::max(write.chunk.bufferBytes, write.chunk.blocks * kSectorBytes));
  thread.SetProgressRange(0, int32_t(write.total));
  thread.ShowWriteProgress(0, write.total, nullptr);
  int failure = 0;
  uint32_t written = 0;
  while (written < write.total && !thread.CancelRequested()) {
    const uint32_t n = std::min(write.chunk.blocks, write.total - written);
    const uint32_t fromSource = written < write.sectors ? std::min(n, write.sectors - written) : 0;
    const uint32_t bytes = fromSource * kSectorBytes;
    const int32_t lba = int32_t(write.first + written);
    if (fromSource == n) {
      failure = thread.WriteSourceBlocks(source, cache, buffer.data(), lba, n);
    } else if (fromSource && !thread.ReadSource(source, cache, buffer.data(), bytes)) {
      failure = kBurnShortRead;
    } else {
      // The end of the image and the zeros after it, or zeros alone.
      std::memset(buffer.data() + bytes, 0, size_t(n) * kSectorBytes - bytes);
      if (!thread.WriteChunk(lba, n, buffer.data(), n * kSectorBytes))
        failure = kBurnFailed;
    }
    if (failure)
      break;
    written += n;
    // Sparse writes show the status only when the count reaches a multiple of 64 or the end.
    if (!write.sparse || written % kStatusEvery == 0 || written >= write.total)
      thread.ShowWriteProgress(written, write.total, cache);
    thread.ChunkWritten(written);
  }
  // The cache is closed and the drive flushed even after a failure or cancel; a chunk's failure
  // code then wins over the flush's result.
  CloseReadCache(cache);
  cache = nullptr;
  const bool flushed = CheckedSynchronizeCache(thread.Drive);
  if (failure)
    return failure;
  if (written < write.total || thread.CancelRequested() || !flushed)
    return kBurnFailed;
  return 0;
}

void ShowClosing(TBurnThread &thread, int32_t position) { thread.SetProgressText(thread.ClosingText(), position); }
