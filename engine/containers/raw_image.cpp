#include "engine/containers/raw_image.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/containers/flat_sectors.h"
#include "platform/sector_encoding.h"
#include "platform/sector_geometry.h"

namespace {

constexpr uint32_t kFlatBatch = 42; // sectors per ReadCD of the flat file
constexpr uint32_t kC2Bytes = 294;

bool WantsC2(uint32_t flags) {
  const uint32_t errors = flags & kFieldErrors;
  return errors == 0x02 || errors == 0x04;
}

// Where each part lies in a stored sector: the parts a row keeps follow one
// another in the fixed order, so offsets come from that order alone.
struct StoredPlaces {
  int64_t sync = -1, header = -1, subheader = -1, user = -1, edc = -1;
};

StoredPlaces PlacesOf(const _ORVEK_TRACK_STRUCTURE &row, uint32_t userBytes) {
  StoredPlaces p;
  int64_t at = 0;
  if (row.SyncStored != -1)
    p.sync = at, at += 12;
  if (row.HeaderStored != -1)
    p.header = at, at += 4;
  if (row.SubheaderStored != -1)
    p.subheader = at, at += 8;
  if (row.UserDataStored != -1)
    p.user = at, at += userBytes;
  if (row.EdcEccStored != -1)
    p.edc = at;
  return p;
}

// A pregap sector of a data track of `mode` at lba: sync, header, zero user
// data and its codes.
void BuildPregapSector(uint8_t mode, int64_t lba, std::array<uint8_t, kRawSectorBytes> &sector) {
  sector.fill(0);
  std::memcpy(&sector[0], kSectorSync, 12);
  LbaToBcdMsf(&sector[12], uint32_t(lba + kTrackOnePregap));
  sector[15] = mode;
  if (mode == 2)
    EncodeMode2Form1Sector(sector.data());
  else
    EncodeMode1Sector(sector.data());
}

} // namespace

struct OrvekRAWImage::Run {
  const _ORVEK_TRACK_STRUCTURE *row = nullptr;
  int64_t trackLba = 0; // LBA of the track's start
  uint32_t count = 0;
  bool pregap = false;
};

OrvekRAWImage::~OrvekRAWImage() {
  if (IsOpen())
    Close();
}

bool OrvekRAWImage::Open(const char *, const char *) { return false; }

void OrvekRAWImage::Close() {
  if (source_) {
    source_->Close();
    delete source_;
    source_ = nullptr;
  }
  descriptor_.clear();
  dataPath_.clear();
  rows_.clear();
  position_ = size_ = tableSize_ = 0;
  leadOut_ = trackOneStart_ = 0;
  highestTrack_ = lastSession_ = 0;
}

bool OrvekRAWImage::IsOpen() const { return !descriptor_.empty(); }

size_t OrvekRAWImage::Write(const void *, size_t, size_t) { return 0; }
int64_t OrvekRAWImage::Tell() { return position_; }
int OrvekRAWImage::Printf(const char *, ...) { return 0; }
int OrvekRAWImage::VPrintf(const char *, va_list) { return 0; }

int OrvekRAWImage::Seek(uint32_t offsetLow, int32_t offsetHigh, int whence) {
  position_ = ClampedSeek(position_, size_, offsetLow, offsetHigh, whence);
  return 0;
}

namespace {

// The size of every track's stored sectors when all tracks share one and
// each starts on a whole sector of it, so that a file offset tells its
// sector; else 0.
uint32_t UniformStoredSectorBytes(const std::vector<_ORVEK_TRACK_STRUCTURE> &rows) {
  uint32_t bytes = 0;
  for (const _ORVEK_TRACK_STRUCTURE &row : rows) {
    if (!IsTrackPoint(row.Point))
      continue;
    if (row.StoredSectorSize == 0 || (bytes != 0 && row.StoredSectorSize != bytes) ||
        row.DataOffset % row.StoredSectorSize != 0)
      return 0;
    bytes = row.StoredSectorSize;
  }
  return bytes;
}

} // namespace

bool OrvekRAWImage::LoadDescriptor(const uint8_t *block) {
  if (!block)
    return false;
  if (IsOpen())
    Close();
  _DISC_DESCRIPTOR head;
  std::memcpy(&head, block, sizeof head);
  // The source of a drive becomes ours at once, so it is never lost.
  OrvekRAWFile *given = head.DataPathOffset == 0 ? head.Source : nullptr;
  auto fail = [&]() {
    delete given;
    Close();
    return false;
  };
  if (head.TotalSize < kDescriptorHeadBytes || head.RowsOffset < kDescriptorHeadBytes ||
      uint64_t(head.RowsOffset) + uint64_t(head.RowCount) * kTrackRowBytes > head.TotalSize)
    return fail();
  descriptor_.assign(block, block + head.TotalSize);
  head_ = head;
  head_.Source = nullptr;

  std::string dataPath;
  if (head.DataPathOffset != 0) {
    if (head.DataPathOffset >= head.TotalSize)
      return fail();
    const char *text = reinterpret_cast<const char *>(descriptor_.data()) + head.DataPathOffset;
    const void *nul = std::memchr(text, 0, head.TotalSize - head.DataPathOffset);
    if (!nul)
      return fail();
    dataPath.assign(text, static_cast<const char *>(nul));
  }

  rows_.resize(head.RowCount);
  uint32_t previousPoint = 0;
  for (uint32_t i = 0; i < head.RowCount; ++i) {
    _ORVEK_TRACK_STRUCTURE row = ReadTrackRow(descriptor_.data(), head_, i);
    if (row.Session < lastSession_)
      return fail();
    lastSession_ = row.Session;
    row.StartAddress = -1;
    if (RowAdr(row) == 1) {
      if (row.Point == 0xA2) {
        row.StartAddress = int32_t(GetTrackRowAddress(row));
        leadOut_ = row.StartAddress;
      } else if (IsTrackPoint(row.Point)) {
        if (row.Point < previousPoint)
          return fail();
        previousPoint = row.Point;
        row.StartAddress = int32_t(GetTrackRowAddress(row));
        highestTrack_ = row.Point;
        if (row.Point == 1)
          trackOneStart_ = row.StartAddress;
      }
    }
    rows_[i] = row;
    WriteTrackRow(descriptor_.data(), head_, i, row);
  }
  if (highestTrack_ == 0 || lastSession_ == 0)
    return fail();

  if (!dataPath.empty()) {
    source_ = OpenRawFile(dataPath.c_str(), "rb");
    if (!source_)
      return fail();
    dataPath_ = dataPath;
  } else {
    if (!given)
      return fail();
    source_ = given;
    given = nullptr;
  }
  source_->StoredSectorBytes = UniformStoredSectorBytes(rows_);
  const int64_t tableSectors = std::max<int64_t>(0, leadOut_ - trackOneStart_);
  tableSize_ = tableSectors * kRawSectorBytes;
  // A data file cut short (an interrupted copy or download) ends the flat
  // file where its sectors end, as a CUE sheet's BIN does: what lies past
  // it is missing, not zeros. A drive's disc holds what its table says.
  size_ = (dataPath.empty() ? tableSectors : HeldSectors(tableSectors)) * kRawSectorBytes;
  position_ = 0;
  return true;
}

int64_t OrvekRAWImage::HeldSectors(int64_t tableSectors) {
  // A data file that cannot be measured is read as before, sector by sector.
  const int64_t length = SeekRawFile(source_, 0, 2) == 0 ? GetRawFilePos(source_) : -1;
  if (length < 0)
    return tableSectors;
  int64_t held = tableSectors;
  for (const _ORVEK_TRACK_STRUCTURE &row : rows_) {
    if (!IsTrackPoint(row.Point) || row.StartAddress == -1 || row.StoredSectorSize == 0)
      continue;
    const uint64_t stored =
        uint64_t(length) > row.DataOffset ? (uint64_t(length) - row.DataOffset) / row.StoredSectorSize : 0;
    if (stored < row.Length)
      held = std::min(held, int64_t(row.StartAddress) - trackOneStart_ + int64_t(stored));
  }
  return std::max<int64_t>(held, 0);
}

bool OrvekRAWImage::FindRun(int64_t lba, uint32_t wanted, uint32_t &searchFrom, Run &run) const {
  for (uint32_t i = searchFrom; i < rows_.size(); ++i) {
    const _ORVEK_TRACK_STRUCTURE &row = rows_[i];
    if (!IsTrackPoint(row.Point))
      continue;
    if (row.StartAddress == -1)
      return false;
    const int64_t s = int64_t(row.StartAddress) - trackOneStart_;
    const int64_t end = s + row.Length, pregapStart = s - int64_t(row.Pregap);
    searchFrom = i;
    if (lba >= s && lba < end) {
      run = {&row, s, uint32_t(std::min<int64_t>(end - lba, wanted)), false};
      return true;
    }
    if (lba >= pregapStart && lba < s) {
      run = {&row, s, uint32_t(std::min<int64_t>(s - lba, wanted)), true};
      return true;
    }
    if (lba < s)
      return false;
  }
  return false;
}

bool OrvekRAWImage::ReadStored(uint64_t offset, void *out, uint32_t bytes) {
  if (source_ && offset <= uint64_t(INT64_MAX) && SeekRawFile(source_, int64_t(offset), 0) == 0 &&
      ReadRawFile(out, 1, bytes, source_) == bytes)
    return true;
  sourceFailed_ = true;
  return false;
}

bool OrvekRAWImage::ServeWhole(uint32_t lba, uint32_t count, uint8_t *out) {
  uint32_t got = 0;
  return ReadCD(lba, count, out, count * kRawSectorBytes, nullptr, &got, kFieldsWholeSector, kSectorAny) &&
         got == count * kRawSectorBytes;
}

// Builds data sector lba of row, stored at `stored`, in `sector`: the fields
// the image keeps are read, the others made (header and subheader from the
// row's templates, sync, EDC/ECC where asked and not stored). `mode` and
// `form2` say its layout. false when the image cannot give what `flags`
// asks or the sector is not of `expectedType`.
bool OrvekRAWImage::BuildDataSector(const _ORVEK_TRACK_STRUCTURE &row, uint64_t stored, int64_t lba, uint32_t flags,
                                    uint32_t expectedType, std::array<uint8_t, kRawSectorBytes> &sector, uint8_t &mode,
                                    bool &form2) {
  // Header first: its mode byte says how the rest of the sector is laid out.
  sector.fill(0);
  StoredPlaces places = PlacesOf(row, 0);
  const bool headerBuilt = places.header < 0;
  if (!headerBuilt) {
    if (!ReadStored(stored + places.header, &sector[12], 4))
      return false;
  } else {
    LbaToBcdMsf(&sector[12], uint32_t(lba + kTrackOnePregap));
    sector[15] = row.HeaderTemplate[3];
  }
  mode = sector[15];
  form2 = false;
  bool subheaderBuilt = false;
  if (mode == 2) {
    if (places.subheader >= 0) {
      if (!ReadStored(stored + places.subheader, &sector[16], 8))
        return false;
    } else {
      std::memcpy(&sector[16], row.SubheaderTemplate, 8);
      subheaderBuilt = true;
    }
    form2 = (sector[18] & 0x20) != 0;
    if (!(expectedType == kSectorAny || expectedType == kSectorMode2 || (expectedType == kSectorMode2Form1 && !form2) ||
          (expectedType == kSectorMode2Form2 && form2)))
      return false;
  } else if (expectedType != kSectorAny && expectedType != kSectorMode1) {
    return false;
  }
  const uint32_t userOffset = mode == 2 ? 24 : 16;
  const uint32_t userBytes = mode == 2 ? (form2 ? kForm2SectorBytes : kSectorBytes) : kSectorBytes;
  const uint32_t edcBytes = kRawSectorBytes - userOffset - userBytes;
  places = PlacesOf(row, userBytes);

  if (places.sync >= 0) {
    if (!ReadStored(stored + places.sync, &sector[0], 12))
      return false;
  } else {
    std::memcpy(&sector[0], kSectorSync, 12);
  }
  // Stored codes are kept unless a field they cover had to be built. Mode
  // 2 codes leave the header out (its ECC takes it as zero), so a Mode 2
  // sector stored without its header keeps the codes the disc had: a Form 2
  // EDC may be a real one or zero, and only the stored bytes tell which.
  const bool wantEdc = (flags & kFieldEdcEcc) != 0;
  const bool computeEdc = wantEdc && (subheaderBuilt || places.edc < 0 || (mode != 2 && headerBuilt));
  if (places.user >= 0) {
    if (!ReadStored(stored + places.user, &sector[userOffset], userBytes))
      return false;
  } else if ((flags & kFieldUserData) || computeEdc) {
    return false;
  }
  if (computeEdc) {
    if (mode == 2 && form2)
      std::memset(&sector[2348], 0, 4);
    else if (mode == 2)
      EncodeMode2Form1Sector(sector.data());
    else
      EncodeMode1Sector(sector.data());
  } else if ((wantEdc || (form2 && (flags & kFieldUserData))) && places.edc >= 0) {
    if (!ReadStored(stored + places.edc, &sector[userOffset + userBytes], edcBytes))
      return false;
  }
  return true;
}

bool OrvekRAWImage::ReadCD(uint32_t lba32, uint32_t count, void *buffer, uint32_t bufferSize, uint32_t *sectorsDone,
                           uint32_t *bytesDone, uint32_t flags, uint32_t expectedType) {
  if (sectorsDone)
    *sectorsDone = 0;
  if (bytesDone)
    *bytesDone = 0;
  if (flags == 0)
    return false;
  if (count == 0)
    return true;
  if (!IsOpen() || !buffer)
    return false;

  uint8_t *out = static_cast<uint8_t *>(buffer);
  uint32_t used = 0, sectors = 0, left = count, searchFrom = 0;
  bool full = false;
  // Copies one field when it fits; a field that does not fit ends the request.
  auto put = [&](const uint8_t *from, uint32_t bytes) {
    if (full || uint64_t(used) + bytes > bufferSize) {
      full = true;
      return;
    }
    if (from)
      std::memcpy(out + used, from, bytes);
    else
      std::memset(out + used, 0, bytes);
    used += bytes;
  };
  const uint32_t c2 = WantsC2(flags) ? kC2Bytes : 0;
  std::array<uint8_t, kRawSectorBytes> sector{};
  int64_t lba = int32_t(lba32);

  // The asked fields of the sector built in `sector`, in disc order.
  auto putFields = [&](uint8_t mode, bool form2) {
    const uint32_t userOffset = mode == 2 ? 24 : 16;
    const uint32_t userBytes = mode == 2 ? (form2 ? kForm2SectorBytes : kSectorBytes) : kSectorBytes;
    const uint32_t edcBytes = kRawSectorBytes - userOffset - userBytes;
    if (flags & kFieldSync)
      put(&sector[0], 12);
    if (flags & kFieldHeader)
      put(&sector[12], 4);
    if ((flags & kFieldSubheader) && mode == 2)
      put(&sector[16], 8);
    // Form 2 user data carries its 4-byte EDC area along.
    const bool edcWithUser = form2 && (flags & kFieldUserData);
    if (flags & kFieldUserData)
      put(&sector[userOffset], userBytes + (edcWithUser ? edcBytes : 0));
    if ((flags & kFieldEdcEcc) && !edcWithUser)
      put(&sector[userOffset + userBytes], edcBytes);
    put(nullptr, c2);
    if (!full)
      ++sectors;
  };

  while (left > 0 && !full) {
    Run run;
    if (!FindRun(lba, left, searchFrom, run))
      return false;
    const _ORVEK_TRACK_STRUCTURE &row = *run.row;
    const bool data = IsDataRow(row);
    if ((data && expectedType == kSectorCdda) || (!data && expectedType != kSectorAny && expectedType != kSectorCdda))
      return false;
    for (uint32_t k = 0; k < run.count && !full; ++k, ++lba) {
      // Pregap sectors the image holds are served as it holds them, as the
      // sectors of a CUE sheet's pregap are: a gapless or live disc keeps
      // sound there.
      const uint64_t before = run.pregap ? uint64_t(run.trackLba - lba) : 0;
      const bool pregapStored = run.pregap && before <= row.PregapStored && row.StoredSectorSize != 0 &&
                                before <= row.DataOffset / row.StoredSectorSize;
      if (run.pregap && !pregapStored) {
        if (data && (row.Mode == 1 || row.Mode == 2)) {
          // A data track's pregap holds sectors of the track's mode with
          // zero user data, so a raw copy carries valid headers for their
          // addresses (a recorder writing raw sectors checks them).
          BuildPregapSector(row.Mode, lba, sector);
          putFields(row.Mode, false);
          continue;
        }
        if (data && (flags & (kFieldUserData | kFieldEdcEcc)))
          return false;
        put(nullptr, kRawSectorBytes + c2);
        if (!full)
          ++sectors;
        continue;
      }
      const uint64_t stored = pregapStored ? row.DataOffset - before * row.StoredSectorSize
                                           : row.DataOffset + uint64_t(lba - run.trackLba) * row.StoredSectorSize;
      if (!data) {
        if (uint64_t(used) + kRawSectorBytes + c2 > bufferSize) {
          full = true;
          break;
        }
        if (!ReadStored(stored, out + used, kRawSectorBytes))
          return false;
        used += kRawSectorBytes;
        put(nullptr, c2);
        ++sectors;
        continue;
      }

      uint8_t mode = 0;
      bool form2 = false;
      if (!BuildDataSector(row, stored, lba, flags, expectedType, sector, mode, form2))
        return false;
      putFields(mode, form2);
    }
    left = count - sectors;
  }
  if (sectorsDone)
    *sectorsDone = sectors;
  if (bytesDone)
    *bytesDone = used;
  return true;
}

size_t OrvekRAWImage::Read(void *buffer, size_t size, size_t count) {
  if (!IsOpen())
    return 0;
  const size_t done = ReadFlatSectors(position_, size_, buffer, size, count, kFlatBatch,
                                      [this](uint64_t lba, uint32_t n, uint8_t *out) {
                                        if (ServeWhole(uint32_t(lba), n, out))
                                          return n;
                                        // Sector by sector: what the table holds but the data source cannot
                                        // give (a disc's unreadable sector) ends the read there; a sector no
                                        // track serves (between sessions) is zeros, as it has no data.
                                        for (uint32_t i = 0; i < n; ++i) {
                                          uint8_t *sector = out + size_t(i) * kRawSectorBytes;
                                          sourceFailed_ = false;
                                          if (ServeWhole(uint32_t(lba) + i, 1, sector))
                                            continue;
                                          if (sourceFailed_)
                                            return i;
                                          std::memset(sector, 0, kRawSectorBytes);
                                        }
                                        return n;
                                      });
  position_ += int64_t(done);
  return done;
}
