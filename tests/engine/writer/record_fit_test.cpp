// Identifiers are cut to what a directory record can hold, on character
// boundaries, and a version suffix survives the cut.
#include "engine/writer/record_fit.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"

namespace {

TEST(RecordFit, Utf8IsCutBeforeASplitCharacter) {
  const std::string text = "ab\xC3\xA9\xE2\x82\xAC"; // a b e-acute euro: 2 + 2 + 3 bytes
  struct Case {
    size_t limit, kept;
  };
  for (const Case c : {Case{0, 0}, Case{2, 2}, Case{3, 2}, Case{4, 4}, Case{5, 4}, Case{6, 4}, Case{7, 7}, Case{9, 7}})
    EXPECT_EQ(CutUtf8(text.data(), text.size(), c.limit), c.kept) << c.limit;
}

TEST(RecordFit, Ucs2IsCutEvenAndNeverInsideASurrogatePair) {
  const uint8_t text[] = {0x00, 'a', 0xD8, 0x3D, 0xDE, 0x00, 0x00, 'b'}; // a, a pair, b
  struct Case {
    size_t limit, kept;
  };
  for (const Case c : {Case{1, 0}, Case{2, 2}, Case{3, 2}, Case{4, 2}, Case{5, 2}, Case{6, 6}, Case{8, 8}})
    EXPECT_EQ(CutUcs2Be(text, sizeof text, c.limit), c.kept) << c.limit;
}

TEST(RecordFit, RoomLeavesEveryRecordWithinItsLengthByte) {
  for (bool xa : {false, true})
    for (bool rockRidge : {false, true}) {
      const uint32_t n = IsoIdentifierRoom(xa, rockRidge);
      const uint32_t fixed = 33 + n + (n % 2 == 0 ? 1 : 0) + (xa ? kXaFieldBytes : 0);
      EXPECT_LE(fixed + (rockRidge ? kContinuationEntryBytes : 0), kMaxRecordLength) << xa << rockRidge;
      EXPECT_GT(fixed + 2 + (rockRidge ? kContinuationEntryBytes : 0), kMaxRecordLength) << xa << rockRidge;
    }
}

class Identifiers : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(image.NewImage(), 0); }
  OrvekISOControl image;
};

TEST_F(Identifiers, VersionSuffixSurvivesTheCut) {
  image.IsoLevel = 2;
  const std::string name(200, 'n');
  OrvekISONodeFile file(&image, image.Root, name.c_str());
  const std::string cut = MakeIsoIdentifier(&file, true, IsoIdentifierRoom(true, true));
  EXPECT_EQ(cut.size(), IsoIdentifierRoom(true, true));
  EXPECT_EQ(cut.substr(cut.size() - 2), ";1");
  EXPECT_EQ(cut.substr(0, 3), "NNN");
  EXPECT_EQ(MakeIsoIdentifier(&file, false, 250).size(), 200u);
}

TEST_F(Identifiers, JolietNamesStopAt103Characters) {
  const std::string name = std::string(103, 'j') + "tail";
  OrvekISONodeFile file(&image, image.Root, name.c_str());
  const std::string joliet = MakeJolietIdentifier(&file);
  ASSERT_EQ(joliet.size(), 206u);
  EXPECT_EQ(joliet[0], 0);
  EXPECT_EQ(joliet[205], 'j');
}
} // namespace
