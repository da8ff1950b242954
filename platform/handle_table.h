#pragma once
// Opaque handles for the Windows-like facilities: small numbers mapped to
// what they stand for, never pointers, so a stale or forged handle is simply
// not found. Safe to use from several threads.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace platform {

template <typename T> class HandleTable {
public:
  // first: the first handle given out (handles are never reused).
  explicit HandleTable(intptr_t first) : next_(first) {}

  intptr_t Add(T value) {
    std::lock_guard<std::mutex> hold(mutex_);
    intptr_t handle = next_++;
    entries_.emplace(handle, std::move(value));
    return handle;
  }
  std::optional<T> Find(intptr_t handle) const {
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = entries_.find(handle);
    if (it == entries_.end())
      return std::nullopt;
    return it->second;
  }
  bool Remove(intptr_t handle) {
    std::lock_guard<std::mutex> hold(mutex_);
    return entries_.erase(handle) != 0;
  }

private:
  mutable std::mutex mutex_; // guards next_ and entries_
  intptr_t next_;
  std::map<intptr_t, T> entries_;
};

} // namespace platform
