#pragma once
// Win32-style event over a condition variable: manual-reset events stay
// signalled until Reset, auto-reset events release one waiter and clear.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

class Event {
public:
  explicit Event(bool manual_reset = false, bool initially_set = false);
  void Set();
  void Reset();
  // Waits up to timeout_ms (negative: forever). Returns true when signalled.
  bool Wait(int64_t timeout_ms = -1);

private:
  std::mutex mutex_; // guards signalled_
  std::condition_variable cond_;
  bool manual_reset_;
  bool signalled_;
};

} // namespace platform
