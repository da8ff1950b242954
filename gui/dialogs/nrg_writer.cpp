// The NRG copy: the disc opened through the disc-in-drive reader, its
// sectors stored from frame 0 (LBA -150) on, then per session a CUEX and a
// DAOX chunk, the SINF chunks, MTYP, END! and the "NER5" footer with the
// offset of the first chunk. Numbers in the chunks are big-endian.
//
// Read raw, the sectors of a Mode 2 track (and the frames before it) are
// stored without their sync and header, 2336 bytes each, as an NRG of a
// Mode 2 disc holds them: libcdio (cd-info, vcd-info, vcdxrip) finds a
// Mode 2 track's sectors only at 2336 bytes a frame and reads no Mode 2
// track stored at 2352.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/containers/raw_cd.h"
#include "engine/containers/raw_image.h"
#include "engine/device/mmc_commands.h"
#include "engine/image/raw_file.h"
#include "gui/dialogs/cd_read_thread.h"
#include "gui/dialogs/cdrom_progress_form.h"
#include "platform/byte_order.h"
#include "platform/sector_geometry.h"

namespace {

constexpr uint32_t kLeadInFrames = 150;

using Rows = std::vector<_ORVEK_TRACK_STRUCTURE>;

// Bytes a Mode 2 sector keeps without its 12-byte sync and 4-byte header.
constexpr uint32_t kMode2StoredBytes = kRawSectorBytes - 16;

// Where a track lies in the data area, as the DAOX chunk gives it.
struct TrackPlace {
  uint32_t size = 0;   // bytes stored per sector
  uint64_t index0 = 0; // where its pregap begins
  uint64_t index1 = 0; // where the track begins
  uint64_t end = 0;    // behind its last sector
};

uint32_t StartFrame(const _ORVEK_TRACK_STRUCTURE &row) {
  return uint32_t(row.PMin) * 4500 + uint32_t(row.PSec) * 75 + row.PFrame;
}

// The descriptor's rows, copied out of the reader's sector server; empty
// when it has none. The server's own copy is read because an audio CD
// mounts no session: its reader then shares no descriptor, yet its server
// stays the reader's open file and still describes the disc.
Rows DescriptorRows(OrvekRawCDImageFile &reader, OrvekRAWCD *&disc) {
  const auto *server = dynamic_cast<const OrvekRAWImage *>(reader.File);
  if (server == nullptr)
    return {};
  const std::vector<uint8_t> &block = server->Descriptor();
  _DISC_DESCRIPTOR head{};
  Rows rows = ReadTrackRows(block.data(), block.size(), head);
  disc = rows.empty() ? nullptr : dynamic_cast<OrvekRAWCD *>(head.Source);
  return rows;
}

void PutChunkHead(std::vector<uint8_t> &out, const char *name, uint32_t size) {
  out.insert(out.end(), name, name + 4);
  uint8_t bytes[4];
  put_be32(bytes, size);
  out.insert(out.end(), bytes, bytes + 4);
}

void PutBe(std::vector<uint8_t> &out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i)
    out.push_back(uint8_t(value >> (8 * i)));
}

// One 8-byte CUEX entry.
void PutCueEntry(std::vector<uint8_t> &out, uint8_t adrControl, uint8_t track, uint8_t index, int64_t lba) {
  out.push_back(uint8_t((adrControl << 4) | (adrControl >> 4)));
  out.push_back(track);
  out.push_back(index);
  out.push_back(0);
  PutBe(out, uint32_t(int32_t(lba)), 4);
}

// Where a track the data area does not hold (its copy stopped early) would
// lie, counted in frames of Z bytes.
TrackPlace FramePlace(const _ORVEK_TRACK_STRUCTURE &row, uint32_t Z) {
  const uint64_t start = StartFrame(row);
  return {Z, (start - std::min<uint64_t>(start, row.Pregap)) * Z, start * Z, (start + row.Length) * Z};
}

// The CUEX and DAOX chunks of one session; places[i] is where tracks[i] lies.
void PutSessionChunks(std::vector<uint8_t> &out, const std::vector<const _ORVEK_TRACK_STRUCTURE *> &tracks,
                      const std::vector<TrackPlace> &places, const _ORVEK_TRACK_STRUCTURE &leadOut) {
  const uint32_t n = uint32_t(tracks.size());
  PutChunkHead(out, "CUEX", 16 * n + 16);
  const _ORVEK_TRACK_STRUCTURE &t1 = *tracks.front();
  PutCueEntry(out, t1.AdrControl, 0, 0, int64_t(StartFrame(t1)) - kLeadInFrames - t1.Pregap);
  for (const _ORVEK_TRACK_STRUCTURE *t : tracks) {
    const int64_t start = int64_t(StartFrame(*t)) - kLeadInFrames;
    PutCueEntry(out, t->AdrControl, EncodeBcd(t->Point), 0, start - t->Pregap);
    PutCueEntry(out, t->AdrControl, EncodeBcd(t->Point), 1, start);
  }
  PutCueEntry(out, leadOut.AdrControl, 0xAA, 1, int64_t(StartFrame(leadOut)) - kLeadInFrames);

  const uint8_t a = tracks.front()->Point, b = tracks.back()->Point;
  const uint32_t size = (uint32_t(b) - a + 1) * 42 + 22;
  PutChunkHead(out, "DAOX", size);
  PutBe(out, size, 4);
  out.insert(out.end(), 16, 0);
  out.push_back(a);
  out.push_back(b);
  for (size_t i = 0; i < tracks.size(); ++i) {
    const _ORVEK_TRACK_STRUCTURE *t = tracks[i];
    const TrackPlace &place = places[i];
    out.insert(out.end(), 12, 0);
    PutBe(out, place.size, 2);
    out.push_back(place.size == kSectorBytes ? 0 : t->Mode == 1 ? 0 : t->Mode == 2 ? 3 : 7);
    out.insert(out.end(), 3, 0);
    PutBe(out, place.index0, 8);
    PutBe(out, place.index1, 8);
    PutBe(out, place.end, 8);
  }
}

} // namespace

void TCDReadThread::ReadToNrg() {
  auto reader = std::make_unique<OrvekRawCDImageFile>();
  OrvekRAWCD *disc = nullptr;
  // An audio CD mounts no session but is still described; only a disc
  // without a table is refused.
  reader->OpenDevice(Form->Drive, Form->MaxTransfer);
  const Rows rows = DescriptorRows(*reader, disc);
  if (rows.empty() || disc == nullptr) {
    Form->ResultCode = kReadNoTrackInfo;
    return;
  }
  platform::WorkFile work;
  OrvekRAWFile *file = CreateOutput(Form->OutputPath, work);
  if (file == nullptr)
    return;
  const uint32_t Z = HasFeature(Form->Drive, 0x001E) ? kRawSectorBytes : kSectorBytes;
  const uint32_t chunk = std::max<uint32_t>(1, Form->MaxTransfer / Z);
  std::vector<uint8_t> buffer(size_t(chunk) * Z);
  SetGaugeRange(0, int(disc->Size / kRawSectorBytes));
  LoadTrackExtents();

  uint32_t P = 0;
  uint64_t stored = 0; // bytes of the data area written so far
  std::vector<TrackPlace> places(rows.size());
  bool failed = false;
  for (size_t r = 0; r < rows.size(); ++r) {
    const _ORVEK_TRACK_STRUCTURE &row = rows[r];
    if (!IsTrackPoint(row.Point) || failed || Cancelled())
      continue;
    const uint32_t F = StartFrame(row);
    if (F < P || F < kLeadInFrames) {
      Form->ResultCode = kReadSectorFailed;
      break;
    }
    // The frames before the track are stored at the track's own size, so
    // that frame and byte counts agree for a reader that steps by it.
    const uint32_t S = Z == kRawSectorBytes && row.Mode == 2 ? kMode2StoredBytes : Z;
    TrackPlace &place = places[r];
    place.size = S;
    place.index0 = stored + uint64_t(F - P - std::min(F - P, row.Pregap)) * S;
    std::fill(buffer.begin(), buffer.end(), 0);
    while (P < F && !failed) {
      const uint32_t k = std::min(F - P, chunk);
      failed = !WriteOut(file, buffer.data(), size_t(k) * S);
      stored += uint64_t(k) * S;
      P += k;
    }
    place.index1 = stored;
    SetGaugePosition(int(P));
    // Without READ CD a track that holds no data cannot be read at all: it
    // is stored as zeros without trying (and is no read failure).
    const bool readable = Z == kRawSectorBytes || IsDataRow(row);
    for (uint32_t left = row.Length; left > 0 && !failed && !Cancelled();) {
      const uint32_t k = std::min(left, chunk);
      if (readable)
        ReadSectors(P - kLeadInFrames, k, Z, buffer.data(), Z == kRawSectorBytes ? ReadCDRaw : ReadBlocks);
      else
        std::fill(buffer.begin(), buffer.end(), 0);
      // Each sector moves down over the sync and header of those before it.
      if (S != Z)
        for (uint32_t i = 0; i < k; ++i)
          std::memmove(buffer.data() + size_t(i) * S, buffer.data() + size_t(i) * Z + (Z - S), S);
      failed = !WriteOut(file, buffer.data(), size_t(k) * S);
      stored += uint64_t(k) * S;
      P += k;
      left -= k;
      SetGaugePosition(int(P));
    }
    place.end = stored;
  }
  if (Cancelled() || failed) {
    FinishOutput(file, work);
    return;
  }
  SetGaugePosition(GaugeMax);
  const uint64_t D = uint64_t(GetRawFilePos(file));

  std::vector<uint8_t> chunks;
  std::vector<uint32_t> sinf;
  std::vector<const _ORVEK_TRACK_STRUCTURE *> tracks;
  std::vector<TrackPlace> trackPlaces;
  const _ORVEK_TRACK_STRUCTURE *leadOut = nullptr;
  uint32_t s = 1;
  for (size_t i = 0; i <= rows.size(); ++i) {
    if (i == rows.size() || rows[i].Session != s) {
      if (!tracks.empty() && leadOut != nullptr) {
        PutSessionChunks(chunks, tracks, trackPlaces, *leadOut);
        sinf.push_back(tracks.front()->Mode == 1 ? 1 : tracks.front()->Mode == 2 ? 2 : 15);
      }
      if (i == rows.size())
        break;
      tracks.clear();
      trackPlaces.clear();
      leadOut = nullptr;
      ++s;
    }
    if (IsTrackPoint(rows[i].Point)) {
      tracks.push_back(&rows[i]);
      trackPlaces.push_back(places[i].size ? places[i] : FramePlace(rows[i], Z));
    } else if (rows[i].Point == 0xA2)
      leadOut = &rows[i];
  }
  for (uint32_t value : sinf) {
    PutChunkHead(chunks, "SINF", 4);
    PutBe(chunks, value, 4);
  }
  PutChunkHead(chunks, "MTYP", 4);
  PutBe(chunks, 1, 4);
  PutChunkHead(chunks, "END!", 0);
  chunks.insert(chunks.end(), {'N', 'E', 'R', '5'});
  PutBe(chunks, D, 8);
  WriteOut(file, chunks.data(), chunks.size());
  FinishOutput(file, work);
}
