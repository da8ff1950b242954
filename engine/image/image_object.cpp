#include "engine/image/Torvekisoobject.h"

#include <cstdio>
#include <cstring>

#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/container_base.h"
#include "engine/image/image_node.h"
#include "engine/image/iso_error.h"
#include "engine/image/raw_file.h"
#include "engine/image/unread_data.h"
#include "platform/clock.h"
#include "platform/sector_geometry.h"

OrvekISOControl::OrvekISOControl() : Allocator(this, kCapacity), ImagePath(1024), BootFilePath(1024) {
  // Joliet keeps whatever it holds across Reset; every user calls NewImage
  // or OpenImage, which set it, before saving.
  Reset();
}

OrvekISOControl::~OrvekISOControl() {
  Close();
  WaitForPendingDeletions();
}

void OrvekISOControl::Reserved() {}

void OrvekISOControl::Reset() {
  Modified = 0;
  SkippedEntries.clear();
  SkippedCount = 0;
  UsedSectors = kSystemAreaSectors;
  WrittenSectors = 0;
  Root = nullptr;
  // A deletion still running would give sectors back into a fresh
  // allocator; let it finish against the one it came from.
  WaitForPendingDeletions();
  Allocator.Reset();
  if (ImagePath.GetSize() > 0)
    ImagePath[0] = 0;
  OpenedFile = {};
  Reader = nullptr;
  VolumeSpaceSize = 0;
  std::memset(Label, 0, sizeof Label);
  SectorSize = kSectorBytes;
  SectorMask = 2047;
  PrimarySector = BootRecordSector = SupplementarySector = TerminatorSector = 0;
  JolietPresent = 0;
  PrimarySerial = JolietSerial = 0;
  BootCatalogExtent = nullptr;
  BootCatalogSector = 0;
  BootImageExtent = nullptr;
  BootImageSector = 0;
  BootImageSize = 0;
  // Replaced, not cleared in place: after RemoveBootImage it is a share of
  // the one empty text that every new node holds.
  BootFilePath = MakeText("");
  BootFileSize = 0;
  BootMediaType = 2;
  BootLoadSegment = 0;
  BootSectorCount = 1;
  BootSystemType = 6;
  ExtractCancel = 0;
  std::memset(Identifiers, 0, sizeof Identifiers);
  IsoLevel = 0;
  NameCase = 0;
  CdXa = XaRecords = 0;
  RockRidgeRead = RockRidge = 0;
  RockRidgeExtensionId = RockRidgeSerials = 0;
  RockRidgeSerialsInUse.clear();
  ShareSameFiles = 0;
  PspRead = Psp = 0;
  XboxRead = Xbox = 0;
  UdfRead = Udf = 0;
  Iso9660 = 1;
  NsrSector = Boot2Sector = Bea01Sector = Tea01Sector = 0;
  UdfState.Reset();
  LoadedDirectories.clear();
}

void OrvekISOControl::NoteSkippedEntry(const OrvekISONodeObject *folder, const std::string &name, int code) {
  ++SkippedCount;
  if (SkippedEntries.size() >= kMaxSkippedNotes)
    return;
  std::string path = folder ? GetNodePath(folder, false) : "";
  if (path == "\\")
    path.clear();
  path += "\\" + (name.empty() ? std::string("(an entry without a name)") : name);
  // While an open reads the tree, a read that failed twice is named with
  // its file and sector.
  RawReadFailure failure;
  RawReadRetry *retry = code == ISO_ERR_READ ? RawReadRetry::Active() : nullptr;
  if (retry != nullptr && retry->TakeLatest(failure)) {
    SkippedEntries.push_back(path + ": " + UnreadReadText(failure));
    return;
  }
  SkippedEntries.push_back(path + ": " + GetEngineErrorText(uint32_t(code)).GetData());
}

std::string OrvekISOControl::SkippedEntriesText() const {
  if (SkippedCount == 0 || SkippedEntries.empty())
    return {};
  return std::to_string(SkippedCount) + " entries of the image could not be read, and a save would " +
         "drop them; extract what can be read instead. The first: " + SkippedEntries.front();
}

int OrvekISOControl::RefuseSaveOfSkipped() {
  if (SkippedCount == 0)
    return 0;
  LastErrorText = SkippedEntriesText();
  return ISO_ERR_CANNOT_SAVE_DAMAGED;
}

uint64_t OrvekISOControl::ImageSectorCount() const {
  return Reader && SectorSize ? uint64_t(Reader->Length) / SectorSize : 0;
}

int OrvekISOControl::Close() {
  Closing = true;
  delete Root;
  Root = nullptr;
  if (Reader) {
    if (Reader->IsOpen())
      Reader->Close();
    delete Reader;
    Reader = nullptr;
  }
  // Reset waits for the background deletions, the last holders of what
  // the arena gave out.
  Reset();
  Arena.FreeAll();
  Closing = false;
  return 0;
}

int OrvekISOControl::ResetAllocator() {
  WaitForPendingDeletions();
  Allocator.Reset();
  Allocator.AllocateAt(nullptr, 0, kSystemAreaSectors, false);
  return 0;
}

bool OrvekISOControl::IsNewImage() const { return Reader == nullptr || ImagePath.GetSize() == 0 || ImagePath[0] == 0; }

int OrvekISOControl::NewImage() {
  if (IsOpen()) {
    const int closed = Close();
    if (closed != 0)
      return closed;
  }
  JolietPresent = 1;
  ResetAllocator();
  // The system area and the descriptor sectors of a new image.
  UsedSectors = kSystemAreaSectors + 4;

  const std::tm now = platform::NowUtc();
  std::snprintf(Label, sizeof Label, "%d%02d%02d_%02d%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                now.tm_hour, now.tm_min);

  Root = new OrvekISONodeTree(this, nullptr, Label);
  const int made = Root->InitNewFolder();
  if (made != 0) {
    Close();
    return made;
  }
  SetModified(0);

  uint8_t primary[kSectorBytes];
  uint8_t joliet[kSectorBytes];
  BuildDefaultPrimaryDescriptor(primary);
  BuildDefaultJolietDescriptor(joliet);
  CopyIdentifiersFromDescriptor(primary, Identifiers[0]);
  CopyIdentifiersFromDescriptor(joliet, Identifiers[1]);
  Joliet = JolietPresent;
  return 0;
}

int OrvekISOControl::ReadSectors(uint32_t first, uint32_t count, void *buffer) {
  if (!IsOpen())
    return ISO_ERR_NOT_OPENED;
  if (!Reader)
    return ISO_ERR_OPEN_FILE;
  const uint64_t bytes = uint64_t(count) * SectorSize;
  if (Reader->Seek(int64_t(uint64_t(first) * SectorSize), 0) != 0)
    return ISO_ERR_READ;
  return Reader->Read(buffer, size_t(bytes)) == bytes ? 0 : ISO_ERR_READ;
}

int OrvekISOControl::ReadSectorsToBuffer(uint32_t first, uint32_t count, _bufferPtr<char> &buffer) {
  if (!IsOpen())
    return ISO_ERR_NOT_OPENED;
  if (!Reader)
    return ISO_ERR_OPEN_FILE;
  // A count read from an image can claim far more than the image holds;
  // refuse it before allocating for it.
  const uint64_t bytes = uint64_t(count) * SectorSize;
  if (bytes > Reader->Length || bytes > uint64_t(INT32_MAX))
    return ISO_ERR_READ;
  // Every byte is read into, so the buffer is not zero-filled first; after
  // a failed read it is, so no stale heap bytes travel on with it.
  buffer = _bufferPtr<char>::Unfilled(int(bytes));
  const int read = ReadSectors(first, count, buffer.GetData());
  if (read != 0 && bytes > 0)
    std::memset(buffer.GetData(), 0, size_t(bytes));
  return read;
}

SectorReader OrvekISOControl::MakeSectorReader() {
  return [this](uint32_t first, uint32_t count, uint8_t *out) { return ReadSectors(first, count, out); };
}

int OrvekISOControl::AddUsedSectors(int64_t sectors) {
  // Background deletions give sectors back while the GUI thread adds.
  uint32_t current = UsedSectors.load();
  for (;;) {
    const int64_t next = int64_t(current) + sectors;
    if (next < 0 || next > int64_t(Allocator.GetCapacity()))
      return ISO_ERR_NO_SPACE;
    if (UsedSectors.compare_exchange_weak(current, uint32_t(next)))
      return 0;
  }
}

int OrvekISOControl::AddUsedBytes(int64_t bytes) {
  const uint64_t magnitude = bytes < 0 ? 0 - uint64_t(bytes) : uint64_t(bytes);
  const uint64_t sectors = magnitude / SectorSize + (magnitude % SectorSize != 0);
  if (sectors > uint64_t(INT64_MAX))
    return ISO_ERR_NO_SPACE;
  return AddUsedSectors(bytes < 0 ? -int64_t(sectors) : int64_t(sectors));
}
