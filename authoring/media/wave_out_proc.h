#pragma once
// CWaveOutProc: plays PCM handed over piece by piece by its owner's data
// callback. A play thread of its own keeps ten device buffers queued from
// the pieces until the owner says the last piece has come (or to stop), or
// until Stop. It knows nothing of tracks or files.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "engine/image/buffer_ptr.h"
#include "platform/wave_out.h"

// Callback codes.
enum : int {
  WAVE_OUT_NEED_DATA = 0, // put the next piece in *piece and its byte count in *count
  WAVE_OUT_STARTED = 1,   // the device is open and the buffers are made
  WAVE_OUT_ENDED = 3      // the play thread is ending (device closed), after Stop too
};
// Results of a WAVE_OUT_NEED_DATA call.
enum : int { WAVE_OUT_MORE = 0, WAVE_OUT_LAST_PIECE = 1, WAVE_OUT_STOP_NOW = 2 };

// The owner's data callback: (user data, code, piece, byte count); its
// result counts for WAVE_OUT_NEED_DATA only. Called on the play thread.
using WaveOutCallback = int (*)(void *user, int code, _bufferPtr<char> *piece, int32_t *count);

class CWaveOutProc {
public:
  static constexpr int kBuffers = 10;

  // Copies the format; BufferBytes = seconds x the format's bytes per second.
  CWaveOutProc(const platform::WaveFormat &format, WaveOutCallback callback, void *user, int32_t seconds);
  // Stops when running.
  virtual ~CWaveOutProc();
  CWaveOutProc(const CWaveOutProc &) = delete;
  CWaveOutProc &operator=(const CWaveOutProc &) = delete;

  // False when running or without a callback; else starts the play thread.
  bool Start();
  // Ends playback at once (queued sound is cut off) and waits for the play
  // thread; true. Must not be called from the callback, nor with a lock the
  // callback takes.
  bool Stop();
  // 1 while playing, else 0.
  int GetState() const { return Running.load() ? 1 : 0; }

  int32_t Seconds;
  platform::WaveOutDevice *Device = nullptr; // open while the play thread runs
  std::thread Thread;
  platform::WaveFormat Format;
  std::atomic<uint8_t> Running{0};
  int32_t BufferBytes;
  _bufferPtr<char> Buffer{0};                      // sound memory while playing
  std::unique_ptr<platform::WaveHeader[]> Headers; // kBuffers headers while playing
  WaveOutCallback Callback;
  void *UserData;
  std::string DeviceError; // why the device could not be opened, after such an end

private:
  void PlayThread();
  // Ends the play thread's run: no device, no sound memory, code 3.
  void EndPlayback();
};
