// The Video CD image object without peers: folders and generated files of
// each kind, where tracks are placed, the descriptor layouts, the 98-track
// limit, and the sector map of the burn files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "authoring/media/Torvekvcdimager.h"
#include "authoring/media/vcd_node_file.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/byte_order.h"
#include "support/scratch_dir.h"

using namespace testsupport;

namespace {

// A source the scan has nothing left to do for.
TOrvekMPEGSource *FakeTrack(uint32_t packs, double duration = 0) {
  auto *source = new TOrvekMPEGSource();
  // With Scanned set, the layout tests can give a track any pack count and duration without an
  // MPEG file behind it.
  source->Scanned = 1;
  source->PackCount = packs;
  source->Duration = duration;
  return source;
}

OrvekISONodeTree *Folder(OrvekISONodeTree *parent, const char *name) {
  // A missing name and a name that is a file both give null, so a lookup that fails shows as a
  // null folder rather than a wrong cast.
  OrvekISONodeObject *node = parent->FindChild(name);
  return node && node->IsFolder() ? static_cast<OrvekISONodeTree *>(node) : nullptr;
}

std::vector<std::string> Names(const OrvekISONodeTree *folder) {
  // Names keep the folder's child order, so the comparisons below check order as well as content.
  std::vector<std::string> names;
  for (const OrvekISONodeObject *child : folder->Children)
    names.push_back(child->Name.GetData());
  return names;
}

TEST(VcdLayout, NewImagesHoldTheFoldersAndFilesOfTheirKind) {
  TOrvekVCDControl vcd(VCD_KIND_VCD20);
  EXPECT_EQ(Names(vcd.Root), (std::vector<std::string>{"CDI", "EXT", "MPEGAV", "SEGMENT", "VCD"}));
  EXPECT_EQ(Names(Folder(vcd.Root, "VCD")),
            (std::vector<std::string>{"ENTRIES.VCD", "INFO.VCD", "LOT.VCD", "PSD.VCD"}));
  EXPECT_EQ(Names(Folder(vcd.Root, "EXT")), (std::vector<std::string>{"PSD_X.VCD", "LOT_X.VCD"}));
  // An empty VCD 2.0 image already has an 8-byte PSD.VCD, the size BuildPsd returns when there are
  // no tracks.
  EXPECT_EQ(Folder(vcd.Root, "VCD")->FindChild("PSD.VCD")->Size, 8u);
  EXPECT_EQ(Folder(vcd.Root, "MPEGAV")->Children.GetCount(), 0);
  for (const OrvekISONodeObject *child : vcd.Root->Children)
    EXPECT_TRUE(child->State & NODE_STATE_SYSTEM);
  // SystemId is compared on 17 bytes, the length of "CD-RTOS CD-BRIDGE".
  EXPECT_EQ(std::string(vcd.Identifiers[0].SystemId, 17), "CD-RTOS CD-BRIDGE");
  EXPECT_EQ(vcd.CdXa, 1);

  TOrvekVCDControl svcd(VCD_KIND_SVCD);
  EXPECT_EQ(Names(svcd.Root), (std::vector<std::string>{"EXT", "MPEG2", "SVCD"}));
  EXPECT_EQ(Names(Folder(svcd.Root, "SVCD")),
            (std::vector<std::string>{"ENTRIES.SVD", "INFO.SVD", "LOT.SVD", "PSD.SVD", "SEARCH.DAT", "TRACKS.SVD"}));
}

TEST(VcdLayout, TracksArePlacedBehindTheirPregapsAndMargins) {
  TOrvekVCDControl vcd(VCD_KIND_VCD20);
  EXPECT_EQ(vcd.AddTrack(FakeTrack(1000)), 0);
  EXPECT_EQ(vcd.AddTrack(FakeTrack(2000)), 1);
  // Each VCD track takes 152 sectors before its start, its packs, and 75 sectors after them: 152 +
  // 1000 + 75 + 152 = 1379, and 1379 + 2000 + 75 = 3454.
  EXPECT_EQ(vcd.Tracks[0]->TrackStart, 152u);
  EXPECT_EQ(vcd.Tracks[1]->TrackStart, 1379u);
  EXPECT_EQ(vcd.TrackAreaSectors, 3454u);
  OrvekISONodeTree *mpegav = Folder(vcd.Root, "MPEGAV");
  ASSERT_EQ(Names(mpegav), (std::vector<std::string>{"AVSEQ01.DAT", "AVSEQ02.DAT"}));
  auto *second = dynamic_cast<OrvekISOVCDNodeFile *>(mpegav->Children[1]);
  ASSERT_NE(second, nullptr);
  // The file's size counts 2048 bytes per pack, even though its sectors are Form 2.
  EXPECT_EQ(second->Size, 2000u * 2048);
  EXPECT_EQ(second->XaForm, 2);
  EXPECT_EQ(second->TrackNumber, 2u);

  // RemoveTrack hands the source back to the caller, who then owns it. The remaining track moves
  // up to sector 152 and is renamed AVSEQ01.DAT: 152 + 2000 + 75 = 2227.
  std::unique_ptr<TOrvekMPEGSource> removed(vcd.RemoveTrack(0));
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->PackCount, 1000u);
  EXPECT_EQ(vcd.Tracks[0]->TrackStart, 152u);
  EXPECT_EQ(vcd.TrackAreaSectors, 2227u);
  EXPECT_EQ(Names(mpegav), (std::vector<std::string>{"AVSEQ01.DAT"}));
  // Only one track is left, so index 1 is out of range and gives null.
  EXPECT_EQ(vcd.RemoveTrack(1), nullptr);

  TOrvekVCDControl svcd(VCD_KIND_SVCD);
  svcd.AddTrack(FakeTrack(1000));
  svcd.AddTrack(FakeTrack(2000));
  // A Super Video CD adds no 75-sector margin here: 152 + 1000 + 152 = 1304.
  EXPECT_EQ(svcd.Tracks[1]->TrackStart, 1304u);
  EXPECT_EQ(Names(Folder(svcd.Root, "MPEG2")), (std::vector<std::string>{"AVSEQ01.MPG", "AVSEQ02.MPG"}));
}

TEST(VcdLayout, AFullDiscRefusesThe99thTrack) {
  TOrvekVCDControl vcd(VCD_KIND_VCD20);
  for (int i = 0; i < TOrvekVCDControl::kMaxTracks; ++i)
    ASSERT_EQ(vcd.AddTrack(FakeTrack(1)), i);
  std::unique_ptr<TOrvekMPEGSource> extra(FakeTrack(1));
  // The 99th source is refused with -1 and stays with the caller, which is why it is held in a
  // unique_ptr.
  EXPECT_EQ(vcd.AddTrack(extra.get()), -1);
  EXPECT_EQ(vcd.Tracks.GetCount(), 98);
  EXPECT_EQ(Folder(vcd.Root, "MPEGAV")->Children.GetCount(), 98);
  // Even with 98 play lists, the PSD still fits in one 2048-byte sector.
  EXPECT_LE(vcd.GetPsdSize(), 2048u);
}

TEST(VcdDescriptors, PlayListsListIdsAndEntriesOfThreeTracks) {
  TOrvekVCDControl vcd(VCD_KIND_VCD20);
  const std::vector<uint8_t> emptyInfo = vcd.BuildInfo();
  // INFO.VCD carries the PSD size, 8, at offset 44.
  EXPECT_EQ(get_be32(emptyInfo.data() + 44), 8u);
  EXPECT_EQ(get_be16(emptyInfo.data() + 52), 1u);
  EXPECT_EQ(vcd.BuildPsd(), (std::vector<uint8_t>{0x1F, 0, 0, 0, 0, 0, 0, 0}));
  for (int i = 0; i < 3; ++i)
    vcd.AddTrack(FakeTrack(100));
  // The ISO track's length is the base for the entry addresses that are checked below.
  vcd.IsoTrackSectors = 300;
  const std::vector<uint8_t> psd = vcd.BuildPsd();
  // Three 16-byte play-list descriptors come first, then the 8-byte descriptor that an empty image
  // holds alone: 3 × 16 + 8 = 56.
  ASSERT_EQ(psd.size(), 56u);
  const uint16_t previous[3] = {0xFFFF, 0, 2};
  for (int i = 0; i < 3; ++i) {
    // The links count in 8-byte units, so 2, 4 and 6 are bytes 16, 32 and 48. The first list has
    // no predecessor (0xFFFF), and the last one's next link is the trailing 8-byte descriptor.
    EXPECT_EQ(get_be16(psd.data() + 16 * i + 4), previous[i]);
    EXPECT_EQ(get_be16(psd.data() + 16 * i + 6), 2 * i + 2);
    EXPECT_EQ(get_be16(psd.data() + 16 * i + 8), 6);
    EXPECT_EQ(get_be16(psd.data() + 16 * i + 14), i + 2);
  }
  const std::vector<uint8_t> lot = vcd.BuildLot();
  // The LOT uses the same 8-byte units: list 1 at 0 and list 3 at 4. Past the last list it is
  // filled with 0xFF.
  EXPECT_EQ(lot.size(), 65536u);
  EXPECT_EQ(get_be16(lot.data() + 2), 0);
  EXPECT_EQ(get_be16(lot.data() + 6), 4);
  EXPECT_EQ(lot[8], 0xFF);
  const std::vector<uint8_t> entries = vcd.BuildEntries();
  EXPECT_EQ(std::string(entries.begin(), entries.begin() + 8), "ENTRYVCD");
  EXPECT_EQ(get_be16(entries.data() + 10), 3);
  // Entry 1 is track 2 at 00:08:02. Worked: 300 ISO sectors plus 152 gives 452, and adding the
  // 150-sector offset gives 602 = 8 s × 75 + 2 frames.
  EXPECT_EQ(entries[12], 0x02);
  EXPECT_EQ(entries[13], 0x00);
  EXPECT_EQ(entries[14], 0x08);
  EXPECT_EQ(entries[15], 0x02);

  // The provider cuts a read at the end of the file.
  OrvekISONodeFile *info = static_cast<OrvekISONodeFile *>(Folder(vcd.Root, "VCD")->FindChild("INFO.VCD"));
  uint32_t length = 0;
  std::vector<uint8_t> buffer(2048);
  // Opening reports the file's length, 2048 bytes for INFO.VCD.
  ASSERT_EQ(VCDFileProvider(info, PROVIDER_OPEN, nullptr, 0, &length), 0);
  EXPECT_EQ(length, 2048u);
  // A request for 2048 bytes at offset 1024 returns only the 1024 bytes left before the end.
  ASSERT_EQ(VCDFileProvider(info, 1024, buffer.data(), 2048, &length), 0);
  EXPECT_EQ(length, 1024u);
  VCDFileProvider(info, PROVIDER_CLOSE, nullptr, 0, &length);
  OrvekISONodeFile *psdNode = static_cast<OrvekISONodeFile *>(Folder(vcd.Root, "VCD")->FindChild("PSD.VCD"));
  // A read on a node that was never opened fails with 1.
  EXPECT_EQ(VCDFileProvider(psdNode, 0, buffer.data(), 8, &length), 1); // read without an open
}

TEST(VcdDescriptors, SuperVideoCdTimesAndScanPoints) {
  TOrvekVCDControl svcd(VCD_KIND_SVCD);
  TOrvekMPEGSource *track = FakeTrack(500, 100.25);
  track->Height = 576;
  for (int k = 0; k < 5; ++k)
    track->AccessPoints.Add(_aps_data{uint32_t(k * 100), k * 25.0});
  svcd.AddTrack(track);
  // Scan points fall every half second: 100.25 s gives points at 0, 0.5 … 100.0, which is 201 in
  // all.
  EXPECT_EQ(svcd.GetScanPointCount(0), 201u);
  const std::vector<uint8_t> tracks = svcd.BuildTracks();
  // 100.25 s is written as 01:40:18 in BCD, since 0.25 s × 75 = 18.75 frames, kept as 18.
  EXPECT_EQ(tracks[11], 0x01);
  EXPECT_EQ(tracks[12], 0x40);
  EXPECT_EQ(tracks[13], 0x18);
  EXPECT_EQ(tracks[14] & 0x38, 0x38); // PAL
  const std::vector<uint32_t> points = svcd.GetTrackScanPoints(0);
  ASSERT_EQ(points.size(), 201u);
  EXPECT_EQ(points[0], 0u);
  EXPECT_EQ(points[50], 100u); // 25 s
  EXPECT_EQ(points[25], 0u);   // 12.5 s: equally near, the earlier stays
  EXPECT_EQ(svcd.BuildScanData().size(), svcd.GetScanDataSize());
  EXPECT_EQ(svcd.BuildSearch().size(), svcd.GetSearchSize());

  // At 6001.5 s, past 99 minutes, the minute and frame bytes top out at 0x99 and 0x74.
  track->Duration = 6001.5;
  const std::vector<uint8_t> scan = svcd.BuildScanData();
  EXPECT_EQ(scan[16], 0x00);
  EXPECT_EQ(scan[17], 0x01);
  EXPECT_EQ(scan[18], 0x37);
  const std::vector<uint8_t> longTracks = svcd.BuildTracks();
  EXPECT_EQ(longTracks[11], 0x99);
  EXPECT_EQ(longTracks[13], 0x74);
}

// Three MPEG-1 packs of 2324 bytes, each one video packet.
std::string ThreeVideoPacks() {
  std::string stream;
  for (int p = 0; p < 3; ++p) {
    std::string pack(2324, '\0');
    const uint8_t header[12] = {0, 0, 1, 0xBA, 0x21, 0, 1, 0, 1, 0x80, 0, 1};
    pack.replace(0, 12, reinterpret_cast<const char *>(header), 12);
    // The packet's length field covers the rest of the pack after the 12-byte pack header and
    // 6-byte packet header: 2324 − 18 = 2306.
    const uint16_t length = 2324 - 12 - 6;
    const uint8_t packet[6] = {0, 0, 1, 0xE0, uint8_t(length >> 8), uint8_t(length)};
    pack.replace(12, 6, reinterpret_cast<const char *>(packet), 6);
    // Each pack's payload is filled with 0x40 plus its index, so a sector read later shows which
    // pack it came from.
    for (size_t b = 18; b < pack.size(); ++b)
      pack[b] = char(0x40 + p);
    stream += pack;
  }
  return stream;
}

TEST(VcdBurnFiles, TheSectorMapHoldsEverySectorOfTheTrackArea) {
  ScratchDir dir;
  WriteWholeFile(dir / "three.mpg", ThreeVideoPacks());
  TOrvekVCDControl vcd(VCD_KIND_VCD20);
  auto *source = new TOrvekMPEGSource();
  ASSERT_EQ(source->OpenFile((dir / "three.mpg").c_str()), MPEG_OK);
  ASSERT_EQ(vcd.AddTrack(source), 0);
  ASSERT_EQ(source->PackCount, 3u);
  ASSERT_EQ(vcd.PrepareBurnFiles(dir.path().c_str()), 0);
  EXPECT_EQ(vcd.IsoTrackSectors, 300u);
  // The 230 records are 152 leading sectors, 30 before the data, the 3 packs, and 45 after them.
  // The data begins at record 182.
  EXPECT_EQ(vcd.MapRecords, 152u + 30 + 3 + 45);
  EXPECT_EQ(vcd.DiscSectors, 300u + 230);
  const std::string map = ReadWholeFile(dir / "tmp_vcdtrack.bin");
  ASSERT_EQ(map.size(), 230u * 24);
  auto record = [&](size_t i) { return reinterpret_cast<const uint8_t *>(map.data() + i * 24); };
  EXPECT_EQ(record(0)[2], 0x20);
  EXPECT_EQ(record(152)[0], 1);
  EXPECT_EQ(record(152)[2], 0x60);
  EXPECT_EQ(record(182)[1], 1);
  EXPECT_EQ(record(182)[2], 0x62);
  EXPECT_EQ(record(184)[2], 0x63); // the last data sector ends the record
  // Record 184 is the third pack (182 + 2), so it points 2 × 2324 = 4648 bytes into the MPEG file.
  EXPECT_EQ(get_le32(record(184) + 8), 1u);
  EXPECT_EQ(get_le64(record(184) + 12), 2u * 2324);

  // Across the end of the ISO track: its last sector, then the first pregap sector.
  std::vector<uint8_t> sectors(3 * TOrvekVCDControl::kDiscSectorBytes);
  // Sector 299 is the ISO track's last sector and 300 is the first of the track area. Byte 2 of
  // the pregap sector is 0x20, the same value as map record 0.
  EXPECT_EQ(vcd.ReadDiscSectors(299, sectors.data(), 2), 2u);
  const uint8_t *pregap = sectors.data() + TOrvekVCDControl::kDiscSectorBytes;
  EXPECT_EQ(std::vector<uint8_t>(pregap, pregap + 4), (std::vector<uint8_t>{0, 0, 0x20, 0}));
  EXPECT_EQ(std::count(pregap + 8, pregap + 2332, 0), 2324);
  EXPECT_EQ(vcd.ReadDiscSectors(300 + 182, sectors.data(), 1), 1u);
  // Sector 482 is the first pack's first data sector, and its payload bytes are 0x40.
  EXPECT_EQ(sectors[8 + 100], 0x40);
  // A read that starts at DiscSectors is past the end and returns 0 sectors.
  EXPECT_EQ(vcd.ReadDiscSectors(vcd.DiscSectors, sectors.data(), 1), 0u);
  vcd.CloseBurnFiles();
  // Once CloseBurnFiles has run, no sector can be read.
  EXPECT_EQ(vcd.ReadDiscSectors(0, sectors.data(), 1), 0u);
}

} // namespace

namespace {

TEST(VcdTrackNode, ExtractionWritesTheMpegFileOrARiffFileOfItsSectors) {
  ScratchDir dir;
  const std::string packs = ThreeVideoPacks();
  WriteWholeFile(dir / "three.mpg", packs);
  // Five raw sectors, the first two without payload.
  std::string raw(44, '\0');
  // The file is a 44-byte RIFF header followed by five 2352-byte sectors. Sectors 2 to 4 carry the
  // three packs at offset 24.
  for (int s = 0; s < 5; ++s) {
    std::string sector(2352, '\0');
    if (s >= 2)
      sector.replace(24, 2324, packs.substr(size_t(s - 2) * 2324, 2324));
    raw += sector;
  }
  raw.replace(0, 4, "RIFF");
  raw.replace(8, 8, "CDXAFmt ");
  put_le32(reinterpret_cast<uint8_t *>(raw.data()) + 16, 16);
  raw[20 + 4] = 0x15;
  raw[20 + 6] = 'X';
  raw[20 + 7] = 'A';
  raw.replace(36, 4, "data");
  put_le32(reinterpret_cast<uint8_t *>(raw.data()) + 40, 5 * 2352);
  WriteWholeFile(dir / "five.dat", raw);

  TOrvekVCDControl vcd(VCD_KIND_VCD20);
  auto *plain = new TOrvekMPEGSource();
  auto *riff = new TOrvekMPEGSource();
  ASSERT_EQ(plain->OpenFile((dir / "three.mpg").c_str()), MPEG_OK);
  ASSERT_EQ(riff->OpenFile((dir / "five.dat").c_str()), MPEG_OK);
  ASSERT_TRUE(riff->IsSectorBased());
  vcd.AddTrack(plain);
  vcd.AddTrack(riff);
  // The two sectors without payload are counted too, giving 5 packs.
  EXPECT_EQ(riff->PackCount, 5u);
  OrvekISONodeTree *mpegav = Folder(vcd.Root, "MPEGAV");
  const std::string out = dir / "out";
  ASSERT_TRUE(std::filesystem::create_directory(out));

  WriteWholeFile(out + "/AVSEQ01.mpg", "kept");
  // With 0 as the second argument, an existing file of that name is kept; with 1 it is replaced.
  EXPECT_EQ(mpegav->Children[0]->ExtractToDisk(out.c_str(), 0, nullptr, 0), 0);
  EXPECT_EQ(ReadWholeFile(out + "/AVSEQ01.mpg"), "kept");
  EXPECT_EQ(mpegav->Children[0]->ExtractToDisk(out.c_str(), 1, nullptr, 0), 0);
  EXPECT_TRUE(ReadWholeFile(out + "/AVSEQ01.mpg") == packs);

  ASSERT_EQ(mpegav->Children[1]->ExtractToDisk(out.c_str(), 1, nullptr, 0), 0);
  const std::string written = ReadWholeFile(out + "/AVSEQ02.mpg");
  // Only the three sectors carrying packs are written: 3 × 2352 = 7056 data bytes, and the RIFF
  // size is 7092 = 44 + 7056 − 8.
  ASSERT_EQ(written.size(), 44u + 3 * 2352);
  const auto *bytes = reinterpret_cast<const uint8_t *>(written.data());
  EXPECT_EQ(get_le32(bytes + 4), 7092u);
  EXPECT_EQ(get_le32(bytes + 40), 7056u);
  EXPECT_TRUE(written.substr(44) == raw.substr(44 + 2 * 2352));
}

} // namespace
