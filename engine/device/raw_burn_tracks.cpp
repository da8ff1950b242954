#include "engine/device/raw_burn_tracks.h"

#include <cstring>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/image/bin_container.h"
#include "engine/image/block_mapping.h"
#include "engine/image/cue_file.h"
#include "engine/image/cue_sheet_writer.h"
#include "engine/image/reader_factory.h"
#include "platform/file.h"

namespace {

// The BIN at path opened "rb"; null when it is none or does not open (with
// *unreadable set when given and a read failed before it could be told).
std::unique_ptr<OrvekBINFile> OpenBin(const char *path, bool *unreadable = nullptr) {
  std::unique_ptr<OrvekFile> reader(CreateImageReader(path, 0));
  auto *bin = dynamic_cast<OrvekBINFile *>(reader.get());
  if (!bin)
    return nullptr;
  if (!bin->Open(path, "rb")) {
    if (unreadable)
      *unreadable = bin->ScanFailed;
    return nullptr;
  }
  reader.release();
  return std::unique_ptr<OrvekBINFile>(bin);
}

// The sheet beside binPath when it names that very file and lays every
// track inside its sectors; a stale sheet of another BIN, or of this one
// before it shrank, would describe a disc the sectors are not.
std::unique_ptr<OrvekCUEFile> SheetBeside(const char *binPath, uint64_t sectors) {
  std::unique_ptr<OrvekCUEFile> sheet = SheetNamingBin(binPath);
  return sheet && TracksStartWithin(*sheet, sectors) ? std::move(sheet) : nullptr;
}

} // namespace

std::unique_ptr<OrvekCUEFile> SheetNamingBin(const char *binPath) {
  const std::string sheetPath = CueSheetPath(binPath);
  if (!(platform::IdentityOf(sheetPath).valid))
    return nullptr;
  auto sheet = std::make_unique<OrvekCUEFile>();
  sheet->Open(sheetPath.c_str(), "rb"); // as the sheet's own burn: its track table is what counts
  if (sheet->DataFilePath.empty() || sheet->Tracks.GetCount() == 0 ||
      !(platform::IdentityOf(sheet->DataFilePath) == platform::IdentityOf(binPath)))
    return nullptr;
  return sheet;
}

bool TracksStartWithin(const OrvekCUEFile &sheet, uint64_t sectors) {
  for (const _CUE_TRACK_INFO &track : sheet.Tracks)
    if (track.StartSector >= sectors)
      return false;
  return true;
}

std::unique_ptr<OrvekCUEFile> RawBinTracks(const char *binPath, uint32_t mode, uint64_t sectors) {
  if (std::unique_ptr<OrvekCUEFile> sheet = SheetBeside(binPath, sectors))
    return sheet;
  auto tracks = std::make_unique<OrvekCUEFile>();
  tracks->DataFilePath = binPath;
  _CUE_TRACK_INFO track;
  std::memset(&track, 0, sizeof track);
  track.TrackNumber = 1;
  track.Session = 1;
  track.Mode = mode;
  track.StoredSectorSize = kRawSectorBytes;
  SetTrackStart(track, 0);
  tracks->Tracks.Add(track);
  return tracks;
}

uint32_t RawBinMode(const OrvekBINFile &bin) {
  if (!bin.IsOpen())
    return 0;
  if (bin.DescriptorOffset == OrvekBINFile::kMode1Offset)
    return CUE_MODE_1;
  if (bin.DescriptorOffset == OrvekBINFile::kMode2Form1Offset)
    return CUE_MODE_2;
  return 0;
}

uint32_t RawBinMode(const char *path) {
  bool unreadable = false;
  const std::unique_ptr<OrvekBINFile> bin = OpenBin(path, &unreadable);
  if (unreadable)
    return kRawBinUnreadable;
  return bin ? RawBinMode(*bin) : 0;
}

std::unique_ptr<OrvekCUEFile> RawBurnTracks(const char *path) {
  std::unique_ptr<OrvekFile> reader(CreateImageReader(path, 0));
  auto *cue = dynamic_cast<OrvekCUEFile *>(reader.get());
  if (cue && dynamic_cast<OrvekImageFile *>(cue) == nullptr) {
    cue->Open(path, "rb");
    reader.release();
    return std::unique_ptr<OrvekCUEFile>(cue);
  }
  const std::unique_ptr<OrvekBINFile> bin = OpenBin(path);
  const uint32_t mode = bin ? RawBinMode(*bin) : 0;
  if (mode == 0)
    return nullptr;
  return RawBinTracks(path, mode, StoredFileLength(bin->File) / kRawSectorBytes);
}
