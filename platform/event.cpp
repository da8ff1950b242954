#include "platform/event.h"

namespace platform {

namespace {
// Waits longer than this are treated as "forever", so that a deadline on the
// steady clock can never overflow.
constexpr int64_t kLongestTimedWaitMs = int64_t{100} * 365 * 24 * 3600 * 1000;
} // namespace

Event::Event(bool manual_reset, bool initially_set) : manual_reset_(manual_reset), signalled_(initially_set) {}

void Event::Set() {
  // Notified under the lock: a waiter that wakes and destroys the event then
  // cannot do so while this thread still touches the condition variable.
  std::lock_guard<std::mutex> hold(mutex_);
  signalled_ = true;
  if (manual_reset_)
    cond_.notify_all();
  else
    cond_.notify_one();
}

void Event::Reset() {
  std::lock_guard<std::mutex> hold(mutex_);
  signalled_ = false;
}

bool Event::Wait(int64_t timeout_ms) {
  std::unique_lock<std::mutex> hold(mutex_);
  auto signalled = [this] { return signalled_; };
  if (timeout_ms < 0 || timeout_ms > kLongestTimedWaitMs)
    cond_.wait(hold, signalled);
  else if (!cond_.wait_for(hold, std::chrono::milliseconds(timeout_ms), signalled))
    return false;
  if (!manual_reset_)
    signalled_ = false; // an auto-reset event releases exactly one waiter
  return true;
}

} // namespace platform
