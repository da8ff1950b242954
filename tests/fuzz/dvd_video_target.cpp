#include "fuzz/fuzz_targets.h"

#include <algorithm>
#include <vector>

#include "authoring/media/Torvekdvdimager.h"
#include "engine/writer/Torvekcdmemmgr.h"
#include "fuzz/memory_file.h"

int FuzzDvdVideo(const uint8_t *data, size_t size) {
  // Two bytes give the video manager IFO's share of the input; the rest is
  // the first title set's IFO. Its title VOB is four sectors of zeros.
  if (size < 2)
    return 0;
  const size_t managerBytes = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
  const std::string &folder = FuzzScratchFolder();
  WriteFuzzFile(folder + "/VIDEO_TS.IFO", data + 2, managerBytes);
  WriteFuzzFile(folder + "/VTS_01_0.IFO", data + 2 + managerBytes, size - 2 - managerBytes);
  const std::vector<uint8_t> vob(4 * 2048, 0);
  WriteFuzzFile(folder + "/VTS_01_1.VOB", vob.data(), vob.size());

  TOrvekDVDControl image;
  if (image.ImportDVDVideoFolder((folder + "/VIDEO_TS.IFO").c_str()) != 0)
    return 0;
  OrvekCDMemMgr disc(2048, folder.c_str(), 0, OrvekCDMemMgr::kDiscEndSector);
  image.WriteDiscLayout(&disc, nullptr, 0);
  return 0;
}
