#pragma once
// The read-ahead cache of the data burns: a filler thread reads the image
// ahead into a ring of several megabytes while the burn thread takes chunks
// out of it, so a slow read (the virtual disc image produces its sectors on
// demand) does not starve the drive. One ring allocated at open, one filler
// thread, no allocation per chunk; each fill step reads all the free space
// (at most two reads, split where the ring wraps). The reader wakes the
// filler once an eighth of the ring is free, or when it has to wait itself,
// rather than after every take.
//
// The filler is stopped cooperatively: CloseReadCache sets the stop flag,
// wakes it and joins it. A thread cannot be killed safely here, so a filler
// stuck inside a read holds up the close until that read returns.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/critical_section.h"
#include "platform/event.h"

class OrvekFile;

// Ring sizes the burns choose: 2048-byte-sector burns, and raw CD images
// (3566 sectors of 2352 bytes).
inline constexpr uint32_t kBurnCacheBytes = 8388608;
inline constexpr uint32_t kRawBurnCacheBytes = 8387232;

struct _READ_CACHE {
  OrvekFile *Source = nullptr; // not owned, never closed here
  uint32_t BufferSize = 0;
  std::atomic<uint8_t> EndFlag{0};  // no more data will come
  std::atomic<uint8_t> StopFlag{0}; // asks the filler to leave
  std::thread FillerThread;
  platform::Event SpaceEvent{false, false}; // auto-reset: the reader took data, or close
  platform::Event DataEvent{false, false};  // auto-reset: the filler finished a step
  uint64_t FileSize = 0;
  platform::CriticalSection Lock; // guards ReadPosition, Buffered, Remaining, ErrorFlag
  std::unique_ptr<uint8_t[]> Ring;
  uint32_t ReadPosition = 0;         // next byte to hand out
  std::atomic<uint32_t> Buffered{0}; // bytes in the ring not yet handed out (read unlocked for the status text)
  int64_t Remaining = 0;             // bytes still to fetch from the source
  uint32_t ErrorFlag = 0;            // a read came back short
  uint64_t Start = 0;
  uint64_t Limit = 0; // 0: up to the end of the source
};

// Opens a cache over source from byte start, at most limit bytes (0: to the
// end). Null for a null source, a start at or past the end, or when the
// ring cannot be had; nothing is left behind then and the caller reads the
// source itself.
_READ_CACHE *OpenReadCache(OrvekFile *source, uint32_t bufferSize, uint64_t start, uint64_t limit);
// Copies length bytes (at most the buffer size) once they are there. Fewer
// only at the end of the data; 0 at the end, for a null cache, a length of
// 0, or when no data came for 240 seconds.
uint32_t ReadFromCache(_READ_CACHE *cache, void *destination, uint32_t length);
// The same bytes handed out in place, for a consumer that only passes them
// on (a burn gives them to the drive as they are): a pointer into the ring,
// valid until ReleaseFromCache(cache, length), which must follow before
// any other take. Null when they do not lie in one piece of the ring, when
// fewer than length bytes are left at the end, or for what ReadFromCache
// gives 0; the consumer then copies them with ReadFromCache.
const uint8_t *PeekCache(_READ_CACHE *cache, uint32_t length);
// Gives length bytes from the read position back to the filler: after a
// PeekCache, and inside ReadFromCache.
void ReleaseFromCache(_READ_CACHE *cache, uint32_t length);
// Stops the filler and frees everything; no effect on null.
void CloseReadCache(_READ_CACHE *cache);
// The filler's loop; returns 0. Its reads of the image's files are each
// tried once more before one counts as short (RawReadRetry).
uint32_t ReadCacheFillThread(_READ_CACHE *cache);
// Bytes waiting in the ring (for the status text).
uint32_t CachedBytes(const _READ_CACHE *cache);
