#include "engine/device/image_loss.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/containers/raw_image.h"
#include "engine/device/raw_burn_tracks.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/audio_tracks.h"
#include "engine/image/bin_container.h"
#include "engine/image/block_mapping.h"
#include "engine/image/cue_file.h"
#include "engine/image/form2_scan.h"
#include "engine/image/iso_error.h"
#include "engine/image/raw_file.h"
#include "engine/image/sheet_data_file.h"
#include "engine/image/reader_factory.h"
#include "engine/image/scan_watch.h"
#include "engine/image/unread_data.h"
#include "engine/writer/record_fill.h"

namespace {

void Failed(SectorsBeyondData &lost, std::string failure) {
  lost = SectorsBeyondData();
  lost.Error = ISO_ERR_READ;
  lost.Failure = std::move(failure);
}

// A look that gave no answer: stopped by its watch, or a read that failed.
void FailedAt(SectorsBeyondData &lost, const char *file, uint64_t sector, const ScanWatch *watch) {
  if (watch && watch->Stopped()) {
    lost = SectorsBeyondData();
    lost.Stopped = true;
    return;
  }
  Failed(lost, UnreadSectorText(file, uint32_t(sector)));
}

// The file a track table's sectors are read from, to name it when a read
// fails: a sheet's data file, a track-table image's data file (its
// server's), else the image file itself.
std::string DataFileOf(const OrvekCUEFile &table, const char *path) {
  if (!table.DataFilePath.empty())
    return table.DataFilePath;
  if (const auto *server = dynamic_cast<const OrvekRAWImage *>(table.File); server && !server->DataPath().empty())
    return server->DataPath();
  return path;
}

// Adds the Form 2 sectors of the raw sectors of file (named name) to lost.
void LookForForm2(SectorsBeyondData &lost, OrvekRAWFile *file, const char *name, ScanWatch *watch) {
  bool holds = false;
  uint64_t failed = 0;
  if (!RawSectorsHoldForm2(file, &holds, &failed, watch))
    return FailedAt(lost, name, failed, watch);
  lost.Form2Sectors = holds;
}

// What road drops of an image read by an open reader; path is the image's
// own file (a BIN's sheet lies beside it).
SectorsBeyondData Judge(const char *path, OrvekFile &reader, ImageRoad road, bool form2FilesWhole, ScanWatch *watch) {
  SectorsBeyondData lost;
  if (road == ImageRoad::TracksOntoCd)
    return lost;
  const bool form2Cut = road == ImageRoad::Converted || (road == ImageRoad::SectorsOntoDvd && !form2FilesWhole);
  if (auto *table = dynamic_cast<OrvekCUEFile *>(&reader)) {
    // A CUE sheet, a track-table image or a disc: the table is the reader's,
    // but for a sheet of one data track over a BIN, whose sectors tell.
    std::unique_ptr<OrvekCUEFile> shown;
    std::string failure;
    if (!SheetTracksBySectors(*table, shown, &failure, watch)) {
      if (watch && watch->Stopped())
        FailedAt(lost, path, 0, watch);
      else
        Failed(lost, failure);
      return lost;
    }
    lost.AudioTracks = AudioTrackNumbers(shown ? *shown : *table);
    // The sound before the volume that the reader serves from its sector 0
    // is left out of a conversion, as the bare BIN's is.
    if (road == ImageRoad::Converted && shown && table->StoredBefore != 0)
      lost.LeftOutTracks = AudioTrackNumbersBeforeData(*shown);
    // A disc in a drive is never a conversion's source, nor read whole
    // before its burn: its Form 2 files are laid out whole.
    if (form2Cut && dynamic_cast<OrvekRawCDImageFile *>(table) == nullptr) {
      const std::string data = DataFileOf(*table, path);
      // An audio-only sheet does not open, and has no data file open.
      OwnedRawFile own;
      OrvekRAWFile *file = table->File;
      if (file == nullptr && !table->DataFilePath.empty()) {
        std::string ignored;
        own.reset(OpenSheetDataFile(data, ignored));
        file = own.get();
      }
      LookForForm2(lost, file, data.c_str(), watch);
    }
    return lost;
  }
  if (RawLayoutMode(reader) == 0)
    return lost; // 2048-byte sectors hold data alone
  // Every stored sector is judged, those before the volume as well.
  uint64_t failed = 0;
  const std::unique_ptr<OrvekCUEFile> tracks = RawBinTracks(path, reader, &failed, watch);
  if (!tracks) {
    FailedAt(lost, path, failed, watch);
    return lost;
  }
  lost.AudioTracks = AudioTrackNumbers(*tracks);
  // A conversion's output starts at the volume, unless the reader serves a
  // volume of disc addresses, whose stored sectors before it come along.
  const auto *bin = dynamic_cast<const OrvekBINFile *>(&reader);
  if (road == ImageRoad::Converted && !(bin && bin->ServesDiscAddresses()))
    lost.LeftOutTracks = AudioTrackNumbersBeforeData(*tracks);
  if (form2Cut)
    LookForForm2(lost, reader.File, path, watch);
  return lost;
}

} // namespace

SectorsBeyondData WhatRoadDrops(const char *path, ImageRoad road, ScanWatch *watch) {
  SectorsBeyondData lost;
  if (road == ImageRoad::TracksOntoCd)
    return lost;
  if (ChooseImageReader(path, 0) == ImageReaderKind::Cue) {
    // Opened as the sheet's own burn opens it: an audio-only sheet does not
    // open as an image, yet keeps its track table.
    OrvekCUEFile sheet;
    if (!sheet.Open(path, "rb") && sheet.Tracks.GetCount() == 0)
      sheet.Open(path, "rb");
    return sheet.Tracks.GetCount() ? Judge(path, sheet, road, false, watch) : lost;
  }
  std::unique_ptr<OrvekFile> reader(CreateImageReader(path, 0));
  if (!reader)
    return lost;
  if (!OpenReaderTwice(*reader, path)) {
    // A BIN whose layout a failed read kept from being told is no answer.
    if (const auto *bin = dynamic_cast<const OrvekBINFile *>(reader.get()); bin && bin->ScanFailed)
      Failed(lost, UnreadFileText(path));
    return lost;
  }
  return Judge(path, *reader, road, false, watch);
}

SectorsBeyondData WhatRoadDrops(const OrvekISOControl &image, ImageRoad road) {
  if (image.Reader == nullptr || image.ImagePath.GetData() == nullptr)
    return {};
  return Judge(image.ImagePath.GetData(), *image.Reader, road, image.Root && HoldsWholeForm2Files(image.Root), nullptr);
}

std::vector<int> SectorsBeyondData::CutTracks() const {
  std::vector<int> cut;
  for (const int track : AudioTracks)
    if (std::find(LeftOutTracks.begin(), LeftOutTracks.end(), track) == LeftOutTracks.end())
      cut.push_back(track);
  return cut;
}
