// The wave-out player over the WAV-file sink: what it plays, and how each
// way of ending is reported.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "authoring/media/Torvekaudioimage.h"
#include "support/audio_fixtures.h"
#include "support/scratch_dir.h"

using namespace testsupport;

namespace {

constexpr int32_t kPiece = 20 * 2352; // what the main window hands over at a time

// The threads the process has now. The thread checker starts a helper
// thread of its own along with the first thread a program makes; one
// thread started and ended first keeps that helper out of the comparisons.
int ThreadsOfProcess() {
  static const bool warmed = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)warmed;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0)
      return std::atoi(line.c_str() + 8);
  return -1;
}

// The threads the process has once those joined are gone. A join returns
// when the thread has ended, but the kernel counts it until it has
// released it, a moment later; a joined thread is gone within seconds.
int ThreadsOnceJoinedAreGone(int expected) {
  int now = ThreadsOfProcess();
  for (int i = 0; i < 500 && now != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    now = ThreadsOfProcess();
  }
  return now;
}

// A source of pieces, and the codes the player sent.
struct Source {
  std::mutex lock; // guards codes
  std::vector<int> codes;
  std::string sound;      // what is handed over, piece by piece
  bool endless = false;   // repeat sound for ever (result 0)
  int stopAfter = -1;     // answer 2 at this call of code 0
  bool emptyLast = false; // a 0-byte last piece
  size_t next = 0;
  int calls = 0;
  std::atomic<int> served{0};

  std::vector<int> Codes() {
    std::lock_guard<std::mutex> hold(lock);
    return codes;
  }
};

int Feed(void *user, int code, _bufferPtr<char> *piece, int32_t *count) {
  auto &source = *static_cast<Source *>(user);
  {
    std::lock_guard<std::mutex> hold(source.lock);
    source.codes.push_back(code);
  }
  if (code != WAVE_OUT_NEED_DATA)
    return 0;
  ++source.served;
  if (source.calls++ == source.stopAfter)
    return WAVE_OUT_STOP_NOW;
  if (source.emptyLast) {
    *count = 0;
    return WAVE_OUT_LAST_PIECE;
  }
  if (source.endless && source.next >= source.sound.size())
    source.next = 0;
  const size_t n = std::min<size_t>(kPiece, source.sound.size() - source.next);
  *piece = _bufferPtr<char>(int(n));
  std::memcpy(piece->GetData(), source.sound.data() + source.next, n);
  *count = int32_t(n);
  source.next += n;
  return !source.endless && source.next >= source.sound.size() ? WAVE_OUT_LAST_PIECE : WAVE_OUT_MORE;
}

platform::WaveFormat CdFormat() { return platform::WaveFormat{}; }

// Starts the player into a new WAV file and waits until it ends by itself.
std::string PlayToFile(const ScratchDir &dir, const std::string &name, CWaveOutProc &player) {
  const std::string path = dir / name;
  setenv("ORVEK_WAVEOUT", ("file:" + path).c_str(), 1);
  EXPECT_TRUE(player.Start());
  for (int i = 0; i < 3000 && player.GetState() == 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(player.GetState(), 0);
  player.Stop();
  return WavData(ReadWholeFile(path));
}

TEST(WaveOutPlayer, PlaysATrackIntoTheFileSinkByteForByte) {
  ScratchDir dir;
  const std::string pcm = TonePcm(70000);
  WriteWholeFile(dir / "t.wav", PcmWav(pcm));
  TOrvekAudioControl control;
  ASSERT_EQ(control.AddTrackFile((dir / "t.wav").c_str()), 0);
  TOrvekAudioTrack &track = *control.Tracks[0];
  ASSERT_EQ(track.OpenSource(), 0);
  Source source;
  source.sound.resize(size_t(track.Length) * 2352);
  ASSERT_EQ(track.ReadSectors(0, track.Length, source.sound.data()), track.Length);
  track.CloseSource();

  const int threads = ThreadsOfProcess();
  CWaveOutProc player(CdFormat(), Feed, &source, 2);
  EXPECT_EQ(player.BufferBytes, 352800);
  EXPECT_EQ(PlayToFile(dir, "out.wav", player), source.sound);
  const std::vector<int> codes = source.Codes();
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes.front(), WAVE_OUT_STARTED);
  EXPECT_EQ(codes.back(), WAVE_OUT_ENDED);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), WAVE_OUT_ENDED), 1);
  EXPECT_EQ(ThreadsOnceJoinedAreGone(threads), threads);

  // The same player plays again.
  source.next = 0;
  EXPECT_EQ(PlayToFile(dir, "again.wav", player), source.sound);
  EXPECT_EQ(ThreadsOnceJoinedAreGone(threads), threads);
}

TEST(WaveOutPlayer, LastPiecesAndStopResultsEndThePlayback) {
  ScratchDir dir;
  const std::string piece = TonePcm(kPiece / 4);
  {
    Source one; // one piece, longer than a buffer, answered 1
    one.sound = piece;
    CWaveOutProc player(CdFormat(), Feed, &one, 2);
    EXPECT_EQ(PlayToFile(dir, "one.wav", player), piece);
    EXPECT_EQ(one.Codes(), (std::vector<int>{1, 0, 3}));
  }
  {
    Source empty; // a 0-byte last piece
    empty.emptyLast = true;
    CWaveOutProc player(CdFormat(), Feed, &empty, 2);
    EXPECT_EQ(PlayToFile(dir, "empty.wav", player), "");
    EXPECT_EQ(empty.Codes(), (std::vector<int>{1, 0, 3}));
  }
  {
    Source stopping; // answers 2 at its fourth call: what was queued still plays
    stopping.sound = TonePcm(200000);
    stopping.stopAfter = 3;
    CWaveOutProc player(CdFormat(), Feed, &stopping, 2);
    const std::string played = PlayToFile(dir, "stopping.wav", player);
    EXPECT_EQ(played, stopping.sound.substr(0, played.size()));
    EXPECT_GE(played.size(), size_t(2 * kPiece));
    EXPECT_EQ(stopping.Codes().back(), WAVE_OUT_ENDED);
  }
}

TEST(WaveOutPlayer, StopCutsOffAndLeavesNoThread) {
  ScratchDir dir;
  Source source;
  source.sound = TonePcm(100000);
  source.endless = true;
  const int threads = ThreadsOfProcess();
  setenv("ORVEK_WAVEOUT", ("file:" + (dir / "stop.wav")).c_str(), 1);
  CWaveOutProc player(CdFormat(), Feed, &source, 2);
  ASSERT_TRUE(player.Start());
  EXPECT_FALSE(player.Start()); // running: refused, nothing changes
  for (int i = 0; i < 3000 && source.served < 30; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(player.GetState(), 1);
  EXPECT_TRUE(player.Stop());
  EXPECT_EQ(player.GetState(), 0);
  EXPECT_FALSE(player.Thread.joinable());
  EXPECT_EQ(player.Device, nullptr);
  EXPECT_EQ(ThreadsOnceJoinedAreGone(threads), threads);
  const std::vector<int> codes = source.Codes();
  EXPECT_EQ(codes.front(), WAVE_OUT_STARTED);
  EXPECT_EQ(codes.back(), WAVE_OUT_ENDED);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), WAVE_OUT_ENDED), 1);
  // What reached the sink is the stream's beginning, in whole buffers.
  const std::string played = WavData(ReadWholeFile(dir / "stop.wav"));
  EXPECT_EQ(played.size() % 35280, 0u);
  std::string stream;
  while (stream.size() < played.size())
    stream += source.sound;
  EXPECT_EQ(played, stream.substr(0, played.size()));
  EXPECT_TRUE(player.Stop()); // stopped already: nothing to do
}

TEST(WaveOutPlayer, ADeviceThatFailsToOpenEndsThePlayback) {
  Source source;
  source.sound = TonePcm(1000);
  setenv("ORVEK_WAVEOUT", "file:/nonexistent-folder/out.wav", 1);
  const int threads = ThreadsOfProcess();
  CWaveOutProc player(CdFormat(), Feed, &source, 2);
  ASSERT_TRUE(player.Start());
  for (int i = 0; i < 3000 && player.GetState() == 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(player.GetState(), 0);
  EXPECT_TRUE(player.Stop());
  EXPECT_EQ(source.Codes(), std::vector<int>{WAVE_OUT_ENDED});
  EXPECT_NE(player.DeviceError.find("/nonexistent-folder/out.wav"), std::string::npos) << player.DeviceError;
  EXPECT_EQ(ThreadsOnceJoinedAreGone(threads), threads);
  CWaveOutProc silent(CdFormat(), nullptr, nullptr, 2);
  EXPECT_FALSE(silent.Start());
}

} // namespace
