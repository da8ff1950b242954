#include "engine/image/unread_data.h"

#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/image_node.h"
#include "engine/image/iso_error.h"

int NoteUnreadData(OrvekISOControl &image, const OrvekISONodeObject *node, uint32_t first, uint32_t count) {
  std::string where = "sectors " + std::to_string(first) + "-" + std::to_string(uint64_t(first) + count - 1);
  std::vector<char> sector(image.SectorSize);
  for (uint32_t i = 0; i < count; ++i)
    if (image.ReadSectors(first + i, 1, sector.data()) != 0) {
      where = "sector " + std::to_string(first + i);
      break;
    }
  image.LastErrorText =
      "'" + GetNodePath(node, false) + "' could not be read whole: " + where + " of the image could not be read";
  return ISO_ERR_READ;
}
