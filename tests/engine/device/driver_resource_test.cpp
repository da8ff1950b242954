#include <gtest/gtest.h>

#include "engine/device/driver_resource.h"
#include "platform/file.h"
#include "support/scratch_dir.h"

// An id the build carries no payload for: nothing is written and the
// caller hears so.
TEST(DriverResource, AMissingResourceWritesNothing) {
  testsupport::ScratchDir dir;
  for (uint32_t id : {0u, 60000u}) {
    EXPECT_FALSE(ExtractDriverResource(dir / "payload.bin", nullptr, id)) << id;
    EXPECT_FALSE(platform::FileExists(dir / "payload.bin")) << id;
  }
}
