// Folders moved by deep-directory relocation, read through Rock Ridge from
// images built byte by byte: a "CL" record shows the folder it links to in
// its place, "RE" records are not shown, and links that lead nowhere, to a
// file, back up the tree or twice to one folder are skipped.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/byte_order.h"
#include "support/image_bytes.h"
#include "support/image_outline.h"
#include "support/scratch_dir.h"
#include "support/tree_listing.h"

namespace {

using testsupport::DotRecords;
using testsupport::IsoRecord;
using testsupport::PutSector;

std::string Entry(const char *signature, const std::string &body) {
  return std::string(signature, 2) + char(4 + body.size()) + '\1' + body;
}
std::string Both32(uint32_t value) {
  std::string bytes(8, '\0');
  put_both32(reinterpret_cast<uint8_t *>(bytes.data()), value);
  return bytes;
}
std::string Nm(const std::string &name) { return Entry("NM", std::string(1, '\0') + name); }
std::string Cl(uint32_t block) { return Entry("CL", Both32(block)); }
std::string Re() { return Entry("RE", ""); }
std::string Ce(uint32_t block, uint32_t offset, uint32_t length) {
  return Entry("CE", Both32(block) + Both32(offset) + Both32(length));
}

// A record with system use entries behind its identifier.
std::string WithEntries(std::string record, const std::string &entries) {
  record += entries;
  if (record.size() % 2)
    record += '\0';
  record[0] = char(record.size());
  return record;
}
// What relocation leaves where a folder was: a file record with "CL".
std::string Link(const std::string &name, const std::string &entries) {
  return WithEntries(IsoRecord(0, 0, 0, name), Nm(name) + entries);
}

const uint8_t kLinkDate[6] = {101, 1, 1, 1, 1, 1};
const uint8_t kDotDate[6] = {102, 2, 2, 2, 2, 2};

// 18 the root; 19 the moved folder, 20 the relocation folder holding it;
// 21 file data; 22 a continuation area holding a link to 19; 23 the moved
// folder's file; 24 a "." record of a folder far larger than the image;
// 25 a folder whose links lead to itself and to the root.
std::string ImageWithRoot(const std::string &children) {
  std::string bytes;
  PutSector(bytes, 18,
            DotRecords(18, 2048, 18) + WithEntries(IsoRecord(20, 2048, 2, "RR_MOVED"), Nm("rr_moved")) + children);
  PutSector(bytes, 19,
            IsoRecord(19, 2048, 2, std::string(1, '\0'), kDotDate) + IsoRecord(20, 2048, 2, std::string(1, '\1')) +
                IsoRecord(23, 5, 0, "INNER.TXT;1"));
  PutSector(bytes, 20, DotRecords(20, 2048, 18) + WithEntries(IsoRecord(19, 2048, 2, "MOVED"), Nm("moved") + Re()));
  PutSector(bytes, 21, std::string(2048, 'x'));
  PutSector(bytes, 22, Cl(19));
  PutSector(bytes, 23, "inner");
  PutSector(bytes, 24, DotRecords(24, 0xFFFFF000u, 18));
  PutSector(bytes, 25, DotRecords(25, 2048, 18) + Link("self", Cl(25)) + Link("root", Cl(18)));
  return bytes;
}

class Relocation : public ::testing::Test {
protected:
  int Load(const std::string &children, bool rockRidge) {
    EXPECT_TRUE(testsupport::AttachImageFile(image, dir / "image.iso", ImageWithRoot(children)));
    image.RockRidgeRead = rockRidge;
    return image.Root->LoadIsoRecord(
        reinterpret_cast<const uint8_t *>(IsoRecord(18, 2048, 2, std::string(1, '\0')).data()), 1);
  }

  testsupport::ScratchDir dir;
  OrvekISOControl image;
};

TEST_F(Relocation, LinksShowTheMovedFolderInPlaceAndBadLinksAreSkipped) {
  const std::string moved = "/deep/ /deep/INNER.TXT(5) /rr_moved/";
  const struct {
    const char *what;
    bool rockRidge;
    std::string children;
    std::string outline;
  } cases[] = {
      {"a link shows the moved folder", true, Link("deep", Cl(19)), moved},
      {"without Rock Ridge records stand as they are", false, Link("deep", Cl(19)),
       "/RR_MOVED/ /RR_MOVED/MOVED/ /RR_MOVED/MOVED/INNER.TXT(5) /deep(0)"},
      {"a link past the image's end", true, Link("deep", Cl(5000)), "/rr_moved/"},
      {"a link to file data", true, Link("deep", Cl(21)), "/rr_moved/"},
      {"a link to the folder holding it", true, Link("deep", Cl(18)), "/rr_moved/"},
      {"links inside a linked folder back to it and to the root", true, Link("deep", Cl(25)), "/deep/ /rr_moved/"},
      {"a second link to one folder", true, Link("deep", Cl(19)) + Link("again", Cl(19)), moved},
      {"a link in a continuation area counts", true, Link("deep", Ce(22, 0, 12)), moved},
      {"a link too short to name a block is none", true, Link("deep", Entry("CL", "abcd")), "/deep(0) /rr_moved/"},
      {"a linked folder larger than the image", true, Link("deep", Cl(24)), "/rr_moved/"},
      {"a moved file is not shown", true, WithEntries(IsoRecord(23, 5, 0, "GONE.TXT;1"), Nm("gone.txt") + Re()),
       "/rr_moved/"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Load(c.children, c.rockRidge), 0) << c.what;
    EXPECT_EQ(testsupport::OutlineRows(testsupport::ListTree(image)), c.outline) << c.what;
  }
}

// Readers show the moved folder with the size and date of its own "."
// record; the link record's zero size and date describe nothing.
TEST_F(Relocation, TheLinkedFolderTakesItsDotRecordsSizeAndDate) {
  ASSERT_EQ(Load(WithEntries(IsoRecord(0, 0, 1, "DEEP", kLinkDate), Nm("deep") + Cl(19)), true), 0);
  const OrvekISONodeObject *deep = image.Root->FindChild("deep");
  ASSERT_NE(deep, nullptr);
  ASSERT_TRUE(deep->IsFolder());
  EXPECT_EQ(deep->StartSector, 19u);
  EXPECT_EQ(std::memcmp(deep->Date, kDotDate, 6), 0);
  EXPECT_EQ(deep->Attributes, 3u); // the link's hidden flag, and a folder
}

} // namespace
