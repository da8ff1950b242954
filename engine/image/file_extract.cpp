// Extracting a file to disk. The destination is always target/Name with a
// name checked to be one plain component; a symlink there is replaced, never
// written through; the file the data is read from is never the one written.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "platform/byte_order.h"
#include "engine/image/extract_safety.h"
#include "engine/image/iso_error.h"
#include "engine/image/iso_container.h"
#include "engine/image/iso_file_time.h"
#include "platform/file.h"
#include "platform/file_copy.h"
#include "platform/sector_geometry.h"

namespace {

constexpr uint32_t kChunkSectors = 64;
// Names tried for the working file before the extraction gives up.
constexpr int kWorkingNameAttempts = 64;

// A new, empty file in the target folder that nothing else had: each name
// is created with O_EXCL|O_NOFOLLOW, so whatever appears in the folder
// meanwhile (a symlink planted after the destination was checked, say) is
// never followed or emptied. Empty when no name could be had.
std::string CreateWorkingFile(const ExtractTarget &target, platform::File &file) {
  static std::atomic<uint64_t> counter{0};
  const uint64_t seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < kWorkingNameAttempts; ++attempt) {
    const uint64_t n = (seed ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull)) & 0xFFFFFFFFFFFFull;
    const std::string name = ".orvek-extract-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    if (target.Folder.CreateNewFile(name.c_str(), file))
      return name;
  }
  return {};
}

// Where a file's bytes lie unchanged in the image file, for the kernel to
// copy them from there.
struct ImageRun {
  bool Found = false;
  int Descriptor = -1;
  int64_t Offset = 0;
};

// The run of a file of `size` bytes from `sector` on. Only a plain image
// file holds the sectors exactly as they are read; every other container
// rebuilds them from what it stores, and those are read the usual way. The
// whole last sector must be there, as reading it would need it to be.
ImageRun FindImageRun(OrvekISOControl &image, uint32_t sector, uint32_t size) {
  ImageRun run;
  const auto *plain = image.IsOpen() ? dynamic_cast<const OrvekISOFile *>(image.Reader) : nullptr;
  const uint64_t sectors = size / kSectorBytes + (size % kSectorBytes != 0);
  if (plain && image.SectorSize == kSectorBytes && size > 0)
    run.Found = plain->LocateRun(uint64_t(sector) * kSectorBytes, sectors * kSectorBytes, run.Descriptor, run.Offset);
  return run;
}

} // namespace

// The output file of one extraction, reporting the bytes written so far
// after each piece. Where nothing stood at the destination the file is
// created there directly (O_EXCL, so nothing that appeared meanwhile is
// followed). Where something is replaced, the bytes go to a working file
// that only Place renames over the destination: a rename replaces whatever
// stands there (a symlink included) instead of writing through it. A partly
// written file still reaches the destination, as an interrupted extraction
// always left it.
class ExtractOutput {
public:
  // `created` is the destination itself, already made new; when it is not
  // open, a working file is made beside the destination.
  ExtractOutput(const ExtractTarget &target, const char *name, platform::File created,
                ExtractProgressCallback progress, uintptr_t user, OrvekISONodeObject *node)
      : target_(target), name_(name), file_(std::move(created)), progress_(progress), user_(user), node_(node) {
    if (!file_.IsOpen())
      working_ = CreateWorkingFile(target, file_);
  }
  ~ExtractOutput() { Finish(); }
  ExtractOutput(const ExtractOutput &) = delete;
  ExtractOutput &operator=(const ExtractOutput &) = delete;
  bool IsOpen() const { return file_.IsOpen(); }
  // Appends a piece: 0, or ISO_ERR_FAILED for a short write.
  int Put(const void *bytes, size_t count) {
    if (file_.WriteAt(int64_t(done_), bytes, count) != count)
      return ISO_ERR_FAILED;
    Advance(count);
    return 0;
  }
  // Appends a piece of `count` bytes that the kernel copies from
  // `descriptor` at `offset`, without passing through this process. False,
  // with nothing appended, when the copy ends short (file systems that do
  // not allow it, a source that ends early, a failed read): a part that did
  // arrive is cut off again, so the caller can read and Put the piece the
  // usual way.
  bool PutCopyOf(int descriptor, int64_t offset, size_t count) {
    const uint64_t copied =
        platform::CopyRangeInKernel(descriptor, offset, file_.Descriptor(), int64_t(done_), count);
    if (copied == count) {
      Advance(count);
      return true;
    }
    if (copied != 0)
      file_.Truncate(int64_t(done_));
    return false;
  }
  uint64_t Done() const { return done_; }
  ExtractProgressCallback Progress() const { return progress_; }
  uintptr_t User() const { return user_; }
  // Sets the times of the file written (never of what it replaces).
  void SetTimes(const platform::FileTime &time) {
    if (file_.IsOpen())
      platform::SetOpenFileTimes(file_.Descriptor(), &time, &time);
  }
  // Takes back an output before anything was written: a file created at the
  // destination goes again, so the destination is as it was found.
  void Discard() {
    file_.Close();
    target_.Folder.Remove(working_.empty() ? name_ : working_.c_str());
    working_.clear();
    discarded_ = true;
  }
  // Finishes the extraction whose result so far is `result`: a failed
  // rename fails an extraction that went well.
  int Place(int result) { return Finish() || result != 0 ? result : ISO_ERR_FAILED; }

private:
  void Advance(size_t count) {
    done_ += count;
    if (progress_)
      progress_(user_, node_, done_);
  }
  // Closes the file and renames a working file over the destination. False
  // when the rename fails; the working file is then removed.
  bool Finish() {
    file_.Close();
    if (working_.empty())
      return !discarded_;
    const bool moved = target_.Folder.Rename(working_.c_str(), name_);
    if (!moved)
      target_.Folder.Remove(working_.c_str());
    working_.clear();
    return moved;
  }

  const ExtractTarget &target_;
  const char *name_;
  platform::File file_;
  std::string working_;
  ExtractProgressCallback progress_;
  uintptr_t user_;
  OrvekISONodeObject *node_;
  uint64_t done_ = 0;
  bool discarded_ = false;
};

void OrvekISONodeFile::SetExtractedTimes(ExtractOutput &out) const {
  // The node's date is UTC, as it is recorded.
  uint8_t recorded[7] = {Date[0], Date[1], Date[2], Date[3], Date[4], Date[5], 0};
  platform::FileTime time;
  if (ConvertIsoDateToFileTime(recorded, &time) == 0)
    out.SetTimes(time);
}

int OrvekISONodeFile::ExtractToDisk(const char *target, int overwrite, ExtractProgressCallback progress,
                                    uintptr_t user) {
  if (!target)
    return ISO_ERR_FAILED;
  return ExtractInto(ExtractTarget(target), overwrite, progress, user);
}

int OrvekISONodeFile::ExtractInto(const ExtractTarget &target, int overwrite, ExtractProgressCallback progress,
                                  uintptr_t user) {
  const char *name = Name.GetData();
  if (!IsSafeExtractName(name, size_t(Name.GetSize()))) {
    Image->LastErrorText = "Refused to extract a file with an unsafe name: '" + std::string(name) + "'";
    return ISO_ERR_FAILED;
  }
  if (progress)
    progress(user, this, 0);

  const bool fromDisk = (State & NODE_STATE_NEW) && !(State & NODE_STATE_PROVIDER);
  // The usual case, data of the image with nothing at the destination, is
  // settled by creating the file there: one call both checks and makes it.
  // A provider is outside code that may touch the folder while it serves
  // (plant a symlink at the destination, say), so its bytes always go to a
  // working file that is renamed over whatever stands there at the end.
  const bool fromImage = !fromDisk && !(State & NODE_STATE_PROVIDER);
  platform::File created;
  if (!fromImage || !target.Folder.CreateNewFile(name, created)) {
    const DestinationKind existing = target.Inspect(name);
    if (existing == DestinationKind::Folder || existing == DestinationKind::Other)
      return ISO_ERR_FAILED;
    if (existing != DestinationKind::Missing && !overwrite)
      return 0; // the file there is kept and counts as done
    const std::string path = target.PathOf(name);
    if (fromDisk) {
      if (progress)
        progress(user, this, Size);
      // The node's own source file (by identity, so a hard link or another
      // spelling of the path counts too) is left as it is.
      if (existing == DestinationKind::File && target.Folder.IdentityOf(name) == platform::IdentityOf(SourcePath.GetData()))
        return 0;
      return platform::CopyFileKeepTimes(SourcePath.GetData(), path) ? 0 : ISO_ERR_FAILED;
    }
    // Data read from the image must never truncate the image itself.
    if (existing == DestinationKind::File && !(State & NODE_STATE_PROVIDER) &&
        target.Folder.IdentityOf(name) == platform::IdentityOf(Image->ImagePath.GetData())) {
      Image->LastErrorText = "Refused to extract '" + path + "' over the image it is read from";
      return ISO_ERR_FAILED;
    }
    // A symlink goes before anything is written, so the new file replaces
    // the link and is never written through it.
    if (existing == DestinationKind::Symlink && !target.Folder.Remove(name))
      return ISO_ERR_FAILED;
  }
  ExtractOutput out(target, name, std::move(created), progress, user, this);
  if (!out.IsOpen())
    return ISO_ERR_FAILED;
  if (State & NODE_STATE_PROVIDER)
    return ExtractFromProvider(out);
  if (!UdfAllocation.Empty())
    return ExtractFromUdf(out);
  return ExtractFromImage(out);
}

int OrvekISONodeFile::ExtractFromProvider(ExtractOutput &out) {
  if (!Provider)
    return ISO_ERR_FAILED; // the empty file stays
  uint32_t size = 0;
  const int opened = Provider(this, PROVIDER_OPEN, nullptr, 0, &size);
  if (opened != 0)
    return opened;
  Size = size;
  std::vector<uint8_t> chunk(kChunkSectors * kSectorBytes);
  int result = 0;
  while (result == 0 && out.Done() < Size) {
    const uint32_t done = uint32_t(out.Done());
    const uint32_t n = std::min<uint32_t>(uint32_t(chunk.size()), Size - done);
    uint32_t copied = 0;
    result = Provider(this, done, chunk.data(), n, &copied);
    if (result == 0)
      result = copied < n ? ISO_ERR_READ : out.Put(chunk.data(), n);
  }
  uint32_t scratch = 0;
  Provider(this, PROVIDER_CLOSE, nullptr, 0, &scratch);
  SetExtractedTimes(out);
  return out.Place(result);
}

int OrvekISONodeFile::ExtractFromUdf(ExtractOutput &out) {
  _bufferPtr<char> entry(0);
  int result = ReadUdfFileEntry(entry);
  if (result != 0) {
    out.Discard(); // nothing was made of it
    return result;
  }
  const uint8_t *fileEntry = reinterpret_cast<const uint8_t *>(entry.GetData());
  const uint64_t length = get_le64(fileEntry + 56);
  const uint32_t chunkBytes = kChunkSectors * Image->UdfState.UdfBlockSize;
  std::vector<uint8_t> chunk(size_t(chunkBytes) + Image->UdfState.UdfBlockSize);
  const SectorReader read = Image->MakeSectorReader();
  while (result == 0 && out.Done() < length) {
    const uint32_t n = uint32_t(std::min<uint64_t>(chunkBytes, length - out.Done()));
    result = Image->UdfState.ReadUdfFileData(read, chunk.data(), chunk.size(), fileEntry, size_t(entry.GetSize()),
                                             UdfAllocation->PartitionRef, out.Done(), n, nullptr);
    if (result == 0)
      result = out.Put(chunk.data(), n);
  }
  SetExtractedTimes(out);
  return out.Place(result);
}

int OrvekISONodeFile::ExtractFromImage(ExtractOutput &out) {
  uint32_t sector = StartSector + ExtendedAttributeSectors();
  ImageRun run = FindImageRun(*Image, sector, Size);
  const uint32_t chunkBytes = std::min(Size, kChunkSectors * kSectorBytes);
  const uint32_t chunkSectors = chunkBytes / kSectorBytes + (chunkBytes % kSectorBytes != 0);
  // One buffer for all chunks read here, made when the first one is, no
  // larger than the file needs, and not cleared: only bytes just read are
  // written from it.
  std::unique_ptr<char[]> data;
  int result = 0;
  while (result == 0 && out.Done() < Size) {
    const uint32_t take = std::min(Size - uint32_t(out.Done()), chunkBytes);
    const uint32_t sectors = take / kSectorBytes + (take % kSectorBytes != 0);
    if (run.Found && out.PutCopyOf(run.Descriptor, run.Offset + int64_t(out.Done()), take)) {
      sector += sectors;
      continue;
    }
    // A piece the kernel did not copy, and every one after it, is read here;
    // a read error is met and reported exactly as without the copy.
    run.Found = false;
    if (!data)
      data.reset(new char[size_t(chunkSectors) * Image->SectorSize]);
    // Nothing of a failed read is written.
    result = Image->ReadSectors(sector, sectors, data.get());
    if (result == 0)
      result = out.Put(data.get(), take);
    sector += sectors;
  }
  SetExtractedTimes(out);
  return out.Place(result);
}
