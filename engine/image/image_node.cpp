#include "engine/image/image_node.h"

#include <climits>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/extract_safety.h"
#include "engine/image/iso_error.h"
#include "platform/file.h"
#include "platform/file_times.h"
#include "platform/text.h"
#include "platform/sector_geometry.h"

namespace {

// Files of 4 GiB or more do not fit the 32-bit sizes of ISO 9660 records.
constexpr int64_t kMaxFileBytes = int64_t(1) << 32;

} // namespace

_bufferPtr<char> MakeText(const char *text) {
  // Empty texts are the most common by far (every new node has several):
  // they share one buffer. Assign on a share moves to a new buffer for any
  // other text, and rewriting "" in place changes nothing.
  if (!text || !*text) {
    alignas(8) static unsigned char memory[_bufferPtr<char>::PinnedBytes(1)];
    static const _bufferPtr<char> empty = _bufferPtr<char>::Lasting(memory, 1);
    return empty;
  }
  const size_t length = std::strlen(text);
  if (length >= size_t(INT_MAX))
    return MakeText("");
  _bufferPtr<char> out = _bufferPtr<char>::Unfilled(int(length) + 1);
  std::memcpy(out.GetData(), text, length + 1);
  return out;
}

const UdfAllocationRecord UdfAllocationSlot::kNone;
const std::vector<FileSection> FileSectionSlot::kNone;

void UdfAllocationRecord::Clear() {
  Present = false;
  EntryLength = 0;
  EntryBlock = 0;
  PartitionRef = 0;
  Extents.Clear();
}

OrvekISONodeObject::OrvekISONodeObject(OrvekISOControl *image)
    : Image(image), Name(MakeText("")), ShortName(MakeText("")), ShortNameDigits(SharedEmptyBuffer<unsigned short>()),
      SourcePath(MakeText("")), TypeName(MakeText("")), SystemUse(SharedEmptyBuffer<unsigned char>()) {
  XaForm = image ? image->CdXa : 0;
}

OrvekISONodeObject::~OrvekISONodeObject() = default;

void OrvekISONodeObject::operator delete(OrvekISONodeObject *node, std::destroying_delete_t) {
  const uint16_t arenaBytes = node->ArenaBytes;
  node->~OrvekISONodeObject();
  if (arenaBytes == 0) {
    ::operator delete(node);
    return;
  }
#if defined(__SANITIZE_ADDRESS__)
  // A stale pointer to a deleted arena node is reported like one to a
  // freed heap node.
  ASAN_POISON_MEMORY_REGION(node, arenaBytes);
#endif
}

OrvekISONodeTree *OrvekISONodeObject::GetParent() const {
  if (Kind == NODE_KIND_FOLDER)
    return static_cast<const OrvekISONodeTree *>(this)->Parent;
  if (Kind == NODE_KIND_FILE)
    return static_cast<const OrvekISONodeFile *>(this)->Parent;
  return nullptr;
}

std::string NormalizedNodeName(const char *name, size_t limit) {
  std::string text = name ? name : "";
  text.resize(platform::Utf8PrefixLength(text, limit));
  const std::string::size_type version = text.find(';');
  if (version != std::string::npos)
    text.resize(version);
  return text;
}

void OrvekISONodeObject::SetName(const char *name, size_t limit) { Name = MakeText(NormalizedNodeName(name, limit)); }

void OrvekISONodeObject::UpdateTypeName() {
  if (IsFolder())
    return;
  const char *dot = std::strrchr(Name.GetData(), '.');
  if (!dot)
    return;
  // Files next to each other mostly share their type: the text made last
  // on this thread is shared when it matches (type names are only ever
  // replaced, never written through).
  thread_local _bufferPtr<char> last = MakeText("");
  if (std::strcmp(last.GetData(), dot + 1) != 0)
    last = MakeText(dot + 1);
  TypeName = last;
}

void OrvekISONodeObject::FinishRecordLoad() {
  UpdateTypeName();
  // A new node's source path is empty already; only a node loaded again
  // has one to drop.
  if (SourcePath.GetSize() != 1 || SourcePath[0] != 0)
    SourcePath = MakeText("");
}

int OrvekISONodeObject::ReserveImageSectors(uint32_t start, uint32_t count) {
  Extent = nullptr;
  // File data that reaches past the image's end is not there to be kept:
  // such a record is refused, and a save never reserves (and so writes)
  // past it. A directory there fails when it is read.
  const uint64_t imageSectors = Image->ImageSectorCount();
  if (!IsFolder() && imageSectors != 0 && uint64_t(start) + count > imageSectors)
    return ISO_ERR_PAST_IMAGE_END;
  if (Image->Allocator.AllocateAt(&Extent, start, count, false) != 0 || !Extent) {
    Extent = nullptr;
    return ISO_ERR_FAILED;
  }
  // Sectors that another node already holds (a file recorded twice) are
  // counted once: added by their first holder, taken off by their last.
  if (Extent->References > 1)
    return 0;
  const int counted = Image->AddUsedSectors(count);
  if (counted != 0) {
    Image->Allocator.Release(Extent);
    Extent = nullptr;
  }
  return counted;
}

int OrvekISONodeObject::ReserveRecordedData(uint32_t extraSectors) {
  if (Size == 0) {
    StartSector = 0;
    SectorCount = 0;
    Extent = nullptr;
    return 0;
  }
  return ReserveImageSectors(StartSector, SectorCount + extraSectors);
}

int OrvekISONodeObject::RenameThroughParent(const char *name) {
  if (!name)
    return 0;
  // The 8.3 name is made from the name the node will really carry.
  const std::string normalized = NormalizedNodeName(name);
  if (OrvekISONodeTree *parent = GetParent()) {
    const int renumbered = parent->RenameChild(this, normalized.c_str());
    if (renumbered != 0)
      return renumbered;
  }
  return OrvekISONodeObject::Rename(normalized.c_str());
}

void OrvekISONodeObject::ReleaseDataExtent(uint32_t sectors) {
  if (Extent) {
    if (Image->Allocator.Release(Extent) == 0)
      Image->AddUsedSectors(-int64_t(sectors));
    Extent = nullptr;
  } else {
    Image->AddUsedBytes(-int64_t(Size));
  }
}

std::vector<ImageDataRun> OrvekISONodeObject::ImageDataRuns() const {
  std::vector<ImageDataRun> runs;
  if (Sections.Empty()) {
    runs.push_back(ImageDataRun{StartSector + ExtendedAttributeSectors(), uint32_t(Size)});
    return runs;
  }
  for (const FileSection &section : Sections.List())
    runs.push_back(ImageDataRun{section.DataSector(), section.Bytes});
  return runs;
}

void OrvekISONodeObject::SectionsMovedTo(uint32_t start) {
  if (Sections.Empty())
    return;
  for (FileSection &section : Sections.Make()) {
    section.Start = start;
    section.AttributeSectors = 0;
    section.Extent = nullptr;
    start += SectorsFor(section.Bytes);
  }
}

void OrvekISONodeObject::ReleaseSections() {
  for (const FileSection &section : Sections.List())
    if (section.Extent && Image->Allocator.Release(section.Extent) == 0)
      Image->AddUsedSectors(-int64_t(SectorsFor(section.Bytes) + section.AttributeSectors));
  Sections.Clear();
}

int OrvekISONodeObject::LoadFromDisk(const char *path, const platform::PathInfo *known) {
  if (!path)
    return ISO_ERR_FAILED;
  // One look at the path gives kind, size and date together.
  platform::PathInfo info;
  if (known != nullptr)
    info = *known;
  else if (!platform::GetPathInfo(path, info))
    return ISO_ERR_LOAD_FILE;
  const bool folder = info.folder;
  const int64_t bytes = info.size;
  if (bytes >= kMaxFileBytes)
    return ISO_ERR_FILE_TOO_LARGE;
  // The opened image's own file, under any name or link: a save in place
  // would read it while rewriting it and store a mix of old and new.
  if (!folder && !Image->IsNewImage() && platform::IdentityOf(path) == platform::IdentityOf(Image->ImagePath.GetData()))
    return ISO_ERR_ADDING_OWN_IMAGE;

  State = NODE_STATE_NEW;
  // The last component names the node; separators at the end do not count.
  std::string text = path;
  while (text.size() > 1 && text.back() == '/')
    text.pop_back();
  const std::string::size_type slash = text.find_last_of('/');
  SetName(slash == std::string::npos ? text.c_str() : text.c_str() + slash + 1, kMaxDiskNameBytes);
  SourcePath = MakeText(path);
  Attributes = 0;
  if (folder) {
    Size = kSectorBytes;
    Attributes = NODE_ATTR_FOLDER;
  } else {
    Size = uint32_t(bytes);
    if (info.mode & 0111)
      Attributes = NODE_ATTR_EXECUTABLE;
  }
  const int counted = Image->AddUsedBytes(Size);
  if (counted != 0)
    return counted;

  ConvertFileTimeToIsoDate(info.times.modify, Date);
  std::memset(IsoRecord, 0, sizeof IsoRecord);
  StartSector = 0;
  SectorCount = 0;
  UpdateTypeName();
  Image->SetModified(1);
  return 0;
}

int OrvekISONodeObject::CopyFrom(OrvekISONodeObject *source) {
  if (!source)
    return ISO_ERR_FAILED;
  Size = source->Size;
  Name = MakeText(source->Name.GetData());
  State = source->State;
  StartSector = 0;
  SectorCount = 0;
  Extent = nullptr;
  SourcePath = MakeText("");

  int result = 0;
  if (!source->IsFolder()) {
    if (source->State & NODE_STATE_NEW) {
      SourcePath = MakeText(source->SourcePath.GetData());
      result = Image->AddUsedBytes(Size);
    } else if (Size != 0 && !source->Sections.Empty()) {
      SectorCount = source->SectorCount;
      StartSector = source->StartSector;
      if (source->Extent && Image->Allocator.AllocateAt(&Extent, StartSector, SectorCount, false) != 0) {
        Extent = nullptr;
        result = ISO_ERR_NO_SPACE;
      }
      // Each extent gains this node as a holder.
      std::vector<FileSection> &sections = Sections.Make();
      sections = source->Sections.List();
      for (FileSection &section : sections) {
        _SECTOR_EXTENT *held = nullptr;
        if (section.Extent &&
            Image->Allocator.AllocateAt(&held, section.Start, SectorsFor(section.Bytes) + section.AttributeSectors,
                                        false) != 0)
          held = nullptr;
        section.Extent = held;
      }
    } else if (Size != 0 && !source->UdfAllocation.Empty()) {
      SectorCount = source->SectorCount;
      StartSector = source->StartSector;
      uint32_t entrySector = 0;
      result = Image->UdfState.MapUdfBlock(entrySector, source->UdfAllocation->EntryBlock,
                                           source->UdfAllocation->PartitionRef);
      if (result == 0 &&
          Image->Allocator.AllocateAtBytes(&Extent, entrySector, source->UdfAllocation->EntryLength) != 0) {
        Extent = nullptr;
        result = ISO_ERR_NO_SPACE;
      }
      if (result == 0) {
        UdfAllocationRecord &udf = UdfAllocation.Make();
        udf.Present = true;
        udf.EntryLength = source->UdfAllocation->EntryLength;
        udf.EntryBlock = source->UdfAllocation->EntryBlock;
        udf.PartitionRef = source->UdfAllocation->PartitionRef;
        udf.Extents.Clear();
        // Each shared extent gains this node as a holder, through the
        // allocator that guards the counts.
        for (_SECTOR_EXTENT *shared : source->UdfAllocation->Extents) {
          _SECTOR_EXTENT *held = nullptr;
          if (Image->Allocator.AllocateAt(&held, shared->Start, 1, false) == 0 && held)
            udf.Extents.Add(held);
        }
      }
    } else if (Size != 0) {
      SectorCount = source->SectorCount;
      StartSector = source->StartSector;
      if (Image->Allocator.AllocateAt(&Extent, StartSector, SectorCount, false) != 0) {
        Extent = nullptr;
        result = ISO_ERR_NO_SPACE;
      }
    }
  } else {
    Size = kSectorBytes;
    result = Image->AddUsedBytes(Size);
  }
  if (result != 0)
    return result;

  std::memcpy(Date, source->Date, sizeof Date);
  Attributes = source->Attributes;
  std::memcpy(IsoRecord, source->IsoRecord, sizeof IsoRecord);
  // A copy of a kept file holds the same sectors, so it keeps their form.
  RecordXaForm = source->RecordXaForm;
  RecordXaAttributes = source->RecordXaAttributes;
  RecordXaFileNumber = source->RecordXaFileNumber;
  RecordXaOwner = source->RecordXaOwner;
  UpdateTypeName();
  Image->SetModified(1);
  return 0;
}

int OrvekISONodeObject::ReleaseExtents() {
  if (Image->Closing) {
    // The image frees every run at once when the tree is gone.
    Extent = nullptr;
    UdfAllocation.Clear();
    Sections.Clear();
    ExtraExtents.Clear();
    return 0;
  }
  if (!Sections.Empty()) {
    ReleaseSections();
    if (Extent) // the extents were moved into one run by a save
      ReleaseDataExtent(SectorCount);
  } else if (!UdfAllocation.Empty()) {
    ReleaseDataExtent(SectorCount);
    for (_SECTOR_EXTENT *extent : UdfAllocation->Extents)
      Image->Allocator.Release(extent);
    UdfAllocation.Clear();
  } else if (StartSector == 0) {
    Image->AddUsedBytes(-int64_t(Size));
  } else {
    ReleaseDataExtent(SectorCount + ExtendedAttributeSectors());
  }
  for (_SECTOR_EXTENT *extent : ExtraExtents)
    Image->Allocator.Release(extent);
  ExtraExtents.Clear();
  Image->SetModified(1);
  SetModified(1);
  return 0;
}

int OrvekISONodeObject::SetModified(int on) {
  if (State & NODE_STATE_NEW)
    return 0;
  if (on)
    State |= NODE_STATE_MODIFIED;
  else
    State &= ~uint32_t(NODE_STATE_MODIFIED);
  return 0;
}

int OrvekISONodeObject::Rename(const char *name) {
  if (!name)
    return 0;
  SetName(name);
  UpdateTypeName();
  Image->SetModified(1);
  SetModified(1);
  return 0;
}

int OrvekISONodeObject::GetRecordLengths(uint32_t *isoLength, uint32_t *jolietLength) {
  const uint32_t n = uint32_t(std::strlen(Name.GetData()));
  if (isoLength)
    *isoLength = (33 + n + 1) & ~1u;
  if (jolietLength)
    *jolietLength = 34 + 2 * n;
  return 0;
}

int OrvekISONodeObject::WriteIsoRecords(OrvekOuputControl *, uint8_t *, uint8_t *) { return ISO_ERR_FAILED; }
int OrvekISONodeObject::WriteIsoRecordsToDisc(OrvekCDOuputControl *, uint8_t *, uint8_t *) { return ISO_ERR_FAILED; }
int OrvekISONodeObject::WriteUdfToDisc(OrvekCDOuputControl *, uint8_t *) { return ISO_ERR_FAILED; }
int OrvekISONodeObject::WriteUdfEntries(OrvekOuputControl *, uint8_t *) { return ISO_ERR_FAILED; }
int OrvekISONodeObject::WriteXboxEntries(OrvekOuputControl *, uint8_t *) { return ISO_ERR_FAILED; }
int OrvekISONodeObject::WriteXboxToDisc(OrvekCDOuputControl *, uint8_t *) { return ISO_ERR_FAILED; }

int OrvekISONodeObject::ExtractToDisk(const char *, int, ExtractProgressCallback, uintptr_t) { return ISO_ERR_FAILED; }

int OrvekISONodeObject::ExtractInto(const ExtractTarget &target, int overwrite, ExtractProgressCallback progress,
                                    uintptr_t user) {
  return ExtractToDisk(target.Path.c_str(), overwrite, progress, user);
}
