#include "platform/tracked_thread.h"

#include <exception>
#include <thread>
#include <utility>

#include "platform/thread_start.h"

namespace platform {

void ThreadGroup::Begin() {
  std::lock_guard<std::mutex> hold(mutex_);
  ++running_;
}

// Leaves the group only after everything the thread owned (fn and its
// captures) is gone, and notifies under the lock, so an owner that wakes in
// WaitAll may destroy the group at once without racing this thread.
void ThreadGroup::Finish() {
  std::lock_guard<std::mutex> hold(mutex_);
  --running_;
  if (running_ == 0)
    done_.notify_all();
}

ThreadGroup::~ThreadGroup() { WaitAll(); }

bool ThreadGroup::Start(std::function<void()> fn) {
  ThreadGroup &process = ProcessThreads();
  ThreadGroup *groups[2] = {this, this == &process ? nullptr : &process};
  for (ThreadGroup *g : groups)
    if (g)
      g->Begin();
  try {
    StartThread([work = std::move(fn), groups]() mutable {
      try {
        work();
      } catch (...) {
        // The work's failure ends its thread only; the counts must still drop.
      }
      try {
        work = nullptr;
      } catch (...) {
      }
      // The owner's group first: once it is told, the owner may go away,
      // while the process-wide group lives until the program ends.
      for (ThreadGroup *g : groups)
        if (g)
          g->Finish();
    }).detach();
  } catch (const std::exception &) {
    for (ThreadGroup *g : groups)
      if (g)
        g->Finish();
    return false;
  }
  return true;
}

void ThreadGroup::WaitAll() {
  std::unique_lock<std::mutex> hold(mutex_);
  done_.wait(hold, [this] { return running_ == 0; });
}

std::size_t ThreadGroup::Running() {
  std::lock_guard<std::mutex> hold(mutex_);
  return running_;
}

ThreadGroup &ProcessThreads() {
  // Never destroyed: a detached thread may still be leaving it while static
  // objects are torn down at exit.
  static ThreadGroup *const process = new ThreadGroup;
  return *process;
}

} // namespace platform
