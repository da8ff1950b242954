/*
 * Runs a wave-out device as a sink plus one thread of its own. Queue appends a header under the
 * mutex and wakes Run, which plays buffers one at a time outside the lock and then marks each
 * DONE. Reset marks every queued header DONE, waits for the buffer being played, then discards the
 * sink. Destruction ends and joins the thread, then drains the sink unless a reset came after the
 * last write. The free functions check header flags and forward to the device.
 */
#include "platform/wave_out.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/thread_start.h"

namespace platform {

class WaveOutDevice {
public:
  explicit WaveOutDevice(std::unique_ptr<AudioSink> sink) : sink_(std::move(sink)) {
    // Started in the body, so every member that Run reads is already constructed; thread_ is
    // declared last for the same reason.
    thread_ = StartThread([this] { Run(); });
  }
  ~WaveOutDevice() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
      // Emptying the queue under the lock makes Run return after at most the buffer it is playing,
      // rather than playing the rest.
      FinishQueued();
    }
    wake_.notify_all();
    thread_.join();
    // After a Reset with nothing queued since, the sink was already discarded and there is nothing
    // to drain.
    if (!reset_)
      sink_->Drain();
  }

  void Queue(WaveHeader *header) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      header->Flags.fetch_or(WAVE_HEADER_INQUEUE);
      // A new buffer means there is sound to drain again at close.
      reset_ = false;
      queue_.push_back(header);
    }
    wake_.notify_all();
  }

  void Reset() {
    std::unique_lock<std::mutex> lock(mutex_);
    FinishQueued();
    // The buffer being played is let finish (at most one buffer's time),
    // then the device drops whatever it still holds.
    idle_.wait(lock, [this] { return !playing_; });
    sink_->Discard();
    reset_ = true;
  }

private:
  // Under mutex_.
  void FinishQueued() {
    for (WaveHeader *header : queue_)
      header->Flags.store((header->Flags.load() & ~WAVE_HEADER_INQUEUE) | WAVE_HEADER_DONE);
    queue_.clear();
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
      // With ending_ set, the queue was emptied first, so an empty queue here always means the
      // thread should end.
      if (queue_.empty())
        return;
      WaveHeader *header = queue_.front();
      queue_.pop_front();
      playing_ = true;
      // Play runs unlocked, so Queue and Reset are not held up for a whole buffer's time.
      lock.unlock();
      // A failing device loses the sound but still hands the buffer back,
      // so its owner never waits for ever.
      sink_->Play(header->Data, header->BufferLength);
      header->Flags.store((header->Flags.load() & ~WAVE_HEADER_INQUEUE) | WAVE_HEADER_DONE);
      lock.lock();
      playing_ = false;
      idle_.notify_all();
    }
  }

  std::unique_ptr<AudioSink> sink_;
  std::mutex mutex_;             // guards queue_, playing_, ending_, reset_
  std::condition_variable wake_; // something queued, or ending
  std::condition_variable idle_; // a buffer was played
  std::deque<WaveHeader *> queue_;
  bool playing_ = false;
  bool ending_ = false;
  bool reset_ = false;
  std::thread thread_;
};

int WaveOutOpen(WaveOutDevice **device, const WaveFormat &format, std::string *why) {
  if (!device)
    return WAVE_OUT_ERROR;
  *device = nullptr;
  std::unique_ptr<AudioSink> sink = OpenAudioSink(format, why);
  if (!sink)
    return WAVE_OUT_ERROR;
  *device = new WaveOutDevice(std::move(sink));
  return WAVE_OUT_OK;
}

int WaveOutPrepareHeader(WaveOutDevice *device, WaveHeader *header) {
  if (!device || !header || (header->Flags.load() & WAVE_HEADER_INQUEUE))
    return WAVE_OUT_ERROR;
  header->Flags.store((header->Flags.load() & ~WAVE_HEADER_DONE) | WAVE_HEADER_PREPARED);
  return WAVE_OUT_OK;
}

int WaveOutUnprepareHeader(WaveOutDevice *device, WaveHeader *header) {
  if (!device || !header)
    return WAVE_OUT_ERROR;
  if (header->Flags.load() & WAVE_HEADER_INQUEUE)
    return WAVE_OUT_STILL_PLAYING;
  header->Flags.fetch_and(~uint32_t(WAVE_HEADER_PREPARED));
  return WAVE_OUT_OK;
}

int WaveOutWrite(WaveOutDevice *device, WaveHeader *header) {
  if (!device || !header || !(header->Flags.load() & WAVE_HEADER_PREPARED) ||
      (header->Flags.load() & WAVE_HEADER_INQUEUE))
    return WAVE_OUT_ERROR;
  header->Flags.fetch_and(~uint32_t(WAVE_HEADER_DONE));
  device->Queue(header);
  return WAVE_OUT_OK;
}

int WaveOutReset(WaveOutDevice *device) {
  if (!device)
    return WAVE_OUT_ERROR;
  device->Reset();
  return WAVE_OUT_OK;
}

int WaveOutClose(WaveOutDevice *device) {
  if (!device)
    return WAVE_OUT_ERROR;
  // The destructor joins the device's thread, so this can block for one buffer's time plus the
  // drain.
  delete device;
  return WAVE_OUT_OK;
}

} // namespace platform
