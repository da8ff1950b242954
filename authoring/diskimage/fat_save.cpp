// Saving a FAT image: the new file starts as a byte copy of the open one,
// read through the descriptor held since the image was opened, and only the
// directories, the data of files added from disk, the label entry and the
// FAT copies are written over it. A write that falls short, or a source file
// that vanished, makes the save report a failure.
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Torvekfatimage.h"
#include "platform/byte_order.h"
#include "engine/image/iso_error.h"
#include "engine/image/raw_file.h"
#include "platform/file.h"
#include "platform/file_copy.h"
#include "platform/work_file.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

const uint8_t kZeroEntry[32] = {};

// A free slot as a new directory gets it: 0xE5, attribute 0x20, all else 0.
const uint8_t *FreeSlotPattern() {
  static uint8_t pattern[32] = {0xE5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20};
  return pattern;
}

// A folder's slots as the save leaves them, changed in memory and written
// once, a write per run of neighbouring slots (a cluster, or the whole
// root of FAT12/16), instead of a write per 32-byte slot. Slots the save
// leaves alone are not written.
class SlotBuffer {
public:
  explicit SlotBuffer(std::vector<uint64_t> offsets)
      : offsets_(std::move(offsets)), bytes_(offsets_.size() * 32), changed_(offsets_.size(), false) {}

  void Put(size_t slot, const uint8_t *entry) {
    std::memcpy(&bytes_[slot * 32], entry, 32);
    changed_[slot] = true;
  }
  // The slot at offset, or -1 when the folder has none there.
  int64_t SlotAt(uint64_t offset) const {
    for (size_t i = 0; i < offsets_.size(); ++i)
      if (offsets_[i] == offset)
        return int64_t(i);
    return -1;
  }
  void Flush(OrvekDIOuputControl &output) const {
    for (size_t i = 0; i < offsets_.size();) {
      if (!changed_[i]) {
        ++i;
        continue;
      }
      size_t end = i + 1;
      while (end < offsets_.size() && changed_[end] && offsets_[end] == offsets_[end - 1] + 32)
        ++end;
      output.WriteAt(&bytes_[i * 32], offsets_[i], uint32_t((end - i) * 32));
      i = end;
    }
  }
  size_t Count() const { return offsets_.size(); }
  uint64_t Offset(size_t slot) const { return offsets_[slot]; }

private:
  std::vector<uint64_t> offsets_;
  std::vector<uint8_t> bytes_;
  std::vector<bool> changed_;
};

} // namespace

int OrvekFATControl::WriteFatCopies(OrvekDIOuputControl &output) {
  for (uint32_t i = 0; i < NumberOfFats; ++i) {
    const uint64_t at = (uint64_t(ReservedSectors) + uint64_t(i) * SectorsPerFat) * BytesPerSector;
    output.WriteAt(FatTable->Table.GetData(), at, uint32_t(FatTable->TableLength));
  }
  return 0;
}

int OrvekFATControl::SaveThrough(OrvekDIOuputControl &output) {
  if (!Root || !FatTable)
    return 1;
  const int result = Root->WriteData(&output);
  WriteLabelEntry(&output);
  WriteFatCopies(output);
  return result != 0 ? result : output.Failure;
}

bool OrvekFATControl::OpenedFileUnchanged() const {
  return ImageFile && platform::StampOfDescriptor(ImageFile->Descriptor()) == OpenedFile;
}

bool OrvekFATControl::IsOpenedFileAt(const std::string &path) const {
  return OpenedFileUnchanged() && platform::IdentityOf(path) == OpenedFile.identity;
}

int OrvekFATControl::RefuseReplacedFile() {
  if (!OpenedFileUnchanged())
    LastErrorText = "'" + std::string(ImagePath.GetData()) +
                    "' was changed by another program since it was opened: nothing was saved, neither into it nor "
                    "as a new file, as the files the image keeps from it are no longer there";
  return ISO_ERR_IMAGE_REPLACED;
}

int OrvekFATControl::SaveToWorkFile(const std::string &target, bool inPlace, SaveCallback callback, uintptr_t user) {
  // The clusters the image keeps are copied from the file it was opened
  // from: its name may lead to another file by now. Once another program
  // has written into that file, it no longer holds them.
  if (!OpenedFileUnchanged())
    return RefuseReplacedFile();
  platform::File source;
  struct stat info;
  source.Attach(::fcntl(ImageFile->Descriptor(), F_DUPFD_CLOEXEC, 0));
  if (!source.IsOpen() || ::fstat(source.Descriptor(), &info) != 0)
    return DI_ERR_OPEN;
  // The new image is built beside the target and takes its name only when
  // complete: a failed or killed save leaves the old file whole, and a link
  // at the target is replaced, never written through.
  platform::RemoveStaleWorkFilesBeside(target);
  platform::WorkFile work;
  if (!work.Create(target))
    return DI_ERR_OPEN;
  struct stat existing;
  const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? existing.st_mode : info.st_mode;
  errno = 0;
  if (!platform::CopyFileContents(source, work.Handle(), info.st_size)) {
    // A full disk is said as such, as the other saves say it.
    if (WriteFailureCode(errno) == ISO_ERR_DISK_FULL)
      return ISO_ERR_DISK_FULL;
    LastErrorText = "'" + std::string(ImagePath.GetData()) + "' could not be copied whole into the saved image";
    return 1;
  }
  if (::fchmod(work.Handle().Descriptor(), mode & 0777) != 0)
    return 1;
  int result = 0;
  {
    OrvekDIOuputControl output(this, callback, user);
    if (output.OpenTarget(work.OpenPath().c_str()) != 0)
      return 1;
    result = SaveThrough(output);
  }
  if (result != 0)
    return result;
  // Asked again just before the new file takes its name: a change while
  // the save ran counts as well.
  if (inPlace ? !IsOpenedFileAt(target) : !OpenedFileUnchanged())
    return RefuseReplacedFile();
  return work.Handle().Sync() && work.PutInPlace() ? 0 : WriteFailureCode(errno);
}

int OrvekFATControl::SaveAs(const char *path, SaveCallback callback, uintptr_t user) {
  LastErrorText.clear();
  if (!path || !Root)
    return 1;
  if (std::string(path) == ImagePath.GetData())
    return Save(callback, user);
  return SaveToWorkFile(path, false, callback, user);
}

int OrvekFATControl::Save(SaveCallback callback, uintptr_t user) {
  LastErrorText.clear();
  if (!Root || !ImageFile)
    return 1;
  const std::string path = ImagePath.GetData();
  // The saved file takes the image's name: whatever has the name now is
  // gone then. Another file there (a copy another program moved in place)
  // or this one changed by another program is left as it is, and the
  // image still reads the file it was opened from.
  if (!IsOpenedFileAt(path))
    return RefuseReplacedFile();
  const int result = SaveToWorkFile(path, true, callback, user);
  if (result != 0)
    return result;
  // The saved file replaced the one held open: the image is read from the
  // new one from now on.
  ImageFile->Close();
  if (!ImageFile->Open(path.c_str(), "rb+"))
    return DI_ERR_OPEN;
  OpenedFile = platform::StampOfDescriptor(ImageFile->Descriptor());
  return 0;
}

int OrvekFATControl::WriteLabelEntry(OrvekDIOuputControl *output) {
  auto *root = static_cast<OrvekFATTreeObject *>(Root);
  uint32_t slot = LabelSlot;
  if (slot == uint32_t(-1)) {
    const int32_t found = root->FindFreeSlots(1);
    if (found < 0)
      return VolumeLabel.GetData()[0] ? DI_ERR_NO_SPACE : 0;
    slot = uint32_t(found);
    LabelSlot = slot;
  }
  uint8_t entry[32] = {};
  const char *label = VolumeLabel.GetData();
  if (LabelEntryKnown && LabelEntryText == label) {
    std::memcpy(entry, LabelEntryBytes, 32);
  } else {
    if (label[0]) {
      std::memset(entry, ' ', 11);
      for (int k = 0; k < 11 && label[k]; ++k)
        entry[k] = uint8_t(label[k] >= 'a' && label[k] <= 'z' ? label[k] - 'a' + 'A' : label[k]);
    } else {
      entry[0] = 0xE5;
    }
    entry[11] = 0x08;
  }
  output->WriteAt(entry, uint64_t(RootOffset) + uint64_t(slot) * 32, 32);
  // The boot sector's copy of the label must say the same, or the checkers
  // take one of the two for damage.
  if (BootBytes[38] == 0x29) {
    uint8_t field[11];
    std::memcpy(field, label[0] ? entry : reinterpret_cast<const uint8_t *>("NO NAME    "), 11);
    std::memcpy(BootBytes + 43, field, 11);
    output->WriteAt(field, 43, 11);
  }
  return 0;
}

std::vector<uint64_t> OrvekFATTreeObject::SlotOffsets() {
  OrvekFATControl *fat = Fat();
  std::vector<uint64_t> offsets;
  if (FirstCluster == 0) {
    for (uint32_t i = 0; i < SlotCount && i < fat->RootEntries; ++i)
      offsets.push_back(uint64_t(fat->RootOffset) + uint64_t(i) * 32);
    return offsets;
  }
  const uint32_t perCluster = SlotsPerCluster();
  uint32_t cluster = uint32_t(FirstCluster);
  for (uint32_t steps = 0; offsets.size() < SlotCount && steps <= fat->ClusterCount; ++steps) {
    if (!fat->IsDataCluster(cluster))
      break;
    for (uint32_t k = 0; k < perCluster && offsets.size() < SlotCount; ++k)
      offsets.push_back(fat->ClusterOffset(cluster) + uint64_t(k) * 32);
    const uint32_t next = fat->GetEntry(nullptr, cluster);
    if (next >= fat->EndMark)
      break;
    cluster = next;
  }
  return offsets;
}

void OrvekFATTreeObject::BuildDotEntries(_PACKED_DIRENT &dot, _PACKED_DIRENT &dotdot) {
  _Array<_PACKED_DIRENT> list(4);
  BuildDirEntries(list, 0);
  dot = list[list.GetCount() - 1];
  std::memset(dot.Bytes, ' ', 11);
  dot.Bytes[0] = '.';
  dot.Bytes[12] = 0; // no case bits on the dot names

  dotdot = {};
  auto *parent = static_cast<OrvekFATTreeObject *>(Parent);
  if (parent->Parent) {
    parent->BuildDirEntries(list, 0);
    dotdot = list[list.GetCount() - 1];
  } else {
    dotdot = dot;
    put_le16(dotdot.Bytes + 26, 0);
    put_le32(dotdot.Bytes + 28, 0);
  }
  std::memset(dotdot.Bytes, ' ', 11);
  dotdot.Bytes[0] = '.';
  dotdot.Bytes[1] = '.';
}

int OrvekFATTreeObject::WriteData(OrvekDIOuputControl *output) {
  output->ReportStage(this);
  if (SlotMap.GetCount() == 0)
    return 1;
  OrvekFATControl *fat = Fat();
  uint32_t last = 0;
  for (uint32_t i = 0; i < SlotCount; ++i)
    if (SlotMap[int(i)])
      last = i;
  SlotBuffer slots(SlotOffsets());
  const bool fresh = (Flags & DI_NEW) != 0;
  const uint32_t perCluster = SlotsPerCluster();
  for (uint32_t i = 0; i < slots.Count(); ++i) {
    const uint64_t at = slots.Offset(i);
    if (i > last) {
      slots.Put(i, kZeroEntry);
    } else if (!SlotMap[int(i)]) {
      uint8_t entry[32];
      if (!fresh && i < LoadedSlotCount) {
        // The freed entry keeps its bytes, as the image holds them.
        if (fat->ImageFile->Seek(uint32_t(at), int32_t(at >> 32), 0) != 0 || fat->ImageFile->Read(entry, 32) != 32) {
          fat->ReadFailureAt(at, 32, "a folder entry");
          output->NoteFailure(ISO_ERR_READ);
          return ISO_ERR_READ;
        }
        entry[0] = 0xE5;
        slots.Put(i, entry);
      } else {
        slots.Put(i, FreeSlotPattern());
      }
    } else if (fresh) {
      slots.Put(i, FreeSlotPattern());
    }
    if (FirstCluster != 0 && (i + 1) % perCluster == 0)
      output->Advance(uint32_t(fat->ClusterBytes));
  }
  if (Parent) {
    _PACKED_DIRENT dot, dotdot;
    BuildDotEntries(dot, dotdot);
    const uint64_t at = fat->ClusterOffset(uint32_t(FirstCluster));
    const _PACKED_DIRENT *entries[] = {&dot, &dotdot};
    for (int k = 0; k < 2; ++k) {
      const int64_t slot = slots.SlotAt(at + uint64_t(k) * 32);
      if (slot >= 0)
        slots.Put(size_t(slot), entries[k]->Bytes);
      else
        output->WriteAt(entries[k]->Bytes, at + uint64_t(k) * 32, 32);
    }
  }

  _Array<_PACKED_DIRENT> list(8);
  for (int c = 0; c < Children.GetCount(); ++c) {
    auto *child = static_cast<OrvekFATDIObject *>(Children[c]);
    child->WriteData(output);
    child->BuildDirEntries(list, 1);
    if (child->LastSlot == uint32_t(-1))
      continue;
    const uint32_t first = child->FirstSlot >= 0 ? uint32_t(child->FirstSlot) : child->LastSlot;
    const uint32_t count = child->LastSlot - first + 1;
    const uint32_t entries = uint32_t(list.GetCount());
    for (uint32_t k = 0; k < count && first + k < slots.Count(); ++k) {
      const uint8_t *bytes = FreeSlotPattern();
      if (count < entries)
        bytes = k == 0 ? list[int(entries - 1)].Bytes : FreeSlotPattern();
      else if (k < entries)
        bytes = list[int(k)].Bytes;
      slots.Put(first + k, bytes);
    }
  }
  slots.Flush(*output);
  return 0;
}

int OrvekFATFileObject::WriteData(OrvekDIOuputControl *output) {
  output->ReportStage(this);
  if (!(Flags & DI_NEW))
    return 0;
  OrvekFATControl *fat = Fat();
  OrvekFATMemMgr *table = fat->FatTable;
  OrvekRAWFile *source = OpenRawFile(SourcePath.GetData(), "rb");
  if (!source) {
    // The file is gone: its entry becomes an empty file, so the image stays
    // whole, and the save says that it failed.
    if (FirstCluster != 0)
      table->FreeChain(uint32_t(FirstCluster));
    FirstCluster = 0;
    Size = 0;
    fat->LastErrorText = "Can't open '" + std::string(SourcePath.GetData()) + "' to write it into the image";
    output->NoteFailure(DI_ERR_NOT_FOUND);
    return DI_ERR_NOT_FOUND;
  }
  SeekRawFile(source, int64_t(0), 2);
  const int64_t length = GetRawFilePos(source);
  SeekRawFile(source, int64_t(0), 0);
  const uint64_t size = length > 0 && length < (int64_t(1) << 32) ? uint64_t(length) : 0;
  if (size != 0 && FirstCluster == 0) {
    const int32_t first = table->AllocateBytes(size);
    if (first >= 0)
      FirstCluster = uint32_t(first);
    else
      output->NoteFailure(DI_ERR_NO_SPACE);
  }
  const uint32_t clusterBytes = uint32_t(fat->ClusterBytes);
  std::vector<uint8_t> piece(clusterBytes);
  uint64_t done = 0;
  uint32_t cluster = uint32_t(FirstCluster);
  uint32_t lastWritten = cluster;
  while (cluster != 0 && done < size) {
    const uint32_t want = uint32_t(size - done < clusterBytes ? size - done : clusterBytes);
    if (ReadRawFile(piece.data(), 1, want, source) != want) {
      fat->LastErrorText = "'" + std::string(SourcePath.GetData()) + "' could not be read whole into the image";
      output->NoteFailure(DI_ERR_NOT_FOUND);
      break;
    }
    output->WriteAt(piece.data(), fat->ClusterOffset(cluster), want);
    lastWritten = cluster;
    done += want;
    output->Advance(want);
    if (done >= size)
      break;
    const uint32_t next = fat->GetEntry(nullptr, cluster);
    if (next < fat->EndMark && fat->IsDataCluster(next)) {
      cluster = next;
      continue;
    }
    // The source grew since it was added: the chain grows with it.
    const int32_t added = table->ExtendBytes(uint32_t(FirstCluster), size - done);
    if (added < 0) {
      output->NoteFailure(DI_ERR_NO_SPACE);
      break;
    }
    cluster = uint32_t(added);
  }
  CloseRawFile(source);
  // The chain ends at the last cluster written; what a source that shrank
  // no longer needs goes back to the free space, and the entry tells the
  // size written.
  if (done == 0) {
    if (FirstCluster != 0)
      table->FreeChain(uint32_t(FirstCluster));
    FirstCluster = 0;
  } else {
    const uint32_t rest = fat->GetEntry(table, lastWritten);
    fat->SetEntry(table, lastWritten, table->ChainEnd());
    if (rest >= 2 && rest < table->EndMark())
      table->FreeChain(rest);
  }
  Size = done;
  return 0;
}
