// Extracting a file to disk. The destination is always target/Name with a
// name checked to be one plain component; the bytes go to a work file that
// is put at the destination only at the end, so nothing standing there (a
// symlink included) is ever written through, and a killed extraction leaves
// neither a half file nor a stray one; the file the data is read from is
// never the one written.
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "platform/byte_order.h"
#include "engine/image/extract_safety.h"
#include "engine/image/iso_error.h"
#include "engine/image/iso_container.h"
#include "engine/image/iso_file_time.h"
#include "engine/image/rock_ridge_posix.h"
#include "engine/image/unread_data.h"
#include "platform/file.h"
#include "platform/file_copy.h"
#include "platform/sector_geometry.h"
#include "platform/work_file.h"

namespace {

constexpr uint32_t kChunkSectors = 64;
// Files smaller than this are read once and written once: for them a copy
// inside the kernel (and finding the image file it would copy from) costs
// more than the bytes themselves.
constexpr uint32_t kKernelCopyFrom = 64 * 1024;
// Names tried for a link made beside its destination before giving up.
constexpr int kLinkNameAttempts = 64;

// Makes the symbolic link `name` in target's folder with the given text.
// Nothing standing there is followed: a missing destination is made in one
// call that fails when anything appeared meanwhile; an existing one is
// replaced by a rename of a link made under a fresh name beside it.
bool PlaceSymbolicLink(const ExtractTarget &target, const char *name, const std::string &text, bool replace) {
  const int folder = target.Folder.Descriptor();
  if (!replace)
    return ::symlinkat(text.c_str(), folder, name) == 0;
  for (int attempt = 0; attempt < kLinkNameAttempts; ++attempt) {
    // Named as a work file, so a link a killed run left here is cleared.
    const std::string fresh = platform::WorkNameBeside(name);
    if (::symlinkat(text.c_str(), folder, fresh.c_str()) != 0) {
      if (errno == EEXIST)
        continue;
      return false;
    }
    if (::renameat(folder, fresh.c_str(), folder, name) == 0)
      return true;
    ::unlinkat(folder, fresh.c_str(), 0);
    return false;
  }
  return false;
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
// after each piece. The bytes go to a work file in the destination's folder
// (one without a name where the file system allows it) that only Place puts
// at the destination: over what stands there when replacing (a rename
// replaces a symlink instead of writing through it), else only where
// nothing does, so whatever appeared meanwhile is left alone. A failed
// extraction places nothing: a file cut by a read error or a full disk would
// carry the entry's name and times and pass for whole, so what stood at the
// destination stays, and where nothing stood nothing is made. A killed
// process leaves nothing.
class ExtractOutput {
public:
  // mode: the permission bits to give the file, or kKeepMode for the
  // system's default.
  static constexpr uint32_t kKeepMode = ~0u;
  // looked: whether the destination was looked at first. When not, a name
  // found taken at the end is left to the caller (NameTaken).
  ExtractOutput(const ExtractTarget &target, const char *name, bool replace, bool looked, uint32_t mode,
                ExtractProgressCallback progress, uintptr_t user, OrvekISONodeObject *node)
      : target_(target), replace_(replace), looked_(looked), mode_(mode), progress_(progress), user_(user),
        node_(node) {
    // Killed runs may have left named work files here, where the file
    // system keeps no unnamed ones.
    target.SweepLeftovers();
    work_.CreateIn(target.Folder.Descriptor(), name);
  }
  // An output not placed by then is dropped: the destination stays as it was.
  ~ExtractOutput() { work_.Abandon(); }
  ExtractOutput(const ExtractOutput &) = delete;
  ExtractOutput &operator=(const ExtractOutput &) = delete;
  bool IsOpen() { return work_.Handle().IsOpen(); }
  // Appends a piece: 0, or for a short write ISO_ERR_DISK_FULL when the
  // disk is full, else ISO_ERR_FAILED.
  int Put(const void *bytes, size_t count) {
    errno = 0;
    if (work_.Handle().WriteAt(int64_t(done_), bytes, count) != count)
      return WriteFailureCode(errno);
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
    platform::File &file = work_.Handle();
    const uint64_t copied = platform::CopyRangeInKernel(descriptor, offset, file.Descriptor(), int64_t(done_), count);
    if (copied == count) {
      Advance(count);
      return true;
    }
    if (copied != 0)
      file.Truncate(int64_t(done_));
    return false;
  }
  uint64_t Done() const { return done_; }
  const ExtractTarget &Target() const { return target_; }
  // True when Place found the destination's name taken although nothing
  // was looked for there: the file is complete and kept for PlaceAgain.
  bool NameTaken() const { return taken_; }
  // Places the kept file after all: over what stands there when replacing,
  // else only where nothing does.
  int PlaceAgain(bool replace) {
    taken_ = false;
    return work_.PutInPlace(!replace) ? 0 : ISO_ERR_FAILED;
  }
  ExtractProgressCallback Progress() const { return progress_; }
  uintptr_t User() const { return user_; }
  // Sets the times of the file written (never of what it replaces).
  void SetTimes(const platform::FileTime &time) {
    if (work_.Handle().IsOpen())
      platform::SetOpenFileTimes(work_.Handle().Descriptor(), &time, &time);
  }
  // Finishes the extraction whose result so far is `result`: a file that
  // cannot be put in place fails an extraction that went well.
  int Place(int result) {
    if (result == 0 && !looked_) {
      errno = 0;
      if (PutInPlaceIfFree())
        return 0;
      taken_ = errno == EEXIST;
      return ISO_ERR_FAILED;
    }
    if (result == 0)
      return PutInPlace() ? 0 : ISO_ERR_FAILED;
    work_.Abandon();
    return result;
  }

private:
  void Advance(size_t count) {
    done_ += count;
    if (progress_)
      progress_(user_, node_, done_);
  }
  // Puts the work file at the destination. False when that fails; the work
  // file is then gone.
  bool PutInPlace() { return GiveMode() && work_.PutInPlace(!replace_); }
  // The same only where nothing has the destination's name; a taken name
  // keeps the work file (errno EEXIST).
  bool PutInPlaceIfFree() { return GiveMode() && work_.PutInPlaceIfFree(); }
  // Gives the work file its permission bits. False when there is none.
  bool GiveMode() {
    if (!work_.Handle().IsOpen())
      return false;
    if (mode_ == kKeepMode)
      return true;
    // Files of one folder are made with the same bits, mostly the ones
    // they are to have: seen once, they are changed only where they differ.
    const int fd = work_.Handle().Descriptor();
    struct stat made;
    if (target_.NewFileMode < 0 && ::fstat(fd, &made) == 0)
      target_.NewFileMode = int(made.st_mode & 07777);
    if (target_.NewFileMode != int(mode_))
      ::fchmod(fd, mode_t(mode_));
    return true;
  }

  const ExtractTarget &target_;
  bool replace_;
  bool looked_;
  uint32_t mode_;
  platform::WorkFile work_;
  ExtractProgressCallback progress_;
  uintptr_t user_;
  OrvekISONodeObject *node_;
  uint64_t done_ = 0;
  bool taken_ = false;
};

namespace {

// ExtractInto's answer to what stands at a destination before anything is
// written there: kWrite, or the result to give without writing.
constexpr int kWrite = -1;
int AdmitDestination(OrvekISOControl &image, const ExtractTarget &target, const char *name, DestinationKind existing,
                     int overwrite, bool fromImage) {
  if (existing == DestinationKind::Folder || existing == DestinationKind::Other)
    return ISO_ERR_FAILED;
  if (existing != DestinationKind::Missing && !overwrite)
    return 0; // the file there is kept and counts as done
  // Data read from the image must never replace the image itself.
  if (existing == DestinationKind::File && fromImage &&
      target.Folder.IdentityOf(name) == platform::IdentityOf(image.ImagePath.GetData())) {
    image.LastErrorText = "Refused to extract '" + target.PathOf(name) + "' over the image it is read from";
    return ISO_ERR_FAILED;
  }
  return kWrite;
}

} // namespace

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
  const bool fromImage = !fromDisk && !(State & NODE_STATE_PROVIDER);
  // A folder this extraction made holds only what it put there, so looking
  // at each destination first would find nothing but the rare name an image
  // has twice; there the file is placed only where nothing stands, and a
  // name found taken is looked at then (the same rules, applied later).
  const bool look = !(fromImage && overwrite && target.Made);
  DestinationKind existing = DestinationKind::Missing;
  if (look) {
    existing = target.Inspect(name);
    const int admitted = AdmitDestination(*Image, target, name, existing, overwrite, fromImage);
    if (admitted != kWrite)
      return admitted;
  }
  const std::string path = target.PathOf(name);
  if (fromDisk) {
    if (progress)
      progress(user, this, Size);
    // The node's own source file (by identity, so a hard link or another
    // spelling of the path counts too) is left as it is.
    if (existing == DestinationKind::File &&
        target.Folder.IdentityOf(name) == platform::IdentityOf(SourcePath.GetData()))
      return 0;
    errno = 0;
    return platform::CopyFileKeepTimes(SourcePath.GetData(), path) ? 0 : WriteFailureCode(errno);
  }
  // What Rock Ridge recorded: a symbolic link is made as one, and the
  // permission bits are given back as ExtractedPermissions says.
  uint32_t mode = ExtractOutput::kKeepMode;
  if (fromImage) {
    const RockRidgePosix posix = ReadRockRidgePosix(*this);
    if (posix.Link == LinkRead::Damaged) {
      Image->LastErrorText = "Refused to extract the symbolic link '" + path + "': its target is damaged";
      return ISO_ERR_FAILED;
    }
    if (posix.Link == LinkRead::Found) {
      if (!look) {
        existing = target.Inspect(name);
        const int admitted = AdmitDestination(*Image, target, name, existing, overwrite, fromImage);
        if (admitted != kWrite)
          return admitted;
      }
      if (progress)
        progress(user, this, Size);
      return PlaceSymbolicLink(target, name, posix.LinkTarget, existing != DestinationKind::Missing) ? 0
                                                                                                     : ISO_ERR_FAILED;
    }
    if (posix.HasMode)
      mode = ExtractedPermissions(posix.Mode, false);
  }
  const bool form2 = fromImage && UdfAllocation.Empty() && RecordXaForm == 2;
  if (form2 && !Form2SectorsReadable())
    return ISO_ERR_FAILED; // refused before anything is made
  // What stood at the destination is replaced at the end; so is anything a
  // provider (outside code that may touch the folder while it serves) put
  // there. Where nothing stood, the file is placed only if nothing appeared
  // meanwhile.
  const bool replace = existing != DestinationKind::Missing || !fromImage;
  ExtractOutput out(target, name, replace, look, mode, progress, user, this);
  if (!out.IsOpen())
    return ISO_ERR_FAILED;
  if (State & NODE_STATE_PROVIDER)
    return ExtractFromProvider(out);
  const int result =
      !UdfAllocation.Empty() ? ExtractFromUdf(out) : (form2 ? ExtractForm2FromImage(out) : ExtractFromImage(out));
  if (!out.NameTaken())
    return result;
  // Something had the name after all: what stands there now decides, as
  // it would have before writing.
  existing = target.Inspect(name);
  const int admitted = AdmitDestination(*Image, target, name, existing, overwrite, fromImage);
  if (admitted != kWrite)
    return admitted; // the work file is dropped
  return out.PlaceAgain(existing != DestinationKind::Missing);
}

int OrvekISONodeFile::ExtractFromProvider(ExtractOutput &out) {
  if (!Provider)
    return ISO_ERR_FAILED; // nothing is made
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
  if (result != 0)
    return result; // nothing was made of it: the output is dropped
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
  // A file stored in several extents is their bytes one after the other.
  int result = 0;
  for (const ImageDataRun &piece : ImageDataRuns())
    if (result == 0)
      result = ExtractImageRun(out, piece.Sector, piece.Bytes);
  SetExtractedTimes(out);
  return out.Place(result);
}

int OrvekISONodeFile::ExtractImageRun(ExtractOutput &out, uint32_t sector, uint32_t bytes) {
  const uint64_t base = out.Done();
  const uint32_t fileSectors = bytes / kSectorBytes + (bytes % kSectorBytes != 0);
  if (bytes > 0 && bytes < kKernelCopyFrom && fileSectors <= ExtractReadWindow::kMaxSectors) {
    // A small file is served from the sectors read for its neighbours.
    const char *data = nullptr;
    const int result = out.Target().Window.Read(*Image, sector, fileSectors, data);
    if (result == ISO_ERR_READ)
      return NoteUnreadData(*Image, this, sector, fileSectors);
    return result == 0 ? out.Put(data, bytes) : result;
  }
  ImageRun run = bytes >= kKernelCopyFrom ? FindImageRun(*Image, sector, bytes) : ImageRun{};
  const uint32_t chunkBytes = std::min(bytes, kChunkSectors * kSectorBytes);
  const uint32_t chunkSectors = chunkBytes / kSectorBytes + (chunkBytes % kSectorBytes != 0);
  // One buffer for all chunks read here, made when the first one is, no
  // larger than the file needs, and not cleared: only bytes just read are
  // written from it.
  std::unique_ptr<char[]> data;
  int result = 0;
  while (result == 0 && out.Done() - base < bytes) {
    const uint32_t done = uint32_t(out.Done() - base);
    const uint32_t take = std::min(bytes - done, chunkBytes);
    const uint32_t sectors = take / kSectorBytes + (take % kSectorBytes != 0);
    if (run.Found && out.PutCopyOf(run.Descriptor, run.Offset + int64_t(done), take)) {
      sector += sectors;
      continue;
    }
    // A piece the kernel did not copy, and every one after it, is read here;
    // a read error is met and reported exactly as without the copy.
    run.Found = false;
    if (!data)
      data.reset(new char[size_t(chunkSectors) * Image->SectorSize]);
    // Nothing of a failed read is written; the file is named with the
    // sector that did not read.
    result = Image->ReadSectors(sector, sectors, data.get());
    if (result == ISO_ERR_READ)
      result = NoteUnreadData(*Image, this, sector, sectors);
    if (result == 0)
      result = out.Put(data.get(), take);
    sector += sectors;
  }
  return result;
}

bool OrvekISONodeFile::Form2SectorsReadable() {
  // A Video CD's MPEG files lie in Form 2 sectors, whose 2324 user bytes
  // only a container of whole sectors keeps; of the others' 2048 bytes a
  // copy would be cut in every sector. The first sector tells.
  std::vector<uint8_t> first(kForm2SectorBytes);
  if (SectorCount == 0 ||
      (Image->Reader && Image->Reader->ReadForm2Sectors(StartSector + ExtendedAttributeSectors(), 1, first.data())))
    return true;
  Image->LastErrorText = "Refused to extract '" + GetNodePath(this, false) +
                         "': it is recorded in Mode 2 Form 2 sectors, which this image file does not hold";
  return false;
}

int OrvekISONodeFile::ExtractForm2FromImage(ExtractOutput &out) {
  uint64_t sector = uint64_t(StartSector) + ExtendedAttributeSectors();
  uint32_t left = SectorCount;
  std::vector<uint8_t> chunk(size_t(std::min(left, kChunkSectors)) * kForm2SectorBytes);
  int result = 0;
  while (result == 0 && left > 0) {
    const uint32_t sectors = std::min(left, kChunkSectors);
    // As with Form 1 data, the file is named with the sector that did not read.
    if (sector + sectors > 0xFFFFFFFFu)
      result = ISO_ERR_READ;
    else if (!Image->Reader->ReadForm2Sectors(uint32_t(sector), sectors, chunk.data()))
      result = NoteUnreadForm2Data(*Image, this, uint32_t(sector), sectors);
    else
      result = out.Put(chunk.data(), size_t(sectors) * kForm2SectorBytes);
    sector += sectors;
    left -= sectors;
  }
  SetExtractedTimes(out);
  return out.Place(result);
}
