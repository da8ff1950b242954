#include "engine/device/burn_image_check.h"

#include <cstring>
#include <memory>
#include <string>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/device/raw_burn_tracks.h"
#include "engine/image/audio_tracks.h"
#include "engine/image/bin_container.h"
#include "engine/image/cue_file.h"
#include "engine/image/form2_scan.h"
#include "engine/image/iso_error.h"
#include "engine/image/iso_volume_descriptor.h"
#include "engine/image/raw_file.h"
#include "engine/image/reader_factory.h"
#include "platform/byte_order.h"
#include "platform/sector_geometry.h"

namespace {

struct RawFileCloser {
  void operator()(OrvekRAWFile *file) const { CloseRawFile(file); }
};

constexpr uint64_t kVolumeDescriptorSector = 16;

// Whether the volume whose primary descriptor an open reader serves as its
// logical sector 16 runs past the logical sectors the reader holds. False
// when there is no such descriptor, or it cannot be read.
bool VolumeRunsPastEnd(OrvekFile &reader) {
  if (reader.Seek(0, 2) != 0)
    return false;
  const uint64_t sectors = reader.Tell() / kSectorBytes;
  uint8_t descriptor[kSectorBytes];
  if (reader.Seek(int64_t(kVolumeDescriptorSector * kSectorBytes), 0) != 0 ||
      reader.Read(descriptor, sizeof descriptor) != sizeof descriptor)
    return false;
  if (descriptor[0] != 1 || std::memcmp(descriptor + 1, "CD001", 5) != 0)
    return false;
  return get_le32(descriptor + kVolDescSpaceSize) > sectors;
}

// The checks of a data file of raw sectors, laid out by sheet when one
// names it: cut short, or (dvdMedia) holding what a DVD cannot.
int RawDataRefusal(const std::string &dataPath, const OrvekCUEFile *sheet, bool dvdMedia) {
  const std::unique_ptr<OrvekRAWFile, RawFileCloser> data(OpenRawFile(dataPath.c_str(), "rb"));
  if (!data)
    return 0;
  const uint64_t length = StoredFileLength(data.get());
  if (length % kRawSectorBytes != 0 || (sheet && !TracksStartWithin(*sheet, length / kRawSectorBytes)))
    return ISO_ERR_IMAGE_CUT_SHORT;
  // An audio CD's file holds no volume: it is not scanned whole for one.
  const bool audioFirst = sheet && sheet->Tracks.begin()->Mode == CUE_MODE_AUDIO;
  OrvekBINFile bin;
  if (!audioFirst && bin.Open(dataPath.c_str(), "rb") && VolumeRunsPastEnd(bin))
    return ISO_ERR_IMAGE_CUT_SHORT;
  if (!dvdMedia)
    return 0;
  if (sheet && !AudioTrackNumbers(*sheet).empty())
    return ISO_ERR_CD_SECTORS_ON_DVD;
  return RawSectorsHoldForm2(data.get()) ? ISO_ERR_CD_SECTORS_ON_DVD : 0;
}

} // namespace

int BurnImageRefusal(const char *path, bool dvdMedia) {
  switch (ChooseImageReader(path, 0)) {
  case ImageReaderKind::Cue: {
    OrvekCUEFile sheet;
    sheet.Open(path, "rb"); // an audio-only sheet does not open, yet keeps its tracks
    if (sheet.DataFilePath.empty() || sheet.Tracks.GetCount() == 0)
      return 0;
    return RawDataRefusal(sheet.DataFilePath, &sheet, dvdMedia);
  }
  case ImageReaderKind::Bin:
    // A BIN of 2048-byte sectors is burnt as those: only its volume counts.
    if (RawBinMode(path) == 0)
      break;
    if (const std::unique_ptr<OrvekCUEFile> sheet = SheetNamingBin(path))
      return RawDataRefusal(path, sheet.get(), dvdMedia);
    // Without a sheet, the tracks its sectors show: audio behind its data
    // is refused on DVD as the sheet's audio tracks are.
    return RawDataRefusal(path, RawBurnTracks(path).get(), dvdMedia);
  case ImageReaderKind::Iso: break;
  default: return 0;
  }
  std::unique_ptr<OrvekFile> reader(CreateImageReader(path, 0));
  if (!reader || !reader->Open(path, "rb"))
    return 0;
  return VolumeRunsPastEnd(*reader) ? ISO_ERR_IMAGE_CUT_SHORT : 0;
}
