// OrvekImageFile: the common base of the track-table readers.
#include <cstring>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/containers/raw_image.h"
#include "platform/sector_geometry.h"

namespace {

// The CUE mode of a descriptor row.
uint32_t CueModeOf(const _ORVEK_TRACK_STRUCTURE &row) {
  // Rows without the data bit are audio; data rows of a mode other than 1 or 2 get mode 0.
  if (!IsDataRow(row))
    return CUE_MODE_AUDIO;
  return row.Mode == 1 ? CUE_MODE_1 : row.Mode == 2 ? CUE_MODE_2 : CUE_MODE_0;
}

} // namespace

OrvekImageFile::~OrvekImageFile() { Close(); }

bool OrvekImageFile::Open(const char *, const char *) { return false; }

void OrvekImageFile::Close() {
  server_ = nullptr;
  OrvekCUEFile::Close();
}

bool OrvekImageFile::LoadDescriptor(const uint8_t *block) {
  if (!block)
    return false;
  Close();
  Cancelled = 0;
  _DISC_DESCRIPTOR head;
  std::memcpy(&head, block, sizeof head);
  // The rows must lie wholly inside TotalSize before any is read.
  if (head.TotalSize < kDescriptorHeadBytes || head.RowsOffset < kDescriptorHeadBytes ||
      uint64_t(head.RowsOffset) + uint64_t(head.RowCount) * kTrackRowBytes > head.TotalSize) {
    delete (head.DataPathOffset == 0 ? head.Source : nullptr); // the server would have owned it
    ErrorText = "The disc's table is damaged";
    return false;
  }
  for (uint32_t i = 0; i < head.RowCount; ++i) {
    const _ORVEK_TRACK_STRUCTURE row = ReadTrackRow(block, head, i);
    if (!IsTrackPoint(row.Point))
      continue;
    _CUE_TRACK_INFO track{};
    track.TrackNumber = row.Point;
    track.Session = row.Session;
    track.Mode = CueModeOf(row);
    // Each track reports 2352-byte sectors because the server, which becomes File, delivers whole
    // raw sectors. StartSector is the P-time less the 150-frame lead-in.
    track.StoredSectorSize = kRawSectorBytes;
    track.StartMinute = row.PMin;
    track.StartSecond = row.PSec;
    track.StartFrame = row.PFrame;
    track.StartSector = GetTrackRowAddress(row) - uint32_t(kTrackOnePregap);
    Tracks.Add(track);
  }
  auto *server = new OrvekRAWImage();
  if (!server->LoadDescriptor(block)) {
    delete server;
    ErrorText = "The disc's table does not describe a readable disc";
    return false;
  }
  // The server stands where a CUE sheet's data file would.
  File = server;
  // MountOpenDataFile reads sessions through the server as File, and server_ is set only after
  // that succeeds.
  if (!MountOpenDataFile())
    return false;
  server_ = server;
  return true;
}

bool OrvekImageFile::CopyDescriptor(void *buffer) {
  if (!server_ || !buffer)
    return false;
  uint32_t capacity;
  // The buffer's first four bytes give its capacity in bytes. A block that fits is copied over
  // them; a larger one leaves the buffer as it was.
  std::memcpy(&capacity, buffer, sizeof capacity);
  const std::vector<uint8_t> &block = server_->Descriptor();
  if (block.size() > capacity)
    return false;
  std::memcpy(buffer, block.data(), block.size());
  return true;
}

bool OrvekImageFile::DataCutShort() const {
  // The server stays the open file even when no session mounted (an audio CD).
  const auto *server = dynamic_cast<const OrvekRAWImage *>(File);
  return server != nullptr && server->CutShort();
}

// The size a buffer needs for CopyDescriptor; 0 when no descriptor is loaded.
uint32_t OrvekImageFile::GetDescriptorSize() { return server_ ? uint32_t(server_->Descriptor().size()) : 0; }

bool OrvekImageFile::LoadRows(const std::string &dataPath, const std::string &descriptorPath,
                              const std::vector<_ORVEK_TRACK_STRUCTURE> &rows) {
  const std::vector<uint8_t> block = BuildDiscDescriptor(dataPath, descriptorPath, rows);
  return LoadDescriptor(block.data());
}
