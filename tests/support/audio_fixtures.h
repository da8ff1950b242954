#pragma once
// Sound for the audio tests: PCM made by code, WAV files around it, and the
// sound data of WAV files that peers wrote.
#include <cstdint>
#include <string>

namespace testsupport {

// frames of 16-bit stereo PCM at 44.1 kHz: two tones of different pitch
// (left and right) with a little noise, so lossy coders have something to
// keep; the same seed gives the same bytes.
std::string TonePcm(int frames, int seed = 1);

// A 44-byte-header PCM WAV around pcm with the given layout.
std::string PcmWav(const std::string &pcm, int rate = 44100, int channels = 2, int bits = 16);

// The bytes of the first "data" chunk of a RIFF WAVE file (the chunk walk
// of the test side, independent of the code under test); empty when there
// is none.
std::string WavData(const std::string &wavBytes);

// n zero bytes.
inline std::string Silence(size_t n) { return std::string(n, '\0'); }

} // namespace testsupport
