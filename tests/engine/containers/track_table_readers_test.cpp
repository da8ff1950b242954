// One disc written as CUE + BIN, CCD + IMG, MDS + MDF and NRG opens through
// every container with the same tree, the same 2048-byte sectors and the
// same raw 2352-byte sectors: single data track, data and audio, and two
// sessions (the second session's file system is mounted).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/containers/raw_image.h"
#include "engine/containers/wrap_file.h"
#include "engine/image/reader_factory.h"
#include "support/image_outline.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"
#include "support/track_table_images.h"
#include "platform/sector_geometry.h"

namespace {

using testsupport::DiscModel;
using testsupport::DiscTrack;
using testsupport::ShellQuote;

// Writers of every format, in the order the tests list them.
struct Format {
  const char *name;
  // Gets the disc, the scratch directory and a base name, and returns the path of the written
  // image; that path is what the factory and OutlineImage open.
  std::string (*write)(const DiscModel &, const std::string &, const std::string &);
};
// The CUE writer comes first; AudioOnlyDiscKeepsItsTracksAndServer skips it by comparing the name,
// so renaming "cue" changes that test.
const Format kFormats[] = {{"cue", testsupport::WriteCueImage},
                           {"ccd", testsupport::WriteCcdImage},
                           {"mds", testsupport::WriteMdsImage},
                           {"nrg", testsupport::WriteNrgImage}};

// Each test gets a fresh ScratchDir, and every image, ISO and tree below is written into it.
class TrackTableReaders : public ::testing::Test {
protected:
  // An ISO made by genisoimage from files named after tag; for a later
  // session, built to be written at `start` behind `previous`.
  std::string MakeIso(const std::string &tag, uint32_t start = 0, const std::string &previous = "") {
    testsupport::RequirePeer("genisoimage");
    const std::string tree = dir / ("tree-" + tag);
    testsupport::RunPeer("mkdir -p " + ShellQuote(tree + "/sub"));
    // The text file holds "file of " plus the tag: 13 bytes for "alpha", 12 for "beta", as the
    // expected trees list them.
    testsupport::WriteWholeFile(tree + "/" + tag + ".txt", "file of " + tag);
    testsupport::WriteWholeFile(tree + "/sub/" + tag + ".dat", std::string(70000, tag[0]));
    const std::string iso = dir / (tag + ".iso");
    std::string command = "genisoimage -quiet -R -J -o " + ShellQuote(iso);
    // With -C and -M, genisoimage builds a session meant to start at `start` that also carries the
    // previous image's tree, so the mounted second session lists both alpha and beta files.
    if (!previous.empty())
      command += " -C 0," + std::to_string(start) + " -M " + ShellQuote(previous);
    testsupport::RunPeer(command + " " + ShellQuote(tree));
    return testsupport::ReadWholeFile(iso);
  }

  DiscModel DataOnly() {
    return testsupport::MakeDisc({DiscTrack{1, false, 0, testsupport::EncodeDataTrack(MakeIso("alpha"), 0)}});
  }

  DiscModel DataAndAudio() {
    const std::string iso = MakeIso("alpha");
    return testsupport::MakeDisc({DiscTrack{1, false, 0, testsupport::EncodeDataTrack(iso, 0)},
                                  DiscTrack{1, true, 0, testsupport::AudioTrack(300, 7)}});
  }

  DiscModel TwoSessions() {
    const std::string first = MakeIso("alpha");
    // first.size() / 2048 is the data track's length in sectors; adding the 300 audio sectors
    // gives where session 1's tracks end, and NextSessionStart turns that into the second
    // session's first sector.
    const uint32_t start = testsupport::NextSessionStart(uint32_t(first.size() / 2048) + 300);
    // Reuses alpha.iso from the call above, so the first MakeIso must run before this one.
    const std::string second = MakeIso("beta", start, dir / "alpha.iso");
    return testsupport::MakeDisc({DiscTrack{1, false, 0, testsupport::EncodeDataTrack(first, 0)},
                                  DiscTrack{1, true, 0, testsupport::AudioTrack(300, 9)},
                                  DiscTrack{2, false, 0, testsupport::EncodeDataTrack(second, start)}});
  }

  // Opens path through the factory.
  std::unique_ptr<OrvekFile> OpenReader(const std::string &path) {
    std::unique_ptr<OrvekFile> reader(CreateImageReader(path.c_str(), 0));
    // EXPECT rather than ASSERT, so a failed open still returns (possibly null); callers assert on
    // the result before using it.
    EXPECT_TRUE(reader && reader->Open(path.c_str(), "rb")) << path;
    return reader;
  }

  testsupport::ScratchDir dir;
};

// Every logical sector a container serves.
std::string LogicalSectors(OrvekFile &reader, uint32_t from, uint32_t count) {
  std::string bytes(size_t(count) * 2048, '\0');
  // Logical sectors are 2048 bytes, so sector `from` lies at byte from * 2048; a failed seek
  // returns an empty string, which fails any comparison.
  if (reader.Seek(int64_t(from) * 2048, 0) != 0)
    return "";
  // A short read shrinks the result, so a truncated container shows up as a mismatch rather than
  // trailing zeros.
  bytes.resize(reader.Read(bytes.data(), bytes.size()));
  return bytes;
}

TEST_F(TrackTableReaders, EveryFormatGivesTheSameTreeAndSectors) {
  struct Case {
    const char *name;
    std::function<DiscModel()> make;
    std::string tree; // what the mounted session holds
  } cases[] = {
      {"data", [&] { return DataOnly(); }, "/alpha.txt(13) /sub/ /sub/alpha.dat(70000)"},
      {"data+audio", [&] { return DataAndAudio(); }, "/alpha.txt(13) /sub/ /sub/alpha.dat(70000)"},
      // The audio track's pregap is the data track's last 150 sectors, as a
      // recorder lays a data track followed by sound: an NRG keeps them
      // before the audio track, as its sectors.
      {"data+audio with a pregap",
       [&] {
         DiscModel disc = DataAndAudio();
         // Moves the audio track's start 150 sectors earlier, into the data track's tail, to check
         // that every writer handles a pregap that overlaps the previous track.
         disc.tracks[1].pregap = 150;
         return disc;
       },
       "/alpha.txt(13) /sub/ /sub/alpha.dat(70000)"},
      {"two sessions", [&] { return TwoSessions(); },
       "/alpha.txt(13) /beta.txt(12) /sub/ /sub/alpha.dat(70000) /sub/beta.dat(70000)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const DiscModel disc = c.make();
    // Peer failures inside MakeIso only end the lambda, so the fatal failure has to be checked
    // here before the disc is used.
    ASSERT_FALSE(HasFatalFailure());
    // For data+audio the audio track is last, so the data track in front is mounted; otherwise the
    // last track holds the mounted session's file system.
    const DiscTrack &mounted = disc.tracks.back().audio ? disc.tracks.front() : disc.tracks.back();
    for (const Format &f : kFormats) {
      SCOPED_TRACE(f.name);
      const std::string path = f.write(disc, dir.path(), std::string("disc-") + f.name);
      EXPECT_EQ(testsupport::OutlineImage(path), c.tree);

      std::unique_ptr<OrvekFile> reader = OpenReader(path);
      ASSERT_TRUE(reader && reader->IsOpen());
      auto *table = dynamic_cast<OrvekCUEFile *>(reader.get());
      ASSERT_NE(table, nullptr);
      ASSERT_EQ(table->Tracks.GetCount(), int(disc.tracks.size()));
      for (int i = 0; i < table->Tracks.GetCount(); ++i) {
        EXPECT_EQ(table->Tracks[i].StartSector, disc.tracks[size_t(i)].start) << i;
        EXPECT_EQ(table->Tracks[i].Session, int32_t(disc.tracks[size_t(i)].session)) << i;
        // Table modes are 0 for audio and 2 for data tracks, whatever the writer.
        EXPECT_EQ(table->Tracks[i].Mode, disc.tracks[size_t(i)].audio ? 0u : 2u) << i;
      }
      // The user data of the mounted data track, sectors before 16 and after
      // its descriptors (those come from the mounted session).
      const std::string data = LogicalSectors(*reader, mounted.start + 17, mounted.Length() - 17);
      std::string expected;
      for (uint32_t k = 17; k < mounted.Length(); ++k)
        expected += mounted.raw.substr(size_t(k) * kRawSectorBytes + 16, 2048);
      // EXPECT_TRUE on == keeps a mismatch from printing megabytes of sector data.
      EXPECT_TRUE(data == expected);

      // Raw sectors of every track, served by the sector server.
      if (auto *image = dynamic_cast<OrvekImageFile *>(reader.get())) {
        OrvekRAWImage *server = image->SectorServer();
        ASSERT_NE(server, nullptr);
        for (const DiscTrack &t : disc.tracks) {
          std::string raw(t.raw.size(), '\0');
          uint32_t sectors = 0, bytes = 0;
          // Asks for every field of every sector whatever its type, so the buffer must hold
          // Length() * kRawSectorBytes bytes, the size of t.raw.
          ASSERT_TRUE(server->ReadCD(t.start, t.Length(), raw.data(), uint32_t(raw.size()), &sectors, &bytes,
                                     kFieldsWholeSector, kSectorAny));
          EXPECT_EQ(sectors, t.Length());
          EXPECT_TRUE(raw == t.raw) << "track at " << t.start;
        }
        // The flat file from the start of track 1 across the first track's end.
        std::string flat(size_t(kRawSectorBytes) * 50 + 100, '\0');
        // Starts 25 sectors before track 1's end and 7 bytes into that sector, so the read crosses
        // the track boundary.
        const uint32_t from = disc.tracks[0].Length() - 25;
        const int64_t at = int64_t(from) * kRawSectorBytes + 7;
        ASSERT_EQ(SeekRawFile(server, at, 0), 0);
        // A read crossing the end of the flat file stops there.
        const size_t available = size_t(std::min<int64_t>(int64_t(flat.size()), server->Size() - at));
        ASSERT_EQ(ReadRawFile(flat.data(), 1, flat.size(), server), available);
        std::string model;
        // 7 + 50 * 2352 + 100 = 117707 bytes fit within 51 sectors, so 52 model sectors always
        // cover the read.
        for (uint32_t k = 0; k < 52; ++k)
          model += disc.RawSector(from + k);
        EXPECT_TRUE(flat.substr(0, available) == model.substr(7, available));
      }
    }
  }
}

TEST_F(TrackTableReaders, AudioOnlyDiscKeepsItsTracksAndServer) {
  const DiscModel disc = testsupport::MakeDisc(
      {DiscTrack{1, true, 0, testsupport::AudioTrack(200, 3)}, DiscTrack{1, true, 0, testsupport::AudioTrack(100, 4)}});
  for (const Format &f : kFormats) {
    if (std::string(f.name) == "cue")
      continue;
    SCOPED_TRACE(f.name);
    const std::string path = f.write(disc, dir.path(), std::string("audio-") + f.name);
    std::unique_ptr<OrvekFile> reader(CreateImageReader(path.c_str(), 0));
    auto *image = dynamic_cast<OrvekImageFile *>(reader.get());
    ASSERT_NE(image, nullptr);
    // Open fails because no data track can be mounted, yet the track table and File stay filled,
    // as the checks below require.
    EXPECT_FALSE(image->Open(path.c_str(), "rb"));
    ASSERT_EQ(image->Tracks.GetCount(), 2);
    EXPECT_EQ(image->Tracks[1].Mode, 0u);
    EXPECT_EQ(image->Tracks[1].StartSector, 200u);
    ASSERT_NE(image->File, nullptr); // the server stays open for the audio CD model
    uint8_t capacity[4096] = {};
    // The first 4 bytes hold the buffer's capacity, little-endian: 0x10 in byte 1 makes 0x1000 =
    // 4096.
    capacity[1] = 0x10; // 4096
    EXPECT_FALSE(image->CopyDescriptor(capacity));
    std::string raw(kRawSectorBytes, '\0');
    // Track 2 starts at sector 200, so its first raw sector lies at byte 200 * 2352 of the flat
    // file.
    ASSERT_EQ(SeekRawFile(image->File, int64_t(200) * kRawSectorBytes, 0), 0);
    ASSERT_EQ(ReadRawFile(raw.data(), 1, kRawSectorBytes, image->File), kRawSectorBytes);
    EXPECT_TRUE(raw == disc.tracks[1].raw.substr(0, kRawSectorBytes));
  }
}

TEST_F(TrackTableReaders, CopyDescriptorNeedsRoomForTheWholeBlock) {
  const DiscModel disc = DataOnly();
  ASSERT_FALSE(HasFatalFailure());
  const std::string path = testsupport::WriteCcdImage(disc, dir.path(), "copy");
  OrvekCCDImageFile reader;
  ASSERT_TRUE(reader.Open(path.c_str(), "rb"));
  const uint32_t size = reader.GetDescriptorSize();
  ASSERT_GT(size, 64u + 4 * 120u);
  // 16 spare bytes filled with 0xEE past the descriptor show whether a refused copy wrote
  // anything.
  std::vector<uint8_t> buffer(size + 16, 0xEE);
  const uint32_t tooSmall = size - 1;
  std::memcpy(buffer.data(), &tooSmall, 4);
  EXPECT_FALSE(reader.CopyDescriptor(buffer.data()));
  // A capacity one byte short must leave the buffer untouched beyond its header.
  EXPECT_EQ(buffer[8], 0xEE);
  std::memcpy(buffer.data(), &size, 4);
  ASSERT_TRUE(reader.CopyDescriptor(buffer.data()));
  _DISC_DESCRIPTOR head;
  ASSERT_TRUE(ReadDescriptorHead(buffer.data(), buffer.size(), head));
  EXPECT_EQ(head.TotalSize, size);
  EXPECT_EQ(head.RowCount, 4u);
  // Row 3 is the track's own row; StartAddress 150 is LBA 0 plus the 150-frame offset.
  const _ORVEK_TRACK_STRUCTURE track = ReadTrackRow(buffer.data(), head, 3);
  EXPECT_EQ(track.Point, 1);
  EXPECT_EQ(track.StartAddress, 150);
  EXPECT_EQ(track.Length, disc.tracks[0].Length());
}

} // namespace

namespace {

TEST_F(TrackTableReaders, WrapFileReadsTheServerWithoutOwningIt) {
  const DiscModel disc = DataAndAudio();
  ASSERT_FALSE(HasFatalFailure());
  const std::string path = testsupport::WriteNrgImage(disc, dir.path(), "wrapped");
  OrvekNRGImageFile reader;
  ASSERT_TRUE(reader.Open(path.c_str(), "rb"));
  OrvekWrapFile wrap;
  // The wrapper only reads a server attached to it: a null server and opening by path are both
  // refused.
  EXPECT_FALSE(wrap.Attach(nullptr));
  EXPECT_FALSE(wrap.Open(path.c_str(), "rb"));
  ASSERT_TRUE(wrap.Attach(reader.SectorServer()));
  // The attached server's length runs up to session 1's lead-out, in raw sectors.
  EXPECT_EQ(wrap.Length, uint64_t(disc.LeadOut(1)) * kRawSectorBytes);
  std::string raw(kRawSectorBytes, '\0');
  ASSERT_EQ(wrap.Seek(int64_t(disc.tracks[1].start) * kRawSectorBytes, 0), 0);
  ASSERT_EQ(wrap.Read(raw.data(), raw.size()), raw.size());
  EXPECT_TRUE(raw == disc.tracks[1].raw.substr(0, kRawSectorBytes));
  wrap.Close();
  // Close drops the length to 0 but leaves the reader's server open, since the wrapper never owned
  // it.
  EXPECT_EQ(wrap.Length, 0u);
  EXPECT_TRUE(reader.SectorServer()->IsOpen()); // still the reader's
}

} // namespace
