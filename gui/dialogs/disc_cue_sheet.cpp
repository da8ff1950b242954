#include "gui/dialogs/disc_cue_sheet.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/image/cue_sheet_writer.h"
#include "engine/image/boot_catalog_reader.h"
#include "engine/image/boot_records.h"
#include "engine/image/cue_sessions.h"
#include "platform/byte_order.h"
#include "platform/sector_encoding.h"

DiscCueSheet BuildDiscCueSheet(const std::string &binName, const _Array<_CDC_TOC_DESC> &toc, const uint8_t *fullToc,
                               size_t fullTocSize, const std::function<uint8_t(uint32_t lba)> &headerMode) {
  DiscCueSheet sheet;
  const uint32_t entries = uint32_t(toc.GetCount());
  const bool haveFullToc = fullToc != nullptr && fullTocSize >= 4 && get_be16(fullToc) >= 2;
  // Descriptors lie inside both the answer's length and the buffer.
  const size_t descriptorBytes = haveFullToc ? std::min<size_t>(get_be16(fullToc) - 2, fullTocSize - 4) : 0;
  const uint32_t sessions = haveFullToc ? fullToc[3] : 1;
  const bool oneTrackDisc = sessions == 1 && entries == 1;

  CueSheetWriter writer(binName);
  // Where the lead-out of the session before begins; -1 where it needs no
  // remark.
  int64_t leadOutBefore = -1;
  for (uint32_t s = 1; s <= sessions; ++s) {
    uint32_t F = 1, E = entries;
    // The BIN keeps every sector up to the disc's end, the run between two
    // sessions too; the full TOC says where each session's lead-out begins.
    uint32_t leadOut = 0;
    if (haveFullToc) {
      F = E = 0;
      for (size_t at = 0; at + 11 <= descriptorBytes; at += 11) {
        const uint8_t *d = fullToc + 4 + at;
        if (d[0] != s)
          continue;
        if (d[3] == 0xA0 && F == 0)
          F = d[8];
        else if (d[3] == 0xA1 && E == 0)
          E = d[8];
        else if (d[3] == 0xA2 && leadOut == 0)
          leadOut = (uint32_t(d[8]) * 60 + d[9]) * 75 + d[10];
      }
    }
    if (F == 0 || E == 0 || E < F || E > entries) {
      sheet.Complete = false;
      break;
    }
    std::vector<std::string> types;
    for (uint32_t t = F; t <= E; ++t) {
      const _CDC_TOC_DESC &track = toc[int(t) - 1];
      // A data track of a mode READ HEADER does not name gets no type.
      const uint8_t mode = headerMode(track.start_lba + 4);
      types.push_back(!(track.control & 4) ? "AUDIO"
                      : mode <= 2          ? "MODE" + std::to_string(mode) + "/2352"
                                           : std::string());
    }
    // The run before this session needs no remark where it is the one a
    // recorder leaves and the session opens with a data track: the sheet
    // reader finds the session's place by that track's volume, whose disc
    // addresses the BIN keeps, and peers that take the remark for the
    // lead-out's length are not misled by it. Elsewhere a remark says where
    // the session before's lead-out begins.
    const uint32_t opening = toc[int(F) - 1].start_lba;
    if (leadOutBefore >= 0 && !(leadOutBefore + SessionGapAfter(int32_t(s - 1)) == opening &&
                                (types[0] == "MODE1/2352" || types[0] == "MODE2/2352")))
      writer.LeadOut(uint32_t(leadOutBefore));
    if (!oneTrackDisc)
      writer.Session(s);
    for (uint32_t t = F; t <= E; ++t) {
      const _CDC_TOC_DESC &track = toc[int(t) - 1];
      writer.Track(t, types[t - F], track.start_lba, 0, CueFlagsOfControl(track.control));
    }
    // The lead-out's address counts the 150 sectors before LBA 0; one that
    // does not lie behind the session's last track start is not written.
    const int64_t leadOutLba = int64_t(leadOut) - kLbaToMsfOffset;
    leadOutBefore = s < sessions && leadOutLba > int64_t(toc[int(E) - 1].start_lba) ? leadOutLba : -1;
  }
  sheet.Text = writer.Text();
  return sheet;
}

uint32_t BootImageBytes(const uint8_t *entry) {
  uint32_t bytes = 0;
  return BootImageBytes(entry[kBootEntryMediaType], get_le16(entry + kBootEntrySectorCount), bytes) ? bytes : 0;
}
