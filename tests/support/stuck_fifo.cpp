#include "support/stuck_fifo.h"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

bool MakeFifo(const std::string &path) { return ::mkfifo(path.c_str(), 0600) == 0; }

StuckFifoGuard::StuckFifoGuard(const std::string &path, int seconds) : path_(path) {
  watcher_ = std::thread([this, seconds] {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; }))
      return;
    unblocked_ = true;
    // Opened for reading and writing, a FIFO has both ends at once: every
    // open waiting for either end returns. Held a moment so that each
    // waiter sees it, then closed, which ends a waiting read.
    const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    wake_.wait_for(lock, std::chrono::seconds(1), [this] { return done_; });
    if (fd >= 0)
      ::close(fd);
  });
}

StuckFifoGuard::~StuckFifoGuard() { Unblocked(); }

bool StuckFifoGuard::Unblocked() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  wake_.notify_all();
  if (watcher_.joinable())
    watcher_.join();
  return unblocked_;
}

} // namespace testsupport
