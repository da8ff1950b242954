/*
 * Copies a whole floppy disk in drive A: into an image file, or an image file onto the disk, for
 * the conversion progress form. Each public routine is a thin entry into ReadDisk or WriteDisk
 * with the NT flag set or clear, and FloppyReadRoutine and FloppyWriteRoutine pick the pair for
 * the running system. Both directions first size the disk through DiskSize, then move one sector
 * per loop step, advancing the gauge and stopping early when the form is cancelled. Every exit
 * goes through End, which hands the code and modal result to the form. RunFloppyRoutine shows the
 * form modally and turns a failure into a message box.
 */
#include "gui/dialogs/floppy_routines.h"

#include <QByteArray>
#include <array>
#include <memory>

#include "engine/image/iso_error.h"
#include "gui/dialogs/convert_progress_form.h"
#include "gui/vcl/error_message.h"
#include "gui/vcl/message_box.h"
#include "gui/vcl/modal_result.h"
#include "gui/vcl/texts.h"
#include "platform/floppy.h"
#include "platform/os_version.h"
#include "platform/work_file.h"

namespace {

constexpr int kFailed = ISO_ERR_FAILED;                 // 1
constexpr int kReadFailed = ISO_ERR_READ;               // 5
constexpr int kBadDiskFormat = ISO_ERR_BAD_DISK_FORMAT; // 27
constexpr int kFileFailed = 28;                         // "Unknown Error"
constexpr int kNoDisk = ISO_ERR_NO_DISC;                // 29

// The routines take 1.2 MB, 1.44 MB and 2.88 MB disks; smaller ones are
// refused as a bad format (0).
int64_t TakenSize(int64_t bytes) { return bytes >= 1228800 ? bytes : 0; }

// Data is the path buffer handed to CreateForm in RunFloppyRoutine, so it must stay alive for the
// whole run.
const char *PathOf(TISOConvertProgressForm *form) { return static_cast<const char *>(form->Data); }

int End(TISOConvertProgressForm *form, int code) {
  // A cancel shows nothing: it ends with code 0 and mrCancel.
  if (code == 0 && form->IsCancelled())
    form->Finish(0, vcl::mrCancel);
  else
    form->Finish(code, code == 0 ? vcl::mrOk : vcl::mrCancel);
  // The return value is always 0; the outcome reaches the caller only through the code and modal
  // result given to Finish.
  return 0;
}

// The disk's size in bytes: 0 with code set when the drive refuses.
int64_t DiskSize(platform::FloppyDrive &drive, bool nt, int &code) {
  // The drive is opened here and stays open in the caller's FloppyDrive for the transfer loop that
  // follows.
  if (!drive.Open()) {
    code = kFailed;
    return 0;
  }
  int64_t size = 0;
  if (nt) {
    uint32_t media = 0;
    if (!drive.QueryMediaType(media)) {
      code = kNoDisk;
      return 0;
    }
    // The media's byte count passes through TakenSize: for example, 737280 bytes becomes 0, which
    // ends up as code 27 below.
    size = TakenSize(platform::FloppyBytesOfMedia(media));
  } else {
    uint32_t type = 0;
    if (!drive.QueryDriveType(type)) {
      code = kFailed;
      return 0;
    }
    size = TakenSize(platform::FloppyBytesOfDriveType(type));
  }
  // A size refused by TakenSize (0) becomes code 27; any accepted size leaves code 0.
  code = size == 0 ? kBadDiskFormat : 0;
  return size;
}

int ReadDisk(TISOConvertProgressForm *form, bool nt) {
  platform::FloppyDrive drive;
  int code = 0;
  const int64_t size = DiskSize(drive, nt, code);
  if (code)
    return End(form, code);
  // The image is built beside its place and put there at the end, so a
  // failed read leaves the file that was there before.
  platform::WorkFile out;
  if (!out.Create(PathOf(form)))
    return End(form, kFileFailed);
  // Only whole sectors are counted, so any remainder of size below one sector is never
  // transferred.
  const uint32_t sectors = uint32_t(size / platform::kFloppySectorBytes);
  // The NT road counts progress in bytes and the 9x road in sectors; the per-sector update in the
  // loop uses the same unit.
  form->SetGaugeRange(nt ? size : sectors);
  form->SetGaugeProgress(0);
  std::array<char, platform::kFloppySectorBytes> sector{};
  for (uint32_t i = 0; i < sectors && !form->IsCancelled(); ++i) {
    // Cleared before each read so that no bytes of the previous sector can reach the file as part
    // of this one.
    sector.fill(0);
    if (!drive.ReadSector(i, sector.data()))
      return End(form, kReadFailed);
    if (out.Handle().Write(sector.data(), sector.size()) != sector.size())
      return End(form, kFileFailed);
    form->SetGaugeProgress(nt ? int64_t(i + 1) * platform::kFloppySectorBytes : i + 1);
  }
  // A cancelled read keeps what was read so far.
  if (!out.PutInPlace())
    return End(form, kFileFailed);
  return End(form, 0);
}

int WriteDisk(TISOConvertProgressForm *form, bool nt) {
  platform::FloppyDrive drive;
  int code = 0;
  const int64_t size = DiskSize(drive, nt, code);
  if (code)
    return End(form, code);
  platform::File in;
  if (!in.Open(PathOf(form), platform::OpenMode::Read))
    return End(form, kFileFailed);
  const int64_t fileSize = in.Size();
  const uint32_t sectors = uint32_t(size / platform::kFloppySectorBytes);
  // NT wants the exact size; the 9x road counts whole sectors only.
  if (nt ? fileSize != size : fileSize / platform::kFloppySectorBytes != sectors)
    return End(form, kBadDiskFormat);
  form->SetGaugeRange(nt ? size : sectors);
  form->SetGaugeProgress(0);
  std::array<char, platform::kFloppySectorBytes> sector{};
  for (uint32_t i = 0; i < sectors && !form->IsCancelled(); ++i) {
    // A short read of the file and a failed disk write both end with code 5.
    if (in.Read(sector.data(), sector.size()) != sector.size() || !drive.WriteSector(i, sector.data()))
      return End(form, kReadFailed);
    form->SetGaugeProgress(nt ? int64_t(i + 1) * platform::kFloppySectorBytes : i + 1);
  }
  return End(form, 0);
}

// Chooses the road by the platform id that the OS version query reports.
bool IsNt() { return platform::GetOsVersion().platform_id == platform::kPlatformWin32Nt; }

} // namespace

int ReadFloppyDiskNT(TISOConvertProgressForm *form) { return ReadDisk(form, true); }
int ReadFloppyDisk9x(TISOConvertProgressForm *form) { return ReadDisk(form, false); }
int WriteFloppyDiskNT(TISOConvertProgressForm *form) { return WriteDisk(form, true); }
int WriteFloppyDisk9x(TISOConvertProgressForm *form) { return WriteDisk(form, false); }

FloppyRoutine FloppyReadRoutine() { return IsNt() ? ReadFloppyDiskNT : ReadFloppyDisk9x; }
FloppyRoutine FloppyWriteRoutine() { return IsNt() ? WriteFloppyDiskNT : WriteFloppyDisk9x; }

bool RunFloppyRoutine(QWidget *owner, FloppyRoutine routine, const QString &path, const QString &caption) {
  // name is declared before progress, so it is destroyed after the form, and the path buffer the
  // routine reads stays valid for as long as the form exists.
  QByteArray name = path.toUtf8();
  std::unique_ptr<TISOConvertProgressForm> progress(
      vcl::CreateForm<TISOConvertProgressForm>(owner, name.data(), routine));
  progress->setWindowTitle(caption);
  // ShowModal returns the modal result that End passed to Finish.
  const int result = progress->ShowModal();
  // mrCancel after a user cancel shows nothing; mrCancel in any other case carries a failure code,
  // which is turned into message text here.
  if (result == vcl::mrCancel && !progress->IsCancelled())
    vcl::MessageBox(owner, GetErrorMessage(uint32_t(progress->ResultCode.load())), vcl::MessageText(2, "ERROR"));
  return result == vcl::mrOk;
}
