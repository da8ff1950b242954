#pragma once
// A FIFO that nothing else opens. A blocking open() of it waits for ever
// for the other end; a test that hands it to the program under test keeps
// a guard while the program runs. When the program still waits after the
// guard's time, the guard opens the other end itself, so the test ends
// (and Unblocked() says it had to) instead of hanging. The watcher is a
// child process, not a thread, so the tests that use the guard stay out of
// the thread lane without starting a thread it does not see.
#include <string>
#include <sys/types.h>

namespace testsupport {

// Makes a FIFO at path; false when it cannot.
bool MakeFifo(const std::string &path);

class StuckFifoGuard {
public:
  StuckFifoGuard(const std::string &path, int seconds);
  ~StuckFifoGuard();
  StuckFifoGuard(const StuckFifoGuard &) = delete;
  StuckFifoGuard &operator=(const StuckFifoGuard &) = delete;

  // Ends the guard; true when it had to open the FIFO's other end.
  bool Unblocked();

private:
  std::string path_;
  pid_t watcher_ = -1;
  // The write end of the pipe the watcher waits on; closing it ends the wait.
  int stop_ = -1;
  bool unblocked_ = false;
};

} // namespace testsupport
