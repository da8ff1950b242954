#pragma once
// OrvekISOVCDNodeFile: the image node of an MPEG track file (AVSEQnn.DAT or
// AVSEQnn.MPG). The writer leaves its record empty for the Video CD save to
// fill in; extraction writes the track as an MPEG file, or as a RIFF CDXA
// file of raw sectors when the track comes from a disc image.
#include <cstdint>

#include "engine/image/Torvekisoobjfile.h"

class TOrvekMPEGSource;

class OrvekISOVCDNodeFile : public OrvekISONodeFile {
public:
  // RIFF CDXA header bytes in front of the raw sectors.
  static constexpr uint32_t kRiffHeaderBytes = 44;

  OrvekISOVCDNodeFile(OrvekISOControl *image, OrvekISONodeTree *parent, const char *name);
  ~OrvekISOVCDNodeFile() override;

  // Writes NAME.mpg (the name up to its first '.') into target. 0 written or
  // kept, 1 failed or refused.
  int ExtractToDisk(const char *target, int overwrite, ExtractProgressCallback progress, uintptr_t user) override;
  // Goes by the target's path, past the plain file's extraction.
  int ExtractInto(const ExtractTarget &target, int overwrite, ExtractProgressCallback progress,
                  uintptr_t user) override;

  TOrvekMPEGSource *Source = nullptr; // the track's source, owned by the image object
  uint32_t TrackNumber = 0;

private:
  int ExtractRiff(const std::string &path, ExtractProgressCallback progress, uintptr_t user);
};
