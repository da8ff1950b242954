/*
 * Plays PCM on a device from a play thread that pulls pieces from the owner's callback and copies
 * them into kBuffers equal slices of one sound buffer, each slice queued with its own header.
 * Start launches the thread. PlayThread polls the headers every 20 ms, unprepares the played ones
 * and refills the first free slice. EndPlayback closes the device, frees the memory and reports
 * the end. Running is shared between threads: Stop clears it and joins, and the loop then resets
 * the device and leaves.
 */
#include "wave_out_proc.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/thread_start.h"

namespace {

constexpr auto kPoll = std::chrono::milliseconds(20);

bool HasFlag(const platform::WaveHeader &header, uint32_t flag) { return (header.Flags.load() & flag) != 0; }

} // namespace

CWaveOutProc::CWaveOutProc(const platform::WaveFormat &format, WaveOutCallback callback, void *user, int32_t seconds)
    : Seconds(seconds), Format(format), Callback(callback), UserData(user) {
  const int64_t bytes = int64_t(seconds) * format.AvgBytesPerSec;
  // Clamped so the product fits in int32: 3600 s at 176400 bytes per second is 635,040,000 bytes,
  // and more than INT32_MAX is cut down to it; negative seconds give 0, which PlayThread then
  // refuses.
  BufferBytes = int32_t(std::clamp<int64_t>(bytes, 0, INT32_MAX));
}

CWaveOutProc::~CWaveOutProc() { Stop(); }

bool CWaveOutProc::Start() {
  if (Running.load() || !Callback)
    return false;
  // A play thread that ended by itself is collected before the next one.
  if (Thread.joinable())
    Thread.join();
  Running = 1;
  DeviceError.clear();
  try {
    Thread = platform::StartThread([this] { PlayThread(); });
  } catch (const std::system_error &) {
    Running = 0;
    return false;
  }
  return true;
}

bool CWaveOutProc::Stop() {
  Running = 0;
  // Joining its own thread would throw, so a Stop made on the play thread only clears Running.
  if (Thread.joinable() && Thread.get_id() != std::this_thread::get_id())
    Thread.join();
  return true;
}

void CWaveOutProc::EndPlayback() {
  Running = 0;
  if (Device)
    platform::WaveOutClose(Device);
  Device = nullptr;
  Buffer = _bufferPtr<char>(0);
  Headers.reset();
  Callback(UserData, WAVE_OUT_ENDED, nullptr, nullptr);
}

void CWaveOutProc::PlayThread() {
  if (platform::WaveOutOpen(&Device, Format, &DeviceError) != platform::WAVE_OUT_OK) {
    // No device: the end is reported all the same, so the owner is not left
    // waiting for a playback that never began.
    EndPlayback();
    return;
  }
  // One slice per header: 10 s at 176400 bytes per second gives 176,400 bytes a slice.
  const int32_t size = BufferBytes / kBuffers;
  if (size <= 0) {
    DeviceError = "less sound memory than one sample a buffer";
    EndPlayback();
    return;
  }
  Buffer = _bufferPtr<char>(BufferBytes);
  Headers = std::make_unique<platform::WaveHeader[]>(kBuffers);
  Callback(UserData, WAVE_OUT_STARTED, nullptr, nullptr);

  _bufferPtr<char> piece(0);
  int32_t left = 0, offset = 0, last = WAVE_OUT_MORE;
  for (;;) {
    bool anyPrepared = false;
    int free = -1;
    for (int i = 0; i < kBuffers; ++i) {
      platform::WaveHeader &header = Headers[i];
      // A played buffer is unprepared so that its slot counts as free; anyPrepared then tells
      // whether any sound is still queued.
      if (HasFlag(header, platform::WAVE_HEADER_DONE) && HasFlag(header, platform::WAVE_HEADER_PREPARED))
        platform::WaveOutUnprepareHeader(Device, &header);
      if (HasFlag(header, platform::WAVE_HEADER_PREPARED))
        anyPrepared = true;
      else if (free < 0)
        free = i;
    }
    // A last piece used up, or STOP_NOW, still lets the queued buffers play out; only a cleared
    // Running resets the device and cuts them off.
    if ((left == 0 && last == WAVE_OUT_LAST_PIECE) || last == WAVE_OUT_STOP_NOW || !Running.load()) {
      if (!Running.load()) {
        platform::WaveOutReset(Device);
        break;
      }
      // The source has ended: wait for the queued buffers to play out.
      if (!anyPrepared)
        break;
      std::this_thread::sleep_for(kPoll);
      continue;
    }
    if (free < 0) {
      std::this_thread::sleep_for(kPoll);
      continue;
    }
    char *buffer = Buffer.GetData() + int64_t(free) * size;
    int32_t filled = 0;
    for (;;) {
      // A new piece is asked for only once the current one is used up, and never after the last
      // piece.
      if (left == 0 && last != WAVE_OUT_LAST_PIECE) {
        int32_t count = 0;
        last = Callback(UserData, WAVE_OUT_NEED_DATA, &piece, &count);
        offset = 0;
        // A count beyond the piece is cut to what the piece holds.
        left = std::clamp(count, 0, piece.GetSize());
      }
      if (last == WAVE_OUT_STOP_NOW)
        break;
      const int32_t n = std::min(size - filled, left);
      if (n > 0)
        std::memcpy(buffer + filled, piece.GetData() + offset, size_t(n));
      left -= n;
      offset += n;
      filled += n;
      // A full slice is queued at once; after the last piece, a partly filled slice is queued with
      // only its filled length.
      if (filled == size || (last == WAVE_OUT_LAST_PIECE && left == 0)) {
        platform::WaveHeader &header = Headers[free];
        header.Data = buffer;
        header.BufferLength = uint32_t(filled);
        header.Flags = 0;
        platform::WaveOutPrepareHeader(Device, &header);
        platform::WaveOutWrite(Device, &header);
        break;
      }
    }
  }
  EndPlayback();
}
