#include "engine/device/track_extents.h"

#include <algorithm>
#include <cstring>

#include "engine/device/mmc_disc_info.h"

void TrackExtents::Load(_CDC_HANDLE1 *drive, const _Array<_CDC_TOC_DESC> &toc) {
  extents_.clear();
  for (int i = 0; i < toc.GetCount(); ++i) {
    _CDC_TRACK_INFO info;
    if (!ReadTrackInfo(drive, toc[i].track_number, kTrackByNumber, info) || info.track_size == 0)
      continue;
    Add(info.track_start, uint64_t(info.track_start) + info.track_size, info.session_number);
  }
}

void TrackExtents::Add(uint32_t start, uint64_t end, uint32_t session) {
  // A size the drive reports past the address space ends at its edge.
  const uint32_t last = uint32_t(std::min<uint64_t>(end, UINT32_MAX));
  if (last <= start)
    return;
  const Extent extent{start, last, session};
  extents_.insert(std::upper_bound(extents_.begin(), extents_.end(), extent,
                                   [](const Extent &a, const Extent &b) { return a.start < b.start; }),
                  extent);
}

TrackExtents::Run TrackExtents::RunFrom(uint32_t lba, uint32_t count) const {
  const Extent *before = nullptr; // the furthest-reaching track that ends at or before lba
  const Extent *after = nullptr;  // the first track that starts after lba
  uint32_t end = 0;               // the end of a track holding lba (the furthest when they overlap)
  for (const Extent &e : extents_) {
    if (e.start > lba) {
      after = &e;
      break;
    }
    if (lba < e.end)
      end = std::max(end, e.end);
    else if (before == nullptr || e.end >= before->end)
      before = &e;
  }
  const uint64_t limit = uint64_t(lba) + count;
  if (end != 0)
    return {Kind::Track, uint32_t(std::min<uint64_t>(limit, end) - lba)};
  const uint32_t countToNext = after != nullptr ? uint32_t(std::min<uint64_t>(limit, after->start) - lba) : count;
  // Sessions only grow along the disc; a later one's first track starts
  // after the lead-out, lead-in and pregap that no READ reaches.
  const bool gap = before != nullptr && after != nullptr && before->session != 0 && after->session > before->session;
  return {gap ? Kind::SessionGap : Kind::Unknown, countToNext};
}

bool TrackExtents::InsideTrack(uint32_t lba) const {
  if (extents_.empty())
    return true;
  for (const Extent &e : extents_)
    if (lba >= e.start && lba < e.end)
      return true;
  return false;
}

void UnreadableSectors::Add(uint32_t lba) {
  ++count;
  if (!ranges.empty() && uint64_t(ranges.back().first) + ranges.back().count == lba)
    ++ranges.back().count;
  else if (ranges.size() < kKeptRanges)
    ranges.push_back({lba, 1});
}

std::string UnreadableSectors::List(const char *separator) const {
  std::string text;
  for (const Range &range : ranges) {
    if (!text.empty())
      text += separator;
    text += std::to_string(range.first);
    if (range.count > 1)
      text += "-" + std::to_string(uint64_t(range.first) + range.count - 1);
  }
  return text;
}

bool UnreadableSectors::AllListed() const {
  uint64_t listed = 0;
  for (const Range &range : ranges)
    listed += range.count;
  return listed >= count;
}

uint32_t ReadSectorsRetrying(_CDC_HANDLE1 *drive, const TrackExtents &extents, uint32_t lba, uint32_t count,
                             uint32_t sectorSize, uint8_t *buffer, SectorReadCommand read,
                             UnreadableSectors &unreadable) {
  uint32_t zeros = 0;
  for (uint32_t done = 0; done < count;) {
    const TrackExtents::Run run = extents.RunFrom(lba + done, count - done);
    uint8_t *piece = buffer + size_t(done) * sectorSize;
    if (run.kind == TrackExtents::Kind::SessionGap) {
      std::memset(piece, 0, size_t(run.count) * sectorSize);
      zeros += run.count;
    } else if (!read(drive, lba + done, run.count, piece, run.count * sectorSize)) {
      // One bad sector would otherwise cost the whole piece: read it again
      // a sector at a time and leave only what stays unreadable as zeros.
      for (uint32_t i = 0; i < run.count; ++i) {
        uint8_t *sector = piece + size_t(i) * sectorSize;
        if (read(drive, lba + done + i, 1, sector, sectorSize))
          continue;
        std::memset(sector, 0, sectorSize);
        ++zeros;
        if (extents.InsideTrack(lba + done + i))
          unreadable.Add(lba + done + i);
      }
    }
    done += run.count;
  }
  return zeros;
}

std::vector<int> TracksNotInIso(const _Array<_CDC_TOC_DESC> &tracks, uint64_t total) {
  std::vector<int> left;
  for (int i = 0; i < tracks.GetCount(); ++i)
    if ((tracks[i].control & 4) == 0 || tracks[i].start_lba >= total)
      left.push_back(i);
  return left;
}
