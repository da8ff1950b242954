#include "engine/device/burn_image_check.h"

#include <cstring>
#include <memory>
#include <string>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/device/image_loss.h"
#include "engine/device/raw_burn_tracks.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/unread_data.h"
#include "engine/image/bin_container.h"
#include "engine/image/cue_file.h"
#include "engine/image/iso_error.h"
#include "engine/image/iso_volume_descriptor.h"
#include "engine/image/raw_file.h"
#include "engine/image/reader_factory.h"
#include "engine/image/sheet_data_file.h"
#include "engine/image/wave_chunks.h"
#include "platform/byte_order.h"
#include "platform/sector_geometry.h"

namespace {

constexpr uint64_t kVolumeDescriptorSector = 16;

// Whether the volume whose primary descriptor an open reader serves as its
// logical sector 16 runs past the logical sectors the reader holds, in
// *past: false when there is no such descriptor. A later session's volume,
// its first track at disc address `sessionStart`, counts its size from
// there or from the disc's start, as its maker chose: a size that does not
// reach past sessionStart is the session's own. False when the
// descriptor's sector could not be read (twice: a flaky disk fails a read
// now and then), with *failure naming name and the sector.
bool VolumeRunsPastEnd(OrvekFile &reader, const std::string &name, bool *past, std::string *failure,
                       uint64_t sessionStart) {
  *past = false;
  if (reader.Seek(0, 2) != 0)
    return true;
  const uint64_t sectors = reader.Tell() / kSectorBytes;
  if (sectors <= kVolumeDescriptorSector)
    return true;
  uint8_t descriptor[kSectorBytes];
  bool read = false;
  for (int attempt = 0; attempt < 2 && !read; ++attempt)
    read = reader.Seek(int64_t(kVolumeDescriptorSector * kSectorBytes), 0) == 0 &&
           reader.Read(descriptor, sizeof descriptor) == sizeof descriptor;
  if (!read) {
    *failure = UnreadSectorText(name, uint32_t(kVolumeDescriptorSector));
    return false;
  }
  if (descriptor[0] != 1 || std::memcmp(descriptor + 1, "CD001", 5) != 0)
    return true;
  const uint64_t size = get_le32(descriptor + kVolDescSpaceSize);
  *past = (size > sessionStart ? size : sessionStart + size) > sectors;
  return true;
}

int CutShortRefusal(OrvekFile &reader, const std::string &name, std::string *failure, uint64_t sessionStart = 0) {
  bool past = false;
  if (!VolumeRunsPastEnd(reader, name, &past, failure, sessionStart))
    return ISO_ERR_READ;
  return past ? ISO_ERR_IMAGE_CUT_SHORT : 0;
}

// The disc address of the first track of the session whose volume the
// sessions' sheet mounts: the last one that holds a data track.
uint64_t MountedSessionStart(const OrvekCUEFile &sessions) {
  int32_t session = 0;
  for (const _CUE_TRACK_INFO &track : sessions.Tracks)
    if (track.Mode != CUE_MODE_AUDIO)
      session = track.Session;
  for (const _CUE_TRACK_INFO &track : sessions.Tracks)
    if (track.Session == session)
      return uint64_t(track.StartSector) + sessions.SessionShift(session);
  return 0;
}

// Whether the image at path, read through the reader its burn reads it
// with, ends before its volume does.
int ReaderCutShort(const char *path, std::string *failure) {
  // Opened once more when that fails, as OpenReaderTwice opens: an open
  // reads the file, and a flaky disk fails a read now and then.
  std::unique_ptr<OrvekFile> reader = OpenImageFileReader(path);
  if (!reader)
    reader = OpenImageFileReader(path);
  if (!reader)
    return 0;
  return CutShortRefusal(*reader, path, failure);
}

// Whether a data file of raw sectors, laid out by sheet when one names it,
// is cut short.
int RawDataCutShort(const std::string &dataPath, OrvekCUEFile *sheet, std::string *failure) {
  std::string ignored;
  const OwnedRawFile data(sheet ? OpenSheetDataFile(dataPath, ignored) : OpenRawFile(dataPath.c_str(), "rb"));
  if (!data)
    return 0;
  const uint64_t length = StoredFileLength(data.get());
  if (length % kRawSectorBytes != 0 || (sheet && !TracksStartWithin(*sheet, length / kRawSectorBytes)))
    return ISO_ERR_IMAGE_CUT_SHORT;
  // A sheet of several sessions serves its data session's volume at its
  // disc addresses, where its sessions are placed, whether its BIN keeps
  // the run between them or keeps them back to back: that volume is what
  // the file must hold, whatever sound comes before it.
  if (sheet && sheet->File && !sheet->SessionShifts.empty() && sheet->SessionLayoutError.empty())
    return CutShortRefusal(*sheet, dataPath, failure, MountedSessionStart(*sheet));
  // An audio CD's file holds no volume: it is not scanned whole for one.
  if (sheet && sheet->Tracks.begin()->Mode == CUE_MODE_AUDIO)
    return 0;
  OrvekBINFile bin;
  if (!OpenReaderTwice(bin, dataPath.c_str()))
    return bin.ScanFailed ? (*failure = UnreadFileText(dataPath), ISO_ERR_READ) : 0;
  // A bare BIN of several sessions is served as their sheet would be.
  return CutShortRefusal(bin, dataPath, failure, bin.Sessions() ? MountedSessionStart(*bin.Sessions()) : 0);
}

// The refusal of what a DVD cannot hold, from the answer of WhatRoadDrops.
int DvdRefusal(const SectorsBeyondData &lost, std::string *failure) {
  if (lost.Error) {
    *failure = lost.Failure;
    return lost.Error;
  }
  return lost.Drops() ? ISO_ERR_CD_SECTORS_ON_DVD : 0;
}

} // namespace

int BurnImageRefusal(const char *path, bool dvdMedia, std::string *failure) {
  std::string ignored;
  std::string &why = failure ? *failure : ignored;
  int cut = 0;
  switch (ChooseImageReader(path, 0)) {
  case ImageReaderKind::Cue: {
    OrvekCUEFile sheet;
    sheet.Open(path, "rb"); // an audio-only sheet does not open, yet keeps its tracks
    if (sheet.DataFilePath.empty() || sheet.Tracks.GetCount() == 0)
      return 0;
    // A WAV file whose sound a CD does not take as it stands, or whose
    // chunks cannot be read, is refused before any write, named.
    int64_t first = 0, bytes = -1;
    if (!FindWaveSound(sheet.DataFilePath, first, bytes, why))
      return ISO_ERR_NOT_IMAGE;
    cut = RawDataCutShort(sheet.DataFilePath, &sheet, &why);
    break;
  }
  case ImageReaderKind::Bin:
  case ImageReaderKind::Cif: {
    // A BIN of 2048-byte sectors is burnt as those: only its volume counts.
    const uint32_t mode = RawBinMode(path);
    if (mode == kRawBinUnreadable) {
      why = UnreadFileText(path);
      return ISO_ERR_READ;
    }
    if (mode == 0) {
      cut = ReaderCutShort(path, &why);
      break;
    }
    // The sheet beside it that names it, even when it lists a track past
    // the BIN's end: that BIN is cut.
    const std::unique_ptr<OrvekCUEFile> sheet = SheetNamingBin(path);
    cut = RawDataCutShort(path, sheet.get(), &why);
    break;
  }
  case ImageReaderKind::Iso: cut = ReaderCutShort(path, &why); break;
  default: break;
  }
  if (cut != 0 || !dvdMedia)
    return cut;
  return DvdRefusal(WhatRoadDrops(path, ImageRoad::SectorsOntoDvd), &why);
}

int OpenImageBurnRefusal(const OrvekISOControl &image, bool dvdMedia, std::string *failure) {
  std::string ignored;
  std::string &why = failure ? *failure : ignored;
  // An edited image is laid out as a save writes it, from its files: what
  // it leaves out is asked of the user (see ImageRoad::LaidOut).
  if (image.Reader == nullptr || image.Modified)
    return 0;
  // Unchanged, it goes on as it was opened: a DVD takes no audio track.
  if (dvdMedia)
    if (const int code = DvdRefusal(WhatRoadDrops(image, ImageRoad::SectorsOntoDvd), &why))
      return code;
  // A BIN, or a CUE sheet's, cut since it was made is refused as the same
  // file chosen for the burn is; a track-table image's burn checks its own.
  const auto *table = dynamic_cast<const OrvekCUEFile *>(image.Reader);
  const bool rawFile = dynamic_cast<const OrvekBINFile *>(image.Reader) != nullptr ||
                       (table != nullptr && dynamic_cast<const OrvekImageFile *>(table) == nullptr);
  return rawFile ? BurnImageRefusal(image.ImagePath.GetData(), false, &why) : 0;
}
