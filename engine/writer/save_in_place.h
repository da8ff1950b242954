#pragma once
// Saving in place: what the steps of OrvekISOControl::SaveInPlace share.
// The run keeps the image's own allocator, so file data already in the image
// stays where it is; only the fixed places that the new layout needs are
// freed, by moving the files that lie there.
#include <cstdint>
#include <vector>

#include "engine/image/Torvekisomemmgr.h"

class OrvekISOControl;
class OrvekOuputControl;

// True when the closed ranges [first1, last1] and [first2, last2] share a sector.
bool RangesOverlap(uint32_t first1, uint32_t last1, uint32_t first2, uint32_t last2);

// Sectors of the image that the old volume still refers to while the new
// one is being written. They stay reserved until the new volume descriptors
// are on disc, so a save that fails midway leaves the old volume whole.
class HeldSectors {
public:
  explicit HeldSectors(OrvekISOControl &image) : image_(image) {}
  // Sectors never held: the fixed places the new layout has to secure.
  void Exclude(uint32_t start, uint32_t count);
  // Holds [start, start + count) but for the excluded ranges: free sectors
  // are reserved, used runs (which their owners may give up during the
  // run) get a reference.
  void Hold(uint32_t start, uint32_t count);
  // Adds a reference to a used run; when releasing it later frees it,
  // usedSectors are taken off the image's count (what its owner would have
  // taken off had the run been freed at once).
  void HoldUsed(_SECTOR_EXTENT *extent, uint32_t usedSectors);
  // Holds the parts of the just freed [start, start + length) that lie
  // outside [first, last], the range that had to come free.
  void HoldOutside(uint32_t start, uint32_t length, uint32_t first, uint32_t last);
  // Gives everything back. Called once the new descriptors are written.
  void ReleaseAll();

private:
  struct Range {
    uint64_t start, end;
  };
  void HoldPiece(const Range &piece);
  // True when [start, end) meets an excluded range.
  bool Touches(uint64_t start, uint64_t end) const;

  struct Held {
    _SECTOR_EXTENT *extent;
    uint32_t usedSectors;
  };
  OrvekISOControl &image_;
  std::vector<Held> held_;
  std::vector<Range> excluded_;
};

// A run of sectors: the first and how many.
struct SectorSpan {
  uint32_t Start = 0;
  uint32_t Count = 0;
};

class OrvekISONodeFile;

// The files a save in place moved out of the new layout's fixed places,
// each with where it lay before. When the save fails and its writes are
// put back, the old places hold the data again and the copies are gone:
// the files are pointed at their old places again, so that the tree in
// memory reads what the image holds and a later save starts from it.
class FileMoves {
public:
  explicit FileMoves(OrvekISOControl &image) : image_(image) {}
  // Notes where file lies, before it is moved.
  void Note(const OrvekISONodeFile *file);
  // Points every moved file back at its old place, the latest move first,
  // and gives the copies back. The old places must be free again: the
  // fixed places and the holds of the save released.
  void Undo();

private:
  struct Section {
    uint32_t Start, Bytes;
    uint8_t AttributeSectors;
    SectorSpan Run; // the run the file held for it (Count 0: none)
  };
  struct Move {
    OrvekISONodeFile *File;
    uint32_t StartSector, SectorCount;
    uint8_t AttributeSectors; // the record's extended attribute length
    SectorSpan Run;           // the file's own run (Count 0: none)
    std::vector<Section> Sections;
    bool Udf; // read from UDF: its record and the runs of its pieces
    uint32_t EntryLength, EntryBlock;
    uint16_t PartitionRef;
    std::vector<SectorSpan> Pieces;
  };
  // The run [span] again: reserved when free, else one more reference to
  // the run there. Null when neither can be had.
  _SECTOR_EXTENT *Retake(const SectorSpan &span);

  OrvekISOControl &image_;
  std::vector<Move> moves_;
};

// Holds what the image's current volume refers to on disc: the directories
// and continuation areas of its ISO 9660 and Joliet trees, every file's
// data, the path tables, the boot catalog and boot image. The tree's own
// allocator no longer holds most of it (directories are given up when they
// are read), and the new layout must not write there before it replaces it.
// udfStructures (may be null) receives the sectors of the old UDF volume's
// own structures: descriptor sequences, integrity sequence, file set with
// its terminator, file entries, directory streams and anchors.
void HoldOldVolume(OrvekISOControl &image, HeldSectors &held, std::vector<SectorSpan> *udfStructures);

// The first sector of the opened image's UDF partition when it lies apart
// from the volume's own structures, as a new image's does: behind the anchor
// at 256, the only partition, with the file set at its first block. 0 when
// the image has no such volume.
uint32_t SeparateUdfPartition(OrvekISOControl &image);

// The first sector of the opened image's UDF descriptor block when it has
// the shape a save writes: the anchor at 256 names a main sequence of 16
// sectors and its reserve copy right behind it, and the logical volume
// descriptor names the integrity sequence of up to 4 sectors behind that
// (with fewer, the sectors behind it up to the block's end are free: called
// once the old volume is held). A new block of the same shape can then take
// its place. 0 otherwise.
uint32_t UdfDescriptorBlockInPlace(OrvekISOControl &image);
