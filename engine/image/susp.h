#pragma once
// System Use Sharing Protocol entries of ISO 9660 directory records, as Rock
// Ridge uses them: detection, names, continuation areas. Every function takes
// a record whose byte 0 is its length and never reads beyond that length;
// continuation areas are read through a SectorReader, must lie inside their
// one block, and a chain of them is bounded and may not revisit an area.
// A CD-XA field at the start of a system use area is skipped (as the root's
// "SP" entry tells readers to) before entries are looked for.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/image/sector_reader.h"

// Rock Ridge names are cut to fewer bytes than this: a name that a Linux
// file system can hold (255 bytes) is kept whole.
inline constexpr size_t kRockRidgeNameLimit = 256;
// Continuation areas followed for one record at most.
inline constexpr int kMaxContinuationAreas = 32;
// Every SUSP entry has a four-byte header: signature, length, version.
inline constexpr size_t kSuspEntryHeader = 4;

// True when the entry carries the two-letter signature.
inline bool SuspEntryIs(const uint8_t *entry, const char *signature) {
  return entry[0] == uint8_t(signature[0]) && entry[1] == uint8_t(signature[1]);
}

// Where one continuation ("CE") entry points.
struct ContinuationArea {
  uint32_t Block = 0;
  uint32_t Offset = 0;
  uint32_t Length = 0;
};

// The system use area of a directory record: from 33 + identifier length
// (rounded up to an even offset) to the record length. False when the record
// is shorter than 34 bytes or its identifier runs past its end.
bool SystemUseBounds(const uint8_t *record, size_t &begin, size_t &end);

// Where the SUSP entries of a record lie: its system use area without a
// CD-XA field that opens it (14 bytes, "XA" at its bytes 6 and 7; SUSP
// signatures are two capitals, the field's group id is not). False as for
// SystemUseBounds.
bool SuspEntryBounds(const uint8_t *record, size_t &begin, size_t &end);
// Bytes of the CD-XA field that opens a system use area of size bytes: 14,
// or 0 when the area does not open with one.
size_t SuspXaFieldBytes(const uint8_t *area, size_t size);

// Calls visit(entry, length) for every SUSP entry of the record ("CE"
// included), then of each continuation area that the last valid "CE" of an
// area names, until visit answers false. An area ends at "ST" or at an entry
// shorter than its header or longer than the bytes left; the chain ends at
// kMaxContinuationAreas or at an area met before. Returns 0 (also when visit
// stopped), or the code of a continuation read that failed.
using SuspVisitor = std::function<bool(const uint8_t *entry, size_t length)>;
int SuspForEachEntry(const uint8_t *record, const SectorReader &read, const SuspVisitor &visit);

// True for an "ER" entry whose extension identifier names Rock Ridge
// (RRIP 1.09/1.10 "RRIP_1991A", RRIP 1.12 "IEEE_P1282" or "IEEE_1282").
bool SuspNamesRockRidge(const uint8_t *entry, size_t length);

// Reads a CE entry (at least 28 bytes). False when it is too short or its
// area does not lie wholly inside its block.
bool ParseContinuationEntry(const uint8_t *entry, size_t length, ContinuationArea &area);

// True when the root directory's "." record announces Rock Ridge: a valid
// "SP" entry (if one leads) followed by "RR", or, as RRIP 1.12 writers record
// it, an "ER" entry naming the Rock Ridge extension, in the record or its
// continuation areas. With badSp, also whether a leading "SP" failed its
// check while the entries behind it announce Rock Ridge: a damaged record,
// not an image without Rock Ridge.
bool SuspDetectRockRidge(const uint8_t *dotRecord, const SectorReader &read, bool *badSp = nullptr);

// How an image's Rock Ridge records are written, which a save keeps:
// readers refuse an image whose records disagree. The extension identifier
// its "ER" names, and whether its "PX" entries carry the file serial number
// (44 bytes, as the later versions define it, rather than 36). Writers do
// not always pair them as the versions do: a "PX" of 44 bytes is found
// under "RRIP_1991A" too.
enum RockRidgeExtensionId : uint8_t { ER_RRIP_1991A = 0, ER_IEEE_P1282 = 1, ER_IEEE_1282 = 2 };
struct RockRidgeForm {
  uint8_t ExtensionId = ER_RRIP_1991A;
  bool Serials = false;
};
// PX lengths without and with the serial number.
inline constexpr size_t kPxBytes = 36;
inline constexpr size_t kPxSerialBytes = 44;
// The text of an extension identifier.
const char *RockRidgeExtensionText(uint8_t id);

// The form of the root's "." record (with its continuation areas): the
// identifier of its "ER" naming Rock Ridge, and the length of its first
// "PX"; without a "PX", serials when the identifier is a later version's.
RockRidgeForm SuspRockRidgeForm(const uint8_t *dotRecord, const SectorReader &read);

// The file serial number of a 44-byte "PX" among the record's entries and
// its continuation areas; false when it has none.
bool SuspPxSerial(const uint8_t *record, const SectorReader &read, uint32_t &serial);

// Damage of a root directory's "." record that keeps Rock Ridge from being
// looked for or found: the record cannot be read (its sector, or a length
// too short for the record), or its "SP" fails its check while the entries
// behind it announce Rock Ridge.
enum class RootRecordDamage { None, Unreadable, BadSpCheck };

// Reads the first sector of the root directory named by the 34-byte root
// record of a volume descriptor and runs SuspDetectRockRidge on its first
// record. False when the sector cannot be read or holds no usable record.
// With form, also SuspRockRidgeForm of that record when it is found; with
// damage, what of the above kept it from being found.
bool DetectRockRidgeAtRoot(const uint8_t *rootRecord, const SectorReader &read, RockRidgeForm *form = nullptr,
                           RootRecordDamage *damage = nullptr);

// Assembles the Rock Ridge name of a record from its "NM" entries, following
// continuation areas. Returns 0 with the name, or 1 when the record yields
// none (no NM content, an "RE" entry, an "RR" entry without the NM flag, or a
// bad "SP" entry). A name that would reach kRockRidgeNameLimit bytes is cut
// on a UTF-8 character boundary below it, and later NM pieces are dropped;
// a character cut short at the end (a lost last piece) is dropped too.
int SuspReadName(const uint8_t *record, const SectorReader &read, std::string &name);

// Lists the block of every continuation area the record leads to, in chain
// order, reading each. Returns 0, 1 for an "SP" entry without its check
// bytes, or the read's code.
int SuspContinuationBlocks(const uint8_t *record, const SectorReader &read, std::vector<uint32_t> &blocks);

// What deep-directory relocation left in a record. A directory too deep for
// ISO 9660 is moved up (into a relocation folder); where it was, a file
// record with "CL" names the block of its "." record, and its own record in
// the new place carries "RE".
struct RelocationLinks {
  bool ChildLink = false; // "CL": the record stands for the directory at ChildBlock
  uint32_t ChildBlock = 0;
  bool Relocated = false; // "RE": the record is the moved directory itself
};

// The relocation entries of a record and its continuation areas; the first
// "CL" of 12 bytes or more counts. Nothing is found where the walk fails.
RelocationLinks SuspRelocationLinks(const uint8_t *record, const SectorReader &read);

// Cuts every "NM" entry out of the record's system use area in place and
// lowers the record length byte by their lengths.
void SuspStripNames(uint8_t *record);
