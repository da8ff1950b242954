/*
 * Extracts an MPEG track node to disk. ExtractInto hands its target path to ExtractToDisk, which
 * names the output after the node's name up to its first '.' plus .mpg and checks the destination.
 * It then either copies the track's plain file as it stands, or calls ExtractRiff for a track read
 * from raw disc sectors. ExtractRiff writes a header with a zero size and copies the sectors from
 * the first non-empty one on. It then rewrites the header with the real size, and only after that
 * puts the work file in place.
 */
#include "vcd_node_file.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "engine/image/extract_safety.h"
#include "engine/image/raw_file.h"
#include "mpeg_source.h"
#include "platform/file.h"
#include "platform/work_file.h"
#include "platform/file_copy.h"
#include "platform/sector_geometry.h"

namespace {

// The RIFF CDXA header for a data chunk of dataBytes.
void FillRiffHeader(uint8_t *header, uint32_t dataBytes) {
  static const uint8_t kXaRecord[16] = {0, 0, 0, 0, 0x15, 0x55, 'X', 'A', 1, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(header, "RIFF", 4);
  // The 44-byte header has 8 bytes before the counted part, so the size is dataBytes + 36.
  put_le32(header + 4, dataBytes + 36);
  std::memcpy(header + 8, "CDXAFmt ", 8);
  put_le32(header + 16, 16);
  std::memcpy(header + 20, kXaRecord, 16);
  std::memcpy(header + 36, "data", 4);
  put_le32(header + 40, dataBytes);
}

} // namespace

OrvekISOVCDNodeFile::OrvekISOVCDNodeFile(OrvekISOControl *image, OrvekISONodeTree *parent, const char *name)
    : OrvekISONodeFile(image, parent, name) {}

OrvekISOVCDNodeFile::~OrvekISOVCDNodeFile() = default;

int OrvekISOVCDNodeFile::ExtractInto(const ExtractTarget &target, int overwrite, ExtractProgressCallback progress,
                                     uintptr_t user) {
  return ExtractToDisk(target.Path.c_str(), overwrite, progress, user);
}

int OrvekISOVCDNodeFile::ExtractToDisk(const char *target, int overwrite, ExtractProgressCallback progress,
                                       uintptr_t user) {
  if (!Source || !target)
    return 1;
  if (progress)
    progress(user, this, 0);
  std::string name = Name.GetData();
  // AVSEQ01.DAT gives AVSEQ01.mpg; a name without '.' keeps all of it.
  name = name.substr(0, name.find('.')) + ".mpg";
  if (!IsSafeExtractName(name.c_str(), name.size() + 1))
    return 1;
  const std::string path = ExtractDestination(target, name.c_str());
  const DestinationKind existing = InspectDestination(path);
  if (existing == DestinationKind::Folder || existing == DestinationKind::Other)
    return 1;
  // An existing file is kept when overwrite is not set, and that counts as success.
  if (existing != DestinationKind::Missing && !overwrite)
    return 0;

  if (Source->PlainFile) {
    if (progress)
      progress(user, this, Size);
    // When target and source are the same file, nothing is copied, since the copy would write over
    // its own source.
    if (existing == DestinationKind::File && platform::IdentityOf(path) == platform::IdentityOf(Source->Path))
      return 0;
    if (!PrepareFileDestination(path))
      return 1;
    return platform::CopyFileKeepTimes(Source->Path, path) ? 0 : 1;
  }
  if (Source->SectorFile) {
    if (!PrepareFileDestination(path))
      return 1;
    return ExtractRiff(path, progress, user);
  }
  return 1;
}

int OrvekISOVCDNodeFile::ExtractRiff(const std::string &path, ExtractProgressCallback progress, uintptr_t user) {
  // Built beside the target and put in its place only when whole: a read
  // that fails leaves no cut file under the track's name, and a file the
  // user had there stays as it was.
  platform::RemoveStaleWorkFilesBeside(path);
  platform::WorkFile work;
  if (!work.Create(path))
    return 1;
  platform::File &out = work.Handle();
  uint8_t header[kRiffHeaderBytes];
  FillRiffHeader(header, 0);
  bool ok = out.Write(header, sizeof header) == sizeof header;
  OrvekRAWFile *in = Source->SectorFile;
  // The raw file's position is restored after the loop, when it could be read.
  const int64_t saved = GetRawFilePos(in);
  ok = ok && SeekRawFile(in, int64_t(Source->DataOffset), 0) == 0;
  std::vector<uint8_t> sector(kRawSectorBytes);
  uint32_t written = 0;
  bool started = false; // leading sectors with an all-zero payload are left out
  for (uint32_t i = 0; ok && i < Source->SectorCount; ++i) {
    if (ReadRawFile(sector.data(), 1, kRawSectorBytes, in) != kRawSectorBytes) {
      ok = false;
      break;
    }
    if (!started)
      for (uint32_t b = 24; b < 2348 && !started; ++b)
        started = sector[b] != 0;
    if (started) {
      ok = out.Write(sector.data(), kRawSectorBytes) == kRawSectorBytes;
      ++written;
    }
    // Progress counts every sector read, not only the ones written.
    if (progress && i % 32 == 0)
      progress(user, this, i);
  }
  if (saved >= 0)
    SeekRawFile(in, saved, 0);
  FillRiffHeader(header, written * kRawSectorBytes);
  // The zero-size header written before the loop is replaced now that written is known.
  ok = ok && out.WriteAt(0, header, sizeof header) == sizeof header;
  return ok && work.PutInPlace() ? 0 : 1;
}
