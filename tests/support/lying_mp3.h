#pragma once
// MP3 files whose Info (or Xing) frame lies about the stream, for the
// decoder's probe: they must be refused or decoded at once, never spun on.
#include <string>

namespace testsupport {

// An MP3 that lame makes of a short tone with options (e.g. "--resample 48"),
// at path, with the frame count of its Info frame set to four billion: more
// frames than its few kilobytes can hold. The file as lame wrote it goes to
// honestPath when one is given.
void MakeMp3WithLyingFrameCount(const std::string &path, const std::string &lameOptions,
                                const std::string &honestPath = {});

// Caps this process's processor time at what it has used plus seconds while
// the object lives: a probe that spins ends the test with SIGXCPU instead of
// stalling the suite. Not a measure of speed: a probe that does its work
// uses milliseconds of the cap.
class ProcessorTimeCap {
public:
  explicit ProcessorTimeCap(int seconds);
  ~ProcessorTimeCap();
  ProcessorTimeCap(const ProcessorTimeCap &) = delete;
  ProcessorTimeCap &operator=(const ProcessorTimeCap &) = delete;

private:
  unsigned long long soft_, hard_;
};

} // namespace testsupport
