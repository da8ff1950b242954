#include "support/stuck_fifo.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Waits up to ms for the parent to close its end of the pipe; true when the
// time ran out first.
bool TimedOut(int stop, int ms) {
  pollfd wait = {stop, POLLIN, 0};
  int ready;
  while ((ready = ::poll(&wait, 1, ms)) < 0 && errno == EINTR) {
  }
  return ready == 0;
}

} // namespace

bool MakeFifo(const std::string &path) { return ::mkfifo(path.c_str(), 0600) == 0; }

StuckFifoGuard::StuckFifoGuard(const std::string &path, int seconds) : path_(path) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
    return;
  watcher_ = ::fork();
  if (watcher_ == 0) {
    ::close(pipe_ends[1]);
    if (!TimedOut(pipe_ends[0], seconds * 1000))
      ::_exit(0);
    // Opened for reading and writing, a FIFO has both ends at once: every
    // open waiting for either end returns. Held a moment so that each
    // waiter sees it, then closed, which ends a waiting read.
    const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    TimedOut(pipe_ends[0], 1000);
    if (fd >= 0)
      ::close(fd);
    ::_exit(1);
  }
  ::close(pipe_ends[0]);
  stop_ = pipe_ends[1];
}

StuckFifoGuard::~StuckFifoGuard() { Unblocked(); }

bool StuckFifoGuard::Unblocked() {
  if (stop_ >= 0) {
    ::close(stop_);
    stop_ = -1;
  }
  if (watcher_ > 0) {
    int status = 0;
    while (::waitpid(watcher_, &status, 0) < 0 && errno == EINTR) {
    }
    unblocked_ = WIFEXITED(status) && WEXITSTATUS(status) == 1;
    watcher_ = -1;
  }
  return unblocked_;
}

} // namespace testsupport
