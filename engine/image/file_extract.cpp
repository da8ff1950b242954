// Extracting a file to disk. The destination is always target/Name with a
// name checked to be one plain component; a symlink there is replaced, never
// written through; the file the data is read from is never the one written.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <unistd.h>
#include <vector>

#include "Torvekisoobject.h"
#include "Torvekisoobjfile.h"
#include "platform/byte_order.h"
#include "extract_safety.h"
#include "iso_error.h"
#include "iso_file_time.h"
#include "platform/file.h"
#include "platform/file_copy.h"

namespace {

constexpr uint32_t kSectorBytes = 2048;
constexpr uint32_t kChunkSectors = 64;
// Names tried for the working file before the extraction gives up.
constexpr int kWorkingNameAttempts = 64;

// A new, empty file beside `destination` that nothing else had: each name
// is created with O_EXCL|O_NOFOLLOW, so whatever appears in the folder
// meanwhile (a symlink planted after the destination was checked, say) is
// never followed or emptied. Empty when no name could be had.
std::string CreateWorkingFile(const std::string &destination, platform::File &file) {
  static std::atomic<uint64_t> counter{0};
  const std::string::size_type slash = destination.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : destination.substr(0, slash + 1);
  const uint64_t seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < kWorkingNameAttempts; ++attempt) {
    const uint64_t n = (seed ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull)) & 0xFFFFFFFFFFFFull;
    const std::string name = folder + ".orvek-extract-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    if (file.Open(name, platform::OpenMode::CreateNew))
      return name;
  }
  return {};
}

// The output file of one extraction, reporting the bytes written so far
// after each piece. The bytes go to a working file that only Finish renames
// over the destination: a rename replaces whatever stands there (a symlink
// included) instead of writing through it. A partly written file still
// reaches the destination, as an interrupted extraction always left it.
class Output {
public:
  Output(const std::string &path, ExtractProgressCallback progress, uintptr_t user, OrvekISONodeObject *node)
      : destination_(path), working_(CreateWorkingFile(path, file_)), progress_(progress), user_(user),
        node_(node) {}
  ~Output() { Finish(); }
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;
  bool IsOpen() const { return file_.IsOpen(); }
  // Appends a piece: 0, or ISO_ERR_FAILED for a short write.
  int Put(const void *bytes, size_t count) {
    if (file_.Write(bytes, count) != count)
      return ISO_ERR_FAILED;
    done_ += count;
    if (progress_)
      progress_(user_, node_, done_);
    return 0;
  }
  uint64_t Done() const { return done_; }
  // Closes the working file, which keeps its path until Finish.
  void Close() { file_.Close(); }
  const std::string &WorkingPath() const { return working_; }
  // Finishes the extraction whose result so far is `result`: a failed
  // rename fails an extraction that went well.
  int Place(int result) { return Finish() || result != 0 ? result : ISO_ERR_FAILED; }

private:
  // Closes and renames the working file over the destination. False when
  // the rename fails; the working file is then removed.
  bool Finish() {
    if (working_.empty())
      return true;
    file_.Close();
    const bool moved = platform::RenameFile(working_, destination_);
    if (!moved)
      platform::RemoveFile(working_);
    working_.clear();
    return moved;
  }

  std::string destination_;
  platform::File file_;
  std::string working_;
  ExtractProgressCallback progress_;
  uintptr_t user_;
  OrvekISONodeObject *node_;
  uint64_t done_ = 0;
};

} // namespace

void OrvekISONodeFile::SetExtractedTimes(const std::string &path) const {
  // The node's date is UTC, as it is recorded.
  uint8_t recorded[7] = {Date[0], Date[1], Date[2], Date[3], Date[4], Date[5], 0};
  platform::FileTime time;
  if (ConvertIsoDateToFileTime(recorded, &time) == 0)
    SetFileTimes(path.c_str(), &time, &time, &time);
}

int OrvekISONodeFile::ExtractToDisk(const char *target, int overwrite, ExtractProgressCallback progress,
                                    uintptr_t user) {
  if (!target)
    return ISO_ERR_FAILED;
  if (!IsSafeExtractName(Name.GetData(), size_t(Name.GetSize()))) {
    Image->LastErrorText = "Refused to extract a file with an unsafe name: '" + std::string(Name.GetData()) + "'";
    return ISO_ERR_FAILED;
  }
  if (progress)
    progress(user, this, 0);
  const std::string path = ExtractDestination(target, Name.GetData());

  const DestinationKind existing = InspectDestination(path);
  if (existing == DestinationKind::Folder || existing == DestinationKind::Other)
    return ISO_ERR_FAILED;
  if (existing != DestinationKind::Missing && !overwrite)
    return 0; // the file there is kept and counts as done

  if ((State & NODE_STATE_NEW) && !(State & NODE_STATE_PROVIDER)) {
    if (progress)
      progress(user, this, Size);
    // The node's own source file (by identity, so a hard link or another
    // spelling of the path counts too) is left as it is.
    if (existing == DestinationKind::File && platform::IdentityOf(path) == platform::IdentityOf(SourcePath.GetData()))
      return 0;
    return platform::CopyFileKeepTimes(SourcePath.GetData(), path) ? 0 : ISO_ERR_FAILED;
  }

  // Data read from the image must never truncate the image itself.
  if (existing == DestinationKind::File && !(State & NODE_STATE_PROVIDER) &&
      platform::IdentityOf(path) == platform::IdentityOf(Image->ImagePath.GetData())) {
    Image->LastErrorText = "Refused to extract '" + path + "' over the image it is read from";
    return ISO_ERR_FAILED;
  }
  if (!PrepareFileDestination(path))
    return ISO_ERR_FAILED;
  int result;
  if (State & NODE_STATE_PROVIDER)
    result = ExtractFromProvider(path, progress, user);
  else if (!UdfAllocation.Empty())
    result = ExtractFromUdf(path, progress, user);
  else
    result = ExtractFromImage(path, progress, user);
  return result;
}

int OrvekISONodeFile::ExtractFromProvider(const std::string &path, ExtractProgressCallback progress, uintptr_t user) {
  Output out(path, progress, user, this);
  if (!out.IsOpen())
    return ISO_ERR_FAILED;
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
  out.Close();
  SetExtractedTimes(out.WorkingPath()); // before the rename, so only the new file is touched
  return out.Place(result);
}

int OrvekISONodeFile::ExtractFromUdf(const std::string &path, ExtractProgressCallback progress, uintptr_t user) {
  _bufferPtr<char> entry(0);
  int result = ReadUdfFileEntry(entry);
  if (result != 0)
    return result;
  Output out(path, progress, user, this);
  if (!out.IsOpen())
    return ISO_ERR_FAILED;
  const uint8_t *fileEntry = reinterpret_cast<const uint8_t *>(entry.GetData());
  const uint64_t length = get_le64(fileEntry + 56);
  const uint32_t chunkBytes = kChunkSectors * Image->UdfState.UdfBlockSize;
  std::vector<uint8_t> chunk(size_t(chunkBytes) + Image->UdfState.UdfBlockSize);
  const SectorReader read = Image->MakeSectorReader();
  while (result == 0 && out.Done() < length) {
    const uint32_t n = uint32_t(std::min<uint64_t>(chunkBytes, length - out.Done()));
    result = Image->UdfState.ReadUdfFileData(read, chunk.data(), chunk.size(), fileEntry, size_t(entry.GetSize()),
                                             UdfAllocation.PartitionRef, out.Done(), n, nullptr);
    if (result == 0)
      result = out.Put(chunk.data(), n);
  }
  out.Close();
  SetExtractedTimes(out.WorkingPath()); // before the rename, so only the new file is touched
  return out.Place(result);
}

int OrvekISONodeFile::ExtractFromImage(const std::string &path, ExtractProgressCallback progress, uintptr_t user) {
  Output out(path, progress, user, this);
  if (!out.IsOpen())
    return ISO_ERR_FAILED;
  uint32_t sector = StartSector + ExtendedAttributeSectors();
  int result = 0;
  while (result == 0 && out.Done() < Size) {
    const uint32_t take = std::min(Size - uint32_t(out.Done()), kChunkSectors * kSectorBytes);
    const uint32_t sectors = take / kSectorBytes + (take % kSectorBytes != 0);
    _bufferPtr<char> data(0);
    // Nothing of a failed read is written.
    result = Image->ReadSectorsToBuffer(sector, sectors, data);
    if (result == 0)
      result = out.Put(data.GetData(), take);
    sector += sectors;
  }
  out.Close();
  SetExtractedTimes(out.WorkingPath()); // before the rename, so only the new file is touched
  return out.Place(result);
}
