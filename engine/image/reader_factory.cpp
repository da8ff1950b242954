/*
 * Chooses a container class for an image path and opens it. ChooseImageReader decides the kind
 * from the path, the generic flag and the extension, and CreateImageReader makes the matching
 * unopened container. OpenImageFileReader ties the two together and retries a failed BIN open with
 * the generic reader.
 */
#include "engine/image/reader_factory.h"

#include <cstring>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/image/bin_container.h"
#include "engine/image/cif_container.h"
#include "engine/image/cue_file.h"
#include "engine/image/iso_container.h"
#include "platform/text.h"

// Tests run in a fixed order: a null path gives the generic reader, a drive prefix wins even when
// generic is 1, then generic, then the extension.
ImageReaderKind ChooseImageReader(const char *path, int generic) {
  if (!path)
    return ImageReaderKind::Cif;
  if (std::strncmp(path, "?*\\", 3) == 0)
    return ImageReaderKind::Drive;
  if (generic == 1)
    return ImageReaderKind::Cif;
  const char *dot = std::strrchr(path, '.');
  if (!dot)
    return ImageReaderKind::Cif;
  // The last '.' of the whole path counts, so a dotted folder above a file
  // without extension yields an "extension" with a separator in it: generic.
  static const struct {
    const char *extension;
    ImageReaderKind kind;
  } table[] = {{"iso", ImageReaderKind::Iso}, {"cif", ImageReaderKind::Cif}, {"bin", ImageReaderKind::Bin},
               {"cue", ImageReaderKind::Cue}, {"ccd", ImageReaderKind::Ccd}, {"mds", ImageReaderKind::Mds},
               {"nrg", ImageReaderKind::Nrg}};
  // The extension is compared without regard to case, so "disc.ISO" gives Iso; "/a.b/image" yields
  // "b/image", which matches no row and falls to Cif.
  for (const auto &row : table)
    if (platform::AsciiEqualNoCase(dot + 1, row.extension))
      return row.kind;
  return ImageReaderKind::Cif;
}

namespace {

const char *KindName(ImageReaderKind kind) {
  switch (kind) {
  case ImageReaderKind::Drive: return "Discs in drives";
  case ImageReaderKind::Iso: return "ISO images";
  case ImageReaderKind::Cif: return "Images of this kind (generic reader)";
  case ImageReaderKind::Bin: return "BIN images";
  case ImageReaderKind::Cue: return "CUE sheet images";
  case ImageReaderKind::Ccd: return "CCD images";
  case ImageReaderKind::Mds: return "MDS images";
  case ImageReaderKind::Nrg: return "NRG images";
  }
  return "Images of this kind";
}

} // namespace

OrvekFile *CreateImageReader(const char *path, int generic, std::string *why) {
  const ImageReaderKind kind = ChooseImageReader(path, generic);
  if (kind == ImageReaderKind::Iso)
    return new OrvekISOFile();
  if (kind == ImageReaderKind::Bin)
    return new OrvekBINFile();
  if (kind == ImageReaderKind::Cif)
    return new OrvekCIFFile();
  if (kind == ImageReaderKind::Cue)
    return new OrvekCUEFile();
  if (kind == ImageReaderKind::Ccd)
    return new OrvekCCDImageFile();
  if (kind == ImageReaderKind::Mds)
    return new OrvekMDSImageFile();
  if (kind == ImageReaderKind::Nrg)
    return new OrvekNRGImageFile();
  if (kind == ImageReaderKind::Drive)
    return new OrvekRawCDImageFile();
  if (why)
    *why = std::string(KindName(kind)) + " cannot be opened by this version yet";
  return nullptr;
}

// Always asks with generic 0 first, so the extension decides. *noReader reflects only that first
// creation, set before any open is tried.
std::unique_ptr<OrvekFile> OpenImageFileReader(const char *path, bool *noReader) {
  std::unique_ptr<OrvekFile> reader(CreateImageReader(path, 0));
  if (noReader)
    *noReader = reader == nullptr;
  if (!reader)
    return nullptr;
  if (reader->Open(path, "rb"))
    return reader;
  // Only a BIN gives way, to the reader that finds any spacing; a read
  // that failed is why it did not open, which that one would meet too.
  const auto *bin = dynamic_cast<const OrvekBINFile *>(reader.get());
  // A file named .bin that holds plain 2048-byte sectors fails the BIN open without a failed scan
  // and is then reopened with the generic reader; any other kind that fails to open gives null.
  if (bin == nullptr || bin->ScanFailed)
    return nullptr;
  reader.reset(CreateImageReader(path, 1));
  return reader && reader->Open(path, "rb") ? std::move(reader) : nullptr;
}
