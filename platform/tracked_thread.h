#pragma once
// Short-lived background threads that an owner can wait for. Work that
// outlives its caller (deleting a large node tree, a replaced image) runs on a
// tracked thread; the owner's group, and the process-wide group, can wait until
// all of them have finished, so nothing is destroyed under a running thread.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace platform {

class ThreadGroup {
public:
  ThreadGroup() = default;
  ThreadGroup(const ThreadGroup &) = delete;
  ThreadGroup &operator=(const ThreadGroup &) = delete;
  // Waits for every thread still running in the group.
  ~ThreadGroup();

  // Starts fn on a new detached thread counted in this group (and in the
  // process-wide group). Returns false when no thread could be created; fn
  // is then not run.
  bool Start(std::function<void()> fn);
  // Blocks until every thread started through this group has ended.
  void WaitAll();
  std::size_t Running();

private:
  void Begin();  // counts one more running thread
  void Finish(); // counts one thread as ended and wakes the waiters

  std::mutex mutex_; // guards running_
  std::condition_variable done_;
  std::size_t running_ = 0;
};

// The group every tracked thread also belongs to; the programs wait on it at exit.
ThreadGroup &ProcessThreads();

} // namespace platform
