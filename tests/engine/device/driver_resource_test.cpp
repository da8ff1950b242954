#include <gtest/gtest.h>

#include "engine/device/driver_resource.h"
#include "platform/file.h"
#include "support/scratch_dir.h"

// This build carries no payload resources: nothing is written and the
// caller hears so.
TEST(DriverResource, AMissingResourceWritesNothing) {
  testsupport::ScratchDir dir;
  for (uint32_t id : {132u, 134u, 135u, 140u, 141u}) {
    EXPECT_FALSE(ExtractDriverResource(dir / "payload.bin", nullptr, id)) << id;
    EXPECT_FALSE(platform::FileExists(dir / "payload.bin")) << id;
  }
}
