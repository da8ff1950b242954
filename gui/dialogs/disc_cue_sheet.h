#pragma once
// The CUE sheet of a disc read into a BIN file, made from the drive's
// answers: its track list and its full TOC (which gives each session's first
// and last track). Kept apart from the drive so it can be checked alone.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/device/mmc_records.h"
#include "engine/image/growable_array.h"

struct DiscCueSheet {
  std::string Text;
  bool Complete = true; // false: a session's track range was bad; Text ends before it
};

// fullToc: the READ TOC format 2 answer (null or shorter than 4 bytes when
// there is none); headerMode: the data mode READ HEADER gives at an LBA.
DiscCueSheet BuildDiscCueSheet(const std::string &binName, const _Array<_CDC_TOC_DESC> &toc, const uint8_t *fullToc,
                               size_t fullTocSize, const std::function<uint8_t(uint32_t lba)> &headerMode);

// The size in bytes of the boot image a boot catalog's default entry (32
// bytes) names; 0 for a media type that is not known.
uint32_t BootImageBytes(const uint8_t *entry);
