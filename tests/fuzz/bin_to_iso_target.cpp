// The BIN-to-ISO converter over any bytes: the search for the volume
// descriptor and the sector copy must end, write at most one 2048-byte
// sector per 2352 bytes of input after a 32 KB system area (and the runs
// between sessions a BIN keeping them back to back leaves out), and never
// fail in any other way than with its codes. The judgement of what the
// conversion and a DVD burn would drop reads the same bytes first (the
// sheet-less look for audio and Form 2 sectors, the cut check), once under a
// name of no kind (the generic reader's road) and once as a .bin (the BIN
// reader's road, which the open and the burn of a BIN take). A BIN whose
// volume gives disc addresses, or that keeps several sessions, is converted
// through that reader.
#include "fuzz/fuzz_targets.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/device/burn_image_check.h"
#include "engine/device/image_loss.h"
#include "engine/image/iso_error.h"
#include "gui/main/format_converters.h"

namespace {

class NoProgress : public ConvertProgress {
public:
  bool Cancelled() override { return false; }
  void SetRange(int64_t) override {}
  void SetPosition(int64_t) override {}
};

// A private temp file, named stem + six letters + suffix; removed with the
// object.
class TempFile {
public:
  explicit TempFile(const char *stem, const std::string &suffix = "")
      : path_(std::string(P_tmpdir "/") + stem + "XXXXXX" + suffix) {
    const int fd = mkstemps(path_.data(), int(suffix.size()));
    if (fd < 0)
      std::abort();
    close(fd);
  }
  ~TempFile() { unlink(path_.c_str()); }
  const std::string &path() const { return path_; }

private:
  std::string path_;
};

// What a conversion and a DVD burn would drop may be unknown only because a
// read failed; the burn's refusal has no other codes.
void JudgeEveryRoad(const char *path) {
  const SectorsBeyondData lost = WhatRoadDrops(path, ImageRoad::Converted);
  if (lost.Error != 0 && lost.Error != ISO_ERR_READ)
    std::abort();
  const int refusal = BurnImageRefusal(path, true);
  if (refusal != 0 && refusal != ISO_ERR_CD_SECTORS_ON_DVD && refusal != ISO_ERR_IMAGE_CUT_SHORT &&
      refusal != ISO_ERR_READ)
    std::abort();
}

} // namespace

int FuzzBinToIso(const uint8_t *data, size_t size) {
  TempFile source("orvek-fuzz-bin-"), named("orvek-fuzz-bin-", ".bin"), output("orvek-fuzz-iso-");
  for (const TempFile *input : {&source, &named}) {
    FILE *file = std::fopen(input->path().c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
      std::abort();
    JudgeEveryRoad(input->path().c_str());
  }
  NoProgress progress;
  // 1: a volume whose root would lie past the ISO's end is refused.
  const int code = BinToIso({source.path(), output.path()}, progress);
  if (code != 0 && code != 1 && code != 2 && code != 24 && code != 26)
    std::abort();
  // Beside one sector for each stored one, the ISO of a BIN that keeps its
  // sessions back to back holds the runs between them it does not store: at
  // most 11400 sectors for each of at most 98 session boundaries.
  struct stat written {};
  if (stat(output.path().c_str(), &written) == 0 && code == 0 &&
      uint64_t(written.st_size) > 32768 + (size / 2352 + 1 + 98 * 11400) * 2048)
    std::abort();
  return 0;
}
