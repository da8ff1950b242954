// The audio CD model: composing tracks, saving BIN/CUE images that bchunk
// and cd-info read, reopening them, opening the same audio disc as CCD, MDS
// and NRG, and extracting tracks to WAV and MP3 that sox, mpg123 and
// ffprobe check.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "authoring/media/Torvekaudioimage.h"
#include "engine/image/cue_file.h"
#include "support/audio_fixtures.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/stuck_fifo.h"
#include "support/track_table_images.h"

using namespace testsupport;

namespace {

constexpr size_t kSector = 2352;

// Everything the model serves from disc sector 0 on, read in pieces that
// cross track boundaries.
std::string ReadDisc(TOrvekAudioControl &control) {
  std::string disc(size_t(control.TotalSectors) * kSector, '\xAA');
  for (uint32_t at = 0; at < control.TotalSectors;) {
    const int32_t k = int32_t(std::min<uint32_t>(7, control.TotalSectors - at));
    EXPECT_EQ(control.ReadSectors(at, disc.data() + size_t(at) * kSector, k), k);
    at += uint32_t(k);
  }
  return disc;
}

// The sound of a track as the model holds it: its PCM, the last sector
// filled up with silence, then the pause.
std::string TrackSound(const std::string &pcm, int pause = 150) {
  return pcm + Silence((kSector - pcm.size() % kSector) % kSector + size_t(pause) * kSector);
}

// The track-table formats the audio model opens images of, CUE first.
struct ImageFormat {
  const char *name;
  std::string (*write)(const DiscModel &, const std::string &, const std::string &);
};
const ImageFormat kImageFormats[] = {
    {"cue", WriteCueImage}, {"ccd", WriteCcdImage}, {"mds", WriteMdsImage}, {"nrg", WriteNrgImage}};

// Three tracks: a WAV that is not a whole number of sectors, an MP3 and a
// short WAV. sounds receives each track's sound.
void ComposeThreeTracks(const ScratchDir &dir, TOrvekAudioControl &control, std::vector<std::string> &sounds) {
  const std::string first = TonePcm(30000, 1), third = TonePcm(5880, 3);
  WriteWholeFile(dir / "one.wav", PcmWav(first));
  WriteWholeFile(dir / "three.wav", PcmWav(third));
  WriteWholeFile(dir / "two-src.wav", PcmWav(TonePcm(20000, 2)));
  RunPeer("lame --quiet -b 160 " + ShellQuote(dir / "two-src.wav") + " " + ShellQuote(dir / "two.mp3"));
  RunPeer("mpg123 -q -w " + ShellQuote(dir / "two-ref.wav") + " " + ShellQuote(dir / "two.mp3"));
  ASSERT_EQ(control.AddTrackFile((dir / "one.wav").c_str()), 0);
  ASSERT_EQ(control.AddTrackFile((dir / "three.wav").c_str()), 0);
  ASSERT_EQ(control.InsertTrackFile(1, (dir / "two.mp3").c_str()), 0);
  sounds = {TrackSound(first), TrackSound(WavData(ReadWholeFile(dir / "two-ref.wav"))), TrackSound(third)};
}

TEST(AudioCdModel, HoldsAtMost63Tracks) {
  ScratchDir dir;
  WriteWholeFile(dir / "tiny.wav", PcmWav(TonePcm(588)));
  TOrvekAudioControl control;
  for (int i = 0; i < 63; ++i)
    ASSERT_EQ(control.AddTrackFile((dir / "tiny.wav").c_str()), 0);
  EXPECT_EQ(control.AddTrackFile((dir / "tiny.wav").c_str()), 4);
  EXPECT_EQ(control.Tracks.GetCount(), 63);
  EXPECT_EQ(control.TotalSectors, 63u * 151u);
  EXPECT_EQ(control.Modified, 1);
  control.DeleteTrack(70);
  control.DeleteTrack(0);
  EXPECT_EQ(control.TotalSectors, 62u * 151u);
  control.Reset();
  EXPECT_EQ(control.Modified, 0);
}

TEST(AudioCdModel, CueSheetPlacesEachTrackBehindTheLastOnesPause) {
  TOrvekAudioControl control;
  for (int i = 0; i < 2; ++i) {
    auto *track = new TOrvekAudioTrack(&control);
    track->Length = 13500 + 150;
    control.Tracks.Add(track);
  }
  EXPECT_EQ(AudioCueSheet(control, "party.bin"), "FILE \"party.bin\" BINARY\r\nREM SESSION 01\r\n"
                                                 "   TRACK 01 AUDIO\r\n      INDEX 01 00:00:00\r\n"
                                                 "   TRACK 02 AUDIO\r\n      INDEX 01 03:02:00\r\n");
  // Cut at the last dot, so two sheets of one stem keep their own BINs.
  EXPECT_EQ(BinPathForCue("/a/b.c/party.mix.cue"), "/a/b.c/party.mix.bin");
  EXPECT_EQ(BinPathForCue("/a/Mix.A.cue"), "/a/Mix.A.bin");
  EXPECT_EQ(BinPathForCue("/a.b/party"), "/a.b/party.bin");
  EXPECT_EQ(BinPathForCue("/a/party"), "/a/party.bin");
}

TEST(AudioCdModel, SavedImageSplitsWithBchunkAndReopensAlike) {
  RequirePeer("lame");
  RequirePeer("mpg123");
  RequirePeer("bchunk");
  RequirePeer("cd-info");
  ASSERT_FALSE(HasFatalFailure());
  ScratchDir dir;
  TOrvekAudioControl control;
  std::vector<std::string> sounds;
  ComposeThreeTracks(dir, control, sounds);
  ASSERT_FALSE(HasFatalFailure());
  std::vector<uint32_t> progress;
  auto onProgress = [](TOrvekAudioControl *, void *user, int code, uint32_t done, uint32_t) {
    EXPECT_EQ(code, 1);
    static_cast<std::vector<uint32_t> *>(user)->push_back(done);
  };
  const std::string cue = dir / "party.mix.cue";
  ASSERT_EQ(control.SaveImage(cue.c_str(), onProgress, &progress), 0);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), control.TotalSectors);
  const std::string bin = ReadWholeFile(dir / "party.mix.bin");
  EXPECT_TRUE(bin == sounds[0] + sounds[1] + sounds[2]);
  // The sheet, byte for byte: each track's INDEX 01 where the earlier tracks end.
  std::string sheet = "FILE \"party.mix.bin\" BINARY\r\nREM SESSION 01\r\n";
  uint32_t at = 0;
  for (int i = 0; i < control.Tracks.GetCount(); ++i) {
    char lines[96];
    std::snprintf(lines, sizeof lines, "   TRACK %02d AUDIO\r\n      INDEX 01 %02u:%02u:%02u\r\n", i + 1, at / 4500,
                  at / 75 % 60, at % 75);
    sheet += lines;
    at += uint32_t(control.Tracks[i]->Length);
  }
  EXPECT_EQ(ReadWholeFile(cue), sheet);

  // bchunk cuts one WAV per track at the INDEX 01 times.
  RunPeer("cd " + ShellQuote(dir.path()) + " && bchunk -w party.mix.bin party.mix.cue split");
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(WavData(ReadWholeFile(dir / ("split0" + std::to_string(i + 1) + ".wav"))) == sounds[size_t(i)]) << i;

  // cd-info sees three audio tracks where the lengths put them.
  const std::string info = RunPeer("cd-info --no-header --no-device-info --no-cddb --cue-file " + ShellQuote(cue));
  uint32_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const uint32_t p = start + 150;
    char msf[16];
    std::snprintf(msf, sizeof msf, "%02u:%02u:%02u", p / 4500, (p / 75) % 60, p % 75);
    EXPECT_NE(info.find(msf), std::string::npos) << msf << "\n" << info;
    start += uint32_t(sounds[size_t(i)].size() / kSector);
  }
  EXPECT_NE(info.find("audio"), std::string::npos) << info;

  // Reopened through the CUE reader: the same disc, as image tracks.
  ASSERT_TRUE(IsAudioCDImage(cue.c_str()));
  TOrvekAudioControl reopened;
  ASSERT_EQ(reopened.OpenImage(cue.c_str()), 0) << reopened.LastError;
  ASSERT_EQ(reopened.Tracks.GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(reopened.Tracks[i]->Pause, 0);
    EXPECT_EQ(reopened.Tracks[i]->Length, control.Tracks[i]->Length);
    EXPECT_EQ(reopened.Tracks[i]->SourceKind, AUDIO_SOURCE_IMAGE);
  }
  EXPECT_STREQ(reopened.Tracks[1]->Title.GetData(), "Track 2");
  EXPECT_EQ(reopened.Modified, 0);
  EXPECT_EQ(ReadDisc(reopened), bin);
  EXPECT_EQ(reopened.ReadSectors(reopened.TotalSectors, std::string(kSector, 0).data(), 1), 0);
}

TEST(AudioCdModel, EmptyModelSavesNothing) {
  ScratchDir dir;
  TOrvekAudioControl control;
  EXPECT_EQ(control.SaveImage((dir / "x.cue").c_str(), nullptr, nullptr), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "x.cue"));
  EXPECT_FALSE(std::filesystem::exists(dir / "x.bin"));
  WriteWholeFile(dir / "a.wav", PcmWav(TonePcm(588)));
  ASSERT_EQ(control.AddTrackFile((dir / "a.wav").c_str()), 0);
  // A sheet named like its data file would overwrite it.
  EXPECT_EQ(control.SaveImage((dir / "x.bin").c_str(), nullptr, nullptr), 1);
  EXPECT_EQ(control.SaveImage((dir / "missing/x.cue").c_str(), nullptr, nullptr), 1);
}

TEST(AudioCdModel, ImagesThatAreNotAudioCdsAreRefused) {
  ScratchDir dir;
  WriteWholeFile(dir / "d.bin", std::string(kSector * 40, '\0'));
  // A sheet's WAV file is read by its samples as an audio CD plays them;
  // other sound would be taken as noise.
  WriteWholeFile(dir / "mono.wav", PcmWav(TonePcm(4 * 588), 44100, 1));
  const struct {
    const char *name;
    std::string sheet;
    int result;
    bool audio; // IsAudioCDImage: the track table alone decides
  } cases[] = {
      {"data.cue", "FILE \"d.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n", 2, false},
      {"mixed.cue",
       "FILE \"d.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
       "  TRACK 02 MODE1/2352\r\n    INDEX 01 00:00:20\r\n",
       3, false},
      {"none.cue", "FILE \"d.bin\" BINARY\r\n", 3, false},
      {"nodata.cue", "FILE \"gone.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n", 1, true},
      {"plain.iso", std::string(kSector, '\0'), 1, false},
      {"mono.cue", "FILE \"mono.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n", 1, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(dir / c.name, c.sheet);
    TOrvekAudioControl control;
    EXPECT_EQ(control.OpenImage((dir / c.name).c_str()), c.result);
    EXPECT_EQ(IsAudioCDImage((dir / c.name).c_str()), c.audio);
  }
}

TEST(AudioCdModel, SectorsAnImageCannotGiveAreSilence) {
  ScratchDir dir;
  // The sheet puts track 2 past the end of a data file of 10 sectors.
  WriteWholeFile(dir / "d.bin", std::string(kSector * 10, '\x11'));
  WriteWholeFile(dir / "short.cue", "FILE \"d.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                                    "  TRACK 02 AUDIO\r\n    INDEX 01 00:00:05\r\n  TRACK 03 AUDIO\r\n"
                                    "    INDEX 01 00:00:20\r\n");
  TOrvekAudioControl control;
  ASSERT_EQ(control.OpenImage((dir / "short.cue").c_str()), 0);
  ASSERT_EQ(control.Tracks.GetCount(), 3);
  EXPECT_EQ(control.Tracks[1]->Length, 15);
  EXPECT_EQ(control.Tracks[2]->Length, 0); // starts past the end
  std::string sectors(kSector * 20, '\xAA');
  EXPECT_EQ(control.ReadSectors(0, sectors.data(), 20), 20);
  EXPECT_EQ(sectors, std::string(kSector * 10, '\x11') + Silence(kSector * 10));
}

// Audio CD images in every track-table format give the tracks and sound of
// the CUE + BIN of the same disc (the NRG keeps track 1's pregap in the
// file, so its sound does not start at byte 0).
TEST(AudioImageTracks, EveryFormatGivesTheTracksAndSoundOfTheCueSheet) {
  ScratchDir dir;
  const DiscModel disc = MakeDisc({DiscTrack{1, true, 0, AudioTrack(40, 1)}, DiscTrack{1, true, 0, AudioTrack(17, 2)},
                                   DiscTrack{1, true, 0, AudioTrack(25, 3)}});
  std::string sound;
  for (const DiscTrack &t : disc.tracks)
    sound += t.raw;

  std::vector<int32_t> cueLengths;
  std::string cueSound;
  for (const ImageFormat &f : kImageFormats) {
    SCOPED_TRACE(f.name);
    const std::string path = f.write(disc, dir.path(), std::string("disc-") + f.name);
    EXPECT_TRUE(IsAudioCDImage(path.c_str()));
    TOrvekAudioControl control;
    ASSERT_EQ(control.OpenImage(path.c_str()), 0) << control.LastError;
    ASSERT_EQ(control.Tracks.GetCount(), 3);
    std::vector<int32_t> lengths;
    for (int i = 0; i < control.Tracks.GetCount(); ++i) {
      EXPECT_EQ(control.Tracks[i]->Length, int32_t(disc.tracks[size_t(i)].Length()));
      EXPECT_EQ(std::string(control.Tracks[i]->Title.GetData()), "Track " + std::to_string(i + 1));
      lengths.push_back(control.Tracks[i]->Length);
    }
    const std::string read = ReadDisc(control);
    EXPECT_TRUE(read == sound) << "the model's sound differs from the disc's";
    if (cueLengths.empty()) {
      cueLengths = lengths;
      cueSound = read;
    } else {
      EXPECT_EQ(lengths, cueLengths);
      EXPECT_TRUE(read == cueSound);
    }
    // A track read on its own (a seek into the middle of the disc).
    std::string one(kSector * 3, '\xAA');
    EXPECT_EQ(control.ReadSectors(45, one.data(), 3), 3);
    EXPECT_TRUE(one == sound.substr(kSector * 45, kSector * 3));
  }
}

// A live disc's sound runs on through the pregaps between its tracks, and
// many CCD images have no INDEX 0 lines: in every format each track
// extracts to a WAV of every sample the CUE sheet gives it (from its INDEX
// 01 to the next track's), none of them silenced.
TEST(AudioImageTracks, PregapSoundIsExtractedAsTheImageHoldsIt) {
  ScratchDir dir;
  std::vector<DiscTrack> tracks = {DiscTrack{1, true, 0, AudioTrack(200, 5)}, DiscTrack{1, true, 0, AudioTrack(180, 6)},
                                   DiscTrack{1, true, 0, AudioTrack(160, 7)}};
  tracks[1].pregap = 150;
  tracks[2].pregap = 40;
  const DiscModel disc = MakeDisc(tracks);
  const ImageFormat formats[] = {{"cue", WriteCueImage},
                                 {"ccd", WriteCcdImage},
                                 {"ccd-index-1", WriteCcdImageWithoutIndexZero},
                                 {"mds", WriteMdsImage},
                                 {"nrg", WriteNrgImage}};
  for (const ImageFormat &f : formats) {
    SCOPED_TRACE(f.name);
    const std::string path = f.write(disc, dir.path(), std::string("live-") + f.name);
    TOrvekAudioControl control;
    ASSERT_EQ(control.OpenImage(path.c_str()), 0) << control.LastError;
    ASSERT_EQ(control.Tracks.GetCount(), 3);
    const std::string out = dir / (std::string("out-") + f.name);
    std::filesystem::create_directory(out);
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(control.Tracks[i]->ExtractToWAV(out.c_str(), 1, nullptr, 0), 0);
      const std::string wav = ReadWholeFile(out + "/Track " + std::to_string(i + 1) + ".wav");
      EXPECT_TRUE(WavData(wav) == disc.tracks[size_t(i)].raw) << "track " << i + 1;
    }
  }
}

// An audio disc of two sessions: in the CCD, MDS and NRG images, whose
// tables give each session's lead-out, the first session's last track ends
// there, and the run between the sessions (lead-out, lead-in, pregap) is no
// track's sound. (These CUE sheets hold the disc as it lies, gap and all,
// and say no lead-out: their track runs to the next one's start.)
TEST(AudioImageTracks, ASessionsLastTrackEndsAtItsLeadOut) {
  ScratchDir dir;
  const DiscModel disc = MakeDisc({DiscTrack{1, true, 0, AudioTrack(40, 1)}, DiscTrack{1, true, 0, AudioTrack(17, 2)},
                                   DiscTrack{2, true, 0, AudioTrack(25, 3)}});
  std::string sound;
  for (const DiscTrack &t : disc.tracks)
    sound += t.raw;
  for (const ImageFormat &f : kImageFormats) {
    if (f.write == WriteCueImage)
      continue;
    SCOPED_TRACE(f.name);
    const std::string path = f.write(disc, dir.path(), std::string("sessions-") + f.name);
    TOrvekAudioControl control;
    ASSERT_EQ(control.OpenImage(path.c_str()), 0) << control.LastError;
    ASSERT_EQ(control.Tracks.GetCount(), 3);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(control.Tracks[i]->Length, int32_t(disc.tracks[size_t(i)].Length())) << "track " << i + 1;
    EXPECT_TRUE(ReadDisc(control) == sound) << "the model's sound differs from the disc's";
  }
}

TEST(AudioImageTracks, AnImageWithADataTrackIsNotAnAudioCd) {
  ScratchDir dir;
  // Every reader mounts the data track's session, as the CUE reader does,
  // so the image is refused as one that holds data.
  const DiscModel disc = MakeDisc({DiscTrack{1, false, 0, EncodeDataTrack(std::string(2048 * 20, '\x5A'), 0)},
                                   DiscTrack{1, true, 0, AudioTrack(30, 4)}});
  for (const ImageFormat &f : kImageFormats) {
    SCOPED_TRACE(f.name);
    const std::string path = f.write(disc, dir.path(), std::string("mixed-") + f.name);
    EXPECT_FALSE(IsAudioCDImage(path.c_str()));
    TOrvekAudioControl control;
    EXPECT_EQ(control.OpenImage(path.c_str()), 2);
    EXPECT_EQ(control.Tracks.GetCount(), 0);
  }
}

TEST(AudioTrackExtraction, WritesTheTracksPcmAsWavAndMp3) {
  RequirePeer("sox");
  RequirePeer("ffprobe");
  RequirePeer("mpg123");
  ASSERT_FALSE(HasFatalFailure());
  ScratchDir dir;
  const std::string pcm = TonePcm(60000);
  WriteWholeFile(dir / "song.live.wav", PcmWav(pcm));
  TOrvekAudioControl control;
  ASSERT_EQ(control.AddTrackFile((dir / "song.live.wav").c_str()), 0);
  TOrvekAudioTrack &track = *control.Tracks[0];
  std::vector<uint64_t> seen;
  auto onProgress = [](uintptr_t user, TOrvekAudioTrack *, uint64_t done) {
    reinterpret_cast<std::vector<uint64_t> *>(user)->push_back(done);
  };
  const std::string out = dir / "out";
  std::filesystem::create_directory(out);
  ASSERT_EQ(track.ExtractToWAV(out.c_str(), 0, onProgress, uintptr_t(&seen)), 0);
  const std::string wav = ReadWholeFile(out + "/song.wav");
  // The last partial sector comes back filled up with silence.
  const std::string data = TrackSound(pcm, 0);
  EXPECT_EQ(data.size() % kSector, 0u);
  EXPECT_EQ(wav.size(), 44 + data.size());
  EXPECT_EQ(WavData(wav), data);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), 0u);
  EXPECT_EQ(seen.back(), uint64_t(track.DataSectors()));
  const std::string soxInfo = RunPeer("sox --i " + ShellQuote(out + "/song.wav"));
  EXPECT_NE(soxInfo.find("Sample Rate    : 44100"), std::string::npos) << soxInfo;
  EXPECT_NE(soxInfo.find("Channels       : 2"), std::string::npos) << soxInfo;
  EXPECT_NE(soxInfo.find("16-bit Signed Integer PCM"), std::string::npos) << soxInfo;

  ASSERT_EQ(track.ExtractToMP3(out.c_str(), 0, nullptr, 0), 0);
  const std::string mp3 = ReadWholeFile(out + "/song.mp3");
  ASSERT_GT(mp3.size(), 1000u);
  EXPECT_NE(mp3.substr(0, 3), "ID3");
  EXPECT_NE(mp3.substr(mp3.size() - 128, 3), "TAG");
  // The Info frame in front tells decoders the encoder's delay and padding.
  EXPECT_NE(mp3.substr(0, 200).find("Info"), std::string::npos);
  const std::string probe = RunPeer("ffprobe -v error -show_streams -show_format " + ShellQuote(out + "/song.mp3"));
  EXPECT_NE(probe.find("sample_rate=44100"), std::string::npos) << probe;
  EXPECT_NE(probe.find("channels=2"), std::string::npos) << probe;
  EXPECT_NE(probe.find("bit_rate=192000"), std::string::npos) << probe;
  EXPECT_EQ(probe.find("TAG:title"), std::string::npos) << probe;
  RunPeer("mpg123 -q -w " + ShellQuote(dir / "back.wav") + " " + ShellQuote(out + "/song.mp3"));
  const std::string back = WavData(ReadWholeFile(dir / "back.wav"));
  // A gapless decode gives exactly the track's samples back.
  EXPECT_EQ(back.size(), data.size());

  // An existing target without overwrite is kept; a folder target fails.
  WriteWholeFile(out + "/song.wav", "keep");
  EXPECT_EQ(track.ExtractToWAV(out.c_str(), 0, nullptr, 0), 0);
  EXPECT_EQ(ReadWholeFile(out + "/song.wav"), "keep");
  EXPECT_EQ(track.ExtractToWAV(out.c_str(), 1, nullptr, 0), 0);
  EXPECT_EQ(WavData(ReadWholeFile(out + "/song.wav")), data);
  std::filesystem::create_directory(out + "/sub");
  std::filesystem::create_directory(out + "/sub/song.mp3");
  EXPECT_EQ(track.ExtractToMP3((out + "/sub").c_str(), 1, nullptr, 0), 1);
  // A symlink at the target is replaced, not written through.
  WriteWholeFile(dir / "victim", "victim");
  std::filesystem::create_symlink(dir / "victim", out + "/sub/song.wav");
  EXPECT_EQ(track.ExtractToWAV((out + "/sub").c_str(), 1, nullptr, 0), 0);
  EXPECT_EQ(ReadWholeFile(dir / "victim"), "victim");
  EXPECT_EQ(WavData(ReadWholeFile(out + "/sub/song.wav")), data);
}

TEST(AudioTrackExtraction, NeverReplacesTheTracksOwnSource) {
  ScratchDir dir;
  const std::string wav = PcmWav(TonePcm(1775));
  WriteWholeFile(dir / "tune.wav", wav);
  TOrvekAudioControl control;
  ASSERT_EQ(control.AddTrackFile((dir / "tune.wav").c_str()), 0);
  // Into its own folder, and through another name of the same file.
  EXPECT_EQ(control.Tracks[0]->ExtractToWAV(dir.path().c_str(), 1, nullptr, 0), 1);
  std::filesystem::create_directory(dir / "other");
  std::filesystem::create_hard_link(dir / "tune.wav", dir / "other/tune.wav");
  EXPECT_EQ(control.Tracks[0]->ExtractToWAV((dir / "other").c_str(), 1, nullptr, 0), 1);
  EXPECT_TRUE(ReadWholeFile(dir / "tune.wav") == wav);
  // An image's tracks never replace the image's BIN either.
  ASSERT_EQ(control.SaveImage((dir / "Track.cue").c_str(), nullptr, nullptr), 0);
  const std::string bin = ReadWholeFile(dir / "Track.bin");
  TOrvekAudioControl image;
  ASSERT_EQ(image.OpenImage((dir / "Track.cue").c_str()), 0);
  EXPECT_EQ(image.Tracks[0]->ExtractToMP3(dir.path().c_str(), 1, nullptr, 0), 0);
  std::filesystem::rename(dir / "Track.bin", dir / "Track 1.wav");
  EXPECT_EQ(image.Tracks[0]->ExtractToWAV(dir.path().c_str(), 1, nullptr, 0), 1);
  EXPECT_TRUE(ReadWholeFile(dir / "Track 1.wav") == bin);
}

TEST(AudioTrackExtraction, EmptyTrackGivesAHeaderOnlyWav) {
  ScratchDir dir;
  TOrvekAudioControl control;
  auto *track = new TOrvekAudioTrack(&control);
  track->Title.Assign("empty.wav");
  control.Tracks.Add(track);
  ASSERT_EQ(track->DataSectors(), 0);
  ASSERT_EQ(track->ExtractToWAV(dir.path().c_str(), 1, nullptr, 0), 0);
  EXPECT_EQ(ReadWholeFile(dir / "empty.wav"), PcmWav(""));
  ASSERT_EQ(track->ExtractToMP3(dir.path().c_str(), 1, nullptr, 0), 0);
}

TEST(AudioTrackExtraction, FileNamesAreOnePathComponent) {
  const struct {
    const char *title, *stem;
  } cases[] = {{"song.live.mp3", "song"}, {"Track 1", "Track 1"}, {"..", "Track"},
               {"a\\b", "a_b"},           {"x\ny.wav", "x_y"},    {"", "Track"}};
  for (const auto &c : cases)
    EXPECT_EQ(ExtractFileStem(c.title), c.stem) << c.title;
}

TEST(M3UList, AddsTheNamedFilesAndReportsTheRest) {
  ScratchDir dir;
  WriteWholeFile(dir / "a.wav", PcmWav(TonePcm(3000)));
  WriteWholeFile(dir / "b.wav", PcmWav(TonePcm(4000)));
  WriteWholeFile(dir / "list.m3u",
                 "#EXTM3U\r\n\r\n#EXTINF:1,A\r\n  a.wav \r\n" + (dir / "b.wav") + "\nnot-there.wav\n");
  TOrvekAudioControl control;
  std::vector<std::string> refused;
  ASSERT_TRUE(AddTracksFromM3U(control, dir / "list.m3u", [&](const std::string &path, int result) {
    EXPECT_EQ(result, 1);
    refused.push_back(path);
  }));
  ASSERT_EQ(control.Tracks.GetCount(), 2);
  EXPECT_STREQ(control.Tracks[0]->Title.GetData(), "a.wav");
  EXPECT_STREQ(control.Tracks[1]->Title.GetData(), "b.wav");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0], dir / "not-there.wav");
  EXPECT_FALSE(AddTracksFromM3U(control, dir / "missing.m3u", nullptr));
}

// A FIFO named as a list, as a list's entry or as a track is refused at
// once: nothing writes to it, and a blocking open would wait for ever.
TEST(M3UList, FifosAreRefusedWithoutWaiting) {
  ScratchDir dir;
  ASSERT_TRUE(testsupport::MakeFifo(dir / "pipe.wav"));
  ASSERT_TRUE(testsupport::MakeFifo(dir / "pipe.m3u"));
  WriteWholeFile(dir / "a.wav", PcmWav(TonePcm(3000)));
  WriteWholeFile(dir / "list.m3u", "pipe.wav\na.wav\n");
  TOrvekAudioControl control;
  {
    testsupport::StuckFifoGuard guard(dir / "pipe.m3u", 10);
    EXPECT_FALSE(AddTracksFromM3U(control, dir / "pipe.m3u", nullptr));
    EXPECT_FALSE(guard.Unblocked());
  }
  {
    testsupport::StuckFifoGuard guard(dir / "pipe.wav", 10);
    std::vector<std::string> refused;
    ASSERT_TRUE(
        AddTracksFromM3U(control, dir / "list.m3u", [&](const std::string &path, int) { refused.push_back(path); }));
    EXPECT_FALSE(guard.Unblocked());
    EXPECT_EQ(refused, std::vector<std::string>{dir / "pipe.wav"});
    ASSERT_EQ(control.Tracks.GetCount(), 1);
  }
  testsupport::StuckFifoGuard guard(dir / "pipe.wav", 10);
  EXPECT_NE(control.AddTrackFile((dir / "pipe.wav").c_str()), 0);
  EXPECT_FALSE(guard.Unblocked());
  EXPECT_EQ(control.Tracks.GetCount(), 1);
}

TEST(M3UList, ReadsTheFormsOtherPlayersWrite) {
  ScratchDir dir;
  const std::function<bool(const std::string &)> inCurrentFolder = [](const std::string &path) {
    return path == "here.mp3";
  };
  const struct {
    const char *name;
    std::string text;
    std::vector<std::string> paths;
  } cases[] = {
      {"bom_and_extinf", "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:123,Artist - Title\r\nsong.mp3\r\n", {"/l/song.mp3"}},
      {"backslashes", "Disc 1\\01 Intro.wav\n", {"/l/Disc 1/01 Intro.wav"}},
      {"file_uri",
       "file:///music/A%20B/%C3%A9t%C3%A9.mp3\nFILE://localhost/x%zz%4.wav\n",
       {"/music/A B/\xC3\xA9t\xC3\xA9.mp3", "/x%zz%4.wav"}},
      {"nul_escape_kept", "file:///a%00b.wav\n", {"/a%00b.wav"}},
      {"current_folder_first", "here.mp3\nthere.mp3\n", {"here.mp3", "/l/there.mp3"}},
      {"absolute", "  /abs/one.wav\t\n", {"/abs/one.wav"}},
      {"long_line_cut", std::string(1023, 'a') + "bcd\n", {"/l/" + std::string(1023, 'a')}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(M3UListPaths(c.text, "/l/", inCurrentFolder), c.paths) << c.name;

  // Through the model: a list whose relative lines name files beside it.
  std::filesystem::create_directory(dir / "Disc 1");
  WriteWholeFile(dir / "Disc 1/a b.wav", PcmWav(TonePcm(3000)));
  WriteWholeFile(dir / "c.wav", PcmWav(TonePcm(3000)));
  WriteWholeFile(dir / "list.m3u",
                 "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:1,A\r\nDisc 1\\a b.wav\r\nfile://" + (dir / "c.wav") + "\r\n");
  TOrvekAudioControl control;
  std::vector<std::string> refused;
  ASSERT_TRUE(
      AddTracksFromM3U(control, dir / "list.m3u", [&](const std::string &path, int) { refused.push_back(path); }));
  EXPECT_TRUE(refused.empty());
  EXPECT_EQ(control.Tracks.GetCount(), 2);
}

TEST(AudioCdModel, SavingOverItsOwnBinKeepsTheSound) {
  RequirePeer("cdrdao");
  RequirePeer("bchunk");
  ASSERT_FALSE(HasFatalFailure());
  ScratchDir dir;
  // 2.3456 s: the last sector is partial and comes back zero-padded.
  const std::string pcm = TonePcm(103441);
  WriteWholeFile(dir / "a.wav", PcmWav(pcm));
  TOrvekAudioControl control;
  ASSERT_EQ(control.AddTrackFile((dir / "a.wav").c_str()), 0);
  ASSERT_EQ(control.AddTrackFile((dir / "a.wav").c_str()), 0);
  const std::string cue = dir / "album.cue";
  ASSERT_EQ(control.SaveImage(cue.c_str(), nullptr, nullptr), 0);
  const std::string bin = ReadWholeFile(dir / "album.bin");
  ASSERT_TRUE(bin == TrackSound(pcm) + TrackSound(pcm));
  const std::string toc = RunPeer("cd " + ShellQuote(dir.path()) + " && cdrdao show-toc album.cue 2>&1");
  EXPECT_NE(toc.find("TRACK  2  Mode AUDIO"), std::string::npos) << toc;

  // The reopened image saved onto itself: the BIN it reads from is
  // replaced only once the new one is complete.
  TOrvekAudioControl reopened;
  ASSERT_EQ(reopened.OpenImage(cue.c_str()), 0);
  ASSERT_EQ(reopened.SaveImage(cue.c_str(), nullptr, nullptr), 0);
  EXPECT_TRUE(ReadWholeFile(dir / "album.bin") == bin);
  // Another sheet of the same stem gets a BIN of its own.
  ASSERT_EQ(reopened.SaveImage((dir / "album.v2.cue").c_str(), nullptr, nullptr), 0);
  EXPECT_TRUE(ReadWholeFile(dir / "album.v2.bin") == bin);
  EXPECT_TRUE(ReadWholeFile(dir / "album.bin") == bin);
  RunPeer("cd " + ShellQuote(dir.path()) + " && bchunk -w album.v2.bin album.v2.cue split");
  EXPECT_TRUE(WavData(ReadWholeFile(dir / "split01.wav")) == TrackSound(pcm));
  // No work file is left beside the image.
  int files = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir.path()))
    ++files;
  EXPECT_EQ(files, 7); // a.wav, two sheets, two BINs, two split WAVs
}

} // namespace
