#pragma once
// Small images built byte by byte in tests: ISO 9660 directory records and
// sectors placed at their numbers, and an image object attached to such a
// file so that its node loaders can read it.
#include <cstdint>
#include <string>

class OrvekISOControl;

namespace testsupport {

// An ISO 9660 directory record: extent, data length, file flags, identifier,
// the six date bytes (may be null) and the extended attribute length.
std::string IsoRecord(uint32_t extent, uint32_t size, uint8_t flags, const std::string &identifier,
                      const uint8_t *date = nullptr, uint8_t extendedAttributeSectors = 0);
// The "." and ".." records of a directory at `extent` of `size` bytes.
std::string DotRecords(uint32_t extent, uint32_t size, uint32_t parentExtent);
// Writes bytes into image at sector (growing it with zeros).
void PutSector(std::string &image, uint32_t sector, const std::string &bytes);
// Writes the image bytes to path (with a primary descriptor and a
// terminator at sectors 16 and 17 when they hold no descriptor), then makes image an open image reading
// that file through an OrvekISOFile, with an empty root named "root" that no
// record has been loaded into yet. Returns false when the file does not open.
bool AttachImageFile(OrvekISOControl &image, const std::string &path, const std::string &bytes);

} // namespace testsupport
