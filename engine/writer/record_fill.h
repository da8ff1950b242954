#pragma once
// What the folder and file record writers share with the directory
// planner, which must know every record's length before anything is placed.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/image_node.h"

#include "engine/image/buffer_ptr.h"
#include "engine/writer/record_target.h"

// How one folder's records look; known before its children are written.
struct FolderPlan {
  bool root = false;
  bool joliet = false;
  bool rockRidge = false;
  bool ownXa = false;           // its own record carries the CD-XA field
  bool dotXa = false;           // its "." does (not the root's with Rock Ridge)
  std::string isoIdentifier;    // one zero byte for the root
  std::string jolietIdentifier; // the same
  _bufferPtr<char> dotArea{0};  // Rock Ridge area of "." (without the root's lead)
  uint32_t dotAreaLength = 0;
  uint32_t dotSystemUse = 0;  // bytes of "." behind its CD-XA field (root: with its lead), even
  uint32_t linkSystemUse = 0; // the same in the ".." records that copy "." (root: without "SP"), even
  uint32_t dotLength = 0;     // length of "."
  uint32_t dotDotLength = 0;  // length of ".." (the copy of the parent's ".")
};

// Builds node's Rock Ridge area for its record in a parent directory (with
// its name) and appends it to the record. 0 or the builder's error.
int AppendNamedSystemUse(RecordTarget &target, OrvekISONodeObject *node, uint8_t *record);
// Sorts a folder's children in the writers' order (stable).
void SortChildren(OrvekISONodeTree *folder);
// The names and flags of a folder's records.
void PlanFolderNames(OrvekISONodeTree *folder, OutputRunState &run, FolderPlan &plan);
// The "." and ".." lengths, building the "." Rock Ridge area through the
// target; parentLinkSystemUse is the parent's linkSystemUse (unused for
// the root). 0 or an error.
int PlanFolderDots(OrvekISONodeTree *folder, RecordTarget &target, uint32_t parentLinkSystemUse, FolderPlan &plan);
// A folder's own records in its parent's directories (or the root records).
int FillFolderRecords(OrvekISONodeTree *folder, RecordTarget &target, const FolderPlan &plan,
                      const DirectoryPlacement &places, uint8_t *isoSlot, uint8_t *jolietSlot);
// A file's records for data at start of size bytes; with plainData the
// file's Form 2 data went out as plain sectors (see AppendNodeXaField).
int FillFileRecords(OrvekISONodeFile *file, RecordTarget &target, uint32_t start, uint32_t size,
                    uint8_t extendedAttributeLength, uint8_t *isoSlot, uint8_t *jolietSlot, bool plainData = false);

// The extents a file's ISO 9660 and Joliet records name once its data is
// placed, when they are several: a file stored in several extents and kept
// where it lies names its own; other data of 4 GiB or more, which lies in
// one run (written anew, or kept where only a UDF tree named it), is cut
// into pieces of kMaxSectionBytes. Empty when one record names the data.
std::vector<FileSection> FileRecordSections(const OrvekISONodeFile *file, const OutputRunState &run);
// Why a file of 4 GiB or more cannot be written at the image's ISO level,
// naming it.
std::string TooLargeForLevelText(const OrvekISONodeObject *file);
// A new image below ISO 9660:1999 cannot name a file of 4 GiB or more (it
// needs several extents): ISO_ERR_FILE_TOO_LARGE with LastErrorText naming
// the first such file, or 0.
int RefuseFilesPastLevel(OrvekISOControl &image);
// How many records in each directory the file takes (known before its
// data is placed, for sizing the directories).
uint32_t FileRecordCount(const OrvekISONodeFile *file, const OutputRunState &run);
// The most bytes one record of a file cut into pieces names: whole
// sectors, below 4 GiB.
inline constexpr uint32_t kMaxSectionBytes = 0xFFFFF800u;

// Sizes every directory of the tree below root and places them, parents
// first, ISO 9660 directories before Joliet ones, into run.DirectoryPlaces.
// 0 or an error.
int PlaceDirectories(OrvekISONodeTree *root, RecordTarget &target);

// Whether a file under folder lies in Form 2 sectors whose payloads the
// image's container keeps whole (a Video CD's MPEG file): an output of
// 2048-byte sectors must then be laid out to take them whole, as a save
// does, rather than copy the container's 2048 bytes of each.
bool HoldsWholeForm2Files(const OrvekISONodeTree *folder);
