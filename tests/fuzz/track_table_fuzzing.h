#pragma once
// What the track-table fuzz targets (CCD, MDS, NRG) share: reading an
// opened reader through the way its users do (flat and raw sectors with
// several field sets, the descriptor copy), and opening it as an image.
// Header-only, so that each target stays one *_target.cpp file.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/containers/Torvekisocdfile.h"
#include "engine/containers/raw_image.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/open_image.h"
#include "fuzz/memory_file.h"

namespace tracktablefuzz {

// Reads what an opened reader serves, the way its users do.
inline void Exercise(OrvekImageFile &reader) {
  std::vector<uint8_t> buffer(6000);
  // What a conversion or a burn asks first.
  if (reader.DataCutShort() && reader.Seek(0, 2) == 0)
    reader.Tell();
  for (int64_t at : {int64_t(0), int64_t(16 * 2048 - 100), int64_t(1) << 40})
    if (reader.Seek(at, 0) == 0)
      reader.Read(buffer.data(), buffer.size());
  if (OrvekRAWImage *server = reader.SectorServer()) {
    for (uint32_t flags : {0xF8u, 0x10u, 0x18u, 0xFAu, 0x20u})
      for (uint32_t type : {0u, 1u, 2u, 4u, 5u})
        for (uint32_t lba : {uint32_t(-150), 0u, 16u, 300u})
          server->ReadCD(lba, 3, buffer.data(), uint32_t(buffer.size()), nullptr, nullptr, flags, type);
    SeekRawFile(server, -5000, 2);
    ReadRawFile(buffer.data(), 1, buffer.size(), server);
    std::vector<uint8_t> copy(reader.GetDescriptorSize() + 4, 0);
    const uint32_t capacity = uint32_t(copy.size());
    std::memcpy(copy.data(), &capacity, 4);
    reader.CopyDescriptor(copy.data());
  }
}

template <typename Reader> void OpenAll(const std::string &path) {
  Reader reader;
  if (reader.Open(path.c_str(), "rb"))
    Exercise(reader);
  else if (reader.File)
    Exercise(reader); // an audio disc keeps its server open
  OrvekISOControl image;
  OpenImageFromReader(image, new Reader(), path.c_str(), nullptr, nullptr);
}

// The input split at its first NUL: text before, data after.
inline void SplitAtNul(const uint8_t *data, size_t size, const std::string &first, const std::string &second) {
  const uint8_t *nul = size ? static_cast<const uint8_t *>(std::memchr(data, 0, size)) : nullptr;
  const size_t head = nul ? size_t(nul - data) : size;
  WriteFuzzFile(first, data, head);
  const size_t rest = nul ? size - head - 1 : 0;
  WriteFuzzFile(second, data + size - rest, rest);
}

} // namespace tracktablefuzz
