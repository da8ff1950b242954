/*
 * Splits the input at its first NUL into a cue sheet and a disc.bin data file, opens the sheet
 * with the CUE reader, takes every track's span, reads at several offsets when the open worked,
 * and opens the sheet again as an image through a new reader.
 */
#include "fuzz/fuzz_targets.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/containers/track_span.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/cue_file.h"
#include "engine/image/open_image.h"
#include "fuzz/memory_file.h"

int FuzzCueSheet(const uint8_t *data, size_t size) {
  const uint8_t *nul = size ? static_cast<const uint8_t *>(std::memchr(data, 0, size)) : nullptr;
  size_t sheet_size = nul ? size_t(nul - data) : size;
  const std::string &folder = FuzzScratchFolder();
  std::string sheet = folder + "/disc.cue";
  WriteFuzzFile(sheet, data, sheet_size);
  // Without a NUL the data file is written empty; with one, the NUL byte belongs to neither file.
  size_t rest = nul ? size - sheet_size - 1 : 0;
  WriteFuzzFile(folder + "/disc.bin", data + size - rest, rest);

  OrvekCUEFile cue;
  const bool opened = cue.Open(sheet.c_str(), "rb");
  // Every track's span, as the session list and the audio roads take it,
  // also of a sheet whose data file did not open.
  for (int row = -1; row <= cue.Tracks.GetCount(); ++row)
    TrackSpanOf(cue, row, cue.File, cue.SectorCount);
  if (opened) {
    std::vector<uint8_t> buffer(5000);
    // Offsets are the start, a read that crosses sector 16, and one far past any end.
    for (int64_t at : {int64_t(0), int64_t(16 * 2048 - 100), int64_t(1) << 40})
      if (cue.Seek(at, 0) == 0)
        cue.Read(buffer.data(), buffer.size());
    cue.Seek(-5000, 2);
    cue.Read(buffer.data(), buffer.size());
  }
  OrvekISOControl image;
  OpenImageFromReader(image, new OrvekCUEFile(), sheet.c_str(), nullptr, nullptr);
  return 0;
}
