#pragma once
// A watcher of a long look through an image's raw sectors. Where the file
// system does not report a sparse file's holes (NFSv3, many FUSE mounts),
// such a look reads every byte of them, which can take hours: the one who
// asked is told how far it has come and may stop it. A stopped look gives
// no answer, neither "nothing found" nor a failed read.
#include <cstdint>
#include <functional>
#include <utility>

class ScanWatch {
public:
  // going is told the sectors looked at so far and the sectors to look at,
  // and answers whether to go on.
  explicit ScanWatch(std::function<bool(uint64_t done, uint64_t total)> going) : going_(std::move(going)) {}

  // Whether the look goes on; once told to stop, it stays stopped.
  bool Going(uint64_t done, uint64_t total) {
    if (!stopped_ && going_ && !going_(done, total))
      stopped_ = true;
    return !stopped_;
  }
  bool Stopped() const { return stopped_; }

private:
  std::function<bool(uint64_t, uint64_t)> going_;
  bool stopped_ = false;
};
