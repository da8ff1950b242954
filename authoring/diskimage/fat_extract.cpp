// Copying files and folders of a FAT image to disk. Every name from the
// image becomes exactly one new component under the target: names that are
// empty, "." or "..", or hold a path separator are refused, and nothing
// already at a destination is followed out of the target.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "Torvekfatimage.h"
#include "engine/image/extract_safety.h"
#include "engine/image/iso_error.h"
#include "engine/image/raw_file.h"
#include "platform/file_copy.h"
#include "platform/file_times.h"
#include "platform/work_file.h"

namespace {

// Clusters read per piece of a file.
constexpr uint32_t kPieceClusters = 64;

bool SafeName(const _bufferPtr<char> &name) {
  return IsSafeExtractName(name.GetData(), size_t(name.GetSize())) && !std::strchr(name.GetData(), '\\');
}

// Every failure of an extraction says what failed on which file, so that the
// window's box (the Extract command's and a drag's after its drop) tells the
// user the cause rather than only that the extraction failed. Returns 1.
int Failed(OrvekDIControl *control, const std::string &why) {
  if (control != nullptr)
    control->LastErrorText = why;
  return 1;
}

// What the system said of the last failed call, for a failure's text.
std::string SystemReason() { return errno != 0 ? std::string(": ") + std::strerror(errno) : std::string(); }

// A failed write, said as Failed does; a full disk gives ISO_ERR_DISK_FULL,
// which ends a folder's extraction and the window's run.
int WriteFailed(OrvekDIControl *control, const std::string &what) {
  const int code = WriteFailureCode(errno);
  Failed(control, what + SystemReason());
  return code;
}

void SetTimes(int descriptor, const SYSTEMTIME &t) {
  if (t.wYear == 0)
    return;
  std::tm tm = {};
  tm.tm_year = t.wYear - 1900;
  tm.tm_mon = t.wMonth > 0 ? t.wMonth - 1 : 0;
  tm.tm_mday = t.wDay > 0 ? t.wDay : 1;
  tm.tm_hour = t.wHour;
  tm.tm_min = t.wMinute;
  tm.tm_sec = t.wSecond;
  tm.tm_isdst = -1; // FAT times are local: the zone's rules decide
  platform::FileTime time;
  time.seconds = int64_t(mktime(&tm));
  time.nanoseconds = int32_t(t.wMilliseconds) * 1000000;
  platform::SetOpenFileTimes(descriptor, &time, &time);
}

} // namespace

int OrvekFATTreeObject::Extract(const char *target, uint8_t overwrite, DIExtractCallback callback, uintptr_t user) {
  if (callback)
    callback(user, this, 0);
  std::string folder = target ? target : "";
  if (Parent) {
    if (!SafeName(LongName))
      return Failed(Control,
                    "Refused to extract a folder with an unsafe name: '" + std::string(LongName.GetData()) + "'");
    folder = ExtractDestination(target, LongName.GetData());
    errno = 0;
    if (!PrepareFolderDestination(folder))
      return Failed(Control, "Can't make the folder '" + folder + "'" + SystemReason());
  }
  // A child that fails does not keep the others from being extracted; the
  // first failure is returned, and the error text names every failed entry,
  // one a line. A full disk ends the run, naming the entries not tried.
  int result = 0;
  std::string problems;
  const int count = Children.GetCount();
  for (int k = 0; k < count && Control->Cancelled == 0; ++k) {
    Control->LastErrorText.clear();
    const int failed = Children[k]->Extract(folder.c_str(), overwrite, callback, user);
    if (failed == 0)
      continue;
    if (result == 0)
      result = failed;
    problems += (problems.empty() ? "" : "\n") + Control->LastErrorText;
    if (failed == ISO_ERR_DISK_FULL) {
      for (int later = k + 1; later < count; ++later) {
        char path[1024] = {};
        Children[later]->GetFullPath(path, sizeof path, 0);
        problems += "\n" + NotTriedForFullDiskText(path);
      }
      result = failed;
      break;
    }
  }
  Control->LastErrorText = problems;
  return result;
}

int OrvekFATFileObject::Extract(const char *target, uint8_t overwrite, DIExtractCallback callback, uintptr_t user) {
  if (callback)
    callback(user, this, 0);
  if (!SafeName(LongName))
    return Failed(Control, "Refused to extract a file with an unsafe name: '" + std::string(LongName.GetData()) + "'");
  const std::string path = ExtractDestination(target, LongName.GetData());
  const DestinationKind existing = InspectDestination(path);
  if (existing == DestinationKind::Folder || existing == DestinationKind::Other)
    return Failed(Control, "Refused to extract '" + path + "': something other than a file is in its place");
  if (existing != DestinationKind::Missing && overwrite == 0)
    return 0;

  errno = 0;
  if (Flags & DI_NEW) {
    if (callback)
      callback(user, this, Size);
    if (path == SourcePath.GetData())
      return 0;
    return platform::CopyFileKeepTimes(SourcePath.GetData(), path)
               ? 0
               : WriteFailed(Control,
                             "'" + std::string(SourcePath.GetData()) + "' could not be copied to '" + path + "'");
  }

  OrvekFATControl *fat = Fat();
  char inImage[1024] = {};
  GetFullPath(inImage, sizeof inImage, 0);
  // Cluster 0 with data would read the root area instead of the file.
  if (Size != 0 && FirstCluster == 0)
    return Failed(Control, "'" + std::string(inImage) + "' is damaged in '" + fat->ImagePath.GetData() +
                               "': its entry gives its data no cluster");
  // Written beside the destination and renamed over it at the end: a failed
  // or cancelled extraction leaves the user's file as it was, and a hard
  // link or symlink at the destination is replaced, not written through.
  platform::WorkFile work;
  if (!work.Create(path))
    return Failed(Control, "Can't create '" + path + "'" + SystemReason());
  platform::File &out = work.Handle();
  const uint32_t pieceBytes = kPieceClusters * uint32_t(fat->ClusterBytes);
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[pieceBytes]);
  uint32_t cluster = uint32_t(FirstCluster);
  uint64_t done = 0;
  while (done < Size) {
    const uint32_t want = uint32_t(Size - done < pieceBytes ? Size - done : pieceBytes);
    uint32_t next = cluster;
    const uint32_t got = fat->ReadChain(cluster, 0, buffer.get(), want, &next);
    // Named, so that the user learns which file is missing, and from where.
    if (got != want)
      return Failed(Control,
                    "'" + std::string(inImage) + "' could not be read whole from '" + fat->ImagePath.GetData() + "'");
    errno = 0;
    if (out.Write(buffer.get(), got) != got)
      return WriteFailed(Control, "'" + path + "' could not be written");
    done += got;
    cluster = next;
    if (callback)
      callback(user, this, done);
  }
  SetTimes(out.Descriptor(), Time);
  errno = 0;
  return out.Sync() && work.PutInPlace() ? 0 : WriteFailed(Control, "'" + path + "' could not be written");
}
