// OrvekISOControl::SaveAs: the whole image laid out anew into a new file,
// with a fresh allocator, in the order of the passes of save_run.h.
#include <cstring>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/container_base.h"
#include "platform/file.h"
#include "platform/file_copy.h"
#include "platform/text.h"
#include "platform/work_file.h"
#include "engine/writer/replacing_output.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/writer/run_placements.h"
#include "engine/writer/record_fill.h"
#include "engine/writer/save_run.h"
#include "platform/sector_geometry.h"

namespace {

// An image opened from an ISO file and not changed since is saved by
// copying that file.
bool IsUnchangedIsoFile(const OrvekISOControl &image) {
  if (image.IsNewImage() || image.Modified)
    return false;
  const std::string path = image.ImagePath.GetData();
  const size_t dot = path.rfind('.');
  return dot != std::string::npos && path.find('/', dot) == std::string::npos &&
         platform::AsciiEqualNoCase(path.substr(dot + 1), "iso");
}

int CopyUnchangedImage(OrvekISOControl &image, const char *path, SaveCallback callback, uintptr_t user) {
  OrvekOuputControl control(&image, callback, user);
  const uint32_t used = image.UsedSectors;
  control.Notify(SAVE_PROGRESS, used, used);
  const std::string source = image.ImagePath.GetData();
  // Saving an unchanged image onto its own file leaves nothing to do; a copy
  // there would empty the source before reading it.
  if (platform::IdentityOf(source) == platform::IdentityOf(std::string(path)))
    return 0;
  if (!platform::CopyFileKeepTimes(source, path)) {
    image.LastErrorText = "Could not copy the image file to " + std::string(path);
    return ISO_ERR_CREATE_FILE;
  }
  return 0;
}

int RunPasses(SaveRun &run) {
  OrvekISOControl &image = run.Image;
  OrvekOuputControl &control = run.Control;
  // Places remembered from an earlier save of this image belong to that
  // file; this run lays its own out.
  ForgetPlacements(image.Root);

  run.Allocator.Reset();
  run.Allocator.AllocateAt(nullptr, 0, SaveRun::kDescriptorStart, false);
  control.ReportProgress(SaveRun::kDescriptorStart);
  control.Allocator = &run.Allocator;
  control.Target = run.Output;
  // A raw image frames every sector it is given, zeros or not.
  control.TargetStartsEmpty = !run.Raw;
  control.WriteAll = 1;

  SettleOptions(image);
  run.JolietWritten = image.Iso9660 && image.JolietPresent;
  const bool boot = image.Iso9660 && WantsBootRecord(image);
  run.Allocator.AllocateAt(nullptr, SaveRun::kDescriptorStart, DescriptorAreaSectors(image, run.JolietWritten, boot),
                           false);
  if (control.Notify(SAVE_RESERVE_FIXED, 0, 0) == SAVE_HANDLED)
    control.ClientPlacesFiles = 1;
  int result = ReserveFixedAreas(run);

  if (result == 0 && image.Iso9660)
    result = WriteIsoPass(run);
  if (result == 0 && boot)
    result = WriteBootPass(run);
  if (result == 0 && image.Xbox)
    result = WriteXboxPass(run);
  if (result == 0 && image.Udf) {
    // The UDF writers keep a directory stack of their own.
    while (control.PopParentDir()) {
    }
    result = WriteUdfPass(run);
  }
  if (result != 0)
    return result;

  run.Allocator.GetEndSector(&run.VolumeSize);
  if (image.Iso9660 && (result = WriteIsoDescriptors(run)) != 0)
    return result;
  if (image.Xbox && (result = WriteXboxDescriptors(run)) != 0)
    return result;
  // A client that patches the finished image on SAVE_OUTPUT_DONE does so
  // through the control, whose writes reach the output before it closes.
  if (control.Flush() != 0)
    return ISO_ERR_FAILED;
  control.ReportOutputDone();
  return control.Flush() != 0 ? ISO_ERR_FAILED : 0;
}

} // namespace

// Xbox and PSP images exclude some file systems; the settled options stay
// in the image object.
void SettleOptions(OrvekISOControl &image) {
  if (image.Xbox) {
    image.Iso9660 = 0;
    image.Udf = 0;
    image.Psp = 0;
  }
  if (image.Psp) {
    image.Iso9660 = 1;
    image.Udf = 0;
    image.Xbox = 0;
    image.JolietPresent = 0;
  }
}

SaveRun::SaveRun(OrvekISOControl &image, SaveCallback callback, uintptr_t user)
    : Image(image), Control(&image, callback, user), Allocator(&image, OrvekISOControl::kCapacity) {}

SaveRun::~SaveRun() = default;

int SaveRun::WriteSectors(uint32_t sector, const void *bytes, uint32_t count) {
  return Control.WriteAt(bytes, uint64_t(sector) * kSectorBytes, uint64_t(count) * kSectorBytes);
}

int SaveRun::WriteOrDefer(uint32_t sector, const void *bytes, uint32_t count) {
  if (!DeferSwitchWrites)
    return WriteSectors(sector, bytes, count);
  const auto *first = static_cast<const uint8_t *>(bytes);
  Deferred.push_back(DeferredWrite{sector, std::vector<uint8_t>(first, first + size_t(count) * kSectorBytes)});
  return 0;
}

int SaveRun::WriteDeferred() {
  for (const DeferredWrite &write : Deferred)
    if (const int result = WriteSectors(write.Sector, write.Bytes.data(), uint32_t(write.Bytes.size() / kSectorBytes));
        result != 0)
      return result;
  Deferred.clear();
  return 0;
}

int SaveRun::PlaceAndWrite(const void *bytes, uint32_t size, uint32_t *sector) {
  const uint32_t sectors = (size + kSectorBytes - 1) / kSectorBytes;
  // The control's allocator: the run's own in a save as a new file, the
  // image's in a save in place.
  const int placed = Control.RunAllocator()->AllocateBytes(nullptr, sector, size);
  if (placed != 0)
    return placed;
  std::vector<uint8_t> whole(size_t(sectors) * kSectorBytes, 0);
  std::memcpy(whole.data(), bytes, size);
  return WriteSectors(*sector, whole.data(), sectors);
}

int OrvekISOControl::SaveAs(const char *path, SaveCallback callback, uintptr_t user) {
  LastErrorText.clear();
  if (!IsOpen() || !path || !*path)
    return ISO_ERR_NOT_OPENED;
  // Refused before anything is measured or written; an unchanged image is
  // copied as it is, its records and all.
  if (!IsUnchangedIsoFile(*this))
    if (const int refused = RefuseFilesPastLevel(*this); refused != 0)
      return refused;
  const uint64_t sectorBytes = CdXa ? kRawSectorBytes : SaveRun::kSectorBytes;
  if (const int space = CheckFreeDiskSpace(path, uint64_t(UsedSectors) * sectorBytes); space != 0)
    return space;
  // Work files of saves that were killed before they finished.
  platform::RemoveStaleWorkFilesBeside(path);
  if (IsUnchangedIsoFile(*this))
    return CopyUnchangedImage(*this, path, callback, user);
  // A new layout holds only what the tree holds: entries the loaders
  // skipped would be dropped without a word.
  if (const int refused = RefuseSaveOfSkipped(); refused != 0)
    return refused;

  JolietPresent = Joliet;
  ReplacingOutput output;
  if (!output.Create(path, CdXa != 0)) {
    LastErrorText = "Could not create " + std::string(path);
    return ISO_ERR_NOT_OPENED;
  }
  SaveRun run(*this, callback, user);
  run.Output = output.Container();
  run.Raw = CdXa != 0;
  int result = RunPasses(run);
  if (result == 0 && !output.Commit(uint64_t(run.VolumeSize) * SaveRun::kSectorBytes)) {
    LastErrorText = "Could not finish " + std::string(path);
    result = ISO_ERR_FAILED;
  }
  if (result != 0)
    return result; // the work file goes with output; the target is untouched
  run.Control.ReportFinished();
  if (run.Control.ClientPlacesFiles)
    run.Control.Notify(SAVE_LAYOUT_END, 0, 0);
  return 0;
}
