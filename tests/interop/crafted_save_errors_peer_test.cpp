// Saving images crafted from an xorriso image ends in a result that says
// what went wrong, never in a bare "ISO action is Failed" or a code without
// text: a record without a name is recorded as damaged when the image opens
// (so a save is refused with the damaged-image code and names it), data a
// record puts into the system area is moved where UDF can point at it, and
// a node left without a name is refused with the folder that holds it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/image_node.h"
#include "engine/image/iso_error.h"
#include "platform/byte_order.h"
#include "platform/file.h"
#include "support/peer_tools.h"
#include "support/saved_image.h"
#include "support/source_tree.h"
#include "platform/sector_geometry.h"

namespace {

using testsupport::RunPeer;
using testsupport::ShellQuote;

// Byte offset of the primary directory record whose identifier is id.
size_t RecordOf(const std::string &image, const std::string &id) {
  const size_t at = image.find(id + ";1");
  return at == std::string::npos || at < 33 ? std::string::npos : at - 33;
}

// The root folder's first sector (from the primary descriptor).
uint32_t RootSector(const std::string &image) {
  return get_le32(reinterpret_cast<const uint8_t *>(image.data()) + 16 * kSectorBytes + 156 + 2);
}

// A 34-byte record with an empty identifier behind the last record of the
// root folder's first sector.
void AddNamelessRecord(std::string &image) {
  const size_t sector = size_t(RootSector(image)) * kSectorBytes;
  size_t end = sector;
  while (end < sector + kSectorBytes && image[end] != 0)
    end += uint8_t(image[end]);
  ASSERT_LE(end + 34, sector + kSectorBytes);
  auto *record = reinterpret_cast<uint8_t *>(&image[end]);
  std::memset(record, 0, 34);
  record[0] = 34;
  put_both32(record + 2, RootSector(image)); // data: the folder itself
  put_both32(record + 10, 10);
  put_both16(record + 28, 1);
  record[32] = 0; // no identifier
}

class CraftedSave : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *tool : {"xorriso", "7z", "isoinfo"})
      testsupport::RequirePeer(tool);
    ASSERT_FALSE(HasFatalFailure());
    src.File("A.TXT", "alpha");
    src.File("LOW.TXT", std::string(3000, 'l'));
    src.File("sub/B.TXT", "beta");
    src.Stamp();
    source = src.Scratch("source.iso");
    // Plain ISO 9660 names: the records are found by their identifiers.
    RunPeer("xorriso -as mkisofs -o " + ShellQuote(source) + " " + ShellQuote(src.Root()) + " 2>/dev/null");
    bytes = testsupport::ReadWholeFile(source);
  }
  testsupport::SourceTree src;
  std::string source, bytes;
};

TEST_F(CraftedSave, NamelessRecordIsReportedAndTheSaveSaysWhy) {
  AddNamelessRecord(bytes);
  ASSERT_FALSE(HasFatalFailure());
  const std::string crafted = src.Scratch("crafted.iso");
  testsupport::WriteWholeFile(crafted, bytes);
  OrvekISOControl image;
  ASSERT_EQ(image.OpenImage(crafted.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
  ASSERT_EQ(image.SkippedCount, 1u);
  EXPECT_EQ(image.SkippedEntries[0], "\\(an entry without a name): Found an invalid file entry in the ISO file!");
  EXPECT_NE(image.Root->FindChild("A.TXT"), nullptr);
  std::strcpy(image.Label, "CHANGED");
  image.SetModified(1);
  for (int inPlace = 0; inPlace < 2; ++inPlace) {
    const std::string out = src.Scratch("out.iso");
    const int saved = inPlace ? image.SaveInPlace(nullptr, 0) : image.SaveAs(out.c_str(), nullptr, 0);
    EXPECT_EQ(saved, ISO_ERR_CANNOT_SAVE_DAMAGED) << inPlace;
    EXPECT_NE(image.LastErrorText.find("(an entry without a name)"), std::string::npos) << image.LastErrorText;
  }
  EXPECT_TRUE(testsupport::ReadWholeFile(crafted) == bytes);
}

// A record whose data starts inside the system area: an in-place save that
// adds UDF (whose blocks count from sector 16) moves the data behind, and
// the peers read the same bytes as before, from both file systems.
TEST_F(CraftedSave, DataInTheSystemAreaMovesWhereUdfCanPointAtIt) {
  const size_t record = RecordOf(bytes, "LOW.TXT");
  ASSERT_NE(record, std::string::npos);
  put_both32(reinterpret_cast<uint8_t *>(&bytes[record + 2]), 5);
  for (size_t i = 0; i < 3000; ++i)
    bytes[5 * kSectorBytes + i] = char('0' + i % 10); // what the file now holds
  const std::string expected = bytes.substr(5 * kSectorBytes, 3000);
  const std::string crafted = src.Scratch("crafted.iso");
  testsupport::WriteWholeFile(crafted, bytes);
  {
    OrvekISOControl image;
    ASSERT_EQ(image.OpenImage(crafted.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
    image.Udf = 1;
    image.SetModified(1);
    ASSERT_EQ(image.SaveInPlace(nullptr, 0), 0) << image.LastErrorText;
  }
  EXPECT_TRUE(RunPeer("isoinfo -i " + ShellQuote(crafted) + " -x /LOW.TXT") == expected); // the ISO 9660 tree
  const auto udf = testsupport::ExtractWith("7z", crafted, src.Scratch("udf"));
  EXPECT_TRUE(udf.at("/LOW.TXT") == expected);
  EXPECT_EQ(udf.at("/sub/B.TXT"), "beta");
  EXPECT_EQ(testsupport::XorrisoProblems(crafted), "");
}

TEST_F(CraftedSave, NodeWithoutANameIsRefusedWithItsFolder) {
  OrvekISOControl image;
  ASSERT_EQ(image.OpenImage(source.c_str(), 0, nullptr, nullptr), 0) << image.LastErrorText;
  auto *sub = static_cast<OrvekISONodeTree *>(image.Root->FindChild("SUB"));
  ASSERT_NE(sub, nullptr);
  OrvekISONodeObject *file = sub->FindChild("B.TXT");
  ASSERT_NE(file, nullptr);
  file->Name = MakeText(""); // as no user command can, but the writer must not trust it
  image.SetModified(1);
  for (const bool udf : {false, true}) {
    image.Udf = udf;
    const std::string out = src.Scratch("out.iso");
    EXPECT_EQ(image.SaveAs(out.c_str(), nullptr, 0), ISO_ERR_EMPTY_NAME) << udf;
    EXPECT_EQ(image.LastErrorText, "An entry without a name in '\\sub' cannot be written; give it a name first.");
    EXPECT_FALSE(platform::FileExists(out));
  }
}

} // namespace
