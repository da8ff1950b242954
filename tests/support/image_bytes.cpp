/*
 * Builds ISO 9660 directory records and sector-aligned image strings, then attaches such bytes to
 * an OrvekISOControl. IsoRecord and DotRecords make records that PutSector places by sector, and
 * AttachImageFile writes the result to disk and installs a fresh reader and root.
 */
#include "support/image_bytes.h"

#include <cstring>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/byte_order.h"
#include "engine/image/iso_container.h"
#include "support/scratch_dir.h"

namespace testsupport {

std::string IsoRecord(uint32_t extent, uint32_t size, uint8_t flags, const std::string &identifier, const uint8_t *date,
                      uint8_t extendedAttributeSectors) {
  // A record is 33 fixed bytes plus the identifier, rounded up to an even length: a 10-byte name
  // gives 43, stored as 44.
  const size_t length = (33 + identifier.size() + 1) & ~size_t(1);
  std::string record(length, '\0');
  uint8_t *r = reinterpret_cast<uint8_t *>(record.data());
  r[0] = uint8_t(length);
  r[1] = extendedAttributeSectors;
  put_both32(r + 2, extent);
  put_both32(r + 10, size);
  if (date)
    std::memcpy(r + 18, date, 6);
  r[25] = flags;
  put_both16(r + 28, 1);
  r[32] = uint8_t(identifier.size());
  std::memcpy(r + 33, identifier.data(), identifier.size());
  return record;
}

std::string DotRecords(uint32_t extent, uint32_t size, uint32_t parentExtent) {
  // The one-byte identifiers 0x00 and 0x01 are ISO 9660's names for "." and "..". The parent's
  // size is fixed at 2048.
  return IsoRecord(extent, size, 2, std::string(1, '\0')) + IsoRecord(parentExtent, 2048, 2, std::string(1, '\1'));
}

void PutSector(std::string &image, uint32_t sector, const std::string &bytes) {
  const size_t at = size_t(sector) * 2048;
  if (image.size() < at + bytes.size())
    image.resize(at + bytes.size(), '\0');
  image.replace(at, bytes.size(), bytes);
  // Pads the image to a whole number of 2048-byte sectors, even when bytes ends partway through
  // one.
  if (image.size() % 2048)
    image.resize((image.size() / 2048 + 1) * 2048, '\0');
}

bool AttachImageFile(OrvekISOControl &image, const std::string &path, const std::string &bytes) {
  // The container looks for a volume descriptor set: give it one when the
  // test's bytes have none at sector 16.
  std::string file = bytes;
  // Fewer than 18 sectors, or no "CD001" at sector 16, means there is no descriptor set. The size
  // test also keeps compare within the string.
  if (file.size() < 18 * 2048 || file.compare(16 * 2048 + 1, 5, "CD001") != 0) {
    std::string primary(2048, '\0'), terminator(2048, '\0');
    primary[0] = 1;
    terminator[0] = char(255);
    for (std::string *d : {&primary, &terminator}) {
      d->replace(1, 5, "CD001");
      (*d)[6] = 1;
    }
    PutSector(file, 16, primary);
    PutSector(file, 17, terminator);
  }
  WriteWholeFile(path, file);
  // Called before Reader, ImagePath and Root are replaced, so nothing from an earlier image stays
  // attached.
  image.Close();
  image.ResetAllocator();
  OrvekISOFile *reader = new OrvekISOFile();
  if (!reader->Open(path.c_str(), "rb")) {
    // On failure the control stays as Close left it, with no reader set.
    delete reader;
    return false;
  }
  image.Reader = reader;
  image.ImagePath.Assign(path.c_str());
  image.Root = new OrvekISONodeTree(&image, nullptr, "root");
  return true;
}

} // namespace testsupport
