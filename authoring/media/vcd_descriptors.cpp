// The contents of a Video CD's descriptor files, made from the track list on
// demand. Every number in them is big-endian; addresses are BCD minute,
// second and frame.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Torvekvcdimager.h"
#include "platform/byte_order.h"
#include "platform/sector_geometry.h"

namespace {

// Packs two decimal digits into one byte, tens in the high nibble, so 37 gives 0x37. Only 0 to 99
// fit; 100 gives 0xA0, which is not BCD.
uint8_t Bcd(uint32_t v) { return uint8_t((v / 10) * 16 + v % 10); }

// MSF of a frame count, in BCD.
void PutMsf(uint8_t *out, uint32_t frames) {
  // There are 4500 frames to a minute and 75 to a second, so 150 frames give 00 02 00. The minute
  // is not wrapped, so it is valid BCD only below 100.
  out[0] = Bcd(frames / 4500);
  out[1] = Bcd(frames / 75 % 60);
  out[2] = Bcd(frames % 75);
}

// A playing time as the track and scan files write it: minute and second of
// the whole seconds, then the fraction of a second in frames.
void PutPlayingTime(uint8_t *out, double seconds) {
  // For 83.5 seconds, whole 83 gives 6225 frames, written 01 23 00. The frame byte is then
  // replaced by the half second's 37 frames, giving 01 23 37; the fraction is truncated, not
  // rounded.
  const uint32_t whole = uint32_t(seconds);
  PutMsf(out, whole * 75);
  out[2] = Bcd(uint32_t((seconds - whole) * 75));
}

bool IsPal(const TOrvekMPEGSource *track) {
  // Unlike TelevisionSystem, a height of 288 or 576 counts as PAL here even when VideoFormat is 2
  // or 5.
  return track->VideoFormat == 1 || track->VideoFormat == 4 || track->Height == 288 || track->Height == 576;
}

// 0 unknown, 1 PAL, 2 NTSC, as the track file tells them.
int TelevisionSystem(const TOrvekMPEGSource *track) {
  // The format code decides first; the height is looked at only when the code is none of 1, 2, 4
  // or 5.
  switch (track->VideoFormat) {
  case 1:
  case 4: return 1;
  case 2:
  case 5: return 2;
  default: break;
  }
  if (track->Height == 240 || track->Height == 480)
    return 2;
  if (track->Height == 288 || track->Height == 576)
    return 1;
  return 0;
}

// The index of the point nearest to t, moving on from best while the next
// point is strictly nearer.
template <typename Time> size_t Nearest(size_t best, size_t count, double t, Time timeOf) {
  // Moves only forward and stops at the first point that is not strictly nearer, so a tie keeps
  // the earlier point. With times 0, 0.6, 1.1, t 1.0 and best 0: 0.4 beats 1.0, then 0.1 beats
  // 0.4, giving 2.
  while (best + 1 < count && std::fabs(timeOf(best + 1) - t) < std::fabs(timeOf(best) - t))
    ++best;
  return best;
}

} // namespace

// Allows 16 bytes for each play list BuildPsd writes, plus 8 for its closing byte, so 3 tracks
// give 56.
uint32_t TOrvekVCDControl::GetPsdSize() const { return 16u * uint32_t(Tracks.GetCount()) + 8; }

double TOrvekVCDControl::GetDurationBefore(int k) const {
  // A k beyond the track count is cut at the count; a k of 0 or less gives 0.
  double sum = 0;
  for (int i = 0; i < k && i < Tracks.GetCount(); ++i)
    sum += Tracks[i]->Duration;
  return sum;
}

uint32_t TOrvekVCDControl::GetSearchPointCount() const {
  // One point per half second of the whole disc's play time, rounded up, so 10.2 seconds give 21.
  return uint32_t(std::ceil(GetDurationBefore(Tracks.GetCount()) * 2));
}

// 13 header bytes and 3 per point, the size BuildSearch allocates.
uint32_t TOrvekVCDControl::GetSearchSize() const { return 3 * GetSearchPointCount() + 13; }

uint32_t TOrvekVCDControl::GetScanPointCount(int track) const {
  return uint32_t(std::ceil(Tracks[track]->Duration * 2));
}

uint32_t TOrvekVCDControl::GetScanDataSize() const {
  uint32_t points = 0;
  for (int i = 0; i < Tracks.GetCount(); ++i)
    points += GetScanPointCount(i);
  // Uses the same counts BuildScanData writes: 20 bytes, plus 6 per track, plus 3 per scan point.
  return 6u * uint32_t(Tracks.GetCount()) + 20 + 3 * points;
}

std::vector<uint8_t> TOrvekVCDControl::BuildInfo() const {
  std::vector<uint8_t> info(kSectorBytes, 0);
  const int n = Tracks.GetCount();
  std::memcpy(info.data(), Kind == VCD_KIND_SVCD ? "SUPERVCD" : "VIDEO_CD", 8);
  info[8] = Kind == VCD_KIND_VCD20 ? 2 : 1;
  info[9] = Kind == VCD_KIND_VCD11 ? 1 : 0;
  std::memset(info.data() + 10, ' ', 16);
  // The album id is padded with spaces to 16 bytes; a longer one is cut at 16.
  std::memcpy(info.data() + 10, AlbumId.data(), std::min<size_t>(AlbumId.size(), 16));
  put_be16(info.data() + 26, uint16_t(VolumeCount));
  put_be16(info.data() + 28, uint16_t(VolumeNumber));
  // A VCD 1.1 descriptor leaves the PAL flags and play-list fields zero.
  if (Kind != VCD_KIND_VCD11) {
    // Sets one bit per track for the first 104 tracks, in bytes 30 to 42; track index 9 sets bit 1
    // of byte 31.
    for (int i = 0; i < n && i < 104; ++i)
      if (IsPal(Tracks[i]))
        info[30 + i / 8] |= uint8_t(1 << (i % 8));
    put_be32(info.data() + 44, GetPsdSize());
    info[51] = 8;
    put_be16(info.data() + 52, uint16_t(n + 1));
  }
  return info;
}

std::vector<uint8_t> TOrvekVCDControl::BuildEntries() const {
  std::vector<uint8_t> entries(kSectorBytes, 0);
  const int n = Tracks.GetCount();
  std::memcpy(entries.data(), "ENTRYVCD", 8);
  entries[8] = Kind == VCD_KIND_VCD20 ? 2 : 1;
  entries[9] = Kind == VCD_KIND_VCD11 ? 1 : 0;
  put_be16(entries.data() + 10, uint16_t(n));
  for (int i = 0; i < n; ++i) {
    // Track numbers start at 2, matching the CUE sheet SaveAs writes, where the file-system track
    // is 1.
    entries[12 + 4 * i] = Bcd(uint32_t(i + 2));
    // TrackStart 0 with IsoTrackSectors 600 gives frame 750, written 00 10 00.
    PutMsf(entries.data() + 13 + 4 * i, Tracks[i]->TrackStart + IsoTrackSectors + 150);
  }
  return entries;
}

std::vector<uint8_t> TOrvekVCDControl::BuildLot() const {
  // Filled with 0xFF, so every slot past the tracks reads 0xFFFF.
  std::vector<uint8_t> lot(kLotBytes, 0xFF);
  put_be16(lot.data(), 0);
  // Slot i + 1 holds 2 * i, which is list i's byte offset 16 * i divided by 8, the value BuildInfo
  // writes at byte 51.
  for (int i = 0; i < Tracks.GetCount(); ++i)
    put_be16(lot.data() + 2 + 2 * i, uint16_t(2 * i));
  return lot;
}

std::vector<uint8_t> TOrvekVCDControl::BuildPsd() const {
  const uint32_t n = uint32_t(Tracks.GetCount());
  std::vector<uint8_t> psd(GetPsdSize(), 0);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t *list = psd.data() + 16 * i;
    list[0] = 0x10;
    list[1] = 1;
    put_be16(list + 2, uint16_t(i + 1));
    // The first list has no previous list and gets 0xFFFF.
    put_be16(list + 4, i == 0 ? 0xFFFF : uint16_t(2 * i - 2));
    // For the last list this is 2 * n, which, like the next field, equals 16 * n / 8, the closing
    // byte's offset.
    put_be16(list + 6, uint16_t(2 * i + 2));
    put_be16(list + 8, uint16_t(2 * n));
    put_be16(list + 10, 0);
    list[12] = 5;
    list[13] = 0;
    // The play item i + 2 matches the number BuildEntries gives track i.
    put_be16(list + 14, uint16_t(i + 2));
  }
  psd[16 * n] = 0x1F;
  return psd;
}

std::vector<uint8_t> TOrvekVCDControl::BuildTracks() const {
  std::vector<uint8_t> tracks(kSectorBytes, 0);
  const int n = Tracks.GetCount();
  std::memcpy(tracks.data(), "TRACKSVD", 8);
  tracks[8] = 1;
  tracks[10] = uint8_t(n);
  for (int i = 0; i < n; ++i) {
    const TOrvekMPEGSource *track = Tracks[i];
    uint8_t *time = tracks.data() + 11 + 3 * i;
    // From 6000 seconds the minute reaches 100 and Bcd would give a byte that is not BCD, so a
    // fixed value is written instead.
    if (track->Duration >= 6000) {
      time[0] = 0x99, time[1] = 0x59, time[2] = 0x74;
    } else {
      PutPlayingTime(time, track->Duration);
    }
    const int system = TelevisionSystem(track);
    // AudioLayout takes the top two bits; for example, AudioLayout 1 on a PAL track gives 0x78.
    tracks[11 + 3 * n + i] = uint8_t(track->AudioLayout << 6 | (system == 1 ? 0x38 : system == 2 ? 0x18 : 0));
  }
  return tracks;
}

std::vector<uint32_t> TOrvekVCDControl::GetTrackScanPoints(int index) const {
  const TOrvekMPEGSource *track = Tracks[index];
  const uint32_t count = GetScanPointCount(index);
  const size_t points = size_t(track->AccessPoints.GetCount());
  std::vector<uint32_t> packs;
  packs.reserve(count);
  size_t best = 0;
  // Targets are 0, 0.5, 1.0 seconds and so on, so a 1.2-second track gets 3. best carries over
  // between targets, so each search starts at the previous pick.
  for (uint32_t k = 0; k < count; ++k) {
    if (points == 0) {
      packs.push_back(0); // no access point: the track's first sector
      continue;
    }
    best = Nearest(best, points, k * 0.5, [&](size_t i) { return track->AccessPoints[int(i)].Time; });
    // The pack is relative to the track; BuildScanData adds the track's start.
    packs.push_back(track->AccessPoints[int(best)].Pack);
  }
  return packs;
}

std::vector<uint32_t> TOrvekVCDControl::CollectSearchPoints() const {
  struct Point {
    uint32_t sector;
    double time;
  };
  std::vector<Point> all;
  for (int i = 0; i < Tracks.GetCount(); ++i) {
    const double before = GetDurationBefore(i);
    // Makes each point disc-wide: its sector gets the track's start plus the file-system sectors,
    // and its time gets the play time of all earlier tracks.
    for (const _aps_data &point : Tracks[i]->AccessPoints)
      all.push_back({point.Pack + Tracks[i]->TrackStart + IsoTrackSectors, point.Time + before});
  }
  const uint32_t count = GetSearchPointCount();
  std::vector<uint32_t> sectors;
  sectors.reserve(count);
  // With no tracks, count is 0 and this value is never written.
  const uint32_t fallback = Tracks.GetCount() ? Tracks[0]->TrackStart + IsoTrackSectors : 0;
  size_t best = 0;
  for (uint32_t k = 0; k < count; ++k) {
    if (all.empty()) {
      sectors.push_back(fallback);
      continue;
    }
    best = Nearest(best, all.size(), k * 0.5, [&](size_t i) { return all[i].time; });
    sectors.push_back(all[best].sector);
  }
  return sectors;
}

std::vector<uint8_t> TOrvekVCDControl::BuildSearch() const {
  const std::vector<uint32_t> points = CollectSearchPoints();
  std::vector<uint8_t> search(13 + 3 * points.size(), 0);
  std::memcpy(search.data(), "SEARCHSV", 8);
  search[8] = 1;
  put_be16(search.data() + 10, uint16_t(points.size()));
  search[12] = 1;
  for (size_t k = 0; k < points.size(); ++k)
    PutMsf(search.data() + 13 + 3 * k, points[k] + 150);
  return search;
}

std::vector<uint8_t> TOrvekVCDControl::BuildScanData() const {
  const uint32_t n = uint32_t(Tracks.GetCount());
  std::vector<uint8_t> scan(GetScanDataSize(), 0);
  std::memcpy(scan.data(), "SCAN_VCD", 8);
  scan[8] = 1;
  // This is the disc-wide search point count, not this file's scan points.
  put_be16(scan.data() + 10, uint16_t(GetSearchPointCount()));
  put_be16(scan.data() + 12, uint16_t(n));
  double cumulative = 0;
  uint32_t pointOffset = 0;
  // With 2 tracks, the times end at byte 21, the entries take bytes 24 to 29, and the table starts
  // at byte 30.
  uint32_t table = 18 + 6 * n;
  for (uint32_t i = 0; i < n; ++i) {
    cumulative += Tracks[int(i)]->Duration;
    double shown = cumulative;
    // Wraps below 6000 so the minute stays under 100: 6100.5 becomes 100.5, written 01 40 37.
    while (shown >= 6000)
      shown -= 6000;
    PutPlayingTime(scan.data() + 16 + 3 * i, shown);
    scan[18 + 3 * n + 3 * i] = uint8_t(i + 2);
    // The byte offset of this track's first scan point from the start of the table; each point
    // adds 3.
    put_be16(scan.data() + 19 + 3 * n + 3 * i, uint16_t(pointOffset));
    for (uint32_t pack : GetTrackScanPoints(int(i))) {
      PutMsf(scan.data() + table, pack + Tracks[int(i)]->TrackStart + IsoTrackSectors + 150);
      table += 3;
      pointOffset += 3;
    }
  }
  return scan;
}
