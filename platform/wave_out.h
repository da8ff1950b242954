#pragma once
// Wave-out: sound played from buffers the caller queues, in the shape of the
// Windows wave-out calls. A caller prepares a header over its buffer, queues
// it, and learns that the device is done with it from the header's DONE
// flag; it polls the flags and never waits on the device. Behind a device a
// thread of its own hands the queued buffers in order to a sink
// (audio_sinks.h), so the caller's thread never blocks on the sound card.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/audio_sinks.h"

namespace platform {

// Flags of a WaveHeader.
enum : uint32_t { WAVE_HEADER_DONE = 0x01, WAVE_HEADER_PREPARED = 0x02, WAVE_HEADER_INQUEUE = 0x10 };

// Results of the calls.
enum : int { WAVE_OUT_OK = 0, WAVE_OUT_ERROR = 1, WAVE_OUT_STILL_PLAYING = 33 };

// One buffer of sound; the caller owns the header and its bytes, which stay
// in place while the header is queued.
struct WaveHeader {
  char *Data = nullptr;
  uint32_t BufferLength = 0;
  std::atomic<uint32_t> Flags{0}; // WAVE_HEADER_*, set by the device thread too
};

class WaveOutDevice;

// Opens the output ORVEK_WAVEOUT chooses for format. WAVE_OUT_OK with the
// device in *device, else WAVE_OUT_ERROR (why receives the reason).
int WaveOutOpen(WaveOutDevice **device, const WaveFormat &format, std::string *why = nullptr);
// Marks the header prepared (DONE cleared). WAVE_OUT_ERROR while queued.
int WaveOutPrepareHeader(WaveOutDevice *device, WaveHeader *header);
// Clears PREPARED; WAVE_OUT_STILL_PLAYING while the header is queued.
int WaveOutUnprepareHeader(WaveOutDevice *device, WaveHeader *header);
// Queues a prepared header; it gets DONE once the device has taken its bytes.
int WaveOutWrite(WaveOutDevice *device, WaveHeader *header);
// Stops at once: every queued header gets DONE, sound not yet heard is dropped.
int WaveOutReset(WaveOutDevice *device);
// Lets what was played sound out, ends the device's thread and frees the
// device. Headers still queued get DONE first.
int WaveOutClose(WaveOutDevice *device);

} // namespace platform
