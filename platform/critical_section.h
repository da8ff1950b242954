#pragma once
// A lock that the owning thread may take again, like the critical sections the
// engine's structures were designed around (the allocator re-enters its own lock).
#include <mutex>

namespace platform {

class CriticalSection {
public:
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  bool TryEnter() { return mutex_.try_lock(); }
  // BasicLockable, so std::lock_guard / std::scoped_lock work with it.
  void lock() { Enter(); }
  void unlock() { Leave(); }

private:
  std::recursive_mutex mutex_;
};

// Holds a CriticalSection for the lifetime of a scope.
using Lock = std::lock_guard<CriticalSection>;

} // namespace platform
