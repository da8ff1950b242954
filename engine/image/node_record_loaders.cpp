// Filling a node from an on-disc ISO 9660/Joliet directory record or an Xbox
// directory entry. The caller has checked that the whole record lies in the
// bytes it holds; everything inside the record is checked here.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "platform/byte_order.h"
#include "engine/image/image_node.h"
#include "engine/image/iso_error.h"
#include "engine/image/iso_directory_record.h"
#include "engine/image/iso_file_time.h"
#include "engine/image/susp.h"
#include "engine/image/system_use_copy.h"
#include "platform/sector_geometry.h"

namespace {

// Xbox directory entry fields.
constexpr int kXboxStartOffset = 4;
constexpr int kXboxSizeOffset = 8;
constexpr int kXboxAttributeOffset = 12;
constexpr int kXboxNameLengthOffset = 13;
constexpr int kXboxNameOffset = 14;
constexpr uint8_t kXboxDirectory = 0x10;
constexpr uint8_t kXboxHidden = 0x02;
// The CD-XA attribute bit of a file in Mode 2 Form 2 sectors.
constexpr uint16_t kXaForm2Attribute = 0x1000;

// ISO 9660 and Joliet identifiers of files end in a version suffix (";1"),
// and an ISO 9660 name without an extension keeps the separating dot
// ("README.;1"); the node keeps the name as every reader shows it, without
// either. ';' is not a d-character, so an ISO 9660 name ends at its first
// one; a Joliet name may hold ';' itself, so only a trailing ";digits" goes.
std::string IdentifierName(const std::string &identifier, bool joliet) {
  std::string name = identifier.substr(0, identifier.find('\0'));
  std::string::size_type version = joliet ? name.rfind(';') : name.find(';');
  if (version != std::string::npos &&
      (!joliet || name.find_first_not_of("0123456789", version + 1) == std::string::npos))
    name.resize(version);
  if (name.size() > 1 && name.back() == '.')
    name.pop_back();
  return name;
}

// Xbox names may carry a version suffix too.
std::string WithoutVersion(const char *text, size_t length) {
  std::string name(text, strnlen(text, length));
  const std::string::size_type version = name.find(';');
  if (version != std::string::npos)
    name.resize(version);
  return name;
}

// The CD-XA system-use field at the start of the record's system-use area,
// or null without one (14 bytes: owner ids, attributes, "XA", file number).
const uint8_t *RecordXaField(const uint8_t *record, int length, int identifierLength) {
  const int start = int(DirRecordLength(uint32_t(identifierLength)));
  if (length - start < 14 || record[start + 6] != 'X' || record[start + 7] != 'A')
    return nullptr;
  return record + start;
}

} // namespace

int OrvekISONodeObject::LoadXboxEntry(const uint8_t *entry, int) {
  if (!entry)
    return ISO_ERR_BAD_FILE_ENTRY;
  Size = get_le32(entry + kXboxSizeOffset);
  SectorCount = SectorsFor(Size);
  StartSector = get_le32(entry + kXboxStartOffset);
  Name = Image->Arena.Text(
      WithoutVersion(reinterpret_cast<const char *>(entry + kXboxNameOffset), entry[kXboxNameLengthOffset]));
  State = 0;
  const int reserved = ReserveRecordedData(0);
  if (reserved != 0)
    return reserved;
  std::memset(Date, 0, sizeof Date);
  const uint8_t attributes = entry[kXboxAttributeOffset];
  Attributes = (attributes & kXboxDirectory) ? uint32_t(NODE_ATTR_FOLDER) : 0u;
  if (attributes & kXboxHidden)
    Attributes |= NODE_ATTR_HIDDEN;
  FinishRecordLoad();
  return 0;
}

int OrvekISONodeObject::LoadIsoRecord(const uint8_t *record, int) {
  if (!record || record[kDirRecordLength] < kDirRecordMinimum)
    return ISO_ERR_BAD_FILE_ENTRY;
  const int length = record[kDirRecordLength];
  const int identifierLength = record[kDirRecordIdentifierLength];
  if (int(kDirRecordIdentifier) + identifierLength > length)
    return ISO_ERR_BAD_FILE_ENTRY;

  Size = get_le32(record + kDirRecordDataLength);
  StartSector = get_le32(record + kDirRecordExtent);
  SectorCount = SectorsFor(Size);

  const SectorReader read = Image->MakeSectorReader();
  // A Rock Ridge name is the file's name as it was, ';' and all.
  std::string name;
  if (!(Image->RockRidgeRead && SuspReadName(record, read, name) == 0)) {
    const _bufferPtr<char> text = Image->ConvertImageText(record + kDirRecordIdentifier, identifierLength);
    name = IdentifierName(text.GetData(), Image->JolietPresent == 1 && Image->RockRidgeRead != 1);
  }
  Name = Image->Arena.Text(name);

  if (Image->RockRidgeRead) {
    // Continuation areas stay reserved so that a save does not overwrite them.
    for (_SECTOR_EXTENT *extent : ExtraExtents)
      Image->Allocator.Release(extent);
    ExtraExtents.Clear();
    std::vector<uint32_t> blocks;
    if (SuspContinuationBlocks(record, read, blocks) == 0) {
      for (uint32_t block : blocks) {
        _SECTOR_EXTENT *extent = nullptr;
        if (Image->Allocator.AllocateAt(&extent, block, 1, false) == 0 && extent)
          ExtraExtents.Add(extent);
      }
      uint32_t serial = 0;
      if (Image->RockRidgeSerials && SuspPxSerial(record, read, serial))
        Image->RockRidgeSerialsInUse.push_back(serial);
      // The system use area starts behind the identifier, at an even offset.
      const int systemUseStart = int(DirRecordLength(uint32_t(identifierLength)));
      if (length > systemUseStart) {
        uint8_t copy[kSystemUseRecordBytes];
        const size_t bytes = MakePackedSystemUseCopy(record, copy);
        SystemUse = Image->Arena.SharedBytes(copy, int(bytes));
      }
    }
  }

  // Names longer than 8.3 in the primary tree show the image's ISO level.
  if (Image->JolietPresent == 0 && Image->IsoLevel < 2) {
    const size_t nameLength = std::strlen(Name.GetData());
    if (nameLength >= 31)
      Image->IsoLevel = 2;
    else if (nameLength >= 13 && Image->IsoLevel < 1)
      Image->IsoLevel = 1;
  }

  State = 0;
  const int reserved = ReserveRecordedData(record[kDirRecordExtendedAttributeLength]);
  if (reserved != 0)
    return reserved;
  // The node keeps UTC: a date recorded at another offset from Greenwich
  // is moved to it, so that saving it again (at offset 0) keeps the time.
  std::memcpy(Date, record + kDirRecordDate, sizeof Date);
  if (record[kDirRecordDate + 6] != 0) {
    platform::FileTime time;
    if (ConvertIsoDateToFileTime(record + kDirRecordDate, &time) == 0)
      ConvertFileTimeToIsoDate(time, Date);
  }
  Attributes = record[kDirRecordFlags];
  std::memcpy(IsoRecord, record, sizeof IsoRecord); // length >= 34 was checked
  // Video CD readers tell the MPEG track files by the field's Form 2 bit;
  // a save writes the field again as it stands, and an image whose records
  // carry such fields gives them to its new entries too.
  RecordXaForm = RecordXaFileNumber = 0;
  RecordXaAttributes = 0;
  RecordXaOwner = 0;
  if (const uint8_t *xa = RecordXaField(record, length, identifierLength)) {
    RecordXaOwner = get_be32(xa);
    RecordXaAttributes = get_be16(xa + 4);
    RecordXaFileNumber = xa[8];
    RecordXaForm = (RecordXaAttributes & kXaForm2Attribute) ? 2 : 1;
    Image->XaRecords = 1;
  }
  FinishRecordLoad();
  return 0;
}

int OrvekISONodeObject::LoadIsoSections(const std::vector<const uint8_t *> &records, int flag) {
  if (records.empty())
    return ISO_ERR_BAD_FILE_ENTRY;
  // Name, date, attributes and system-use area come from the first record,
  // as does its extent's reservation; the other extents are reserved here.
  const int loaded = LoadIsoRecord(records.front(), flag);
  if (loaded != 0 || records.size() < 2)
    return loaded;
  // Sized once: g++ 12 at -O3 misjudges the bounds of a short vector
  // appended to. Entries not yet filled hold no extent.
  std::vector<FileSection> sections(records.size());
  sections[0].Extent = std::exchange(Extent, nullptr);
  // What was taken is given back when the chain is refused, so that the
  // failed node holds nothing.
  const auto refuse = [this, &sections](int code) {
    Sections.Make() = std::move(sections);
    ReleaseSections();
    for (_SECTOR_EXTENT *extent : ExtraExtents)
      Image->Allocator.Release(extent);
    ExtraExtents.Clear();
    return code;
  };
  // Every extent but the last ends on a sector end, so that the file is
  // its extents' bytes one after the other, as readers take them; data
  // that lies past the image, or extents of the file that overlap, tell a
  // damaged or crafted chain, whose file could not be read whole.
  uint64_t total = 0;
  const uint64_t imageSectors = Image->ImageSectorCount();
  std::vector<std::pair<uint64_t, uint64_t>> spans; // [first, end) of each extent that holds data
  for (size_t i = 0; i < records.size(); ++i) {
    const uint8_t *record = records[i];
    FileSection &section = sections[i];
    section.Start = get_le32(record + kDirRecordExtent);
    section.Bytes = get_le32(record + kDirRecordDataLength);
    section.AttributeSectors = record[kDirRecordExtendedAttributeLength];
    if (i + 1 < records.size() && section.Bytes % kSectorBytes != 0)
      return refuse(ISO_ERR_BAD_FILE_ENTRY);
    total += section.Bytes;
    if (section.Bytes == 0)
      continue;
    const uint64_t end = uint64_t(section.Start) + section.AttributeSectors + SectorsFor(section.Bytes);
    if (end > 0xFFFFFFFFu || (imageSectors != 0 && end > imageSectors))
      return refuse(ISO_ERR_PAST_IMAGE_END);
    spans.emplace_back(section.Start, end);
  }
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i)
    if (spans[i].first < spans[i - 1].second)
      return refuse(ISO_ERR_BAD_FILE_ENTRY);
  for (size_t i = 1; i < sections.size(); ++i) {
    FileSection &section = sections[i];
    if (section.Bytes == 0)
      continue;
    const int reserved = ReserveImageSectors(section.Start, SectorsFor(section.Bytes) + section.AttributeSectors);
    section.Extent = std::exchange(Extent, nullptr);
    if (reserved != 0)
      return refuse(reserved);
  }
  Size = total;
  StartSector = sections[0].Start;
  SectorCount = SectorsFor(total);
  Attributes &= ~uint32_t(kDirRecordMultiExtentFlag);
  Sections.Make() = std::move(sections);
  return 0;
}
