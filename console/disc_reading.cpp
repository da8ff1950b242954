// Copying a disc into an image file: the volume of the last session, from
// sector 0 to its end, as 2048-byte sectors. Audio tracks and the runs
// between sessions become zeros, so every sector keeps its disc address; on
// a multi-session disc the last session's descriptors also go to sector 16,
// so the image opens on the last session's file system. A sector of a data
// track that does not read, even alone, fails the copy: the image is built
// in a work file that only a complete copy puts under the requested name.
// Tracks the image cannot hold (audio, and data tracks behind the volume,
// as a Video CD's MPEG tracks) are named and end the run with an error; the
// image of the volume is kept. A copy that made no image says so to the
// caller, so that nothing goes on to act on an older file of that name.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "console/console_state.h"
#include "console/disc_commands.h"
#include "engine/device/drive_list.h"
#include "engine/image/iso_volume_descriptor.h"
#include "console/messages.h"
#include "engine/device/mmc_commands.h"
#include "engine/device/mmc_read.h"
#include "engine/device/track_extents.h"
#include "console/progress.h"
#include "platform/work_file.h"
#include "platform/sector_geometry.h"

namespace {

constexpr uint32_t kFirstDescriptor = 16;
constexpr uint32_t kMaxCopiedDescriptors = 16;
constexpr uint8_t kSetTerminator = 0xFF;
// Sectors a 32-bit block address can reach.
constexpr uint64_t kAddressableSectors = uint64_t(1) << 32;

bool IsPrimaryDescriptor(const uint8_t *sector) { return sector[0] == 1 && std::memcmp(sector + 1, "CD001", 5) == 0; }

// Prints a failure of the copy; false, for the copy's result.
bool Report(const char *text) {
  std::fputs(text, stdout);
  ConsoleError = 1;
  return false;
}

// Which sectors stayed unreadable: a line of runs, the first few of them.
void ReportUnreadable(const UnreadableSectors &unreadable) {
  std::printf(kMsgUnreadableSectors, static_cast<unsigned long long>(unreadable.count), unreadable.List(" ").c_str());
  std::fputs(unreadable.AllListed() ? "\n" : kMsgUnreadableMore, stdout);
  ConsoleError = 1;
}

// The kind of sectors a data track holds, from a raw read of its first
// sector; "Data" when the drive gives none.
const char *DataTrackKind(_CDC_HANDLE1 *drive, uint32_t lba) {
  std::vector<uint8_t> raw(kRawSectorBytes);
  if (!ReadCDRaw(drive, lba, 1, raw.data(), uint32_t(raw.size())))
    return "Data";
  if (raw[15] == 1)
    return "Mode 1";
  if (raw[15] == 2)
    return (raw[18] & 0x20) != 0 ? "Mode 2 Form 2" : "Mode 2 Form 1";
  return "Data";
}

// The line naming the tracks an ISO image of the disc's first `total`
// sectors does not hold: audio tracks (zeros in it, or past its end) and
// data tracks that begin past its end. Empty when it holds them all.
std::string TracksLeftOutLine(_CDC_HANDLE1 *drive, const _Array<_CDC_TOC_DESC> &tracks, uint64_t total) {
  struct Run {
    uint32_t first, last;
    const char *kind;
  };
  std::vector<Run> runs;
  uint32_t count = 0;
  for (int i : TracksNotInIso(tracks, total)) {
    const _CDC_TOC_DESC &track = tracks[i];
    const bool data = (track.control & 4) != 0;
    const char *kind = data ? DataTrackKind(drive, track.start_lba) : "Audio";
    ++count;
    if (!runs.empty() && runs.back().last + 1 == track.track_number && std::strcmp(runs.back().kind, kind) == 0)
      runs.back().last = track.track_number;
    else
      runs.push_back({track.track_number, track.track_number, kind});
  }
  if (runs.empty())
    return {};
  std::string named;
  for (size_t i = 0; i < runs.size(); ++i) {
    char run[64];
    if (runs[i].first == runs[i].last)
      std::snprintf(run, sizeof run, kMsgTrackRun, runs[i].first, runs[i].kind);
    else
      std::snprintf(run, sizeof run, kMsgTracksRun, runs[i].first, runs[i].last, runs[i].kind);
    if (i > 0)
      named += i + 1 == runs.size() ? " and " : ", ";
    named += run;
  }
  std::string line(named.size() + std::strlen(kMsgTracksNotInIso), '\0');
  line.resize(size_t(
      std::snprintf(line.data(), line.size(), count == 1 ? kMsgTrackNotInIso : kMsgTracksNotInIso, named.c_str())));
  return line;
}

// Where the copy starts: the volume sector V and the track N it lies in,
// from the last session, or sector 16 of track 1 when the disc does not say.
struct VolumeStart {
  uint32_t sector = kFirstDescriptor;
  uint32_t track = 1;
};

VolumeStart FindVolumeStart(_CDC_HANDLE1 *drive, int trackCount) {
  VolumeStart start;
  const _bufferPtr<char> answer = ReadSessionInfo(drive, 1);
  if (answer.GetSize() < 12)
    return start;
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(answer.GetData());
  if (get_be16(bytes) < 10)
    return start;
  const uint32_t track = bytes[6];
  const uint64_t sector = uint64_t(get_be32(bytes + 8)) + kFirstDescriptor;
  if (track == 0 || track - 1 >= uint32_t(trackCount) || sector > UINT32_MAX)
    return start;
  return {uint32_t(sector), track};
}

// Writes the copied sectors into the image file, and while the last
// session's descriptor set passes, a second copy of each at sector 16 on.
class ImageWriter {
public:
  ImageWriter(platform::File &file, const VolumeStart &volume)
      : file_(file), volume_(volume), copyDescriptors_(volume.sector != kFirstDescriptor && volume.track > 1) {}

  // The count sectors read at lba, in one write; then the descriptor
  // copies, which always land below the sector they copy, so writing them
  // after the whole run leaves what sector-by-sector writing would.
  bool Write(const uint8_t *sectors, uint32_t count, uint32_t lba) {
    const size_t bytes = size_t(count) * kSectorBytes;
    if (file_.Write(sectors, bytes) != bytes)
      return false;
    for (uint32_t j = 0; j < count; ++j)
      if (!CopyDescriptor(sectors + size_t(j) * kSectorBytes, lba + j))
        return false;
    return true;
  }

  bool WriteZeros(uint32_t count) {
    const size_t bytes = size_t(count) * kSectorBytes;
    if (zeros_.size() < bytes)
      zeros_.assign(bytes, 0);
    return file_.Write(zeros_.data(), bytes) == bytes;
  }

private:
  bool CopyDescriptor(const uint8_t *sector, uint32_t lba) {
    if (!copyDescriptors_)
      return true;
    if (lba == volume_.sector && IsPrimaryDescriptor(sector)) {
      copying_ = true;
      index_ = 0;
    }
    if (!copying_)
      return true;
    const int64_t back = file_.Tell();
    const bool written = file_.Seek(int64_t(kFirstDescriptor + index_) * kSectorBytes, SEEK_SET) &&
                         file_.Write(sector, kSectorBytes) == kSectorBytes;
    if (sector[0] == kSetTerminator)
      copying_ = false;
    if (++index_ == kMaxCopiedDescriptors)
      copying_ = false;
    return file_.Seek(back, SEEK_SET) && written;
  }

  platform::File &file_;
  VolumeStart volume_;
  bool copyDescriptors_;
  bool copying_ = false;
  uint32_t index_ = 0;
  std::vector<uint8_t> zeros_;
};

// True when the image was made (tracks it cannot hold are named, yet it holds
// the volume whole).
bool CopyDisc(_CDC_HANDLE1 *drive, uint32_t maxTransfer, const char *path) {
  WaitForDisc(drive, false, nullptr, true);
  uint8_t ready = 0;
  if (!TestUnitReady(drive, ready) || !ready)
    return Report(kMsgNoDisc);

  _Array<_CDC_TOC_DESC> tracks(186);
  uint8_t firstTrack = 0, lastTrack = 0;
  if (!ReadTocEntries(drive, firstTrack, lastTrack, tracks) || tracks.GetCount() == 0)
    return Report(kMsgNoTrackInfo);
  const int trackCount = tracks.GetCount();
  const VolumeStart volume = FindVolumeStart(drive, trackCount);
  auto isData = [&](uint32_t track) { return (tracks[int(track) - 1].control & 4) != 0; };
  if (!isData(volume.track))
    return Report(kMsgAudioCd);

  std::vector<uint8_t> probe(kRawSectorBytes);
  if (!ReadBlocks(drive, volume.sector, 1, probe.data(), uint32_t(probe.size())))
    return Report(kMsgNoTrackInfo);
  uint32_t lastLba = 0, blockLength = 0;
  const bool capacityKnown = ReadCapacity(drive, lastLba, blockLength);
  uint64_t total;
  if (IsPrimaryDescriptor(probe.data())) {
    total = uint64_t(volume.sector) - kFirstDescriptor + get_le32(probe.data() + kVolDescSpaceSize);
    // A volume size beyond the medium would only pad the image with zeros
    // (up to terabytes for a damaged descriptor): the disc ends where it ends.
    if (capacityKnown)
      total = std::min<uint64_t>(total, uint64_t(lastLba) + 1);
  } else {
    if (!capacityKnown)
      return Report(kMsgNoTrackInfo);
    total = uint64_t(lastLba) + 1; // the last address is a sector of the disc too
  }
  total = std::min<uint64_t>(total, kAddressableSectors);
  const std::string leftOut = TracksLeftOutLine(drive, tracks, total);

  // Track k (1-based) ends where entry k + 1 begins, the last at the total.
  auto trackEnd = [&](int k) { return k < trackCount ? uint64_t(tracks[k].start_lba) : total; };
  platform::WorkFile work;
  if (!work.Create(path))
    return Report(kMsgCannotCreateFile);
  // Where each track really ends: a track table's next start lies past the
  // lead-out, lead-in and pregap between sessions, and a read running into
  // them fails and would cost its whole chunk.
  TrackExtents extents;
  extents.Load(drive, tracks);
  // A drive always moves at least one sector per command.
  const uint32_t chunk = std::max<uint32_t>(1, maxTransfer / kSectorBytes);
  std::vector<uint8_t> buffer(size_t(chunk) * kSectorBytes);
  ImageWriter writer(work.Handle(), volume);
  UnreadableSectors unreadable;
  PrintFirstPercent();
  int k = 1;
  uint64_t end = trackEnd(k);
  uint64_t done = 0;
  bool written = true;
  while (done < total && written) {
    // Track starts out of order would end a track behind the copy; such a
    // track has nothing left to give.
    while (end <= done && k < trackCount)
      end = trackEnd(++k);
    uint32_t count = uint32_t(std::min<uint64_t>(total - done, chunk));
    if (end > done && done + count > end)
      count = uint32_t(end - done); // a read never crosses into the next track
    const uint32_t lba = uint32_t(done);
    if (isData(uint32_t(k))) {
      // A failed read is tried again sector by sector, as the window's copy
      // does; what still fails is counted, not passed off as zeros.
      ReadSectorsRetrying(drive, extents, lba, count, kSectorBytes, buffer.data(), ReadBlocks, unreadable);
      written = writer.Write(buffer.data(), count, lba);
    } else {
      written = writer.WriteZeros(count);
    }
    done += count;
    if (written)
      PrintNextPercent(done, total);
  }
  if (!written) {
    ErasePercent();
    return Report(kMsgWriteFailed);
  }
  if (unreadable.count > 0) {
    ErasePercent();
    work.Abandon();
    ReportUnreadable(unreadable);
    return false;
  }
  if (!work.PutInPlace())
    return Report(kMsgWriteFailed);
  if (!leftOut.empty()) {
    ErasePercent();
    Report(leftOut.c_str());
    return true;
  }
  std::fputs(kMsgCopyDone, stdout);
  return true;
}

} // namespace

bool ReadDiscToImage(const char *path, int driveNumber) {
  ScanDrives();
  uint32_t maxTransfer = 0;
  bool made;
  if (_CDC_HANDLE1 *drive = ChooseDrive(uint32_t(driveNumber), 0, &maxTransfer))
    made = CopyDisc(drive, maxTransfer, path);
  else
    made = Report(kMsgNoDevice);
  ReleaseDrives();
  return made;
}
