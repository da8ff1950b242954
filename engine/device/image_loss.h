#pragma once
// What an image holds that a road would drop or cut: the one answer every
// road asks before it writes anything (the burns of an image file and of
// the open image, Save and Save As, the conversions), whatever reader the
// image is opened with: a CUE sheet, a BIN bare or with the sheet beside
// it, a CIF of raw sectors, a track-table image (CCD, MDS, NRG) or a disc
// in a drive. A road that does not ask it, or asks a reader of one kind
// alone, drops a data + audio CD's sound without a word.
#include <string>
#include <vector>

class OrvekISOControl;
class ScanWatch;

// Where the image goes, by what the road keeps of a CD's sectors.
enum class ImageRoad {
  // Burnt onto a CD as its tracks: keeps whatever a CD holds.
  TracksOntoCd,
  // Burnt as it stands onto a DVD, whose sectors hold 2048 bytes each:
  // audio tracks would be cut to data. An image file's Form 2 sectors (a
  // Video CD's MPEG files) would be cut too; the open image lays files
  // that hold them out whole.
  SectorsOntoDvd,
  // Laid out anew as one data track from the image's files (Save As ISO, a
  // save in place, the burn of an edited image): audio tracks are no files
  // and are left out; Form 2 files are laid out whole.
  LaidOut,
  // Converted into one track of 2048-byte sectors (any format to ISO or
  // BIN, BIN to ISO): audio tracks and Form 2 sectors are cut, as the
  // image's reader serves them. A reader that serves a BIN from its volume
  // on holds nothing of the sound before it: those tracks are left out.
  Converted,
};

// What a road would drop or cut of an image.
struct SectorsBeyondData {
  bool Form2Sectors = false;    // Mode 2 Form 2 sectors would be cut
  std::vector<int> AudioTracks; // the numbers of the audio tracks that would be lost
  // Of AudioTracks, those a conversion leaves out whole rather than cutting
  // them: a BIN's music before its data track (an Enhanced CD, or the sound
  // in the stored gap of a copy begun early), where the output starts at
  // the volume. The rest of AudioTracks lie behind it and are cut.
  std::vector<int> LeftOutTracks;
  // ISO_ERR_READ when a read the answer needs failed (twice: each is tried
  // once more, as a flaky disk fails a read now and then); Failure then
  // names the file and the sector, and the rest is no answer.
  int Error = 0;
  std::string Failure;
  // The watch the asker gave stopped the look: no answer either.
  bool Stopped = false;

  bool Drops() const { return Form2Sectors || !AudioTracks.empty(); }
  // AudioTracks but LeftOutTracks: those a conversion cuts.
  std::vector<int> CutTracks() const;
};

// What road would drop of the image file at path, opened here with the
// reader its name calls for. Nothing for a file that does not open as an
// image: the road itself says why. A watch, when given, is told how far the
// looks through the raw sectors have come and may stop them.
SectorsBeyondData WhatRoadDrops(const char *path, ImageRoad road, ScanWatch *watch = nullptr);
// The same of the open image, through the reader it was opened with: an
// edited image is asked too, since its audio tracks stay where they were.
SectorsBeyondData WhatRoadDrops(const OrvekISOControl &image, ImageRoad road);
