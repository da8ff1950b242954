// The BIN/CUE copy: a CUE sheet from the disc's full TOC, then every sector
// of the disc as READ CD returns it, 2352 bytes each.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/device/mmc_commands.h"
#include "engine/image/raw_file.h"
#include "gui/dialogs/cd_read_thread.h"
#include "gui/dialogs/cdrom_progress_form.h"
#include "platform/byte_order.h"

namespace {

constexpr uint32_t kRaw = 2352;

// The path with its file name's extension replaced by extension.
std::string WithExtension(const std::string &path, const char *extension) {
  size_t start = path.find_last_of("\\/");
  if (start == std::string::npos)
    start = path.find_last_of(':');
  start = start == std::string::npos ? 0 : start + 1;
  const size_t dot = path.find_last_of('.');
  return (dot != std::string::npos && dot >= start ? path.substr(0, dot) : path) + extension;
}

std::string FileNameOf(const std::string &path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void TCDReadThread::ReadToBinCue() {
  _Array<_CDC_TOC_DESC> toc(186);
  if (!ReadDiscToc(toc))
    return;
  uint32_t lastLba = 0, blockLength = 0;
  if (!ReadCapacity(Form->Drive, lastLba, blockLength)) {
    Form->ResultCode = kReadNoTrackInfo;
    return;
  }
  // READ CAPACITY names the last block; the disc holds one more than that.
  const uint32_t L = lastLba + 1;
  const uint32_t entries = uint32_t(toc.GetCount());

  const std::string cuePath = WithExtension(Form->OutputPath, ".cue");
  OrvekRAWFile *cue = CreateOutput(cuePath);
  if (cue == nullptr)
    return;
  const _bufferPtr<char> fullToc = ReadFullToc(Form->Drive, 1);
  const auto *tocBytes = reinterpret_cast<const uint8_t *>(fullToc.GetData());
  const bool haveFullToc = tocBytes != nullptr && fullToc.GetSize() >= 4 && get_be16(tocBytes) >= 2;
  // Descriptors lie inside both the answer's length and the buffer.
  const uint32_t descriptorBytes =
      haveFullToc ? std::min<uint32_t>(get_be16(tocBytes) - 2, uint32_t(fullToc.GetSize()) - 4) : 0;
  const uint32_t sessions = haveFullToc ? tocBytes[3] : 1;
  const bool oneTrackDisc = sessions == 1 && entries == 1;

  std::string sheet = "FILE \"" + FileNameOf(Form->OutputPath) + "\" BINARY\r\n";
  for (uint32_t s = 1; s <= sessions && Form->ResultCode == 0; ++s) {
    uint32_t F = 1, E = entries;
    if (haveFullToc) {
      F = E = 0;
      for (uint32_t at = 0; at + 11 <= descriptorBytes && (F == 0 || E == 0); at += 11) {
        const uint8_t *d = tocBytes + 4 + at;
        if (d[0] != s)
          continue;
        if (d[3] == 0xA0)
          F = d[8];
        else if (d[3] == 0xA1)
          E = d[8];
      }
    }
    if (F == 0 || E == 0 || E < F || E > entries) {
      Form->ResultCode = kReadNoTrackInfo;
      break;
    }
    char line[64];
    if (!oneTrackDisc) {
      std::snprintf(line, sizeof line, "REM SESSION %02u\r\n", s);
      sheet += line;
    }
    for (uint32_t t = F; t <= E; ++t) {
      const _CDC_TOC_DESC &track = toc[int(t) - 1];
      std::snprintf(line, sizeof line, "   TRACK %02u", t);
      sheet += line;
      uint8_t mode = 1;
      ReadHeaderMode(Form->Drive, track.start_lba + 4, mode);
      if (!(track.control & 4))
        sheet += " AUDIO";
      else if (mode <= 2)
        sheet += " MODE" + std::to_string(mode) + "/2352";
      sheet += "\r\n";
      uint8_t msf[4] = {};
      LbaToMsfField(msf, track.start_lba);
      std::snprintf(line, sizeof line, "      INDEX 01 %02u:%02u:%02u\r\n", msf[1], msf[2], msf[3]);
      sheet += line;
    }
  }
  const bool sheetWritten = WriteOut(cue, sheet.data(), sheet.size());
  CloseRawFile(cue);
  if (!sheetWritten || Form->ResultCode != 0)
    return;

  OrvekRAWFile *bin = CreateOutput(Form->OutputPath);
  if (bin == nullptr)
    return;
  LoadTrackExtents();
  const uint32_t chunk = std::max<uint32_t>(1, Form->MaxTransfer / kRaw);
  std::vector<uint8_t> buffer(size_t(chunk) * kRaw);
  SetGaugeRange(0, int(L));
  for (uint32_t p = 0; p < L && !Cancelled();) {
    const uint32_t k = std::min(L - p, chunk);
    ReadSectors(p, k, kRaw, buffer.data(), ReadCDRaw);
    if (!WriteOut(bin, buffer.data(), size_t(k) * kRaw))
      break;
    p += k;
    SetGaugePosition(int(p));
  }
  if (Cancelled())
    std::remove(cuePath.c_str());
  FinishOutput(bin, Form->OutputPath);
}
