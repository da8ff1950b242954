// Writing one folder: its subtree first (depth first, children in sort
// order), then its ISO 9660 directory and, with a Joliet tree, its Joliet
// directory into the places decided for them beforehand; its path-table
// records; the "." record of each directory into the ".." places of its
// child folders; and last its own record into the slot its parent (or, for
// the root, the caller) handed it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/byte_order.h"
#include "engine/writer/directory_buffer.h"
#include "engine/writer/directory_record.h"
#include "engine/image/iso_directory_record.h"
#include "engine/image/path_tables.h"
#include "engine/writer/record_fill.h"
#include "engine/writer/record_fit.h"
#include "engine/writer/rock_ridge.h"
#include "engine/writer/udf_xbox_nodes.h"
#include "engine/writer/xa_field.h"

namespace {

// "." and ".." without system-use fields; a Joliet directory's two records.
constexpr uint32_t kDotRecordBytes = 34;

uint32_t RoundEven(uint32_t n) { return (n + 1) & ~1u; }

// Whether the "." record of folder (and so the ".." records copied from it)
// carries the CD-XA field. Readers look for "SP" only at the very start of
// the root's "." area, so with Rock Ridge that one record goes without the
// field; its "SP" tells them to skip the field in every other record.
bool DotCarriesXa(const OrvekISONodeTree *folder) {
  return CarriesXaField(folder) && !(folder->Parent == nullptr && folder->Image->RockRidge != 0);
}

// Appends a path-table record at depth level; returns its index there, or
// -1 (the record deleted) when the level is full.
int AppendPathRecord(PathLevels &levels, uint32_t level, const std::string &identifier, uint16_t parentIndex,
                     _RAW_PATH_ISO **out) {
  while (uint32_t(levels.GetCount()) <= level)
    levels.Add(_Array<_RAW_PATH_ISO *>(512));
  auto *record = new _RAW_PATH_ISO;
  FillRawPathRecord(*record, 0, parentIndex, reinterpret_cast<const uint8_t *>(identifier.data()),
                    uint8_t(identifier.size()));
  const int index = levels[int(level)].Add(record);
  if (index < 0)
    delete record;
  *out = index < 0 ? nullptr : record;
  return index;
}

// The "." record of the ISO 9660 directory at the start of its buffer.
void FillDotRecord(OrvekISONodeTree *folder, const FolderPlan &plan, const PlacedSectors &run, uint8_t *dot) {
  const RecordFields fields{run.Start, run.Count * DirectoryBuffer::kSectorBytes, folder->Date, RECORD_FLAG_DIRECTORY,
                            0};
  FillDirectoryRecord(dot, fields, &kDotIdentifier, 1);
  if (plan.dotXa)
    AppendNodeXaField(dot, folder);
  if (plan.rockRidge) {
    std::vector<uint8_t> area;
    if (plan.root) {
      area.resize(kRootLeadBytesXa);
      area.resize(FillRootSuspLead(area.data(), plan.ownXa));
    }
    const auto *built = reinterpret_cast<const uint8_t *>(plan.dotArea.GetData());
    area.insert(area.end(), built, built + plan.dotAreaLength);
    AppendSystemUse(dot, area.data(), uint32_t(area.size()));
  }
}

// Makes a record name one extent of a file stored in several, flagged
// multi-extent when more follow.
void NameSection(uint8_t *record, const FileSection &section, bool more) {
  record[kDirRecordExtendedAttributeLength] = section.AttributeSectors;
  put_both32(record + kDirRecordExtent, section.Start);
  put_both32(record + kDirRecordDataLength, section.Bytes);
  record[kDirRecordFlags] = uint8_t(more ? record[kDirRecordFlags] | kDirRecordMultiExtentFlag
                                         : record[kDirRecordFlags] & ~kDirRecordMultiExtentFlag);
}

// A file whose records name several extents: its record just settled at
// `at` names the first, and copies of it behind name the others, each
// with the same name and system-use area, all but the last flagged.
void AddSectionRecords(DirectoryBuffer &buffer, uint32_t at, const std::vector<FileSection> &sections) {
  const std::vector<uint8_t> record(buffer.Data() + at, buffer.Data() + at + buffer.Data()[at]);
  NameSection(buffer.Data() + at, sections[0], true);
  for (size_t i = 1; i < sections.size(); ++i) {
    uint8_t *next = buffer.Next();
    std::memcpy(next, record.data(), record.size());
    NameSection(next, sections[i], i + 1 < sections.size());
    buffer.Settle();
  }
}

// Writes the children into the two directory buffers, noting the Video CD
// tracks among them. Returns the first child's failure.
int WriteChildren(OrvekISONodeTree *folder, RecordTarget &target, const FolderPlan &plan, DirectoryBuffer &iso,
                  DirectoryBuffer &joliet, std::vector<_VIRTUAL_OBJECT_CONTROL> &tracks) {
  SortChildren(folder);
  for (OrvekISONodeObject *child : folder->Children) {
    const int written = target.WriteChild(child, iso.Next(), plan.joliet ? joliet.Next() : nullptr);
    if (written != 0)
      return written;
    const uint32_t isoAt = iso.Settle();
    const uint32_t jolietAt = plan.joliet ? joliet.Settle() : 0;
    if (!child->IsFolder()) {
      const std::vector<FileSection> sections = FileRecordSections(static_cast<OrvekISONodeFile *>(child), target.Run);
      if (sections.size() >= 2) {
        AddSectionRecords(iso, isoAt, sections);
        if (plan.joliet)
          AddSectionRecords(joliet, jolietAt, sections);
      }
    }
    if (child->VcdTrack == 1)
      tracks.push_back(_VIRTUAL_OBJECT_CONTROL{child, isoAt, jolietAt});
  }
  return 0;
}

// The ".." record that copies a directory's "." record: with ".." as its
// identifier and, for the root, without the "SP" entry, which belongs in
// the root's "." alone (readers refuse an image that repeats it). What
// follows "SP" in the root's lead is kept: it is the padding that readers
// skip in every record but the root's ".".
std::vector<uint8_t> MakeDotDotRecord(const FolderPlan &plan, const uint8_t *dot) {
  std::vector<uint8_t> link(dot, dot + plan.dotLength);
  if (plan.root && plan.rockRidge) {
    const uint32_t fixed = plan.dotLength - plan.dotSystemUse;
    link.erase(link.begin() + fixed, link.begin() + fixed + kSuspSPBytes);
    link.resize(fixed + plan.linkSystemUse, 0);
    link[0] = uint8_t(link.size());
  }
  link[kDirRecordIdentifier] = kDotDotIdentifier;
  return link;
}

// Writes the ".." record into the ".." place of every child folder.
int PatchChildLinks(RecordTarget &target, const _Array<ParentLink> &links, const uint8_t *link, uint32_t length) {
  for (const ParentLink &place : links) {
    const int result = target.PatchLink(place, link, length);
    if (result != 0)
      return result;
  }
  return 0;
}

} // namespace

int AppendNamedSystemUse(RecordTarget &target, OrvekISONodeObject *node, uint8_t *record) {
  _bufferPtr<char> area(0);
  uint32_t length = 0;
  const int built = target.BuildSystemUse(node, record[0], 1, area, length);
  if (built == 0)
    AppendSystemUse(record, area.GetData(), length);
  return built;
}

void SortChildren(OrvekISONodeTree *folder) {
  // 8.3 names at the first ISO level, long names otherwise.
  SortChildrenByName(folder, folder->Image->IsoLevel <= 0);
}

void PlanFolderNames(OrvekISONodeTree *folder, OutputRunState &run, FolderPlan &plan) {
  const OrvekISOControl *image = folder->Image;
  plan.root = folder->Parent == nullptr;
  plan.joliet = image->JolietPresent != 0;
  plan.rockRidge = image->RockRidge != 0;
  plan.ownXa = CarriesXaField(folder);
  plan.dotXa = DotCarriesXa(folder);
  if (plan.root) {
    plan.isoIdentifier.assign(1, char(kDotIdentifier));
    plan.jolietIdentifier.assign(1, char(kDotIdentifier));
  } else {
    plan.isoIdentifier = MakeIsoIdentifier(run, folder, false, IsoIdentifierRoom(plan.ownXa, plan.rockRidge));
    plan.jolietIdentifier = MakeJolietIdentifier(run, folder);
  }
}

int PlanFolderDots(OrvekISONodeTree *folder, RecordTarget &target, uint32_t parentLinkSystemUse, FolderPlan &plan) {
  PlanFolderNames(folder, target.Run, plan);
  const uint32_t dotFixed = kDotRecordBytes + (plan.dotXa ? kXaFieldBytes : 0);
  plan.dotSystemUse = 0;
  if (plan.rockRidge) {
    // The root's lead ("SP" and its padding) lies in front of the area, so
    // the area is built as starting behind it: a split into a continuation
    // area then still keeps the record within its limit.
    const uint32_t lead = plan.root ? (plan.ownXa ? kRootLeadBytesXa : kRootLeadBytes) : 0;
    const int built = target.BuildSystemUse(folder, dotFixed + lead, 0, plan.dotArea, plan.dotAreaLength);
    if (built != 0)
      return built;
    plan.dotSystemUse = RoundEven(lead + plan.dotAreaLength);
    plan.linkSystemUse = plan.root ? RoundEven(lead - kSuspSPBytes + plan.dotAreaLength) : plan.dotSystemUse;
  }
  plan.dotLength = dotFixed + plan.dotSystemUse;
  if (plan.root) {
    plan.dotDotLength = dotFixed + plan.linkSystemUse;
  } else {
    plan.dotDotLength = kDotRecordBytes + (DotCarriesXa(folder->Parent) ? kXaFieldBytes : 0) + parentLinkSystemUse;
  }
  return 0;
}

int FillFolderRecords(OrvekISONodeTree *folder, RecordTarget &target, const FolderPlan &plan,
                      const DirectoryPlacement &places, uint8_t *isoSlot, uint8_t *jolietSlot) {
  const uint8_t flags = RECORD_FLAG_DIRECTORY | ((folder->Attributes & NODE_ATTR_HIDDEN) ? RECORD_FLAG_HIDDEN : 0);
  if (isoSlot) {
    const RecordFields fields{places.Iso.Start, places.Iso.Count * DirectoryBuffer::kSectorBytes, folder->Date, flags,
                              0};
    FillDirectoryRecord(isoSlot, fields, plan.isoIdentifier);
    if (!plan.root && plan.ownXa)
      AppendNodeXaField(isoSlot, folder);
    if (!plan.root && plan.rockRidge) {
      const int built = AppendNamedSystemUse(target, folder, isoSlot);
      if (built != 0)
        return built;
    }
  }
  if (jolietSlot && plan.joliet) {
    const RecordFields fields{places.Joliet.Start, places.Joliet.Count * DirectoryBuffer::kSectorBytes, folder->Date,
                              flags, 0};
    FillDirectoryRecord(jolietSlot, fields, plan.jolietIdentifier);
  }
  return 0;
}

int WriteFolderRecords(OrvekISONodeTree *folder, RecordTarget &target, uint8_t *isoSlot, uint8_t *jolietSlot) {
  OutputRunState &run = target.Run;
  _PARENT_DIR_CONTROL *parent = run.TopParentDir();
  if (!parent && folder->Parent)
    return ISO_ERR_NO_PARENT_CONTEXT;
  // The root's name is the label, which may be empty; it is not written.
  if (folder->Parent && (!folder->Name.GetData() || !folder->Name[0]))
    return run.RefuseNameless(folder);
  int result = 0;
  if (!parent && (result = PlaceDirectories(folder, target)) != 0)
    return result;
  const auto placed = run.DirectoryPlaces.find(folder);
  if (placed == run.DirectoryPlaces.end())
    return ISO_ERR_FAILED;
  const DirectoryPlacement places = placed->second;

  FolderPlan plan;
  if ((result = PlanFolderDots(folder, target, parent ? parent->DotAreaLength : 0, plan)) != 0)
    return result;
  folder->IsoDirSize = std::max(folder->IsoDirSize, OrvekISONodeTree::kEmptyDirectoryBytes);
  if (plan.joliet)
    folder->JolietDirSize = std::max(folder->JolietDirSize, OrvekISONodeTree::kEmptyDirectoryBytes);

  // Path-table records, parents before children, in the order written.
  _PARENT_DIR_CONTROL self;
  self.DotAreaLength = plan.linkSystemUse;
  self.Level = parent ? parent->Level + 1 : 0;
  _RAW_PATH_ISO *isoPath = nullptr, *jolietPath = nullptr;
  const int isoIndex = AppendPathRecord(run.PrimaryPathLevels, self.Level, plan.isoIdentifier,
                                        uint16_t(parent ? parent->PrimaryIndex : 1), &isoPath);
  if (isoIndex < 0)
    return ISO_ERR_NO_MEMORY;
  self.PrimaryIndex = uint32_t(isoIndex);
  if (plan.joliet) {
    const int jolietIndex = AppendPathRecord(run.JolietPathLevels, self.Level, plan.jolietIdentifier,
                                             uint16_t(parent ? parent->JolietIndex : 1), &jolietPath);
    if (jolietIndex < 0)
      return ISO_ERR_NO_MEMORY;
    self.JolietIndex = uint32_t(jolietIndex);
  }

  DirectoryBuffer iso(plan.dotLength + plan.dotDotLength);
  DirectoryBuffer joliet(2 * kDotRecordBytes);
  std::vector<_VIRTUAL_OBJECT_CONTROL> tracks;
  run.PushParentDir(&self);
  result = WriteChildren(folder, target, plan, iso, joliet, tracks);
  run.PopParentDir();
  if (result != 0)
    return result;
  run.ReportStage(folder);
  // The records must come out as long as they were sized.
  if (iso.Sectors() != places.Iso.Count || (plan.joliet && joliet.Sectors() != places.Joliet.Count))
    return ISO_ERR_FAILED;

  uint8_t *dot = iso.Data();
  FillDotRecord(folder, plan, places.Iso, dot);
  const std::vector<uint8_t> dotDot = MakeDotDotRecord(plan, dot);
  if (plan.root) {
    std::memcpy(dot + plan.dotLength, dotDot.data(), dotDot.size());
  } else {
    parent->PrimaryLinks.Add(target.LinkInto(places.Iso, plan.dotLength));
  }
  put_le32(isoPath->Bytes + 2, places.Iso.Start);

  uint8_t *jolietDot = joliet.Data();
  if (plan.joliet) {
    const RecordFields fields{places.Joliet.Start, places.Joliet.Count * DirectoryBuffer::kSectorBytes, folder->Date,
                              RECORD_FLAG_DIRECTORY, 0};
    FillDirectoryRecord(jolietDot, fields, &kDotIdentifier, 1);
    if (plan.root) {
      std::memcpy(jolietDot + kDotRecordBytes, jolietDot, kDotRecordBytes);
      jolietDot[kDotRecordBytes + kDirRecordIdentifier] = kDotDotIdentifier;
    } else {
      parent->JolietLinks.Add(target.LinkInto(places.Joliet, kDotRecordBytes));
    }
    put_le32(jolietPath->Bytes + 2, places.Joliet.Start);
  }

  if ((result = target.StoreDirectory(places.Iso, iso.Data())) != 0)
    return result;
  run.ReportProgress(places.Iso.Count);
  if (plan.joliet) {
    if ((result = target.StoreDirectory(places.Joliet, joliet.Data())) != 0)
      return result;
    run.ReportProgress(places.Joliet.Count);
  }
  for (_VIRTUAL_OBJECT_CONTROL &track : tracks) {
    track.IsoPosition += uint64_t(places.Iso.Start) * DirectoryBuffer::kSectorBytes;
    if (plan.joliet)
      track.JolietPosition += uint64_t(places.Joliet.Start) * DirectoryBuffer::kSectorBytes;
    run.VcdTracks.Add(track);
  }

  if ((result = PatchChildLinks(target, self.PrimaryLinks, dotDot.data(), uint32_t(dotDot.size()))) != 0)
    return result;
  if (plan.joliet) {
    jolietDot[kDirRecordIdentifier] = kDotDotIdentifier;
    result = PatchChildLinks(target, self.JolietLinks, jolietDot, kDotRecordBytes);
    jolietDot[kDirRecordIdentifier] = kDotIdentifier;
    if (result != 0)
      return result;
  }
  return FillFolderRecords(folder, target, plan, places, isoSlot, jolietSlot);
}
