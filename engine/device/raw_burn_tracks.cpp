#include "engine/device/raw_burn_tracks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/device/track_table_burn.h"
#include "engine/image/bin_container.h"
#include "engine/image/block_mapping.h"
#include "engine/image/cif_container.h"
#include "engine/image/cue_file.h"
#include "engine/image/cue_sheet_writer.h"
#include "engine/image/iso_volume_descriptor.h"
#include "engine/image/reader_factory.h"
#include "platform/byte_order.h"
#include "platform/file.h"
#include "platform/sector_encoding.h"

namespace {

// The reader of path opened "rb" when its name calls for one that may read
// raw 2352-byte sectors (a BIN, or the generic reader that finds any
// spacing); null when it is none or does not open (with *unreadable set
// when given and a read failed before a BIN's layout could be told).
std::unique_ptr<OrvekFile> OpenRawReader(const char *path, bool *unreadable = nullptr) {
  std::unique_ptr<OrvekFile> reader(CreateImageReader(path, 0));
  auto *bin = dynamic_cast<OrvekBINFile *>(reader.get());
  if (!bin && !dynamic_cast<OrvekCIFFile *>(reader.get()))
    return nullptr;
  if (!OpenReaderTwice(*reader, path)) {
    if (unreadable && bin)
      *unreadable = bin->ScanFailed;
    return nullptr;
  }
  return reader;
}

// The sheet beside binPath when it names that very file and lays every
// track inside its sectors; a stale sheet of another BIN, or of this one
// before it shrank, would describe a disc the sectors are not.
std::unique_ptr<OrvekCUEFile> SheetBeside(const char *binPath, uint64_t sectors) {
  std::unique_ptr<OrvekCUEFile> sheet = SheetNamingBin(binPath);
  return sheet && TracksStartWithin(*sheet, sectors) ? std::move(sheet) : nullptr;
}

} // namespace

bool OpenReaderTwice(OrvekFile &reader, const char *path) { return reader.Open(path, "rb") || reader.Open(path, "rb"); }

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

namespace {

// Stored sectors read at a time while a bare BIN's sectors are looked at.
constexpr size_t kLookSectors = 64;

// Where a bare BIN's sound starts, judged by its sectors: the first stored
// sector behind the volume its data track declares that has no sync pattern
// (raw audio has none: its samples fill the sector from its first byte,
// while every sector of a data track, the gap behind its volume included,
// begins with one), when some sector from there on holds sound rather than
// zeros (a file padded with zeros behind its volume holds no audio). Sets
// *audioStart to that sector, or to 0 when the BIN holds no audio. The
// holes of a sparse file read as zeros and are passed over unread, so that
// a file of a few real sectors and a hole of terabytes is judged at once.
// False when a read failed twice before that could be told, with
// *failedSector the stored sector it failed at.
bool FindAudioStart(const char *binPath, uint32_t mode, uint64_t sectors, uint64_t *audioStart,
                    uint64_t *failedSector) {
  *audioStart = 0;
  *failedSector = 0;
  platform::File file;
  if (!file.Open(binPath, platform::OpenMode::Read))
    return false;
  const uint64_t descriptor =
      mode == CUE_MODE_1 ? OrvekBINFile::kMode1Offset : uint64_t(OrvekBINFile::kMode2Form1Offset);
  uint8_t size[4];
  if (file.ReadAtTwice(int64_t(descriptor + kVolDescSpaceSize), size, sizeof size) != sizeof size) {
    *failedSector = descriptor / kRawSectorBytes;
    return false;
  }
  // The volume's sectors, the descriptor's own at least, are data whatever
  // they hold.
  uint64_t at = std::max<uint64_t>(get_le32(size), 17);
  std::vector<uint8_t> block(kLookSectors * kRawSectorBytes);
  uint64_t first = 0; // the first sector without sync, once met
  while (at < sectors) {
    const uint64_t data =
        uint64_t(platform::NextDataAt(file.Descriptor(), int64_t(at * kRawSectorBytes))) / kRawSectorBytes;
    if (data > at) {
      // A hole: sectors of zeros, without sync and without sound.
      if (first == 0)
        first = at;
      at = data;
      continue;
    }
    const size_t count = size_t(std::min<uint64_t>(kLookSectors, sectors - at));
    const size_t bytes = count * kRawSectorBytes;
    if (file.ReadAtTwice(int64_t(at * kRawSectorBytes), block.data(), bytes) != bytes) {
      *failedSector = at;
      return false;
    }
    for (size_t k = 0; k < count; ++k) {
      const uint8_t *sector = block.data() + k * kRawSectorBytes;
      if (first == 0) {
        if (std::memcmp(sector, kSectorSync, sizeof kSectorSync) == 0)
          continue;
        first = at + k;
      }
      if (std::any_of(sector, sector + kRawSectorBytes, [](uint8_t byte) { return byte != 0; })) {
        *audioStart = first;
        return true;
      }
    }
    at += count;
  }
  return true;
}

// A track of the tracks' table from stored sector start.
void AddTrack(OrvekCUEFile &tracks, uint32_t mode, uint64_t start) {
  _CUE_TRACK_INFO track;
  std::memset(&track, 0, sizeof track);
  track.TrackNumber = tracks.Tracks.GetCount() + 1;
  track.Session = 1;
  track.Mode = mode;
  track.StoredSectorSize = kRawSectorBytes;
  SetTrackStart(track, uint32_t(start));
  tracks.Tracks.Add(track);
}

} // namespace

bool TracksStartWithin(const OrvekCUEFile &sheet, uint64_t sectors) {
  for (const _CUE_TRACK_INFO &track : sheet.Tracks)
    if (track.StartSector >= sectors)
      return false;
  return true;
}

std::unique_ptr<OrvekCUEFile> RawBinTracks(const char *binPath, uint32_t mode, uint64_t sectors,
                                           uint64_t *failedSector) {
  if (std::unique_ptr<OrvekCUEFile> sheet = SheetBeside(binPath, sectors))
    return sheet;
  uint64_t audioStart = 0, failed = 0;
  if (!FindAudioStart(binPath, mode, sectors, &audioStart, &failed)) {
    if (failedSector)
      *failedSector = failed;
    return nullptr;
  }
  auto tracks = std::make_unique<OrvekCUEFile>();
  tracks->DataFilePath = binPath;
  AddTrack(*tracks, mode, 0);
  if (audioStart != 0)
    AddTrack(*tracks, CUE_MODE_AUDIO, audioStart);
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

uint32_t RawLayoutMode(const OrvekFile &reader) {
  if (const auto *bin = dynamic_cast<const OrvekBINFile *>(&reader))
    return RawBinMode(*bin);
  const auto *cif = dynamic_cast<const OrvekCIFFile *>(&reader);
  if (cif == nullptr || !cif->IsOpen() || cif->BlockSize != kRawSectorBytes)
    return 0;
  if (cif->DescriptorOffset == OrvekBINFile::kMode1Offset)
    return CUE_MODE_1;
  return cif->DescriptorOffset == OrvekBINFile::kMode2Form1Offset ? uint32_t(CUE_MODE_2) : 0u;
}

std::unique_ptr<OrvekCUEFile> SessionSheetBeside(const char *binPath) {
  std::unique_ptr<OrvekCUEFile> sheet = SheetNamingBin(binPath);
  return sheet && SheetEndsSessions(*sheet) ? std::move(sheet) : nullptr;
}

uint32_t RawBinMode(const char *path) {
  bool unreadable = false;
  const std::unique_ptr<OrvekFile> reader = OpenRawReader(path, &unreadable);
  if (unreadable)
    return kRawBinUnreadable;
  const uint32_t mode = reader ? RawLayoutMode(*reader) : 0;
  return mode == 0 && SessionSheetBeside(path) ? uint32_t(CUE_MODE_1) : mode;
}

std::unique_ptr<OrvekCUEFile> RawBurnTracks(const char *path, uint64_t *failedSector) {
  std::unique_ptr<OrvekFile> reader(CreateImageReader(path, 0));
  auto *cue = dynamic_cast<OrvekCUEFile *>(reader.get());
  if (cue && dynamic_cast<OrvekImageFile *>(cue) == nullptr) {
    cue->Open(path, "rb");
    reader.release();
    return std::unique_ptr<OrvekCUEFile>(cue);
  }
  const std::unique_ptr<OrvekFile> raw = OpenRawReader(path);
  const uint32_t mode = raw ? RawLayoutMode(*raw) : 0;
  if (mode == 0)
    return SessionSheetBeside(path);
  return RawBinTracks(path, mode, StoredFileLength(raw->File) / kRawSectorBytes, failedSector);
}
