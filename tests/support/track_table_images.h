#pragma once
// Discs described track by track, and the same disc written in the layout of
// each track-table format (CUE + BIN, CCD + IMG + SUB, MDS + MDF, NRG), so
// that tests read one disc through every container and compare.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct DiscTrack {
  uint32_t session = 1;
  bool audio = false;
  uint32_t start = 0; // absolute LBA of INDEX 01
  std::string raw;    // the track's sectors, 2352 bytes each
  // The last `pregap` sectors before start (held at the end of the track
  // before it, in the same session) are this track's pregap, from INDEX 00
  // on; every format writes them where it keeps a pregap.
  uint32_t pregap = 0;
  uint32_t Length() const { return uint32_t(raw.size() / 2352); }
};

// The tracks in order; track n is tracks[n - 1].
struct DiscModel {
  std::vector<DiscTrack> tracks;
  uint32_t Sessions() const;
  // End (exclusive LBA) of the session's last track.
  uint32_t LeadOut(uint32_t session) const;
  // The raw sector at lba; zeros where no track is.
  std::string RawSector(uint32_t lba) const;
};

// Mode 1 raw sectors around an ISO image's 2048-byte sectors, from lba on.
std::string EncodeDataTrack(const std::string &iso, uint32_t lba);
// Audio samples of a pattern seeded by seed.
std::string AudioTrack(uint32_t sectors, uint32_t seed);

// A disc whose first session starts with a data track and whose later
// sessions start 11400 sectors behind the lead-out of the one before, as
// a recorder lays them out. Audio tracks follow the data track at once.
DiscModel MakeDisc(const std::vector<DiscTrack> &tracks);
// The LBA at which a session following one that ends at leadOut starts.
inline uint32_t NextSessionStart(uint32_t leadOut) { return leadOut + 11400; }

// Each writes the disc in the format's layout into folder under name (the
// data files beside it) and returns the path to open.
std::string WriteCueImage(const DiscModel &disc, const std::string &folder, const std::string &name);
// The same sheet with a "REM LEAD-OUT mm:ss:ff" line after each session's
// last track but the disc's last, as the disc read writes it.
std::string WriteCueImageWithLeadOuts(const DiscModel &disc, const std::string &folder, const std::string &name);
// The same sheet without remarks over a BIN that keeps the sessions back to
// back, nothing of the runs between them stored (tracks ripped one by one
// and joined): each INDEX gives the track's stored sector.
std::string WriteCueImageBackToBack(const DiscModel &disc, const std::string &folder, const std::string &name);
// The sheets of the two layouts with the remarks that sheets made of one
// file per track keep when their files are joined: "REM LEAD-OUT" as the
// length of each session's lead-out (the run to the next session less the
// lead-in and pregap), and at the next session's opening "REM LEAD-IN
// 01:00:00" and "REM PREGAP 00:02:00".
std::string WriteCueImageWithLengthRemarks(const DiscModel &disc, const std::string &folder, const std::string &name);
std::string WriteCueImageBackToBackWithLengthRemarks(const DiscModel &disc, const std::string &folder,
                                                     const std::string &name);
// The sheet of a copy of a one-session disc begun 150 sectors before its
// first track, as some programs read a disc: the BIN holds the gap's zeros
// first, which the sheet gives to track 1 from its INDEX 00.
std::string WriteCueImageBegunEarly(const DiscModel &disc, const std::string &folder, const std::string &name);
std::string WriteCcdImage(const DiscModel &disc, const std::string &folder, const std::string &name);
// The same without INDEX 0 lines (their tracks start at INDEX 1), as many
// CCD images are written.
std::string WriteCcdImageWithoutIndexZero(const DiscModel &disc, const std::string &folder, const std::string &name);
std::string WriteMdsImage(const DiscModel &disc, const std::string &folder, const std::string &name);
// Gives track 1 of a CCD or MDS image written above a pregap of 0, as
// copies of a disc often record it: the .ccd an INDEX 0 line equal to its
// INDEX 1, the .mds's extra block of the track a pregap of 0.
void DropFirstTrackPregap(const std::string &imagePath);
// Mode 1 tracks stored as 2048-byte sectors, Mode 2 as 2336 (without sync
// and header), audio as 2352.
std::string WriteNrgImage(const DiscModel &disc, const std::string &folder, const std::string &name);

// A CUE sheet a burn refuses before anything is written, with its reason.
struct RefusedSheet {
  std::string path, why;
};
// Sheets one of whose tracks holds no sector, written into folder with
// their BINs: over that of `enhanced`, an Enhanced CD of two sound tracks
// of 225 and 300 sectors and a data session, kept back to back, session 2
// starting before session 1's last track, and where it starts; over that
// of `mixed`, a data track and sound, two tracks starting at one sector,
// and two in the wrong order.
std::vector<RefusedSheet> WriteSheetsWithTracksWithoutSectors(const std::string &folder, const DiscModel &enhanced,
                                                              const DiscModel &mixed);

// Cuts the data of an image one of the writers above made of a disc whose
// first track is Mode 1 to that track's first `keptSectors` sectors, as an
// interrupted copy leaves it: the .img or .mdf beside a .ccd or .mds is
// cut; an .nrg loses the sectors behind them but keeps its chunks (moved
// up, the footer pointing at them), so it still opens.
void CutImageData(const std::string &imagePath, uint32_t keptSectors);

} // namespace testsupport
