#pragma once
// A FIFO that nothing else opens. A blocking open() of it waits for ever
// for the other end; a test that hands it to the program under test keeps
// a guard while the program runs. When the program still waits after the
// guard's time, the guard opens the other end itself, so the test ends
// (and Unblocked() says it had to) instead of hanging.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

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
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool unblocked_ = false;
  std::thread watcher_;
};

} // namespace testsupport
