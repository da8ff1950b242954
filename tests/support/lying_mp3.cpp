/*
 * Makes an MP3 whose Xing or Info frame count is overwritten with 0xFFFFFFFF. It also caps
 * processor time through RLIMIT_CPU for the life of a ProcessorTimeCap and restores the old limits
 * afterwards.
 */
#include "support/lying_mp3.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <sys/resource.h>

#include "support/audio_fixtures.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"

namespace testsupport {

void MakeMp3WithLyingFrameCount(const std::string &path, const std::string &lameOptions,
                                const std::string &honestPath) {
  RequirePeer("lame");
  ScratchDir dir;
  WriteWholeFile(dir / "tone.wav", PcmWav(TonePcm(20000, 7)));
  RunPeer("lame --quiet " + lameOptions + " " + ShellQuote(dir / "tone.wav") + " " + ShellQuote(path));
  std::string bytes = ReadWholeFile(path);
  if (!honestPath.empty())
    WriteWholeFile(honestPath, bytes);
  // The tag in the first frame: its name, four flag bytes (bit 0: a frame
  // count follows), then the count, big-endian.
  size_t at = bytes.find("Info");
  // Looks for "Info" within the first 64 bytes and falls back to "Xing", the name a VBR encode
  // writes.
  if (at == std::string::npos || at > 64)
    at = bytes.find("Xing");
  ASSERT_LT(at, size_t(64)) << "lame wrote no Info frame";
  // Byte at+7 is the last flag byte. Without bit 0 there is no count at at+8 to overwrite.
  ASSERT_TRUE(bytes[at + 7] & 1);
  bytes.replace(at + 8, 4, "\xFF\xFF\xFF\xFF");
  WriteWholeFile(path, bytes);
}

ProcessorTimeCap::ProcessorTimeCap(int seconds) {
  rlimit limit{};
  getrlimit(RLIMIT_CPU, &limit);
  soft_ = limit.rlim_cur;
  hard_ = limit.rlim_max;
  rusage used{};
  getrusage(RUSAGE_SELF, &used);
  // Seconds of user plus system time used so far, plus one for the dropped microseconds.
  const rlim_t spent = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 1);
  // The new soft limit is held to the hard limit, so setrlimit is not asked to raise it.
  limit.rlim_cur = std::min<rlim_t>(spent + rlim_t(seconds), limit.rlim_max);
  EXPECT_EQ(setrlimit(RLIMIT_CPU, &limit), 0);
}

ProcessorTimeCap::~ProcessorTimeCap() {
  // Restores both limits as the constructor read them.
  rlimit limit{rlim_t(soft_), rlim_t(hard_)};
  setrlimit(RLIMIT_CPU, &limit);
}

} // namespace testsupport
