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
  // CutUtf8 keeps the most bytes that end on a character boundary. The e-acute takes bytes 2-3 and
  // the euro sign bytes 4-6, so limits 3, 5 and 6 back off to 2, 4 and 4, and a limit past the 7
  // bytes keeps all of them.
  for (const Case c : {Case{0, 0}, Case{2, 2}, Case{3, 2}, Case{4, 4}, Case{5, 4}, Case{6, 4}, Case{7, 7}, Case{9, 7}})
    EXPECT_EQ(CutUtf8(text.data(), text.size(), c.limit), c.kept) << c.limit;
}

TEST(RecordFit, Ucs2IsCutEvenAndNeverInsideASurrogatePair) {
  const uint8_t text[] = {0x00, 'a', 0xD8, 0x3D, 0xDE, 0x00, 0x00, 'b'}; // a, a pair, b
  struct Case {
    size_t limit, kept;
  };
  // Counts stay even, and the pair at bytes 2-5 is kept whole or not at all: limit 1 keeps 0, and
  // limits 3 to 5 keep 2.
  for (const Case c : {Case{1, 0}, Case{2, 2}, Case{3, 2}, Case{4, 2}, Case{5, 2}, Case{6, 6}, Case{8, 8}})
    EXPECT_EQ(CutUcs2Be(text, sizeof text, c.limit), c.kept) << c.limit;
}

TEST(RecordFit, RoomLeavesEveryRecordWithinItsLengthByte) {
  for (bool xa : {false, true})
    for (bool rockRidge : {false, true}) {
      const uint32_t n = IsoIdentifierRoom(xa, rockRidge);
      // The record is 33 bytes before the identifier, plus a padding byte when n is even so the
      // record length stays even, plus the CD-XA field.
      const uint32_t fixed = 33 + n + (n % 2 == 0 ? 1 : 0) + (xa ? kXaFieldBytes : 0);
      EXPECT_LE(fixed + (rockRidge ? kContinuationEntryBytes : 0), kMaxRecordLength) << xa << rockRidge;
      // Two more identifier bytes add exactly 2 under either parity. So n is at most one byte
      // below the largest identifier that fits.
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
  // The cut fills the room exactly yet still ends in ";1", so only the name part is shortened.
  EXPECT_EQ(cut.size(), IsoIdentifierRoom(true, true));
  EXPECT_EQ(cut.substr(cut.size() - 2), ";1");
  EXPECT_EQ(cut.substr(0, 3), "NNN");
  EXPECT_EQ(MakeIsoIdentifier(&file, false, 250).size(), 200u);
}

TEST_F(Identifiers, JolietNamesStopAt103Characters) {
  const std::string name = std::string(103, 'j') + "tail";
  OrvekISONodeFile file(&image, image.Root, name.c_str());
  const std::string joliet = MakeJolietIdentifier(&file);
  // The name stops at 103 characters of two bytes each. Byte 205, the low byte of the last kept
  // 'j', shows that "tail" was dropped.
  ASSERT_EQ(joliet.size(), 206u);
  EXPECT_EQ(joliet[0], 0);
  EXPECT_EQ(joliet[205], 'j');
}

TEST(RecordFit, PrimaryNamesMapWhatIso9660CannotCarry) {
  struct Case {
    const char *text, *mapped;
  } cases[] = {
      {"PLAIN_NAME-1.TXT", "PLAIN_NAME-1.TXT"},
      {"A B(1)~!#$%&'@^{}+=,.TXT", "A B(1)~!#$%&'@^{}+=,.TXT"},
      {"A;B/C\\D*E?F:G\"H<I>J|K", "A_B_C_D_E_F_G_H_I_J_K"},
      {"TAB\tBELL\a\x7F", "TAB_BELL__"},
      {"GR\xC3\xBC\xC3\x9F", "GR__"},                  // two-byte sequences
      {"\xD0\xA4\xE6\x96\x87\xF0\x9F\x98\x80", "___"}, // two, three and four bytes
      {"\x80X\xC3", "_X_"},                            // a stray continuation, a cut sequence
  };
  // Each control or forbidden character becomes one '_'. So does each whole multi-byte sequence, a
  // stray continuation byte and a cut sequence.
  for (const Case &c : cases)
    EXPECT_EQ(MapIsoCharacters(c.text), c.mapped) << c.text;
}

TEST_F(Identifiers, LongNamesMapToOneCharacterEach) {
  image.IsoLevel = 2;
  OrvekISONodeFile file(&image, image.Root,
                        "Gr\xC3\xBC\xC3\x9F"
                        "e \xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB \xE6\x96\x87\xE4\xBB\xB6.txt");
  EXPECT_EQ(MakeIsoIdentifier(&file, false, 250), "GR__E ____ __.TXT");
  EXPECT_EQ(MakeIsoIdentifier(&file, true, 250), "GR__E ____ __.TXT;1");
}
} // namespace
