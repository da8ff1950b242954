// The read-ahead cache: one ring, one filler thread, two auto-reset events.
#include "engine/device/read_cache.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/image/container_base.h"
#include "engine/image/raw_file.h"
#include "platform/thread_start.h"

namespace {

// The longest a reader waits for one fill step before it gives up.
constexpr int64_t kDataWaitMs = 240000;
// The filler is woken once this part of the ring is free (1 MiB of the
// burns' 8 MiB), or when the reader is about to wait.
constexpr uint32_t kRefillParts = 8;

} // namespace

_READ_CACHE *OpenReadCache(OrvekFile *source, uint32_t bufferSize, uint64_t start, uint64_t limit) {
  if (source == nullptr || bufferSize == 0)
    return nullptr;
  auto cache = std::make_unique<_READ_CACHE>();
  cache->Source = source;
  cache->BufferSize = bufferSize;
  cache->Ring.reset(new (std::nothrow) uint8_t[bufferSize]);
  if (!cache->Ring)
    return nullptr;
  cache->ReadPosition = 0;
  cache->Buffered = 0;
  cache->Start = start;
  cache->Limit = limit;
  source->Seek(0, 2);
  cache->FileSize = source->Tell();
  if (start >= cache->FileSize)
    return nullptr;
  uint64_t remaining = cache->FileSize - start;
  if (limit != 0 && remaining > limit)
    remaining = limit;
  cache->Remaining = int64_t(remaining);
  source->Seek(int64_t(start), 0);
  cache->StopFlag = 0;
  cache->ErrorFlag = 0;
  _READ_CACHE *raw = cache.get();
  try {
    raw->FillerThread = platform::StartThread([raw] { ReadCacheFillThread(raw); });
  } catch (...) {
    return nullptr;
  }
  return cache.release();
}

uint32_t ReadCacheFillThread(_READ_CACHE *cache) {
  // Each read of the image's files is tried once more before it counts as
  // short, as the image's open tries them: a flaky disk fails a read now
  // and then, and one failure would end the burn part-way.
  const RawReadRetry retry;
  cache->EndFlag = 0;
  while (!cache->StopFlag) {
    if (!cache->EndFlag) {
      uint32_t w = 0, chunk = 0, tail = 0;
      bool step = false;
      {
        platform::Lock lock(cache->Lock);
        const uint32_t free = cache->BufferSize - cache->Buffered;
        if (free > 0) {
          w = uint32_t((uint64_t(cache->ReadPosition) + cache->Buffered) % cache->BufferSize);
          tail = cache->BufferSize - w;
          chunk = uint32_t(std::min<int64_t>(free, cache->Remaining));
          step = true;
        }
      }
      if (step) {
        // The free part of the ring is not counted in Buffered yet, so the
        // reader cannot reach it while it is filled without the lock.
        size_t got = 0;
        if (chunk <= tail) {
          got = cache->Source->Read(cache->Ring.get() + w, chunk);
        } else {
          got = cache->Source->Read(cache->Ring.get() + w, tail);
          if (got == tail)
            got += cache->Source->Read(cache->Ring.get(), chunk - tail);
        }
        {
          platform::Lock lock(cache->Lock);
          if (got == chunk) {
            cache->Remaining -= chunk;
            if (cache->Remaining <= 0)
              cache->EndFlag = 1;
            cache->Buffered += chunk;
          } else {
            cache->ErrorFlag = 1;
            cache->EndFlag = 1;
          }
        }
        cache->DataEvent.Set();
      }
    }
    cache->SpaceEvent.Wait();
  }
  return 0;
}

namespace {

// Waits until length bytes are buffered or no more will come: the bytes to
// hand out (length, what is left at the end, or 0 after a timed-out wait).
uint32_t AwaitCacheData(_READ_CACHE *cache, uint32_t length) {
  while (!cache->EndFlag && length > cache->Buffered) {
    // However little room there is, a reader that waits needs the filler.
    cache->SpaceEvent.Set();
    if (!cache->DataEvent.Wait(kDataWaitMs))
      return 0;
  }
  platform::Lock lock(cache->Lock);
  return cache->EndFlag && length > cache->Buffered ? cache->Buffered.load() : length;
}

} // namespace

uint32_t ReadFromCache(_READ_CACHE *cache, void *destination, uint32_t length) {
  if (cache == nullptr || length == 0)
    return 0;
  length = AwaitCacheData(cache, length);
  if (length == 0)
    return 0;
  platform::Lock lock(cache->Lock);
  auto *out = static_cast<uint8_t *>(destination);
  const uint32_t tail = cache->BufferSize - cache->ReadPosition;
  if (length <= tail) {
    std::memcpy(out, cache->Ring.get() + cache->ReadPosition, length);
  } else {
    std::memcpy(out, cache->Ring.get() + cache->ReadPosition, tail);
    std::memcpy(out + tail, cache->Ring.get(), length - tail);
  }
  ReleaseFromCache(cache, length);
  return length;
}

const uint8_t *PeekCache(_READ_CACHE *cache, uint32_t length) {
  // The read position moves only on this thread, so the test for one piece
  // holds while the filler runs.
  if (cache == nullptr || length == 0 || length > cache->BufferSize - cache->ReadPosition)
    return nullptr;
  if (AwaitCacheData(cache, length) != length)
    return nullptr;
  return cache->Ring.get() + cache->ReadPosition;
}

void ReleaseFromCache(_READ_CACHE *cache, uint32_t length) {
  platform::Lock lock(cache->Lock);
  cache->ReadPosition = uint32_t((uint64_t(cache->ReadPosition) + length) % cache->BufferSize);
  cache->Buffered -= length;
  // The filler is not woken for every take: a burn takes 64 KiB at a time,
  // and waking it for each cost both threads a system call and left it
  // reading 64 KiB at a time. It reads all the free space when it wakes.
  if (cache->BufferSize - cache->Buffered >= cache->BufferSize / kRefillParts)
    cache->SpaceEvent.Set();
}

void CloseReadCache(_READ_CACHE *cache) {
  if (cache == nullptr)
    return;
  cache->StopFlag = 1;
  cache->SpaceEvent.Set();
  // A cooperative stop: the filler leaves at its next check of the stop flag.
  if (cache->FillerThread.joinable())
    cache->FillerThread.join();
  delete cache;
}

uint32_t CachedBytes(const _READ_CACHE *cache) { return cache ? cache->Buffered.load() : 0; }
