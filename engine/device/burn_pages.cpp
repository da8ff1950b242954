/*
 * Builds the parameter data for session-at-once burns: three kinds of cue sheet and the DVD
 * streaming request. Each sheet builder zeroes its buffer and writes a lead-in entry (TNO 0). It
 * then writes an index 0 and an index 1 entry per track, and closes with a lead-out entry (TNO
 * 0xAA), chaining PutEntry's returned pointer. The length it returns is the distance that pointer
 * moved. The cue-file and audio sheets take times as LBA plus the 150-frame gap; the track-table
 * sheet uses the rows' addresses as they stand.
 */
#include "engine/device/burn_pages.h"

#include <algorithm>
#include <cstring>

#include "engine/image/cue_file.h"
#include "engine/device/mmc_performance.h"
#include "engine/device/msf.h"

namespace {

// Frames between absolute time 0 and LBA 0; added to an LBA to give the time an entry carries.
constexpr uint32_t kLeadInGap = 150;
// Upper bound on the requested write size, per second of write time.
constexpr uint32_t kStreamingWriteCap = 1760;

// Data forms of cue sheet entries.
constexpr uint8_t kFormAudio = 0x00;
constexpr uint8_t kFormAudioByDrive = 0x01;
constexpr uint8_t kFormMode1Raw = 0x11;
constexpr uint8_t kFormMode1ByDrive = 0x14;
constexpr uint8_t kFormXaRaw = 0x21;
constexpr uint8_t kFormMode2Raw = 0x31;
constexpr uint8_t kFormMode2ByDrive = 0x34;
constexpr uint8_t kFormMode1Data = 0x10;

// Writes one 8-byte entry with SCMS 0 and returns the address just past it. A full sheet of 63
// tracks takes 1 + 126 + 1 = 128 entries, or 1024 bytes, which fits in kCueSheetBytes.
uint8_t *PutEntry(uint8_t *at, uint8_t ctlAdr, uint8_t tno, uint8_t index, uint8_t form, const uint8_t msf[3]) {
  const uint8_t entry[kCueEntryBytes] = {ctlAdr, tno, index, form, 0, msf[0], msf[1], msf[2]};
  std::memcpy(at, entry, kCueEntryBytes);
  return at + kCueEntryBytes;
}

// A frame count as the entry's minute, second, frame.
struct Msf {
  uint8_t bytes[3];
  explicit Msf(uint32_t frames) { LbaToMsf(bytes, frames); }
};

// CTL/ADR and data form of a CUE track's entries.
void CueTrackForm(const _CUE_TRACK_INFO &track, uint8_t &ctlAdr, uint8_t &form) {
  // Audio tracks get ADR 1 with a clear control nibble; data tracks also set control bit 0x40.
  // Mode 2 images are sent as raw Mode 2, any other data mode as raw Mode 1.
  if (track.Mode == CUE_MODE_AUDIO) {
    ctlAdr = 0x01;
    form = kFormAudio;
  } else {
    ctlAdr = 0x41;
    form = track.Mode == CUE_MODE_2 ? kFormMode2Raw : kFormMode1Raw;
  }
  // The high nibble of the track's Flags is merged into the control nibble.
  ctlAdr |= uint8_t(track.Flags & 0xF0);
}

// Control in the high nibble, ADR in the low one, as cue sheets carry it;
// the rows keep them the other way round, as the full TOC does.
uint8_t SheetCtlAdr(const _ORVEK_TRACK_STRUCTURE &row) {
  // Swaps the nibbles, so an AdrControl of 0x14 goes out as 0x41.
  return uint8_t((row.AdrControl << 4) | (row.AdrControl >> 4));
}

// The form the drive generates for a lead-in or lead-out next to the row.
uint8_t GeneratedForm(const _ORVEK_TRACK_STRUCTURE &row) {
  if (!IsDataRow(row))
    return kFormAudioByDrive;
  return row.Mode == 1 ? kFormMode1ByDrive : kFormMode2ByDrive;
}

// The form of the sectors the host itself sends for the row: raw audio, raw Mode 1 for Mode 1
// rows, raw XA for other data rows.
uint8_t HostForm(const _ORVEK_TRACK_STRUCTURE &row) {
  if (!IsDataRow(row))
    return kFormAudio;
  return row.Mode == 1 ? kFormMode1Raw : kFormXaRaw;
}

} // namespace

size_t BuildAudioCueSheet(const std::vector<uint32_t> &lengths, uint32_t total, uint32_t lead,
                          uint8_t sheet[kCueSheetBytes]) {
  std::memset(sheet, 0, kCueSheetBytes);
  const uint8_t zero[3] = {};
  uint8_t *entry = PutEntry(sheet, 0x01, 0, 0, kFormAudioByDrive, zero);
  // Tracks past the 63rd are left out of the sheet, though their lengths are not added to first
  // either.
  const size_t t = std::min(lengths.size(), size_t(kMaxCueSheetTracks));
  // Kept in 64 bits so the running sum of track lengths cannot wrap before each cast.
  uint64_t first = lead;
  for (size_t i = 0; i < t; ++i) {
    // With lead 0 and lengths {1000, ...}, track 1 starts at frame 150 (00:02:00) and track 2 at
    // 1150 (00:15:25).
    const Msf start(uint32_t(first + kLeadInGap));
    const uint8_t tno = uint8_t(i + 1);
    // Index 0 of every track after the first sits on its index 1, so these tracks carry no pause
    // of their own in the sheet.
    entry = PutEntry(entry, 0x01, tno, 0, kFormAudio, i == 0 ? zero : start.bytes);
    entry = PutEntry(entry, 0x01, tno, 1, kFormAudio, start.bytes);
    first += lengths[i];
  }
  // The lead-out follows the last sent block: lead + total frames past the gap.
  entry = PutEntry(entry, 0x01, 0xAA, 1, kFormAudioByDrive, Msf(lead + total + kLeadInGap).bytes);
  return size_t(entry - sheet);
}

size_t BuildCueFileSheet(const OrvekCUEFile &cue, uint32_t sectors, uint32_t before, uint8_t sheet[kCueSheetBytes]) {
  std::memset(sheet, 0, kCueSheetBytes);
  const int t = std::min(cue.Tracks.GetCount(), kMaxCueSheetTracks);
  // The lead-in entry takes data control and Mode 1 drive form when the image starts with a data
  // track.
  const bool dataFirst = t > 0 && cue.Tracks[0].Mode != CUE_MODE_AUDIO;
  const uint8_t zero[3] = {};
  uint8_t *entry =
      PutEntry(sheet, dataFirst ? 0x41 : 0x01, 0, 0, dataFirst ? kFormMode1ByDrive : kFormAudioByDrive, zero);
  for (int i = 0; i < t; ++i) {
    const _CUE_TRACK_INFO &track = cue.Tracks[i];
    uint8_t ctlAdr = 0, form = 0;
    CueTrackForm(track, ctlAdr, form);
    // A 4-byte field whose first byte stays 0; entries take its last three bytes (M, S, F).
    uint8_t start[4] = {0, track.StartMinute, track.StartSecond, track.StartFrame};
    // With sectors stored before LBA 0, the start is recomputed from StartSector less before,
    // clamped at 0. For example, StartSector 1000 and before 100 give 900.
    if (before != 0)
      LbaToMsfField(start, track.StartSector - std::min(before, track.StartSector));
    uint8_t indexZero[4] = {};
    // Only later tracks get an index 0 time: their start plus the gap. Track 1's index 0 stays at
    // 00:00:00.
    if (i > 0) {
      std::copy(start, start + 4, indexZero);
      AddBlocksToMsf(indexZero, kLeadInGap);
    }
    // Index 1 comes pregap frames after index 0. Continuing the example with Pregap 150, index 0
    // is at 1050 (00:14:00) and index 1 at 1200 (00:16:00).
    AddBlocksToMsf(start, track.Pregap + kLeadInGap);
    const uint8_t tno = uint8_t(i + 1);
    entry = PutEntry(entry, ctlAdr, tno, 0, form, indexZero + 1);
    entry = PutEntry(entry, ctlAdr, tno, 1, form, start + 1);
  }
  uint8_t leadOut[4] = {};
  // Example: 10000 sectors with 100 before gives a lead-out at frame 10050. before is clamped so
  // the subtraction cannot go below 0.
  LbaToMsfField(leadOut, sectors - std::min(before, sectors) + kLeadInGap);
  entry = PutEntry(entry, 0x01, 0xAA, 1, kFormAudioByDrive, leadOut + 1);
  return size_t(entry - sheet);
}

size_t BuildTrackTableSheet(const std::vector<_ORVEK_TRACK_STRUCTURE> &tracks, const _ORVEK_TRACK_STRUCTURE &leadOut,
                            uint8_t sheet[kCueSheetBytes]) {
  std::memset(sheet, 0, kCueSheetBytes);
  const size_t n = std::min(tracks.size(), size_t(kMaxCueSheetTracks));
  // An empty table gives an empty sheet of length 0.
  if (n == 0)
    return 0;
  const _ORVEK_TRACK_STRUCTURE &first = tracks[0];
  const uint8_t zero[3] = {};
  uint8_t *entry = PutEntry(sheet, SheetCtlAdr(first), 0, 0, GeneratedForm(first), zero);
  for (size_t i = 0; i < n; ++i) {
    const _ORVEK_TRACK_STRUCTURE &row = tracks[i];
    const uint32_t start = GetTrackRowAddress(row);
    // A pregap larger than the row's address is clamped, putting index 0 at frame 0.
    const uint32_t indexZero = start >= row.Pregap ? start - row.Pregap : 0;
    entry = PutEntry(entry, SheetCtlAdr(row), row.Point, 0, HostForm(row), Msf(indexZero).bytes);
    entry = PutEntry(entry, SheetCtlAdr(row), row.Point, 1, HostForm(row), Msf(start).bytes);
  }
  const _ORVEK_TRACK_STRUCTURE &last = tracks[n - 1];
  // The lead-out entry takes the last row's control and drive form, with the lead-out row's
  // address.
  entry = PutEntry(entry, SheetCtlAdr(last), 0xAA, 1, GeneratedForm(last), Msf(GetTrackRowAddress(leadOut)).bytes);
  return size_t(entry - sheet);
}

// Example: pregapStart 20000 and count 500 give index 0 at 20150, index 1 at 20300 and the
// lead-out at 20800.
size_t BuildContinuationSheet(uint32_t pregapStart, uint8_t track, uint32_t count,
                              uint8_t sheet[kContinuationSheetBytes]) {
  const uint8_t zero[3] = {};
  uint8_t *entry = PutEntry(sheet, 0x41, 0, 0, kFormMode1ByDrive, zero);
  entry = PutEntry(entry, 0x41, track, 0, kFormMode1Data, Msf(pregapStart + kLeadInGap).bytes);
  entry = PutEntry(entry, 0x41, track, 1, kFormMode1Data, Msf(pregapStart + 2 * kLeadInGap).bytes);
  entry = PutEntry(entry, 0x41, 0xAA, 1, kFormAudioByDrive, Msf(pregapStart + count + 2 * kLeadInGap).bytes);
  return size_t(entry - sheet);
}

// Each size is paired with a 1000 ms time, so the drive's per-second speeds pass through as sizes
// per second.
_CDC_STREAMING_DESC StreamingFromPerformance(const _CDC_PERFORMANCE &performance) {
  _CDC_STREAMING_DESC desc;
  desc.end_lba = performance.end_lba;
  desc.read_size = performance.read_speed;
  desc.read_time = 1000;
  desc.write_size = std::min(performance.write_speed, kStreamingWriteCap);
  desc.write_time = 1000;
  return desc;
}

void RequestDvdStreaming(_CDC_HANDLE1 *drive) {
  _CDC_PERFORMANCE performance;
  // When GET PERFORMANCE fails, no SET STREAMING is sent and nothing is reported.
  if (GetPerformance(drive, performance))
    SetStreaming(drive, StreamingFromPerformance(performance));
}
