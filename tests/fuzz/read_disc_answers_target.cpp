#include "fuzz/fuzz_targets.h"

#include <cstdlib>
#include <string>

#include "gui/dialogs/disc_cue_sheet.h"

// Input: a count n of track-list entries, n entries of 5 bytes (CONTROL,
// start LBA), then the full TOC answer. The same bytes' first 32 serve as a
// boot catalog entry.
int FuzzReadDiscAnswers(const uint8_t *data, size_t size) {
  if (size >= 32)
    (void)BootImageBytes(data);
  if (size < 1)
    return 0;
  const size_t n = data[0] % 100;
  if (size < 1 + n * 5)
    return 0;
  _Array<_CDC_TOC_DESC> toc(186);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t *e = data + 1 + i * 5;
    _CDC_TOC_DESC track;
    track.control = e[0];
    track.track_number = uint8_t(i + 1);
    track.start_lba = uint32_t(e[1]) << 24 | uint32_t(e[2]) << 16 | uint32_t(e[3]) << 8 | e[4];
    toc.Add(track);
  }
  const uint8_t *full = data + 1 + n * 5;
  const size_t fullSize = size - 1 - n * 5;
  const DiscCueSheet sheet = BuildDiscCueSheet("disc.bin", toc, fullSize ? full : nullptr, fullSize,
                                               [](uint32_t lba) { return uint8_t(lba % 5); });
  // Whatever the answers, the sheet starts with its FILE line.
  if (sheet.Text.rfind("FILE \"disc.bin\" BINARY\r\n", 0) != 0)
    std::abort();
  return 0;
}
