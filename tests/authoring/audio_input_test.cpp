// WAV and MP3 input of audio tracks against what sox, ffmpeg, lame and
// mpg123 write and decode.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "authoring/media/Torvekaudioimage.h"
#include "authoring/media/audio_decoder.h"
#include "support/audio_fixtures.h"
#include "support/lying_mp3.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"

using namespace testsupport;

namespace {

// Everything a stream delivers, read in odd-sized pieces.
std::string ReadAll(binfile &stream) {
  std::string out;
  std::vector<char> piece(10007);
  int64_t got;
  while ((got = stream.read(piece.data(), int64_t(piece.size()))) > 0)
    out.append(piece.data(), size_t(got));
  return out;
}

// The PCM sox makes of a sound file as 16-bit stereo raw bytes, without
// dither (a mono file played on both channels).
std::string SoxPcm(const std::string &path) {
  return RunPeer("sox " + ShellQuote(path) + " -t raw -e signed-integer -b 16 -c 2 -L -D -");
}

// What mpg123 -w makes of an MP3 (at 44100 Hz: other rates resampled).
std::string Mpg123Pcm(const ScratchDir &dir, const std::string &mp3) {
  RunPeer("mpg123 -q -r 44100 -w " + ShellQuote(dir / "ref.wav") + " " + ShellQuote(mp3));
  return WavData(ReadWholeFile(dir / "ref.wav"));
}

// A WAV file of the base sound, 1.1 s (not a whole number of sectors).
std::string BaseWav(const ScratchDir &dir) {
  const std::string path = dir / "base.wav";
  WriteWholeFile(path, PcmWav(TonePcm(48511)));
  return path;
}

struct PeerWavCase {
  const char *name;
  const char *command; // %IN and %OUT are the base and the result
  int result;          // of ParseWaveFile
  const char *why;     // part of the refusal text
};

std::string Fill(std::string command, const std::string &in, const std::string &out) {
  if (const size_t at = command.find("%IN"); at != std::string::npos)
    command.replace(at, 3, ShellQuote(in));
  command.replace(command.find("%OUT"), 4, ShellQuote(out));
  return command;
}

class PeerWav : public ::testing::TestWithParam<PeerWavCase> {};

TEST_P(PeerWav, GivesThePeersPcmOrSaysWhyNot) {
  RequirePeer("sox");
  RequirePeer("ffmpeg");
  ASSERT_FALSE(HasFatalFailure());
  ScratchDir dir;
  const std::string out = dir / "in.wav";
  RunPeer(Fill(GetParam().command, BaseWav(dir), out));
  int64_t count = -1;
  binfile *window = nullptr;
  std::string why;
  ASSERT_EQ(ParseWaveFile(out, count, &window, &why), GetParam().result) << why;
  TOrvekAudioControl control;
  if (GetParam().result != WAVE_ACCEPTED) {
    EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(control.AddTrackFile(out.c_str()), 1);
    EXPECT_NE(control.LastError.find(GetParam().why), std::string::npos) << control.LastError;
    return;
  }
  std::unique_ptr<binfile> stream(window);
  const std::string pcm = SoxPcm(out);
  EXPECT_EQ(count, int64_t(pcm.size()));
  EXPECT_EQ(ReadAll(*stream), pcm);
  ASSERT_EQ(control.AddTrackFile(out.c_str()), 0);
  EXPECT_EQ(control.Tracks[0]->Length, int32_t((pcm.size() + 2351) / 2352) + 150);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, PeerWav,
    ::testing::Values(
        PeerWavCase{"sox_cd", "sox %IN -b 16 -c 2 -r 44100 %OUT", WAVE_ACCEPTED, ""},
        PeerWavCase{"ffmpeg_list", "ffmpeg -v error -i %IN -metadata title=Song -c:a pcm_s16le %OUT", WAVE_ACCEPTED,
                    ""},
        PeerWavCase{"ffmpeg_bext", "ffmpeg -v error -i %IN -write_bext 1 -metadata description=x %OUT", WAVE_ACCEPTED,
                    ""},
        PeerWavCase{"sox_48k", "sox %IN -r 48000 %OUT", WAVE_NOT_CD_AUDIO, "48000 Hz"},
        PeerWavCase{"sox_mono", "sox %IN -c 1 %OUT", WAVE_ACCEPTED, ""},
        PeerWavCase{"sox_24bit", "sox %IN -b 24 %OUT", WAVE_ACCEPTED, ""},
        PeerWavCase{"sox_32bit_mono", "sox %IN -b 32 -c 1 %OUT", WAVE_ACCEPTED, ""},
        PeerWavCase{"sox_8bit", "sox %IN -b 8 %OUT", WAVE_ACCEPTED, ""},
        // Samples with bits below the 16 kept, up to full scale: rounding and clipping.
        PeerWavCase{"sox_24bit_noise", "sox -n -r 44100 -c 2 -b 24 %OUT synth 1.1 whitenoise gain -n 0", WAVE_ACCEPTED,
                    ""},
        PeerWavCase{"sox_32bit_square", "sox -n -r 44100 -c 1 -b 32 %OUT synth 0.5 square 441 gain -n 0", WAVE_ACCEPTED,
                    ""},
        PeerWavCase{"ffmpeg_24bit", "ffmpeg -v error -i %IN -c:a pcm_s24le %OUT", WAVE_ACCEPTED, ""},
        PeerWavCase{"sox_3_channels", "sox %IN -c 3 %OUT", WAVE_NOT_CD_AUDIO, "3 channels"},
        PeerWavCase{"ffmpeg_48k_mono", "ffmpeg -v error -i %IN -ar 48000 -ac 1 %OUT", WAVE_NOT_CD_AUDIO, "48000 Hz"},
        PeerWavCase{"ffmpeg_float", "ffmpeg -v error -i %IN -c:a pcm_f32le %OUT", WAVE_NOT_CD_AUDIO, "float"}),
    [](const auto &info) { return std::string(info.param.name); });

// RIFF chunks as bytes.
std::string Chunk(const std::string &id, const std::string &body, bool pad = true) {
  std::string out = id;
  for (int i = 0; i < 4; ++i)
    out += char((body.size() >> (8 * i)) & 0xFF);
  out += body;
  if (pad && body.size() % 2)
    out += '\0';
  return out;
}

std::string FormatBody() {
  std::string wav = PcmWav("");
  return wav.substr(20, 16);
}

std::string Riff(const std::string &chunks) {
  std::string out = "RIFF";
  const uint32_t size = uint32_t(chunks.size() + 4);
  for (int i = 0; i < 4; ++i)
    out += char((size >> (8 * i)) & 0xFF);
  return out + "WAVE" + chunks;
}

TEST(WaveChunks, AreWalkedInAnyOrderWithTheirPadBytes) {
  ScratchDir dir;
  const std::string pcm = TonePcm(3000);
  std::string lying = Chunk("data", pcm);
  lying[4] = lying[5] = lying[6] = lying[7] = char(0xFF); // a streamed file's size
  const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"junk_first_odd", Riff(Chunk("JUNK", "abc") + Chunk("fmt ", FormatBody()) + Chunk("data", pcm))},
      {"list_before_fmt",
       Riff(Chunk("LIST", "INFOISFT\x05\0\0\0x") + Chunk("fmt ", FormatBody()) + Chunk("data", pcm))},
      {"odd_chunk_before_data", Riff(Chunk("fmt ", FormatBody()) + Chunk("odd ", "12345") + Chunk("data", pcm))},
      {"data_before_fmt", Riff(Chunk("data", pcm) + Chunk("fmt ", FormatBody()))},
      {"upper_case_data", Riff(Chunk("fmt ", FormatBody()) + Chunk("DATA", pcm))},
      {"size_past_the_end", Riff(Chunk("fmt ", FormatBody()) + lying)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / (std::string(c.name) + ".wav");
    WriteWholeFile(path, c.bytes);
    int64_t count = 0;
    binfile *window = nullptr;
    ASSERT_EQ(ParseWaveFile(path, count, &window), WAVE_ACCEPTED);
    std::unique_ptr<binfile> stream(window);
    EXPECT_EQ(ReadAll(*stream), pcm);
  }
}

TEST(WaveChunks, WhatIsNoWavIsSaidSo) {
  ScratchDir dir;
  const struct {
    const char *name;
    std::string bytes;
    int result;
  } cases[] = {
      {"short", "RIFF\x04\0\0\0WAV", WAVE_NOT_WAVE},
      {"text", std::string(100, 'x'), WAVE_NOT_WAVE},
      {"no_data", Riff(Chunk("fmt ", FormatBody())), WAVE_NOT_WAVE},
      {"no_fmt", Riff(Chunk("data", TonePcm(10))), WAVE_NOT_WAVE},
      {"cdxa", "RIFF\x24\0\0\0CDXAfmt " + std::string(40, '\0'), WAVE_NOT_WAVE},
      {"chunk_loop_bait", Riff(std::string(5000, '\0')), WAVE_NOT_WAVE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    WriteWholeFile(path, c.bytes);
    int64_t count = 0;
    EXPECT_EQ(ParseWaveFile(path, count), c.result);
  }
  int64_t count = 0;
  EXPECT_EQ(ParseWaveFile(dir / "missing.wav", count), WAVE_CANNOT_OPEN);
  // A RIFF file is never tried as MPEG audio; a text file fails as both.
  TOrvekAudioControl control;
  EXPECT_EQ(control.AddTrackFile((dir / "no_data").c_str()), 1);
  EXPECT_EQ(control.AddTrackFile((dir / "text").c_str()), 1);
  EXPECT_EQ(control.Tracks.GetCount(), 0);
}

struct LameCase {
  const char *name;
  const char *options;
  bool accepted;
  bool mono;
  int rate = 44100; // the stream's own
};

class LameMp3 : public ::testing::TestWithParam<LameCase> {};

TEST_P(LameMp3, DecodesAsMpg123DoesOrIsRefused) {
  RequirePeer("lame");
  RequirePeer("mpg123");
  ASSERT_FALSE(HasFatalFailure());
  ScratchDir dir;
  const std::string mp3 = dir / "in.mp3";
  RunPeer(std::string("lame --quiet ") + GetParam().options + " " + ShellQuote(BaseWav(dir)) + " " + ShellQuote(mp3));
  TOrvekAudioControl control;
  if (!GetParam().accepted) {
    EXPECT_EQ(control.AddTrackFile(mp3.c_str()), 1);
    EXPECT_NE(control.LastError.find("40000 Hz"), std::string::npos) << control.LastError;
    return;
  }
  std::string reference = Mpg123Pcm(dir, mp3);
  ASSERT_FALSE(reference.empty());
  if (GetParam().mono) {
    std::string stereo;
    for (size_t i = 0; i + 1 < reference.size(); i += 2)
      stereo += reference.substr(i, 2) + reference.substr(i, 2);
    reference = stereo;
  }
  mp3binfile decoder;
  ASSERT_EQ(decoder.open(mp3), 0);
  EXPECT_EQ(decoder.SampleRate, GetParam().rate);
  EXPECT_EQ(decoder.Stereo, GetParam().mono ? 0 : 1);
  if (GetParam().rate != 44100) {
    // Resampled: the peer's resampler differs in its phase, so only the
    // length is compared (within a few samples).
    EXPECT_NEAR(double(decoder.control(kStreamLengthControl)), double(reference.size()), 64.0);
    ASSERT_EQ(control.AddTrackFile(mp3.c_str()), 0) << control.LastError;
    EXPECT_EQ(control.Tracks[0]->Length, int32_t((decoder.control(kStreamLengthControl) + 2351) / 2352) + 150);
    return;
  }
  EXPECT_EQ(decoder.control(kStreamLengthControl), int64_t(reference.size()));
  EXPECT_EQ(ReadAll(decoder), reference);
  // Seeking lands on the same bytes.
  const int64_t middle = 7 * 2352 + 2;
  EXPECT_EQ(decoder.seek(middle), middle);
  std::string tail(5000, '\0');
  ASSERT_EQ(decoder.read(tail.data(), 5000), 5000);
  EXPECT_EQ(tail, reference.substr(size_t(middle), 5000));

  ASSERT_EQ(control.AddTrackFile(mp3.c_str()), 0);
  EXPECT_EQ(control.Tracks[0]->Length, int32_t((reference.size() + 2351) / 2352) + 150);
  EXPECT_STREQ(control.Tracks[0]->Title.GetData(), "in.mp3");
}

INSTANTIATE_TEST_SUITE_P(Peers, LameMp3,
                         ::testing::Values(LameCase{"cbr", "-b 128", true, false}, LameCase{"vbr", "-V 4", true, false},
                                           LameCase{"id3v2", "-b 192 --id3v2-only --tt Title --ta Artist", true, false},
                                           LameCase{"id3v1", "-b 160 --id3v1-only --tt Title", true, false},
                                           LameCase{"mono", "-m m -b 96", true, true},
                                           LameCase{"at_48k", "--resample 48", true, false, 48000},
                                           LameCase{"at_32k", "--resample 32", false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// An Info frame that claims four billion frames in a few kilobytes: the
// library's resampler walks such a count frame by frame before the first
// sample comes out. The count is not believed: the 48 kHz file decodes (its
// frames as they are, the encoder's delay kept), the 24 kHz one is refused
// for its rate, both within a processor-time cap that a spin would pass.
TEST(LyingInfoFrame, IsNotBelievedAndTheFileIsProbedAtOnce) {
  ScratchDir dir;
  MakeMp3WithLyingFrameCount(dir / "high.mp3", "--resample 48", dir / "honest.mp3");
  MakeMp3WithLyingFrameCount(dir / "low.mp3", "--resample 24");
  ASSERT_FALSE(HasFatalFailure());
  ProcessorTimeCap cap(30);
  mp3binfile honest;
  ASSERT_EQ(honest.open(dir / "honest.mp3"), 0);
  mp3binfile lying;
  ASSERT_EQ(lying.open(dir / "high.mp3"), 0) << lying.ErrorText();
  EXPECT_EQ(lying.SampleRate, 48000);
  // No more than the delay and padding of the encoder's tag (under three
  // frames of 1,152 samples, resampled) beyond the honest file's sound.
  const int64_t extra = lying.control(kStreamLengthControl) - honest.control(kStreamLengthControl);
  EXPECT_GE(extra, 0);
  EXPECT_LT(extra, 3 * 1152 * 4 * 44100 / 48000);
  EXPECT_EQ(int64_t(ReadAll(lying).size()), lying.control(kStreamLengthControl));
  TOrvekAudioControl control;
  EXPECT_EQ(control.AddTrackFile((dir / "high.mp3").c_str()), 0) << control.LastError;
  EXPECT_EQ(control.AddTrackFile((dir / "low.mp3").c_str()), 1);
  EXPECT_NE(control.LastError.find("40000 Hz"), std::string::npos) << control.LastError;
}

TEST(Id3v2Header, PutsTheFrameWindowWhereTheSyncBegins) {
  ScratchDir dir;
  const std::string header = std::string("ID3\x03\0\0\0\0\x02\x01", 10);
  const struct {
    const char *name;
    std::string bytes;
    int64_t start;
  } cases[] = {
      {"no_ff", header + std::string(257, '\0') + "\x12\x34", 266},
      {"three_ff", header + std::string(257, '\0') + "\xFF\xFF\xFF\xFB", 266 + 3},
      {"size_byte_high", std::string("ID3\x03\0\0\0\0\x82\x01", 10) + std::string(300, '\0'), 0},
      {"ff_version", std::string("ID3\xFF\0\0\0\0\x02\x01", 10) + std::string(300, '\0'), 0},
      {"no_tag", std::string(300, '\xFF'), 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(dir / c.name, c.bytes);
    sbinfile file;
    ASSERT_EQ(file.open(dir / c.name, kStreamReadOnly), 0);
    EXPECT_EQ(FindMpegFramesStart(file), c.start);
  }
  mp3binfile twice;
  twice.Window = new wavebinfile();
  EXPECT_EQ(twice.open(dir / "no_tag"), 1);
  mp3binfile missing;
  EXPECT_EQ(missing.open(dir / "missing.mp3"), 2);
}

// What the decoder's reader hands libmpg123 is the window's bytes, however
// the reads and seeks fall on its blocks; a place outside is refused.
TEST(BlockReader, GivesTheWindowsBytesWhateverTheRequests) {
  ScratchDir dir;
  std::string bytes(3 * BlockReader::kBlockBytes + 1234, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = char((i * 131 + i / 977) & 0xFF);
  WriteWholeFile(dir / "data", "HEAD" + bytes + "TAIL");
  sbinfile file;
  ASSERT_EQ(file.open(dir / "data", kStreamReadOnly), 0);
  abinfile window;
  ASSERT_EQ(window.open(&file, 4, int64_t(bytes.size())), 0);
  const int64_t size = int64_t(bytes.size());
  const int64_t block = int64_t(BlockReader::kBlockBytes);
  const struct {
    int64_t offset;
    int whence;
    int64_t at;    // where the seek lands (-1: refused, the place kept)
    size_t count;  // then read this many
    int64_t start; // from here
    size_t got;
  } steps[] = {
      {0, SEEK_SET, 0, 4, 0, 4},
      {0, SEEK_CUR, 4, 417, 4, 417},
      {block - 421 - 3, SEEK_CUR, block - 3, 10, block - 3, 10}, // across a block's end
      {-20, SEEK_CUR, block - 13, 5, block - 13, 5},             // back into the block before
      {1, SEEK_SET, 1, size_t(block) + 7, 1, size_t(block) + 7}, // larger than a block
      {0, SEEK_CUR, block + 8, 3, block + 8, 3},
      {-10, SEEK_END, size - 10, 100, size - 10, 10}, // the end
      {0, SEEK_CUR, size, 5, size, 0},
      {1, SEEK_END, -1, 4, size, 0},  // past the end
      {-1, SEEK_SET, -1, 4, size, 0}, // before the start
      {-(size + 1), SEEK_CUR, -1, 4, size, 0},
      {2 * block + 5, SEEK_SET, 2 * block + 5, 2 * size_t(block), 2 * block + 5, size_t(size - 2 * block - 5)},
  };
  BlockReader reader;
  reader.Reset(&window);
  for (const auto &step : steps) {
    SCOPED_TRACE(std::to_string(step.offset) + " " + std::to_string(step.whence));
    EXPECT_EQ(reader.Seek(step.offset, step.whence), step.at);
    std::string got(step.count, '\0');
    ASSERT_EQ(reader.Read(got.data(), got.size()), int64_t(step.got));
    got.resize(step.got);
    EXPECT_EQ(got, bytes.substr(size_t(step.start), step.got));
  }
  BlockReader none;
  char byte;
  EXPECT_EQ(none.Read(&byte, 1), 0);
  EXPECT_EQ(none.Seek(0, SEEK_SET), -1);
}

} // namespace
