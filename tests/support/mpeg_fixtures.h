#pragma once
// MPEG program streams for the Video CD tests, made by ffmpeg from its test
// picture and a tone, and the checks of the raw sectors a Video CD holds.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Writes folder/name: `seconds` of picture and tone for an ffmpeg target
// ("pal-vcd", "ntsc-vcd", "pal-svcd"); returns the path. A missing ffmpeg
// fails the test.
std::string MakeMpegFixture(const std::string &folder, const std::string &name, const std::string &target,
                            double seconds);

// Writes a RIFF CDXA file at path whose data chunk holds the stream as raw
// Form 2 sectors (2324 payload bytes each, the last one zero-filled).
void WriteRiffCdxa(const std::string &path, const std::string &stream);

// A one-second Video CD 2.0 made by vcdimager in folder (vcd.cue with
// vcd.bin), and what the peer's tools read of its MPEG file
// MPEGAV/AVSEQ01.DAT, which lies in Form 2 sectors.
struct PeerVideoCd {
  std::string cue;
  std::string bin;
  uint32_t listedSize = 0; // the file's size as vcd-info lists it
  std::string mpegFile;    // the 2324 bytes at offset 24 of each of its raw sectors
};
PeerVideoCd MakePeerVideoCd(const std::string &folder);

// Writes a copy of the disc's cue sheet at cue that names bin (in the
// sheet's folder) instead, so that the peers, which read a BIN only through
// a sheet, read a copy of the disc.
void WriteCueNaming(const PeerVideoCd &disc, const std::string &cue, const std::string &bin);

// What vcd-info lists of the ISO 9660 records of the Video CD that cue
// names, a row a record in name order: its path, kind, CD-XA attributes,
// owner ids, file number and sizes ("/MPEGAV/AVSEQ01.DAT;1 - ---2-xrxrxr 0
// 0 [fn 01] 346276 ( 305152)"), without the sector it starts at, which a
// save may change. The first row is vcd-info's line on the "CD-XA001"
// marker of the primary descriptor.
std::vector<std::string> VcdInfoRecords(const std::string &cue);

// The MPEG file of track 1 as vcdxrip rips it from the Video CD that cue
// names, in folder.
std::string VcdxripTrack(const std::string &cue, const std::string &folder);

// The CD in the emulated recorder's medium folder holds the Video CD whole:
// dumped as folder/burnt.bin with its sheet, its sectors equal the disc's
// BIN; the disc is closed; vcd-info finds `tracks` tracks and the disc's
// records, and vcdxrip rips the same MPEG file as from the disc's sheet.
void ExpectBurntVideoCd(const std::string &medium, const PeerVideoCd &disc, const std::string &folder, unsigned tracks);

// Numbers of the raw sectors of a raw Mode 2 image whose subheader marks
// them Form 2 and differ between the two images (or lie past the end of
// `after`).
std::vector<size_t> ChangedForm2Sectors(const std::string &before, const std::string &after);

// A raw Mode 2 sector: sync, BCD header with mode 2, and then by its
// subheader's Form 2 bit either a Form 2 EDC or a Form 1 EDC
// with P and Q parity that hold.
bool Mode2SectorVerifies(const uint8_t *sector);

} // namespace testsupport
