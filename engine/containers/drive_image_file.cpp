// OrvekRawCDImageFile: the disc in a drive opened as an image. Its table
// comes from the full TOC of a CD, or is made up from disc and track
// information (DVDs); the sectors come through an OrvekRAWCD.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/containers/Torvekisocdfile.h"
#include "platform/byte_order.h"
#include "engine/device/drive_list.h"
#include "engine/device/mmc_configuration.h"
#include "engine/device/mmc_disc_info.h"
#include "engine/device/mmc_toc.h"
#include "engine/device/mmc_unit.h"
#include "engine/containers/raw_cd.h"
#include "engine/containers/raw_image.h"
#include "platform/sector_geometry.h"

namespace {

// Size of every answer buffer given to READ TOC and READ TRACK INFORMATION; a longer answer is cut
// at this many bytes.
constexpr uint32_t kAnswerBytes = 1024;

// Copies a whole record's worth of bytes from path, so path must point at a record made by
// MakeDriveImagePath, not merely at a string with the drive prefix.
_DRIVE_IMAGE_PATH ReadRecord(const char *path) {
  _DRIVE_IMAGE_PATH record;
  std::memcpy(&record, path, sizeof record);
  return record;
}

// The rows of a CD: one per descriptor of the full TOC, in the drive's order.
bool CdRows(_CDC_HANDLE1 *drive, std::vector<_ORVEK_TRACK_STRUCTURE> &rows) {
  // A drive without the CD read feature gives no full TOC, and the caller then falls back to
  // DvdRows.
  if (!HasFeature(drive, kFeatureCdRead))
    return false;
  std::vector<uint8_t> answer(kAnswerBytes);
  if (!ReadToc(drive, 2, 0, answer.data(), kAnswerBytes))
    return false;
  // The first two bytes count the bytes after themselves, capped to the buffer. Two of those are
  // the first and last session numbers, and each descriptor after them takes 11 bytes. A length of
  // 46 gives (46 - 2) / 11 = 4 descriptors, at bytes 4, 15, 26 and 37.
  const uint32_t length = std::min<uint32_t>(get_be16(answer.data()), kAnswerBytes - 2);
  if (length < 2)
    return false;
  for (uint32_t i = 0; i < (length - 2) / 11; ++i) {
    _ORVEK_TRACK_STRUCTURE row = MakeTrackRow();
    // The 11 bytes land on Session through PFrame, the row's first fields in the same order. The
    // rest keeps MakeTrackRow's values until LayOutTracks fills them in.
    std::memcpy(&row, &answer[4 + i * 11], 11);
    rows.push_back(row);
  }
  return true;
}

// The rows of a disc without a full TOC, made from disc and track information.
bool DvdRows(_CDC_HANDLE1 *drive, std::vector<_ORVEK_TRACK_STRUCTURE> &rows) {
  _Array<_CDC_DEVICE_PROFILE> profiles;
  _CDC_DISC_INFO disc;
  // A disc whose disc status and last-session state are both 0 is refused.
  if (!GetProfiles(drive, profiles) || !ReadDiscInformation(drive, disc) ||
      (disc.disc_status == 0 && disc.last_session_state == 0))
    return false;
  // The session whose A0, A1 and A2 rows were pushed last. Its first and last track numbers and
  // the sector where its last track ends are filled in as its tracks are read.
  struct Session {
    size_t rows = 0; // index of its 0xA0 row
    uint8_t number = 1, first = 0, last = 0;
    int64_t end = -1;
  } current;
  auto open = [&](uint8_t number) {
    current = Session{rows.size(), number, 0, 0, -1};
    for (uint8_t point : {0xA0, 0xA1, 0xA2})
      rows.push_back(MakeTrackRow(number, point));
  };
  // Fails when the session got no track or no end, which makes the whole table unreadable.
  // Otherwise A0 takes the first track in PMin, A1 the last, and A2 the end as a P-time: an end at
  // sector 1000 gives 1150 frames, 00:15:25. All three rows get ADR 1 with the data bit.
  auto finish = [&]() {
    if (!current.first || !current.last || current.end < 0)
      return false;
    rows[current.rows].PMin = current.first;
    rows[current.rows + 1].PMin = current.last;
    rows[current.rows + 2].Session = current.number;
    SetTrackRowAddress(rows[current.rows + 2], uint32_t(current.end + kTrackOnePregap));
    for (size_t i = current.rows; i < current.rows + 3; ++i)
      rows[i].AdrControl = 0x14;
    return true;
  };
  open(1);
  std::vector<uint8_t> answer(kAnswerBytes);
  for (uint32_t n = 1; n <= disc.last_track_last_session; ++n) {
    if (!ReadTrackInformation(drive, n, kTrackByNumber, answer.data(), kAnswerBytes))
      return false;
    const uint8_t *a = answer.data();
    // From the track information answer: the start address at byte 8, the next writable address at
    // 12, the track size at 24 and the last recorded address at 28. Bits 0 and 1 of byte 7 say
    // whether the next writable and last recorded addresses are valid.
    const uint32_t start = get_be32(a + 8), next = get_be32(a + 12), size = get_be32(a + 24),
                   lastRecorded = get_be32(a + 28);
    const bool nwaValid = (a[7] & 0x01) != 0, lraValid = (a[7] & 0x02) != 0;
    // Reading stops at the first empty track, and tracks after it are not listed.
    if ((nwaValid && next == start) || (lraValid && lastRecorded == 0))
      break; // an empty track
    if (n > 99)
      return false;
    // Byte 3 holds the track's session. A change closes the session being built and opens rows for
    // the new one, so tracks must come in session order.
    const uint8_t session = a[3];
    if (session != current.number) {
      if (!finish())
        return false;
      open(session);
    }
    _ORVEK_TRACK_STRUCTURE row = MakeTrackRow(session, uint8_t(n));
    row.AdrControl = 0x14;
    // Track rows hold the address with the 150-frame lead-in added, as a CD's full TOC gives it;
    // LayOutTracks subtracts it again.
    SetTrackRowAddress(row, start + uint32_t(kTrackOnePregap));
    rows.push_back(row);
    // A track starting at 0 with 1000 sectors puts the session's end at 1000, unless a later track
    // in the same session moves it.
    current.end = int64_t(start) + size;
    if (!current.first)
      current.first = uint8_t(n);
    current.last = uint8_t(n);
  }
  return finish();
}

// Lengths, offsets, pregaps and layouts of the track rows.
bool LayOutTracks(_CDC_HANDLE1 *drive, std::vector<_ORVEK_TRACK_STRUCTURE> &rows) {
  int previous = -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    _ORVEK_TRACK_STRUCTURE &row = rows[i];
    if (!IsTrackPoint(row.Point))
      continue;
    _CDC_TRACK_INFO info;
    if (!ReadTrackInfo(drive, row.Point, kTrackByNumber, info))
      return false;
    // Turns the P-time back into an LBA. The data source is addressed as flat 2352-byte sectors,
    // so the data offset is LBA x 2352, and an LBA below 0 is taken as 0.
    const int64_t start = int64_t(GetTrackRowAddress(row)) - kTrackOnePregap;
    row.Length = info.track_size;
    row.DataOffset = start < 0 ? 0 : uint64_t(start) * kRawSectorBytes;
    // Audio rows take mode 15 whatever the drive reports.
    row.Mode = IsDataRow(row) ? info.data_mode : kRowModeOther;
    // The pregap is the distance from the end of the session's previous track to this start, less
    // 2 sectors, and never below 0. A previous track at 0 with 1000 sectors and this one at 1152
    // give 150. The first track of a session keeps MakeTrackRow's 150.
    if (previous >= 0 && rows[size_t(previous)].Session == row.Session) {
      const _ORVEK_TRACK_STRUCTURE &before = rows[size_t(previous)];
      const int64_t gap = start - (int64_t(GetTrackRowAddress(before)) - kTrackOnePregap + before.Length) - 2;
      row.Pregap = uint32_t(std::max<int64_t>(gap, 0));
    }
    previous = int(i);
    // Any other data mode fails the whole table.
    if (row.Mode != 1 && row.Mode != 2 && row.Mode != kRowModeOther)
      return false;
    if (!SetStoredLayout(row))
      return false;
  }
  return true;
}

} // namespace

// The text starts with the drive prefix and holds at most size - 4 caption bytes, so after the
// zero fill it always ends in a NUL. The drive handle and transfer limit are carried in the
// record.
_DRIVE_IMAGE_PATH MakeDriveImagePath(_CDC_HANDLE1 *drive, uint32_t maxTransfer, const char *caption) {
  _DRIVE_IMAGE_PATH record;
  std::memset(&record, 0, sizeof record);
  std::memcpy(record.Text, "?*\\", 3);
  const size_t room = sizeof record.Text - 4;
  const size_t n = caption ? std::min(std::strlen(caption), room) : 0;
  if (n)
    std::memcpy(record.Text + 3, caption, n);
  record.Drive = drive;
  record.MaxTransfer = maxTransfer;
  return record;
}

bool IsDriveImagePath(const char *path) { return path && std::strncmp(path, "?*\\", 3) == 0; }

OrvekRawCDImageFile::~OrvekRawCDImageFile() { Close(); }

void OrvekRawCDImageFile::Close() {
  disc_ = nullptr;
  OrvekImageFile::Close();
}

bool OrvekRawCDImageFile::Open(const char *path, const char *) {
  Close();
  ErrorText.clear();
  if (!IsDriveImagePath(path)) {
    ErrorText = "Not a drive";
    return false;
  }
  const _DRIVE_IMAGE_PATH record = ReadRecord(path);
  return OpenDevice(record.Drive, record.MaxTransfer);
}

bool OrvekRawCDImageFile::OpenDevice(_CDC_HANDLE1 *drive, uint32_t maxTransfer) {
  Close();
  // Only a drive of the list is used: the record's handle is never trusted as it stands.
  if (!drive || !IsListedDrive(drive)) {
    ErrorText = "The drive is not in the drive list";
    return false;
  }
  uint8_t ready = 0;
  // A failed test and a not-ready answer both count as no disc.
  if (!TestUnitReady(drive, ready) || !ready) {
    ErrorText = "There is no disc in the drive";
    return false;
  }
  std::vector<_ORVEK_TRACK_STRUCTURE> rows;
  // A CD's full TOC is tried first. Whatever the failed attempt left is dropped before the table
  // is made from disc and track information.
  if (!CdRows(drive, rows)) {
    rows.clear();
    if (!DvdRows(drive, rows)) {
      ErrorText = "The disc's table cannot be read";
      return false;
    }
  }
  if (!LayOutTracks(drive, rows)) {
    ErrorText = "The disc's tracks cannot be read";
    return false;
  }
  auto *disc = new OrvekRAWCD();
  if (!disc->Attach(drive, maxTransfer)) {
    delete disc;
    return false;
  }
  // Empty paths with the disc as source make the block name the open data source instead of a file
  // (DataPathOffset 0).
  const std::vector<uint8_t> block = BuildDiscDescriptor("", "", rows, disc);
  // The server owns the disc from here on, loaded or not.
  const bool loaded = LoadDescriptor(block.data());
  if (loaded) {
    disc_ = disc;
    // The image is writable only when the drive supports random writes.
    ReadOnly = disc->RandomWritable ? 0 : 1;
  }
  return loaded;
}

bool OrvekRawCDImageFile::ReadPartialSector(uint32_t sector, uint8_t *user) {
  uint32_t offset = 0;
  if (FindTrackOfSector(sector, &offset) < 0)
    return false;
  // FindTrackOfSector gives the byte offset within the raw sector at which the user data starts.
  // One user-data sector is then read from there out of the server's file.
  const uint64_t at = uint64_t(sector) * kRawSectorBytes + offset;
  return SeekRawFile(File, int64_t(at), 0) == 0 && ReadRawFile(user, 1, kSectorBytes, File) == kSectorBytes;
}

// Position counts user-data bytes, kSectorBytes per sector. A write is split into a leading
// partial sector, a run of whole sectors sent in one call and a trailing partial sector. The count
// returned stops at the first failure.
size_t OrvekRawCDImageFile::Write(const void *buffer, size_t count) {
  if (!disc_ || !disc_->RandomWritable || count == 0 || !buffer)
    return 0;
  const uint8_t *in = static_cast<const uint8_t *>(buffer);
  size_t done = 0;
  std::vector<uint8_t> sector(kSectorBytes);
  // A sector only partly covered is read, merged and written back whole.
  auto partial = [&]() {
    const uint64_t s = Position / kSectorBytes;
    const uint32_t within = uint32_t(Position % kSectorBytes);
    const size_t n = std::min<size_t>(kSectorBytes - within, count - done);
    // Sector numbers are 32-bit, so a position beyond that range writes nothing.
    if (s > 0xFFFFFFFFu || !ReadPartialSector(uint32_t(s), sector.data()))
      return false;
    std::memcpy(sector.data() + within, in + done, n);
    if (WriteRandomSectors(disc_, uint32_t(s), 1, sector.data(), 1) != 1)
      return false;
    Position += n;
    done += n;
    return true;
  };
  if (Position % kSectorBytes != 0 && !partial())
    return done;
  const size_t whole = (count - done) / kSectorBytes;
  if (whole > 0) {
    const uint64_t s = Position / kSectorBytes;
    if (s + whole > 0xFFFFFFFFu)
      return done;
    const uint32_t written = WriteRandomSectors(disc_, uint32_t(s), uint32_t(whole), in + done, 0);
    Position += uint64_t(written) * kSectorBytes;
    done += size_t(written) * kSectorBytes;
    // A short whole-sector write stops here, with Position just after the last sector written.
    if (written != whole)
      return done;
  }
  // The trailing part adds to done only when it succeeds, so its result needs no check.
  if (done < count)
    partial();
  return done;
}

// No drive once the image is closed.
_CDC_HANDLE1 *OrvekRawCDImageFile::GetDrive() const { return disc_ ? disc_->Drive : nullptr; }
