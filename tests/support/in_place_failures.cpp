/*
 * Drives in-place saves through a FailingWrites reader. One clean pass learns the offsets of the
 * save's writes, then one pass per write repeats the save with that write failing.
 */
#include "support/in_place_failures.h"

#include <gtest/gtest.h>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/open_image.h"
#include "support/failing_writes.h"
#include "support/scratch_dir.h"

namespace testsupport {

std::vector<uint64_t> WritesOfInPlaceSave(const std::string &iso, const InPlaceEdit &edit) {
  OrvekISOControl image;
  // The pointer is kept so that Offsets can be returned after the save.
  auto *reader = new FailingWrites();
  if (OpenImageFromReader(image, reader, iso.c_str(), nullptr, nullptr) != 0) {
    ADD_FAILURE() << "cannot open " << iso << ": " << image.LastErrorText;
    return {};
  }
  edit(image);
  if (const int saved = image.SaveInPlace(nullptr, 0); saved != 0) {
    ADD_FAILURE() << "the save in place failed (" << saved << "): " << image.LastErrorText;
    return {};
  }
  return reader->Offsets;
}

void ForEachFailingWrite(const std::string &iso, const std::string &original, size_t writes, const InPlaceEdit &edit,
                         const std::function<void(size_t fail)> &check, const std::string &killed) {
  for (size_t fail = 0; fail < writes; ++fail) {
    SCOPED_TRACE("write " + std::to_string(fail) + " of " + std::to_string(writes) + " fails");
    // Restores the original bytes on every pass, so each run starts from the same image.
    WriteWholeFile(iso, original);
    {
      OrvekISOControl failing;
      // With killed given, only this write fails, and it first copies the image to killed.
      auto *reader = new FailingWrites(int64_t(fail), !killed.empty());
      reader->KilledFrom = killed.empty() ? "" : iso;
      reader->KilledTo = killed;
      ASSERT_EQ(OpenImageFromReader(failing, reader, iso.c_str(), nullptr, nullptr), 0);
      edit(failing);
      EXPECT_NE(failing.SaveInPlace(nullptr, 0), 0);
    }
    // Runs after the block's control has been destroyed, so check sees the file as that save left
    // it.
    check(fail);
  }
}

} // namespace testsupport
