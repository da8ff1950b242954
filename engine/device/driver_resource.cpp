#include "engine/device/driver_resource.h"

#include "platform/file.h"
#include "resources/resource_lookup.h"

// Copies the DRIVER_RES resource with the given id out of module into a file at path. It returns
// true only when the whole resource was written.
bool ExtractDriverResource(const std::string &path, const void *module, uint32_t id) {
  const ResourceBytes resource = LookupResource(module, "DRIVER_RES", id);
  if (!resource.data)
    return false;
  platform::File file;
  if (!file.Open(path, platform::OpenMode::CreateTruncate))
    return false;
  // The file is created or truncated first, so a failed or short write can leave a partial file.
  return file.Write(resource.data, resource.size) == resource.size;
}
