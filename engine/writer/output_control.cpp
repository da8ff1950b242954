#include "engine/writer/Torvekoutputcontrol.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <typeinfo>

#include "engine/image/container_base.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/image_node.h"
#include "engine/image/iso_container.h"
#include "engine/image/path_tables.h"
#include "platform/file_copy.h"
#include "engine/image/raw_file.h"
#include "engine/writer/in_place_journal.h"

namespace {

// Key of a shared image extent: its first sector and the file's size.
uint64_t SharedKey(uint32_t startSector, uint32_t size) { return (uint64_t(startSector) << 32) | size; }

void DeleteRecords(PathLevels &levels) {
  for (int level = 0; level < levels.GetCount(); ++level)
    for (int k = 0; k < levels[level].GetCount(); ++k)
      delete levels[level][k];
  levels.Clear();
}

} // namespace

OutputRunState::OutputRunState(void *self, OrvekISOControl *image, SaveCallback callback, uintptr_t user)
    : Image(image), Callback(callback), User(user), self_(self) {}

OutputRunState::~OutputRunState() {
  DeleteRecords(PrimaryPathLevels);
  DeleteRecords(JolietPathLevels);
}

int OutputRunState::Notify(int code, uintptr_t a, uintptr_t b) {
  return Callback ? Callback(self_, User, code, a, b) : 0;
}

void OutputRunState::ReportProgress(uint32_t sectors) {
  const uint32_t used = Image ? Image->UsedSectors.load() : 0;
  const uint64_t sum = uint64_t(Written) + sectors;
  Written = sum > used ? used : uint32_t(sum);
  Notify(SAVE_PROGRESS, Written, used);
}

void OutputRunState::ReportStage(OrvekISONodeObject *node) { Notify(SAVE_STAGE, uintptr_t(node), 0); }

void OutputRunState::ReportNodeError(OrvekISONodeObject *node, int code) {
  Notify(SAVE_ERROR, uintptr_t(code), uintptr_t(node));
}

void OutputRunState::ReportFinished() { Notify(SAVE_FINISHED, 0, 0); }

int OutputRunState::RefuseNameless(const OrvekISONodeObject *node) {
  if (Image) {
    const OrvekISONodeObject *folder = node ? node->GetParent() : nullptr;
    Image->LastErrorText = "An entry without a name in '" + (folder ? GetNodePath(folder, false) : std::string("\\")) +
                           "' cannot be written; give it a name first.";
  }
  return ISO_ERR_EMPTY_NAME;
}

void OutputRunState::PushParentDir(_PARENT_DIR_CONTROL *entry) { DirectoryStack.Add(entry); }

_PARENT_DIR_CONTROL *OutputRunState::PopParentDir() {
  const int count = DirectoryStack.GetCount();
  if (count == 0)
    return nullptr;
  _PARENT_DIR_CONTROL *top = DirectoryStack[count - 1];
  DirectoryStack.RemoveAt(count - 1);
  return top;
}

_PARENT_DIR_CONTROL *OutputRunState::TopParentDir() {
  const int count = DirectoryStack.GetCount();
  return count == 0 ? nullptr : DirectoryStack[count - 1];
}

bool OutputRunState::FindSharedExtent(const OrvekISONodeObject *node, uint32_t *start) const {
  const auto found = shared_index_.find(SharedKey(node->StartSector, node->Size));
  if (found == shared_index_.end())
    return false;
  *start = SharedExtents[found->second].StartSector;
  return true;
}

void OutputRunState::AddSharedExtent(OrvekISONodeObject *node, uint32_t start) {
  const int index = SharedExtents.Add(_COVER_BLOCK{node, start});
  if (index >= 0)
    shared_index_.emplace(SharedKey(node->StartSector, node->Size), index);
}

uint32_t OutputRunState::TakeContinuationBlock() {
  if (ContinuationReserveUsed >= ContinuationReserve.Count)
    return 0;
  return ContinuationReserve.Start + ContinuationReserveUsed++;
}

uint32_t OutputRunState::RockRidgeSerial(const OrvekISONodeObject *node) {
  const auto [place, added] = rock_ridge_serials_.try_emplace(node, 0);
  if (added)
    place->second = TakeFreeRockRidgeSerial();
  return place->second;
}

uint32_t OutputRunState::TakeFreeRockRidgeSerial() {
  constexpr uint64_t kLastSerial = 0xFFFFFFFFu;
  if (!rock_ridge_serials_sorted_) {
    used_rock_ridge_serials_ = Image->RockRidgeSerialsInUse;
    std::sort(used_rock_ridge_serials_.begin(), used_rock_ridge_serials_.end());
    used_rock_ridge_serials_.erase(std::unique(used_rock_ridge_serials_.begin(), used_rock_ridge_serials_.end()),
                                   used_rock_ridge_serials_.end());
    next_rock_ridge_serial_ = used_rock_ridge_serials_.empty() ? 1 : uint64_t(used_rock_ridge_serials_.back()) + 1;
    rock_ridge_serials_sorted_ = true;
  }
  // Numbers above the image's highest first, as they have always been
  // given; once those run out (an image that carries 0xFFFFFFFF), the gaps
  // between the image's numbers. 0 is never given: it is what a count past
  // the last number wraps to, and what images that number nothing carry.
  if (!rock_ridge_serial_gaps_ && next_rock_ridge_serial_ <= kLastSerial)
    return uint32_t(next_rock_ridge_serial_++);
  if (!rock_ridge_serial_gaps_) {
    rock_ridge_serial_gaps_ = true;
    next_rock_ridge_serial_ = 1;
  }
  for (; next_rock_ridge_serial_ <= kLastSerial; ++next_rock_ridge_serial_) {
    const uint32_t candidate = uint32_t(next_rock_ridge_serial_);
    if (!std::binary_search(used_rock_ridge_serials_.begin(), used_rock_ridge_serials_.end(), candidate)) {
      ++next_rock_ridge_serial_;
      return candidate;
    }
  }
  return 0; // more entries than numbers: cannot happen in an image's size
}

OrvekOuputControl::OrvekOuputControl(OrvekISOControl *image, SaveCallback callback, uintptr_t user)
    : OutputRunState(this, image, callback, user) {}

OrvekOuputControl::~OrvekOuputControl() { Flush(); }

OrvekFile *OrvekOuputControl::Destination() const {
  if (Target)
    return Target;
  return Image ? Image->Reader : nullptr;
}

OrvekISOMemMgr *OrvekOuputControl::RunAllocator() const {
  if (Allocator)
    return Allocator;
  return Image ? &Image->Allocator : nullptr;
}

uint8_t *OrvekOuputControl::CopyBuffer() {
  if (copy_.size() < kCopyBytes)
    copy_.resize(kCopyBytes);
  return copy_.data();
}

int OrvekOuputControl::WriteThrough(const void *buffer, uint64_t offset, uint64_t length) {
  OrvekFile *file = Destination();
  if (!file)
    return 1;
  errno = 0;
  bool written = Target || !Journal || Journal->BeforeWrite(buffer, offset, length) == 0;
  if (written) {
    file->Seek(int64_t(offset), 0);
    written = file->Write(buffer, size_t(length)) == length;
  }
  if (!written && WriteErrno == 0)
    WriteErrno = errno;
  return written ? 0 : 1;
}

int OrvekOuputControl::Flush() {
  // Only the runs written go out: a gap in the window may hold bytes that
  // an earlier window wrote.
  for (const auto &[begin, end] : gathered_)
    if (WriteThrough(gather_.get() + begin, gather_offset_ + begin, end - begin) != 0)
      failed_ = true;
  gathered_.clear();
  return failed_ ? 1 : 0;
}

bool OrvekOuputControl::OverlapsGathered(uint64_t at, uint64_t length) const {
  auto after =
      std::lower_bound(gathered_.begin(), gathered_.end(), at,
                       [](const std::pair<uint64_t, uint64_t> &run, uint64_t value) { return run.second <= value; });
  return after != gathered_.end() && after->first < at + length;
}

void OrvekOuputControl::Gather(const uint8_t *bytes, uint64_t at, uint64_t length) {
  std::memcpy(gather_.get() + at, bytes, length);
  // Joins the runs the new one overlaps or touches.
  uint64_t begin = at, end = at + length;
  auto first =
      std::lower_bound(gathered_.begin(), gathered_.end(), begin,
                       [](const std::pair<uint64_t, uint64_t> &run, uint64_t value) { return run.second < value; });
  auto last = first;
  for (; last != gathered_.end() && last->first <= end; ++last) {
    begin = std::min(begin, last->first);
    end = std::max(end, last->second);
  }
  gathered_.insert(gathered_.erase(first, last), {begin, end});
}

int OrvekOuputControl::WriteAt(const void *buffer, uint64_t offset, uint64_t length) {
  if (!Destination() || failed_)
    return 1;
  if (length == 0)
    return 0;
  // The image's own container is also read during the run (a save in
  // place), so what goes there is never held back.
  if (!Target)
    return WriteThrough(buffer, offset, length);
  const auto *bytes = static_cast<const uint8_t *>(buffer);
  // A window only takes writes to the Target it was started for.
  if (!gathered_.empty() && Target == gather_target_ && offset >= gather_offset_ && length <= kGatherBytes &&
      offset - gather_offset_ <= kGatherBytes - length && gathered_.size() < kGatherRuns &&
      !OverlapsGathered(offset - gather_offset_, length)) {
    Gather(bytes, offset - gather_offset_, length);
    return 0;
  }
  if (Flush() != 0)
    return 1;
  if (length >= kGatherBytes)
    return WriteThrough(buffer, offset, length);
  if (!gather_)
    gather_ = std::make_unique_for_overwrite<uint8_t[]>(kGatherBytes);
  gather_offset_ = offset;
  gather_target_ = Target;
  Gather(bytes, 0, length);
  return 0;
}

int64_t OrvekOuputControl::CopyFromDescriptor(int fd, int64_t from, uint64_t offset, uint64_t length) {
  // Only a container that writes the bytes unchanged will do: a raw one
  // frames every sector, and the image's own container is read during the
  // run (a save in place).
  if (!Target || failed_ || fd < 0 || length == 0)
    return 0;
  if (typeid(*Target) != typeid(OrvekISOFile) && typeid(*Target) != typeid(OrvekFile))
    return 0;
  if (!Target->File || typeid(*Target->File) != typeid(OrvekRAWFile) || Target->File->Descriptor() < 0)
    return 0;
  if (Flush() != 0)
    return -1;
  // Where the container puts the first and the last byte: a straight run
  // of its file, or no kernel copy.
  if (Target->Seek(int64_t(offset + length), 0) != 0)
    return 0;
  const int64_t end = GetRawFilePos(Target->File);
  if (Target->Seek(int64_t(offset), 0) != 0)
    return 0;
  const int64_t start = GetRawFilePos(Target->File);
  if (start < 0 || end - start != int64_t(length))
    return 0;
  return int64_t(platform::CopyRangeInKernel(fd, from, Target->File->Descriptor(), start, length));
}

void OrvekOuputControl::ReportOutputDone() { Notify(SAVE_OUTPUT_DONE, uintptr_t(this), 0); }

OrvekCDOuputControl::OrvekCDOuputControl(OrvekISOControl *image, SaveCallback callback, uintptr_t user)
    : OutputRunState(this, image, callback, user) {}

OrvekCDOuputControl::~OrvekCDOuputControl() = default;
