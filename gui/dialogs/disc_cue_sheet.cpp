#include "gui/dialogs/disc_cue_sheet.h"

#include <algorithm>
#include <cstdio>

#include "engine/device/msf.h"
#include "engine/image/boot_catalog_reader.h"
#include "platform/byte_order.h"

DiscCueSheet BuildDiscCueSheet(const std::string &binName, const _Array<_CDC_TOC_DESC> &toc, const uint8_t *fullToc,
                               size_t fullTocSize, const std::function<uint8_t(uint32_t lba)> &headerMode) {
  DiscCueSheet sheet;
  const uint32_t entries = uint32_t(toc.GetCount());
  const bool haveFullToc = fullToc != nullptr && fullTocSize >= 4 && get_be16(fullToc) >= 2;
  // Descriptors lie inside both the answer's length and the buffer.
  const size_t descriptorBytes = haveFullToc ? std::min<size_t>(get_be16(fullToc) - 2, fullTocSize - 4) : 0;
  const uint32_t sessions = haveFullToc ? fullToc[3] : 1;
  const bool oneTrackDisc = sessions == 1 && entries == 1;

  sheet.Text = "FILE \"" + binName + "\" BINARY\r\n";
  char line[64];
  for (uint32_t s = 1; s <= sessions; ++s) {
    uint32_t F = 1, E = entries;
    if (haveFullToc) {
      F = E = 0;
      for (size_t at = 0; at + 11 <= descriptorBytes && (F == 0 || E == 0); at += 11) {
        const uint8_t *d = fullToc + 4 + at;
        if (d[0] != s)
          continue;
        if (d[3] == 0xA0)
          F = d[8];
        else if (d[3] == 0xA1)
          E = d[8];
      }
    }
    if (F == 0 || E == 0 || E < F || E > entries) {
      sheet.Complete = false;
      return sheet;
    }
    if (!oneTrackDisc) {
      std::snprintf(line, sizeof line, "REM SESSION %02u\r\n", s);
      sheet.Text += line;
    }
    for (uint32_t t = F; t <= E; ++t) {
      const _CDC_TOC_DESC &track = toc[int(t) - 1];
      std::snprintf(line, sizeof line, "   TRACK %02u", t);
      sheet.Text += line;
      const uint8_t mode = headerMode(track.start_lba + 4);
      if (!(track.control & 4))
        sheet.Text += " AUDIO";
      else if (mode <= 2)
        sheet.Text += " MODE" + std::to_string(mode) + "/2352";
      sheet.Text += "\r\n";
      uint8_t msf[4] = {};
      LbaToMsfField(msf, track.start_lba);
      std::snprintf(line, sizeof line, "      INDEX 01 %02u:%02u:%02u\r\n", msf[1], msf[2], msf[3]);
      sheet.Text += line;
    }
  }
  return sheet;
}

uint32_t BootImageBytes(const uint8_t *entry) {
  uint32_t bytes = 0;
  return BootImageBytes(entry[1], get_le16(entry + 6), bytes) ? bytes : 0;
}
