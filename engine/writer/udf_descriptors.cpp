/*
 * Lays out, at fixed byte offsets, the UDF structures a save writes: recognition sectors, the
 * volume descriptor block, the file set descriptor, anchors, file entries and file identifiers.
 * The builders fill fields with little-endian helpers and call MakeUdfTag once the fields are in
 * place, passing the sector the structure will sit at. Volume-level descriptors and anchors carry
 * absolute sectors. The file set descriptor's tag, and its address in the logical volume
 * descriptor, count blocks from the partition start in UdfVolumeFacts. The anchors and the logical
 * volume descriptor name the same places BuildUdfDescriptorBlock fills from DescriptorSector.
 */
#include "engine/writer/udf_descriptors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/text.h"
#include "engine/writer/record_fit.h"
#include "engine/image/udf_tag.h"
#include "platform/sector_geometry.h"

namespace {

// Tag identifiers (ECMA-167 3/7.2.1 and 4/7.2.1).
enum : uint16_t {
  kPrimaryVolume = 1,
  kAnchor = 2,
  kImplementationUse = 4,
  kPartition = 5,
  kLogicalVolume = 6,
  kUnallocatedSpace = 7,
  kTerminating = 8,
  kIntegrity = 9,
  kFileSet = 256,
  kFileIdentifier = 257,
  kFileEntry = 261,
};

// Descriptor lengths that the tags cover.
constexpr uint32_t kDescriptorBytes = 512;
// Each tag covers only its first so many bytes; the rest of the sector stays zero from the block's
// memset. 446 ends just after the six-byte partition map at 440, and 24 ends after the count of
// allocation descriptors at 20, which stays 0.
constexpr uint32_t kLogicalVolumeBytes = 446;
constexpr uint32_t kUnallocatedSpaceBytes = 24;
constexpr uint32_t kIntegrityBytes = 134;

constexpr const char *kImplementation = "*Orvek ISO Maker";
constexpr const char *kDomain = "*OSTA UDF Compliant";
constexpr uint8_t kOsClass = 5;
// Domain flags: the volume and the file set are write protected.
constexpr uint8_t kDomainFlags = 3;

// An entity identifier: flags 0, the identifier, the suffix bytes given.
void FillRegid(uint8_t *out, const char *identifier) {
  std::memset(out, 0, 32);
  // At most 23 identifier bytes go to offsets 1 to 23, so a longer identifier is cut. The flags
  // byte and the suffix bytes 24 to 31 stay zero for the callers to fill.
  std::memcpy(out + 1, identifier, std::min<size_t>(std::strlen(identifier), 23));
}
void FillImplementationId(uint8_t *out) {
  FillRegid(out, kImplementation);
  out[24] = kOsClass;
}
void FillDomainId(uint8_t *out) {
  FillRegid(out, kDomain);
  put_le16(out + 24, kUdfRevision);
  out[26] = kDomainFlags;
}

// CS0 with "OSTA Compressed Unicode" (64 bytes).
void FillCharspec(uint8_t *out) {
  static const char kOsta[] = "OSTA Compressed Unicode";
  std::memset(out, 0, 64);
  // sizeof minus 1 leaves out the string's terminating null; byte 0 and the bytes after the name
  // stay zero.
  std::memcpy(out + 1, kOsta, sizeof kOsta - 1);
}

void FillExtent(uint8_t *out, uint32_t length, uint32_t location) {
  put_le32(out, length);
  put_le32(out + 4, location);
}

void BuildPrimaryVolume(const UdfVolumeFacts &facts, uint8_t *d) {
  put_le32(d + 16, 0);
  put_le32(d + 20, 0);
  FillDString(d + 24, facts.Label.c_str(), 32, 16);
  put_le16(d + 56, 1);
  put_le16(d + 58, 1);
  put_le16(d + 60, 2);
  put_le16(d + 62, 2);
  put_le32(d + 64, 1);
  put_le32(d + 68, 1);
  char setId[16];
  // Writes the number as at least 8 uppercase hex digits, padded with spaces on the left when
  // shorter.
  std::snprintf(setId, sizeof setId, "%8X", facts.VolumeSetNumber);
  FillDString(d + 72, setId, 128, 8);
  FillCharspec(d + 200);
  FillCharspec(d + 264);
  MakeUdfTimestamp(d + 376, facts.RecordingTime);
  FillImplementationId(d + 388);
}

void BuildImplementationUse(const UdfVolumeFacts &facts, uint8_t *d) {
  put_le32(d + 16, 1);
  FillRegid(d + 20, "*UDF LV Info");
  put_le16(d + 44, kUdfRevision);
  d[46] = kOsClass;
  FillCharspec(d + 52);
  FillDString(d + 116, facts.Label.c_str(), 128, 16);
  FillImplementationId(d + 352);
}

void BuildPartition(const UdfVolumeFacts &facts, uint8_t *d) {
  put_le32(d + 16, 2);
  put_le16(d + 20, 1);
  put_le16(d + 22, 0);
  FillRegid(d + 24, "+NSR02");
  put_le32(d + 184, 1); // read-only
  put_le32(d + 188, facts.PartitionStart);
  put_le32(d + 192, facts.PartitionLength);
  FillImplementationId(d + 196);
}

void BuildLogicalVolume(const UdfVolumeFacts &facts, uint8_t *d) {
  put_le32(d + 16, 3);
  FillCharspec(d + 20);
  FillDString(d + 84, facts.Label.c_str(), 128, 16);
  put_le32(d + 212, kSectorBytes);
  FillDomainId(d + 216);
  // The file set is addressed as a block within the partition: FileSetSector 300 with
  // PartitionStart 257 gives block 43, the same value the file set descriptor is tagged with.
  FillLongAd(d + 248, kSectorBytes, facts.FileSetSector - facts.PartitionStart);
  put_le32(d + 264, 6);
  put_le32(d + 268, 1);
  FillImplementationId(d + 272);
  // Names the integrity sequence as four sectors from DescriptorSector + 32, where
  // BuildUdfDescriptorBlock puts the integrity descriptor and, one sector on, its terminator.
  FillExtent(d + 432, 4 * kSectorBytes, facts.DescriptorSector + 32);
  // One type 1 partition map: volume sequence number 1, partition 0.
  d[440] = 1;
  d[441] = 6;
  put_le16(d + 442, 1);
  put_le16(d + 444, 0);
}

void BuildIntegrity(const UdfVolumeFacts &facts, uint8_t *d) {
  MakeUdfTimestamp(d + 16, facts.RecordingTime);
  put_le32(d + 28, 1); // closed
  put_le64(d + 40, facts.NextUniqueId);
  put_le32(d + 72, 1);
  // 46 is the implementation-use length: the 32-byte identifier at 88, the file and directory
  // counts at 120 and 124, and the three revision fields up to byte 133. 88 + 46 = 134, which is
  // kIntegrityBytes.
  put_le32(d + 76, 46);
  put_le32(d + 80, 0);
  put_le32(d + 84, facts.PartitionLength);
  FillImplementationId(d + 88);
  put_le32(d + 120, facts.Files);
  put_le32(d + 124, facts.Directories);
  put_le16(d + 128, kUdfRevision);
  put_le16(d + 130, kUdfRevision);
  put_le16(d + 132, kUdfRevision);
}

} // namespace

void FillRecognitionDescriptor(uint8_t *sector, const char *identifier) {
  // The whole sector is zeroed, so byte 0 stays 0; exactly five identifier bytes are copied, so
  // the caller's identifier needs at least five.
  std::memset(sector, 0, kSectorBytes);
  std::memcpy(sector + 1, identifier, 5);
  sector[6] = 1;
}

void FillLongAd(uint8_t *out, uint32_t length, uint32_t block) {
  // Zeroed first, so everything past the block number stays 0, the partition reference number
  // included.
  std::memset(out, 0, 16);
  put_le32(out, length);
  put_le32(out + 4, block);
}

void BuildUdfDescriptorBlock(const UdfVolumeFacts &facts, uint8_t *block) {
  std::memset(block, 0, size_t(kUdfDescriptorBlockSectors) * kSectorBytes);
  struct Piece {
    void (*build)(const UdfVolumeFacts &, uint8_t *);
    uint16_t identifier;
    uint32_t length;
  };
  // The first five builders write 0 to 4 at offset 16 in this order, so reordering the pieces
  // means changing those numbers too.
  static const Piece kSequence[] = {
      {BuildPrimaryVolume, kPrimaryVolume, kDescriptorBytes},
      {BuildImplementationUse, kImplementationUse, kDescriptorBytes},
      {BuildPartition, kPartition, kDescriptorBytes},
      {BuildLogicalVolume, kLogicalVolume, kLogicalVolumeBytes},
      {[](const UdfVolumeFacts &, uint8_t *d) { put_le32(d + 16, 4); }, kUnallocatedSpace, kUnallocatedSpaceBytes},
      {[](const UdfVolumeFacts &, uint8_t *) {}, kTerminating, kDescriptorBytes},
  };
  const uint32_t v = facts.DescriptorSector;
  // Each piece is built once, copied 16 sectors on as the reserve sequence, and only then are both
  // copies tagged, each with the sector it sits at. With v = 100, the partition descriptor (i = 2)
  // is tagged at 102 and its copy at 118.
  for (uint32_t i = 0; i < std::size(kSequence); ++i) {
    uint8_t *main = block + i * kSectorBytes;
    uint8_t *reserve = main + 16 * kSectorBytes;
    kSequence[i].build(facts, main);
    std::memcpy(reserve, main, kSectorBytes);
    MakeUdfTag(main, v + i, kSequence[i].identifier, 0, kSequence[i].length);
    MakeUdfTag(reserve, v + 16 + i, kSequence[i].identifier, 0, kSequence[i].length);
  }
  // Behind both sequences, the integrity descriptor goes at v + 32 and a terminator at v + 33,
  // inside the extent the logical volume descriptor names.
  uint8_t *integrity = block + 32 * kSectorBytes;
  BuildIntegrity(facts, integrity);
  MakeUdfTag(integrity, v + 32, kIntegrity, 0, kIntegrityBytes);
  MakeUdfTag(integrity + kSectorBytes, v + 33, kTerminating, 0, kDescriptorBytes);
}

void BuildFileSetDescriptor(const UdfVolumeFacts &facts, const uint8_t *rootIcb, uint8_t *sector) {
  std::memset(sector, 0, kSectorBytes);
  MakeUdfTimestamp(sector + 16, facts.RecordingTime);
  put_le16(sector + 28, 3);
  put_le16(sector + 30, 3);
  put_le32(sector + 32, 1);
  put_le32(sector + 36, 1);
  FillCharspec(sector + 48);
  FillDString(sector + 112, facts.Label.c_str(), 128, 16);
  FillCharspec(sector + 240);
  FillDString(sector + 304, facts.Label.c_str(), 32, 16);
  std::memcpy(sector + 400, rootIcb, 16);
  FillDomainId(sector + 416);
  // The tag location is partition-relative, matching the file set address the logical volume
  // descriptor records at 248.
  MakeUdfTag(sector, facts.FileSetSector - facts.PartitionStart, kFileSet, 0, kDescriptorBytes);
}

void BuildTerminatingDescriptor(uint32_t location, uint8_t *sector) {
  std::memset(sector, 0, kSectorBytes);
  MakeUdfTag(sector, location, kTerminating, 0, kDescriptorBytes);
}

void BuildAnchor(uint32_t sector, uint32_t descriptorSector, uint8_t *out) {
  std::memset(out, 0, kSectorBytes);
  // The main sequence is at descriptorSector and the reserve 16 sectors later, each 16 sectors
  // long, just as BuildUdfDescriptorBlock places them.
  FillExtent(out + 16, 16 * kSectorBytes, descriptorSector);
  FillExtent(out + 24, 16 * kSectorBytes, descriptorSector + 16);
  MakeUdfTag(out, sector, kAnchor, 0, kDescriptorBytes);
}

// Sets only the fields written below and leaves every other byte of sector as it finds it.
uint32_t FillUdfFileEntry(uint8_t *sector, const UdfEntryFacts &facts, uint32_t location) {
  uint8_t *e = sector;
  put_le16(e + 20, 4); // strategy 4: one direct entry
  put_le16(e + 24, 1);
  e[27] = facts.FileType;
  // Long allocation descriptors, not relocatable, archive, contiguous.
  put_le16(e + 34, 0x231);
  put_le32(e + 36, 0xFFFFFFFF);
  put_le32(e + 40, 0xFFFFFFFF);
  put_le32(e + 44, 0x14A5); // read and execute for everyone
  put_le16(e + 48, facts.LinkCount);
  put_le64(e + 56, facts.Length);
  // The length is rounded up to whole blocks: with 2048-byte sectors, 5000 bytes take 3.
  put_le64(e + 64, (facts.Length + kSectorBytes - 1) / kSectorBytes);
  std::memcpy(e + 72, facts.Timestamp, 12);
  std::memcpy(e + 84, facts.Timestamp, 12);
  std::memcpy(e + 96, facts.Timestamp, 12);
  put_le32(e + 108, 1);
  FillImplementationId(e + 128);
  put_le64(e + 160, uint32_t(facts.UniqueId));
  // One descriptor per extent of at most kUdfMaxExtentBytes; an empty file
  // still records one of length 0 at its block.
  uint32_t descriptors = 0;
  uint64_t done = 0;
  do {
    // Each descriptor starts done / kSectorBytes blocks past FirstBlock. A length of twice
    // kUdfMaxExtentBytes plus 1 gives three descriptors, the last of 1 byte.
    const uint32_t piece = uint32_t(std::min<uint64_t>(facts.Length - done, kUdfMaxExtentBytes));
    FillLongAd(e + kUdfFileEntryFixedBytes + 16 * descriptors, piece, facts.FirstBlock + uint32_t(done / kSectorBytes));
    done += piece;
    ++descriptors;
  } while (done < facts.Length);
  // Descriptors take 16 bytes each; the tag and the return value cover the fixed part plus all of
  // them.
  put_le32(e + 172, 16 * descriptors);
  const uint32_t length = kUdfFileEntryFixedBytes + 16 * descriptors;
  MakeUdfTag(e, location, kFileEntry, 0, length);
  return length;
}

std::string UdfIdentifierName(const char *name) {
  const std::u16string wide = platform::Utf8ToUcs2(name ? name : "");
  // The name becomes UCS-2 with big-endian byte order, two bytes per character, before it is cut
  // to at most 254 bytes.
  std::string bytes(wide.size() * 2, '\0');
  platform::Ucs2ToBigEndian(wide, reinterpret_cast<uint8_t *>(bytes.data()));
  // The length byte counts the compression id too: 254 name bytes at most.
  bytes.resize(CutUcs2Be(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), 254));
  return bytes;
}

uint32_t FillUdfFileIdentifier(uint8_t *out, uint8_t characteristics, uint32_t icbBlock, const std::string &name) {
  // An empty name has no compression byte and an identifier length of 0. The total is rounded up
  // to a multiple of 4: fixed part plus identifier of 47 gives 48, and 48 stays 48.
  const uint32_t identifierLength = name.empty() ? 0 : uint32_t(name.size()) + 1;
  const uint32_t length = (kUdfIdentifierFixedBytes + identifierLength + 3) & ~3u;
  std::memset(out, 0, length);
  put_le16(out + 16, 1);
  out[18] = characteristics;
  out[19] = uint8_t(identifierLength);
  FillLongAd(out + 20, kSectorBytes, icbBlock);
  if (identifierLength) {
    // Compression id 16 marks the name as 16-bit characters, the form UdfIdentifierName produces.
    out[kUdfIdentifierFixedBytes] = 16;
    std::memcpy(out + kUdfIdentifierFixedBytes + 1, name.data(), name.size());
  }
  return length;
}

uint32_t UdfFileIdentifierLength(const uint8_t *fid) {
  // Recomputes the padded length from the stored identifier length at 19 and the
  // implementation-use length at 36. FillUdfFileIdentifier leaves the latter 0, so both compute
  // the same length.
  return (fid[19] + get_le16(fid + 36) + kUdfIdentifierFixedBytes + 3) & ~3u;
}

void TagUdfFileIdentifier(uint8_t *fid, uint32_t location) {
  MakeUdfTag(fid, location, kFileIdentifier, 0, UdfFileIdentifierLength(fid));
}
