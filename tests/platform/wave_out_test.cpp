// The wave-out layer: queued buffers reach the sink in order and come back
// DONE; Reset and Close hand every buffer back; ORVEK_WAVEOUT chooses the sink.
// thread lane: the sink plays the queued buffers on a thread of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/wave_out.h"
#include "support/audio_fixtures.h"
#include "support/scratch_dir.h"

using namespace testsupport;

namespace {

// WaitDone polls the header's flags once a millisecond, up to 5000 times (about five seconds), and
// reports whether the DONE bit came up. The last load reads the flag again, so a buffer that
// finishes during the final sleep still counts.
bool WaitDone(platform::WaveHeader &header) {
  for (int i = 0; i < 5000 && !(header.Flags.load() & platform::WAVE_HEADER_DONE); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return header.Flags.load() & platform::WAVE_HEADER_DONE;
}

TEST(WaveOut, QueuedBuffersReachTheFileSinkInOrder) {
  ScratchDir dir;
  // ORVEK_WAVEOUT is set before WaveOutOpen because the sink is chosen at open. A "file:" setting
  // followed by a path writes the played samples into a WAV file at that path.
  setenv("ORVEK_WAVEOUT", ("file:" + (dir / "out.wav")).c_str(), 1);
  platform::WaveOutDevice *device = nullptr;
  ASSERT_EQ(platform::WaveOutOpen(&device, platform::WaveFormat{}), platform::WAVE_OUT_OK);
  std::string a = TonePcm(1000, 1), b = TonePcm(777, 2);
  platform::WaveHeader first, second;
  first.Data = a.data();
  first.BufferLength = uint32_t(a.size());
  second.Data = b.data();
  second.BufferLength = uint32_t(b.size());
  // A header that has not been through WaveOutPrepareHeader must be refused. The same header is
  // then prepared and queued normally in the loop below.
  EXPECT_EQ(platform::WaveOutWrite(device, &first), platform::WAVE_OUT_ERROR); // not prepared
  for (platform::WaveHeader *header : {&first, &second}) {
    ASSERT_EQ(platform::WaveOutPrepareHeader(device, header), platform::WAVE_OUT_OK);
    ASSERT_EQ(platform::WaveOutWrite(device, header), platform::WAVE_OUT_OK);
  }
  ASSERT_TRUE(WaitDone(first));
  ASSERT_TRUE(WaitDone(second));
  EXPECT_EQ(platform::WaveOutUnprepareHeader(device, &first), platform::WAVE_OUT_OK);
  EXPECT_FALSE(first.Flags.load() & platform::WAVE_HEADER_PREPARED);
  // Both buffers are already DONE here, so Reset and Close have nothing left to hand back. The
  // file is read only after Close, and it must hold a's samples followed by b's as one PCM WAV.
  EXPECT_EQ(platform::WaveOutReset(device), platform::WAVE_OUT_OK);
  EXPECT_EQ(platform::WaveOutClose(device), platform::WAVE_OUT_OK);
  const std::string wav = ReadWholeFile(dir / "out.wav");
  EXPECT_EQ(wav, PcmWav(a + b));
}

// Each case pairs a setting with whether open should succeed. A file in a missing folder, an
// unknown ALSA device and an unknown word must all fail, leave device null and give a non-empty
// reason.
TEST(WaveOut, OutputsAreChosenByTheSetting) {
  ScratchDir dir;
  const struct {
    std::string setting;
    bool opens;
  } cases[] = {{"null", true},
               {"file:" + (dir / "x.wav"), true},
               {"file:" + (dir / "missing/x.wav"), false},
               {"alsa:orvek-no-such-device", false},
               {"speaker", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.setting);
    setenv("ORVEK_WAVEOUT", c.setting.c_str(), 1);
    platform::WaveOutDevice *device = nullptr;
    std::string why;
    const int result = platform::WaveOutOpen(&device, platform::WaveFormat{}, &why);
    EXPECT_EQ(result == platform::WAVE_OUT_OK, c.opens) << why;
    if (!c.opens) {
      EXPECT_FALSE(why.empty());
      EXPECT_EQ(device, nullptr);
      continue;
    }
    // Close hands back a buffer that is still queued.
    std::string pcm = TonePcm(100);
    platform::WaveHeader header;
    header.Data = pcm.data();
    header.BufferLength = uint32_t(pcm.size());
    // Results are not checked here. What matters is that Close, called straight after the write,
    // still marks the queued buffer DONE, whether or not the sink has played it yet.
    platform::WaveOutPrepareHeader(device, &header);
    platform::WaveOutWrite(device, &header);
    EXPECT_EQ(platform::WaveOutClose(device), platform::WAVE_OUT_OK);
    EXPECT_TRUE(header.Flags.load() & platform::WAVE_HEADER_DONE);
  }
}

} // namespace
