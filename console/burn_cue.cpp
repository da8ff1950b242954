// CD burning from a CUE sheet: the data file's raw 2352-byte sectors,
// session at once, after a cue sheet built from the sheet's tracks.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "burn_support.h"
#include "console_state.h"
#include "cue_file.h"
#include "disc_burning.h"
#include "checked_commands.h"
#include "mmc_commands.h"
#include "progress.h"
#include "raw_file.h"
#include "reader_factory.h"

namespace {

constexpr uint32_t kRawSector = 2352;
constexpr uint32_t kLeadInGap = 150;
// Tracks put into the cue sheet, and its entries (lead-in, two per track,
// lead-out).
constexpr int kMaxSheetTracks = 63;
constexpr size_t kSheetBytes = 1536;

struct CueEntry {
  uint8_t bytes[8];
};

// CTL/ADR and DATA FORM of a track's entries.
void TrackForm(const _CUE_TRACK_INFO &track, uint8_t &ctlAdr, uint8_t &form) {
  if (track.Mode == CUE_MODE_AUDIO) {
    ctlAdr = 0x01;
    form = 0x00;
  } else {
    ctlAdr = 0x41;
    form = track.Mode == CUE_MODE_2 ? 0x31 : 0x11;
  }
  ctlAdr |= uint8_t(track.Flags & 0xF0);
}

// The cue sheet for the first t tracks and n raw sectors; its byte length.
size_t BuildCueSheet(const OrvekCUEFile &cue, uint32_t n, uint8_t *sheet) {
  const int t = std::min(cue.Tracks.GetCount(), kMaxSheetTracks);
  uint8_t *entry = sheet;
  const uint8_t leadIn[8] = {0x01, 0, 0, 0x01, 0, 0, 0, 0};
  std::copy(leadIn, leadIn + 8, entry);
  if (t > 0 && cue.Tracks[0].Mode != CUE_MODE_AUDIO) {
    entry[0] = 0x41;
    entry[3] = 0x14;
  }
  entry += 8;
  for (int i = 0; i < t; ++i) {
    const _CUE_TRACK_INFO &track = cue.Tracks[i];
    uint8_t ctlAdr = 0, form = 0;
    TrackForm(track, ctlAdr, form);
    uint8_t start[4] = {0, track.StartMinute, track.StartSecond, track.StartFrame};
    uint8_t indexZero[4] = {0, 0, 0, 0};
    if (i > 0) {
      std::copy(start, start + 4, indexZero);
      AddBlocksToMsf(indexZero, kLeadInGap);
    }
    AddBlocksToMsf(start, track.Pregap + kLeadInGap);
    const uint8_t tno = uint8_t(i + 1);
    const uint8_t a[8] = {ctlAdr, tno, 0, form, 0, indexZero[1], indexZero[2], indexZero[3]};
    const uint8_t b[8] = {ctlAdr, tno, 1, form, 0, start[1], start[2], start[3]};
    std::copy(a, a + 8, entry);
    std::copy(b, b + 8, entry + 8);
    entry += 16;
  }
  uint8_t leadOut[4] = {};
  LbaToMsfField(leadOut, n + kLeadInGap);
  const uint8_t last[8] = {0x01, 0xAA, 0x01, 0x01, 0, leadOut[1], leadOut[2], leadOut[3]};
  std::copy(last, last + 8, entry);
  return size_t(2 * t + 2) * 8;
}

struct RawFileCloser {
  void operator()(OrvekRAWFile *file) const { CloseRawFile(file); }
};
using RawFile = std::unique_ptr<OrvekRAWFile, RawFileCloser>;

// Writes count blocks of 2352 bytes from LBA first in chunks of m; the data
// comes from file, or zeros when file is null. 0, 5 on a short read, 1 on a
// refused write.
int WriteRaw(_CDC_HANDLE1 *drive, OrvekRAWFile *file, int32_t first, uint32_t count, uint32_t m, bool progress) {
  std::vector<uint8_t> buffer(size_t(m) * kRawSector, 0);
  uint32_t done = 0;
  while (done < count) {
    const uint32_t k = std::min(m, count - done);
    if (file && ReadRawFile(buffer.data(), 1, size_t(k) * kRawSector, file) != size_t(k) * kRawSector)
      return 5;
    if (!WriteBurnBlocks(drive, first + int32_t(done), k, buffer.data(), k * kRawSector))
      return 1;
    done += k;
    if (progress) {
      PrintNextPercent(done, count);
      std::fflush(stdout);
    }
  }
  return 0;
}

int CueSteps(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer) {
  RezeroUnit(drive);
  const uint32_t capacity = WritableCdBlocks(drive);
  if (capacity == 0)
    return 1;
  std::unique_ptr<OrvekFile> reader(CreateImageReader(path, 0));
  auto *cue = dynamic_cast<OrvekCUEFile *>(reader.get());
  if (!cue)
    return 26;
  cue->Open(path, "rb"); // an audio-only sheet fails here with its track table filled
  if (cue->DataFilePath.empty() || cue->Tracks.GetCount() == 0)
    return 2;
  RawFile data(OpenRawFile(cue->DataFilePath.c_str(), "rb"));
  if (!data)
    return 2;
  SeekRawFile(data.get(), 0, 2);
  const int64_t length = GetRawFilePos(data.get());
  SeekRawFile(data.get(), 0, 0);
  const uint32_t n = uint32_t(length / kRawSector);
  if (n == 0)
    return 2;
  if (!(uint64_t(n) + kLeadInGap < capacity))
    return 24;
  const uint32_t m = ChunkSectors(maxTransfer, kRawSector);
  if (m == 0 || !SelectWritePage(drive, WritePage::SessionAtOnce))
    return 1;
  SetCDSpeed(drive, 0xFFFF, CdWriteSpeed);
  uint8_t sheet[kSheetBytes] = {};
  const size_t sheetLength = BuildCueSheet(*cue, n, sheet);
  if (!SendCueSheet(drive, sheet, uint32_t(sheetLength)))
    return 1;
  if (const int code = WriteRaw(drive, nullptr, -int32_t(kLeadInGap), kLeadInGap, m, false))
    return code;
  PrintFirstPercent();
  std::fflush(stdout);
  int code = WriteRaw(drive, data.get(), 0, n, m, true);
  if (!CheckedSynchronizeCache(drive) && code == 0)
    code = 1;
  if (code) {
    std::fputs("\b\b\b\b", stdout);
    return code;
  }
  PrintClosing();
  if (!SelectWritePage(drive, WritePage::SessionAtOnce))
    return 1;
  PrintBurnOk();
  return 0;
}

} // namespace

bool BurnCueSheetCD(_CDC_HANDLE1 *drive, const char *path, uint32_t maxTransfer) {
  return RunBurn(drive, path, maxTransfer, CueSteps);
}
