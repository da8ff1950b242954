/*
 * Shared frame and write loop of the console burns. RunBurn calls StartBurn, then the burn's
 * steps, then FinishBurn. StartBurn clears the failure text and refused room left by the last
 * burn. The steps record why they failed through NoteBurnFailure, RefuseBurnImage and the
 * RefusedRoom pointer, and FinishBurn prints that under the error code. WriteImageSectors streams
 * the opened image to the drive in chunks, pads with zero sectors up to the requested total, and
 * then flushes the drive's cache.
 */
#include "console/burn_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/console_output.h"
#include "console/console_state.h"
#include "console/image_commands.h"
#include "engine/device/burn_image_check.h"
#include "engine/image/iso_error.h"
#include "console/messages.h"
#include "engine/device/checked_commands.h"
#include "engine/device/mmc_commands.h"
#include "engine/device/read_cache.h"
#include "engine/device/track_table_burn.h"
#include "console/progress.h"
#include "engine/image/reader_factory.h"

namespace {

// What NoteBurnFailure said of the burn running now.
std::string burnFailure;
// The room of the burn running now that did not do.
DiscRoom refusedRoom;

struct PageBytes {
  uint8_t writeType, trackMode, blockType, linkSize;
};

// DvdPlus breaks out of the switch to the return below, so it shares those bytes with any value
// the switch does not list.
PageBytes BytesOf(WritePage page) {
  switch (page) {
  case WritePage::TrackAtOnce: return {0x01, 0xC4, 10, 0};
  case WritePage::SessionAtOnce: return {0x42, 0x04, 0, 0};
  case WritePage::SessionAtOnceOpen: return {0x42, 0xC4, 0, 0};
  case WritePage::DvdMinusIncremental: return {0x60, 0xC5, 10, 16};
  case WritePage::DvdPlus: break;
  }
  return {0x02, 0xC4, 10, 0};
}

} // namespace

bool SelectWritePage(_CDC_HANDLE1 *drive, WritePage page) {
  const PageBytes bytes = BytesOf(page);
  uint8_t list[kWriteParametersLength];
  BuildWriteParameters(list, bytes.writeType, bytes.trackMode, bytes.blockType, bytes.linkSize);
  return ModeSelect(drive, 1, 0, list, kWriteParametersLength);
}

int OpenBurnImage(const char *path, BurnImage &image) {
  bool noReader = false;
  image.reader = OpenImageFileReader(path, &noReader);
  // noReader tells apart a path no reader factory accepts from one whose reader did not open.
  if (!image.reader)
    return noReader ? ISO_ERR_NO_READER : ISO_ERR_NOT_IMAGE;
  // The size is the position after seeking to the end. The division drops a partial last sector,
  // so 5000 bytes give 2 sectors. The rewind makes later reads start at byte 0.
  image.reader->Seek(0, 2);
  image.sectors = uint32_t(image.reader->Tell() / kSectorBytes);
  image.reader->Seek(0, 0);
  return ISO_ERR_SUCCESS;
}

void NoteBurnFailure(const std::string &text) { burnFailure = text; }

DiscRoom *RefusedRoom() { return &refusedRoom; }

// A refused room is stored in refusedRoom. FinishBurn prints it only for ISO_ERR_DISK_FULL.
int CheckBurnRoom(const DiscRoom &room) { return CheckDiscRoom(room, &refusedRoom); }

int RefuseBurnImage(const char *path, bool dvdMedia) {
  std::string failure;
  const int code = BurnImageRefusal(path, dvdMedia, &failure);
  // Only a refusal overwrites the failure text, so a passing check keeps an earlier note.
  if (code != 0)
    NoteBurnFailure(failure);
  return code;
}

void StartBurn(const char *path) {
  // Both globals are reset per burn, so a second burn in one run never prints the first one's
  // reason.
  burnFailure.clear();
  refusedRoom = DiscRoom();
  std::printf("Burning %s : ", path);
  std::fflush(stdout);
}

bool FinishBurn(_CDC_HANDLE1 *drive, int code) {
  // StartStopUnit runs whatever the code, before any message is printed.
  StartStopUnit(drive, 1);
  if (code != 0) {
    SetConsoleColour(kColourBrightRed);
    std::printf(kMsgErrorQuoted, GetEngineErrorText(uint32_t(code)).GetData());
    SetConsoleColour(kColourNormal);
    std::fputs("\r\n", stdout);
    PrintErrorDetails(burnFailure);
    if (code == ISO_ERR_DISK_FULL && refusedRoom.needed != 0)
      PrintErrorDetails(DiscRoomText(refusedRoom, kDiscRoomText));
    ConsoleError = code;
  }
  std::fflush(stdout);
  return code == 0;
}

bool RunBurn(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer, BurnSteps steps) {
  StartBurn(path);
  return FinishBurn(drive, steps(drive, path, maxTransfer));
}

// For example, maxTransfer 131072 with 2048-byte sectors is capped to 65536 and gives 32 sectors;
// maxTransfer 1000 gives 0.
uint32_t ChunkSectors(uint32_t maxTransfer, uint32_t size) { return std::min(maxTransfer, kBurnChunkCap) / size; }

int WriteImageSectors(_CDC_HANDLE1 *drive, BurnImage &image, uint32_t chunk, uint32_t total, bool sparse) {
  std::vector<uint8_t> buffer(size_t(chunk) * kSectorBytes);
  const uint32_t n = image.sectors;
  // The window's read-ahead cache: a thread of its own reads the image
  // while this one writes, so reading and writing no longer take turns.
  // Without it (no ring to be had) the image is read here.
  _READ_CACHE *cache = n ? OpenReadCache(image.reader.get(), kBurnCacheBytes, 0, uint64_t(n) * kSectorBytes) : nullptr;
  // With no cache (an empty image, or the cache did not open), the image is read directly, so the
  // reader is rewound.
  if (!cache)
    image.reader->Seek(0, 0);
  PrintFirstPercent();
  std::fflush(stdout);
  uint32_t done = 0;
  int code = ISO_ERR_SUCCESS;
  while (done < total) {
    const uint32_t k = std::min(chunk, total - done);
    // Worked case: n 70, chunk 32 and total 4160. At done 64, k is 32 and fromImage is 6, so 6
    // image sectors are followed by 26 zero sectors. From done 96 on, fromImage is 0 and the
    // chunks are all zeros.
    const uint32_t fromImage = done < n ? std::min(k, n - done) : 0;
    const size_t wanted = size_t(fromImage) * kSectorBytes;
    const uint8_t *data = buffer.data();
    // Whole chunks of the image go to the drive straight from the ring.
    const uint8_t *ring = fromImage == k ? PeekCache(cache, uint32_t(wanted)) : nullptr;
    if (ring) {
      data = ring;
    } else if (fromImage) {
      const size_t got =
          cache ? ReadFromCache(cache, buffer.data(), uint32_t(wanted)) : image.reader->Read(buffer.data(), wanted);
      if (got != wanted) {
        code = ISO_ERR_READ;
        break;
      }
    }
    // This zero-fills the tail past the image data; when fromImage is 0 it clears the whole chunk.
    if (!ring)
      std::memset(buffer.data() + wanted, 0, size_t(k) * kSectorBytes - wanted);
    // A refused write would leave a hole in the track: stop rather than
    // report a disc that does not hold the image.
    const bool written = WriteBurnBlocks(drive, int32_t(done), k, data, k * kSectorBytes);
    // The ring is released only after the write, because data points into it until then.
    if (ring)
      ReleaseFromCache(cache, uint32_t(wanted));
    if (!written) {
      code = ISO_ERR_FAILED;
      break;
    }
    done += k;
    // With sparse set and a chunk of 32, progress prints every second chunk and once more at the
    // end.
    if (!sparse || done % 64 == 0 || done >= total) {
      PrintNextPercent(done, total);
      std::fflush(stdout);
    }
  }
  // The cache is closed and the drive flushed even after a failed read or write. A failed flush
  // turns success into ISO_ERR_FAILED but never replaces an earlier code.
  CloseReadCache(cache);
  const bool flushed = CheckedSynchronizeCache(drive);
  if (code == 0 && !flushed)
    code = ISO_ERR_FAILED;
  if (code != 0)
    ErasePercent();
  return code;
}

uint32_t WritableCdBlocks(_CDC_HANDLE1 *drive) {
  _CDC_DISC_INFO info;
  if (!ReadDiscInformation(drive, info))
    return 0;
  const uint32_t blocks = uint32_t(CdFreeBlocks(CdCapacity(info)));
  _Array<_CDC_DEVICE_PROFILE> profiles(16);
  uint16_t current = 0;
  // If GetProfiles fails, current stays 0, and the free block count is returned.
  if (!GetProfiles(drive, profiles, &current))
    current = 0;
  return current == kProfileDvdPlusR ? 0 : blocks;
}

void PrintClosing() {
  std::fputs("\b\b\b\bclosing session", stdout);
  std::fflush(stdout);
}

void PrintBurnOk() { std::fputs(kMsgCopyDone, stdout); }
