#pragma once
// VIDEO_TS folders for the DVD-Video tests: real ones authored by ffmpeg and
// dvdauthor, and small made-up ones whose IFO headers say what a test needs.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Authors a PAL VIDEO_TS folder below folder with ffmpeg and dvdauthor and
// returns the path of the VIDEO_TS folder. titleSets clips of one second
// each; withMenus adds a video manager menu and a menu in the first title
// set (the second set, if any, stays without menus).
std::string AuthorVideoTs(const std::string &folder, int titleSets, bool withMenus);

// A made-up title set: the sectors of its IFO, menu VOB (0: none) and title VOBs.
struct MadeUpTitleSet {
  uint32_t IfoSectors = 2;
  uint32_t MenuSectors = 0;
  std::vector<uint32_t> TitleVobSectors{5};
  bool Bup = true;
};

// What the made-up video manager declares and holds.
struct MadeUpVideoTs {
  uint32_t IfoSectors = 2; // at least 2: the table of titles is its sector 1
  uint32_t VobSectors = 0; // VIDEO_TS.VOB, 0: none
  bool Bup = true;
  uint32_t ExtraSetSectors = 0;   // declared beyond IFO + VOB + BUP
  int32_t LastIfoSectorDelta = 0; // added to the true last IFO sector in the header
  std::vector<MadeUpTitleSet> Sets{MadeUpTitleSet{}};
};

// Writes the folder's files into folder (made here) with headers that match
// layout (apart from the deliberate LastIfoSectorDelta); returns the path of
// VIDEO_TS.IFO. File contents are filler that names the file and sector.
std::string WriteMadeUpVideoTs(const std::string &folder, const MadeUpVideoTs &layout);

} // namespace testsupport
