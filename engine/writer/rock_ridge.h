#pragma once
// Rock Ridge entries inside the System Use Sharing Protocol framework, as
// the ISO 9660 record writers put them into every directory record when the
// image's Rock Ridge setting is on. The fill functions write one entry each
// at a given address; BuildSystemUse makes the whole system-use area of one
// record and moves what does not fit into continuation areas.
#include <cstdint>

#include "engine/image/buffer_ptr.h"
#include "engine/image/susp.h"
#include "engine/writer/record_fit.h"

class OrvekISONodeObject;
class OrvekOuputControl;
class OrvekCDOuputControl;

// Entry lengths.
inline constexpr uint32_t kSuspSPBytes = 7;
inline constexpr uint32_t kSuspCEBytes = 28;
inline constexpr uint32_t kRockRidgeRRBytes = 5;
inline constexpr uint32_t kRockRidgePXBytes = kPxBytes;
inline constexpr uint32_t kRockRidgeSerialPXBytes = kPxSerialBytes;
inline constexpr uint32_t kRockRidgeTFBytes = 26;
// The longest "ER" made: the header and the longest identifier.
inline constexpr uint32_t kSuspERBytes = 18;
// An "NM" entry is this long plus its name.
inline constexpr uint32_t kRockRidgeNMHeaderBytes = 5;

// Flags of the "RR" entry: which Rock Ridge entries the record holds.
enum : uint8_t {
  RR_HAS_PX = 0x01,
  RR_HAS_PN = 0x02,
  RR_HAS_SL = 0x04,
  RR_HAS_NM = 0x08,
  RR_HAS_CL = 0x10,
  RR_HAS_PL = 0x20,
  RR_HAS_RE = 0x40,
  RR_HAS_TF = 0x80,
};

// "SP": check bytes BE EF, then how many bytes readers skip at the start of
// every other system-use area before the entries (a CD-XA field's 14).
void FillSuspSP(uint8_t *at, uint8_t skipped = 0);
// "PD": padding of length bytes (at least 4).
void FillSuspPD(uint8_t *at, uint32_t length);

// Bytes of the root's "." lead (below) with and without CD-XA fields.
inline constexpr uint32_t kRootLeadBytes = kSuspSPBytes;
inline constexpr uint32_t kRootLeadBytesXa = kSuspSPBytes + kXaFieldBytes;
// The start of the root's "." area, in front of what BuildSystemUse makes
// for it. Without CD-XA fields: "SP". With them (xaFields): "SP" telling
// readers to skip the 14-byte field of every other record, then 14 bytes of
// padding in two entries; the root's "." (and every ".." copied from it)
// then carries no CD-XA field of its own, since "SP" must open its area.
// Readers differ in where they resume in this record (at byte 7, 14 or 21
// of the area); entry boundaries lie at all three. Returns the length.
uint32_t FillRootSuspLead(uint8_t *at, bool xaFields);
// "ER" naming the Rock Ridge extension by the identifier given
// (RockRidgeExtensionId; identifier only, version 1). The root's "." area
// carries it: readers that go by the extension reference find no Rock Ridge
// without it. Returns the entry's length.
uint32_t FillSuspER(uint8_t *at, uint8_t extensionId = ER_RRIP_1991A);
// "CE": where the area continues (block, byte offset in it, length).
void FillSuspCE(uint8_t *at, uint32_t block, uint32_t offset, uint32_t length);
// "RR" with no flags; the builder sets them as entries are added.
void FillRockRidgeRR(uint8_t *at);
// "NM" with the name, cut on a character boundary to at most 250 bytes so
// the entry's length fits its byte. Returns the entry's length.
uint32_t FillRockRidgeNM(uint8_t *at, const char *name);
// One "NM" piece of length bytes (at most kRockRidgeNameBytes); continues:
// the name goes on in the next "NM" entry. Returns the entry's length.
uint32_t FillRockRidgeNMPiece(uint8_t *at, const char *piece, size_t length, bool continues);
// Names are kept to what a Linux file system holds: 255 bytes.
inline constexpr size_t kRockRidgeLongestName = 255;
// "PX" with the mode as the usual authoring tools make it for a disc anyone
// may read: 040555 for a folder, 0100444 for a file, and 0100555 for a file
// whose source could be run; one link; user and group 0. In its 36-byte
// form, or withSerial in its 44-byte form ending in serial. Returns the
// entry's length.
uint32_t FillRockRidgePX(uint8_t *at, bool folder, bool executable, bool withSerial = false, uint32_t serial = 0);
// "TF" with modify, access and attributes times, each the 6-byte node date
// (years since 1900, month, day, hour, minute, second) at offset 0.
void FillRockRidgeTF(uint8_t *at, const uint8_t *date);

// Builds the system-use area of node's record: "RR", "NM" (withName 1) or,
// for the root's ".", "ER", then the entries kept from the record node was
// read from, then "PX" and "TF" unless those were kept. The "ER" and a new
// "PX" take the Rock Ridge form of the image (RockRidgeExtensionId,
// RockRidgeSerials); a "PX" with a serial number takes the node's in the
// run. recordOffset is the length of the record in front of the area; the
// record may reach recordLimit (0: the default) before the rest goes into
// continuation areas, packed into the run's continuation sectors. Without a
// control the whole area is returned unsplit. Saving in place, the node's
// old continuation sectors go back to the image's allocator at its last
// build of the run. Returns 0, or the code of a failed continuation read
// (the area is complete without the entries that were still to be read),
// of a failed allocation (16) or write (1).
int BuildSystemUse(OrvekISONodeObject *node, OrvekOuputControl *control, uint32_t recordOffset, _bufferPtr<char> &out,
                   uint32_t &outLength, int withName, uint32_t recordLimit);

// The same for a layout into the virtual disc: continuation blocks are
// extents of the disc with a stored copy the entries are patched into.
// Nothing of the opened image is given back.
int BuildSystemUseForDisc(OrvekISONodeObject *node, OrvekCDOuputControl *control, uint32_t recordOffset,
                          _bufferPtr<char> &out, uint32_t &outLength, int withName, uint32_t recordLimit);
