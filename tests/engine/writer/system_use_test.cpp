// The Rock Ridge entries a record carries: each entry byte for byte, the
// areas made for new nodes, what is kept from a record of the opened image
// (however it is formed), and how areas too long for their record go into
// continuation areas packed into shared sectors.
#include "engine/writer/rock_ridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/byte_order.h"
#include "engine/image/iso_container.h"
#include "engine/image/iso_error.h"
#include "engine/image/susp.h"
#include "engine/writer/Torvekcdmemmgr.h"
#include "engine/writer/Torvekoutputcontrol.h"
#include "support/image_bytes.h"
#include "support/memory_sectors.h"
#include "support/scratch_dir.h"
#include "support/tiny_iso.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An entry whose length byte says length; never shorter than its header.
Bytes Entry(const char *signature, size_t length, uint8_t fill = 0x33) {
  Bytes entry(std::max<size_t>(length, 4), fill);
  entry[0] = uint8_t(signature[0]);
  entry[1] = uint8_t(signature[1]);
  entry[2] = uint8_t(length);
  entry[3] = 1;
  return entry;
}

Bytes Ce(uint32_t block, uint32_t offset, uint32_t length) {
  Bytes entry(kSuspCEBytes);
  FillSuspCE(entry.data(), block, offset, length);
  return entry;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes &part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::string Text(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }

// A directory record with identifier "A" (so the area starts at byte 34),
// optionally a CD-XA field, then the entries.
Bytes SourceRecord(const Bytes &systemUse, bool xa = false) {
  EXPECT_LE(34 + (xa ? 14 : 0) + systemUse.size(), 255u) << "a record's length is one byte";
  Bytes record(34, 0);
  record[32] = 1;
  record[33] = 'A';
  if (xa) {
    Bytes field(14, 0);
    field[6] = 'X';
    field[7] = 'A';
    record.insert(record.end(), field.begin(), field.end());
  }
  record.insert(record.end(), systemUse.begin(), systemUse.end());
  record[0] = uint8_t(record.size());
  return record;
}

void GiveSource(OrvekISONodeObject &node, const Bytes &record) {
  node.SystemUse = _bufferPtr<unsigned char>(int(record.size()));
  std::memcpy(node.SystemUse.GetData(), record.data(), record.size());
}

Bytes Built(const _bufferPtr<char> &out, uint32_t length) {
  const auto *bytes = reinterpret_cast<const uint8_t *>(out.GetData());
  return Bytes(bytes, bytes + length);
}

const uint8_t kDate[6] = {121, 3, 4, 5, 6, 7};

Bytes Px(bool folder, bool executable = false) {
  Bytes px(kRockRidgePXBytes);
  FillRockRidgePX(px.data(), folder, executable);
  return px;
}
Bytes Tf() {
  Bytes tf(kRockRidgeTFBytes);
  FillRockRidgeTF(tf.data(), kDate);
  return tf;
}
Bytes Rr(uint8_t flags) { return Bytes{'R', 'R', 5, 1, flags}; }
Bytes Nm(const std::string &name) {
  Bytes body(1 + name.size(), 0);
  std::copy(name.begin(), name.end(), body.begin() + 1);
  return testsupport::SuspEntry("NM", body);
}

class SystemUse : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(image.NewImage(), 0);
    for (auto *node : {static_cast<OrvekISONodeObject *>(&file), static_cast<OrvekISONodeObject *>(&folder)})
      std::memcpy(node->Date, kDate, 6);
  }

  // Builds file's area without an output control.
  Bytes Build(OrvekISONodeObject &node, int withName, int *code = nullptr) {
    _bufferPtr<char> out(0);
    uint32_t length = 0;
    const int result = BuildSystemUse(&node, nullptr, 34, out, length, withName, 0);
    if (code)
      *code = result;
    else
      EXPECT_EQ(result, 0);
    return Built(out, length);
  }

  // Makes the image read its sectors from bytes (sector 0 on).
  void AttachSource(const std::string &bytes) {
    ASSERT_TRUE(testsupport::AttachImageFile(image, scratch / "source.iso", bytes));
  }

  testsupport::ScratchDir scratch;
  OrvekISOControl image;
  OrvekISONodeFile file{&image, nullptr, "file.txt"};
  OrvekISONodeTree folder{&image, nullptr, "folder"};
};

TEST_F(SystemUse, EveryEntryIsLaidOutByteForByte) {
  uint8_t sp[kSuspSPBytes];
  FillSuspSP(sp);
  EXPECT_EQ(Text(Bytes(sp, sp + 7)), std::string("SP\x07\x01\xBE\xEF\x00", 7));
  // With CD-XA fields, the root's lead tells readers to skip them and pads
  // so that entries start at bytes 7, 14 and 21 alike.
  uint8_t lead[kRootLeadBytesXa];
  ASSERT_EQ(FillRootSuspLead(lead, false), 7u);
  EXPECT_EQ(Text(Bytes(lead, lead + 7)), Text(Bytes(sp, sp + 7)));
  ASSERT_EQ(FillRootSuspLead(lead, true), 21u);
  EXPECT_EQ(Text(Bytes(lead, lead + 21)), std::string("SP\x07\x01\xBE\xEF\x0E"
                                                      "PD\x07\x01\0\0\0"
                                                      "PD\x07\x01\0\0\0",
                                                      21));
  EXPECT_EQ(Text(Ce(0x01020304, 0x0A0B, 0x1C)), std::string("CE\x1C\x01"
                                                            "\x04\x03\x02\x01\x01\x02\x03\x04"
                                                            "\x0B\x0A\x00\x00\x00\x00\x0A\x0B"
                                                            "\x1C\x00\x00\x00\x00\x00\x00\x1C",
                                                            28));
  uint8_t rr[kRockRidgeRRBytes];
  FillRockRidgeRR(rr);
  EXPECT_EQ(Text(Bytes(rr, rr + 5)), std::string("RR\x05\x01\x00", 5));
  uint8_t nm[255];
  ASSERT_EQ(FillRockRidgeNM(nm, "name.txt"), 13u);
  EXPECT_EQ(Text(Bytes(nm, nm + 13)), std::string("NM\x0D\x01\x00name.txt", 13));
  const std::string links = std::string("\x01\0\0\0\0\0\0\x01", 8), zero(8, '\0');
  EXPECT_EQ(Text(Px(true)), std::string("PX\x24\x01\x6D\x41\0\0\0\0\x41\x6D", 12) + links + zero + zero);
  // Files readable by all, executable by all only when their source was.
  EXPECT_EQ(Text(Px(false)), std::string("PX\x24\x01\x24\x81\0\0\0\0\x81\x24", 12) + links + zero + zero);
  EXPECT_EQ(Text(Px(false, true)), std::string("PX\x24\x01\x6D\x81\0\0\0\0\x81\x6D", 12) + links + zero + zero);
  const std::string time("\x79\x03\x04\x05\x06\x07\x00", 7);
  EXPECT_EQ(Text(Tf()), std::string("TF\x1A\x01\x0E", 5) + time + time + time);
}

TEST_F(SystemUse, NamesAreCutTo250BytesOnACharacterBoundary) {
  const struct {
    std::string name;
    size_t kept;
  } cases[] = {
      {std::string(249, 'a'), 249},
      {std::string(250, 'a'), 250},
      {std::string(300, 'a'), 250},
      {std::string(249, 'a') + "\xC3\xA9" + "b", 249}, // a two-byte character across the cut
      {std::string(248, 'a') + "\xC3\xA9" + "b", 250},
  };
  for (const auto &c : cases) {
    uint8_t nm[255 + 64];
    EXPECT_EQ(FillRockRidgeNM(nm, c.name.c_str()), 5 + c.kept) << c.name.size();
    EXPECT_EQ(nm[2], 5 + c.kept);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(nm + 5), c.kept), c.name.substr(0, c.kept));
  }
}

TEST_F(SystemUse, ANewNodeGetsRrPxAndTfAndItsNameInItsParent) {
  OrvekISONodeTree child(&image, &folder, "child");
  std::memcpy(child.Date, kDate, 6);
  EXPECT_EQ(Build(child, 0), Join({Rr(0x81), Px(true), Tf()}));
  EXPECT_EQ(Build(child, 0).size(), 67u);
  EXPECT_EQ(Build(child, 1), Join({Rr(0x89), Nm("child"), Px(true), Tf()}));
  EXPECT_EQ(Build(file, 1), Join({Rr(0x89), Nm("file.txt"), Px(false), Tf()}));
}

// Readers that go by the extension reference see Rock Ridge only with it.
TEST_F(SystemUse, TheRootsDotNamesTheExtension) {
  uint8_t er[kSuspERBytes];
  FillSuspER(er);
  EXPECT_EQ(Text(Bytes(er, er + sizeof er)), std::string("ER\x12\x01\x0A\x00\x00\x01RRIP_1991A", 18));
  EXPECT_EQ(Build(folder, 0), Join({Rr(0x81), Bytes(er, er + sizeof er), Px(true), Tf()}));
  // An extension reference of the opened image naming Rock Ridge is not
  // kept beside it; one naming another extension is.
  Bytes other(18, 0);
  FillSuspER(other.data());
  std::memcpy(&other[8], "AAIP_0200\0", 10);
  other[4] = 9;
  GiveSource(folder, SourceRecord(Join({Bytes(er, er + sizeof er), other})));
  EXPECT_EQ(Build(folder, 0), Join({Rr(0x81), Bytes(er, er + sizeof er), other, Px(true), Tf()}));
}

// Each case: a source area, and what of it the new area keeps (behind "RR"
// and "NM") with the flags that "RR" then carries.
TEST_F(SystemUse, KeepsWhatStillHoldsAndDropsWhatTheWriterLaysOutAgain) {
  const Bytes px = Entry("PX", 36, 0x44), px2 = Entry("PX", 36, 0x55), tf = Entry("TF", 12, 0x66);
  const Bytes pn = Entry("PN", 20), sl = Entry("SL", 9), zf = Entry("ZF", 16), er = Entry("ER", 10);
  Bytes overlong = Entry("ZZ", 40);
  overlong[2] = 90; // claims 90 bytes where 40 remain
  const struct {
    const char *name;
    Bytes source;
    bool xa;
    Bytes kept;
    uint8_t flags;
  } cases[] = {
      {"kept in order, generated ones dropped",
       Join({Entry("SP", 7), Entry("RR", 5), Entry("NM", 9), px, tf, pn, sl, zf, er}), false,
       Join({px, tf, pn, sl, zf, er}), 0x8F},
      {"relocation entries name the old tree", Join({Entry("CL", 12), Entry("PL", 12), Entry("RE", 4), sl}), false,
       Join({sl, Px(false), Tf()}), 0x8D},
      {"a second PX and PN are dropped", Join({px, px2, pn, Entry("PN", 20, 0x77)}), false, Join({px, pn, Tf()}), 0x8B},
      {"ST ends the area", Join({zf, Entry("ST", 4), tf}), false, Join({zf, Px(false), Tf()}), 0x89},
      {"too short for their kind", Join({Entry("PX", 20), Entry("TF", 4), Entry("PN", 12)}), false,
       Join({Px(false), Tf()}), 0x89},
      {"a length below the header ends the area", Join({zf, Entry("ZZ", 3), tf}), false, Join({zf, Px(false), Tf()}),
       0x89},
      {"a length past the area ends it", Join({zf, overlong}), false, Join({zf, Px(false), Tf()}), 0x89},
      {"behind a CD-XA field", Join({px, tf}), true, Join({px, tf}), 0x89},
  };
  for (const auto &c : cases) {
    GiveSource(file, SourceRecord(c.source, c.xa));
    EXPECT_EQ(Build(file, 1), Join({Rr(c.flags), Nm("file.txt"), c.kept})) << c.name;
  }
}

// Source continuation areas in sectors of the opened image.
TEST_F(SystemUse, FollowsTheSourceChainAndStopsAtCyclesAndItsBound) {
  const Bytes tf = Entry("TF", 12, 0x66), sl = Entry("SL", 9), zz = Entry("ZZ", 6, 0x12);
  std::string bytes;
  // Record -> 20:100 (TF, CE) -> 21:0 (SL, CE back to 20:100: a cycle).
  const Bytes first = Join({tf, Ce(21, 0, 9 + 28)});
  const Bytes second = Join({sl, Ce(20, 100, uint32_t(first.size()))});
  std::string s20(2048, '\0'), s21(2048, '\0');
  s20.replace(100, first.size(), Text(first));
  s21.replace(0, second.size(), Text(second));
  testsupport::PutSector(bytes, 20, s20);
  testsupport::PutSector(bytes, 21, s21);
  // A chain of 40 areas, each one "ZZ" and a CE to the next: sectors 30 on.
  for (uint32_t k = 0; k < 40; ++k)
    testsupport::PutSector(bytes, 30 + k, Text(Join({zz, Ce(30 + k + 1, 0, 34)})));
  // An area pointing at itself.
  testsupport::PutSector(bytes, 80, Text(Join({zz, Ce(80, 0, 34)})));
  AttachSource(bytes);

  GiveSource(file, SourceRecord(Ce(20, 100, uint32_t(first.size()))));
  EXPECT_EQ(Build(file, 1), Join({Rr(0x8D), Nm("file.txt"), tf, sl, Px(false)}));

  GiveSource(file, SourceRecord(Ce(30, 0, 34)));
  Bytes expected = Join({Rr(0x89), Nm("file.txt")});
  for (int k = 0; k < 32; ++k) // the most areas a record may lead to
    expected.insert(expected.end(), zz.begin(), zz.end());
  expected = Join({expected, Px(false), Tf()});
  EXPECT_EQ(Build(file, 1), expected);

  GiveSource(file, SourceRecord(Ce(80, 0, 34)));
  EXPECT_EQ(Build(file, 1), Join({Rr(0x89), Nm("file.txt"), zz, Px(false), Tf()}));

  // A CE whose area would leave its block is not followed at all.
  GiveSource(file, SourceRecord(Join({Ce(20, 2000, 100), tf})));
  EXPECT_EQ(Build(file, 1), Join({Rr(0x89), Nm("file.txt"), tf, Px(false)}));

  // A CE beyond the image: the read fails, the area is complete without it.
  GiveSource(file, SourceRecord(Join({tf, Ce(5000, 0, 30)})));
  int code = 0;
  EXPECT_EQ(Build(file, 1, &code), Join({Rr(0x89), Nm("file.txt"), tf, Px(false)}));
  EXPECT_EQ(code, ISO_ERR_READ);
}

// Output through a run context into an image file.
class SystemUseRun : public SystemUse {
protected:
  void SetUp() override {
    SystemUse::SetUp();
    ASSERT_TRUE(output.Create((scratch / "out.iso").c_str()));
    control.Target = &output;
    control.WriteAll = 1;
  }

  Bytes BuildInRun(OrvekISONodeObject &node, uint32_t offset, int withName, int expectCode = 0) {
    _bufferPtr<char> out(0);
    uint32_t length = 0;
    EXPECT_EQ(BuildSystemUse(&node, &control, offset, out, length, withName, 0), expectCode);
    return Built(out, length);
  }

  Bytes Output() {
    EXPECT_EQ(control.Flush(), 0);
    const std::string text = testsupport::ReadWholeFile(scratch / "out.iso");
    return Bytes(text.begin(), text.end());
  }

  // The entries of a written area, following its CE chain through the
  // output; each continuation area must lie in its block and hold whole
  // entries. `areas` receives (block, offset, length) of each.
  std::vector<Bytes> Walk(const Bytes &record, const Bytes &out,
                          std::vector<std::array<uint32_t, 3>> *areas = nullptr) {
    std::vector<Bytes> entries;
    Bytes area = record;
    for (int hops = 0; hops < 64; ++hops) {
      size_t pos = 0;
      bool next = false;
      uint32_t block = 0, offset = 0, length = 0;
      while (pos + 4 <= area.size()) {
        const size_t len = area[pos + 2];
        EXPECT_GE(len, 4u);
        EXPECT_LE(pos + len, area.size());
        if (len < 4 || pos + len > area.size())
          return entries;
        Bytes entry(area.begin() + long(pos), area.begin() + long(pos + len));
        if (entry[0] == 'C' && entry[1] == 'E') {
          EXPECT_FALSE(next) << "two CE entries in one area";
          block = get_le32(&entry[4]), offset = get_le32(&entry[12]), length = get_le32(&entry[20]);
          EXPECT_EQ(get_be32(&entry[8]), block);
          EXPECT_EQ(get_be32(&entry[16]), offset);
          EXPECT_EQ(get_be32(&entry[24]), length);
          next = true;
        } else {
          entries.push_back(entry);
        }
        pos += len;
      }
      EXPECT_EQ(pos, area.size()) << "an area holds whole entries";
      if (!next)
        return entries;
      EXPECT_LE(offset + length, 2048u);
      if (areas)
        areas->push_back({block, offset, length});
      const size_t at = size_t(block) * 2048 + offset;
      if (at + length > out.size()) {
        ADD_FAILURE() << "continuation past the output";
        return entries;
      }
      area.assign(out.begin() + long(at), out.begin() + long(at + length));
    }
    ADD_FAILURE() << "endless chain";
    return entries;
  }

  OrvekISOFile output;
  OrvekOuputControl control{&image, nullptr, 0};
};

// A source area of n "ZZ" entries of the given length.
Bytes Filler(int n, size_t length) {
  Bytes all;
  for (int k = 0; k < n; ++k) {
    const Bytes entry = Entry("ZZ", length, uint8_t(k + 1));
    all.insert(all.end(), entry.begin(), entry.end());
  }
  return all;
}

std::vector<Bytes> EntriesOf(const Bytes &area) {
  std::vector<Bytes> entries;
  for (size_t pos = 0; pos < area.size(); pos += area[pos + 2])
    entries.emplace_back(area.begin() + long(pos), area.begin() + long(pos + area[pos + 2]));
  return entries;
}

TEST_F(SystemUseRun, AnAreaThatFitsStaysWholeInTheRecord) {
  GiveSource(file, SourceRecord(Filler(3, 40)));
  const Bytes area = BuildInRun(file, 40, 1);
  EXPECT_LE(40 + area.size(), 254u);
  EXPECT_EQ(control.ContinuationSector, 0u);
  EXPECT_EQ(area, Build(file, 1));
}

TEST_F(SystemUseRun, TheRestGoesIntoAContinuationSectorThatTheCeLeadsTo) {
  GiveSource(file, SourceRecord(Filler(5, 40)));
  const Bytes whole = Build(file, 1);
  const uint32_t offset = 50;
  const Bytes record = BuildInRun(file, offset, 1);
  // Entries up to the limit, then a CE; the record stays within 254 bytes.
  EXPECT_LE(offset + record.size(), 254u);
  EXPECT_LE(offset + record.size() - 28, 226u);
  EXPECT_EQ(record[record.size() - 28], 'C');
  std::vector<std::array<uint32_t, 3>> areas;
  const auto entries = Walk(record, Output(), &areas);
  EXPECT_EQ(entries, EntriesOf(whole));
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0][0], control.ContinuationSector);
  EXPECT_EQ(areas[0][1], 0u);
  EXPECT_EQ(areas[0][2], control.ContinuationFill);
  EXPECT_EQ(whole.size() - (record.size() - 28), areas[0][2]);
}

// The image reader follows the chain the writer made: a long name that went
// into a continuation area is found again.
TEST_F(SystemUseRun, TheReaderFindsANameThatWentIntoAContinuationArea) {
  const std::string name(120, 'n');
  OrvekISONodeFile longName(&image, nullptr, name.c_str());
  std::memcpy(longName.Date, kDate, 6);
  const Bytes area = BuildInRun(longName, 180, 1);
  Bytes record(180, 'A'); // the identifier runs up to the area
  record[32] = 180 - 33;
  record.insert(record.end(), area.begin(), area.end());
  record[0] = uint8_t(record.size());
  const Bytes out = Output();
  std::string found;
  ASSERT_EQ(SuspReadName(record.data(), testsupport::MemorySectors(out), found), 0);
  EXPECT_EQ(found, name);
}

TEST_F(SystemUseRun, BlocksSetAsideForTheRunAreUsedFirst) {
  GiveSource(file, SourceRecord(Filler(5, 40)));
  control.ContinuationReserve = PlacedSectors{nullptr, 700, 1};
  std::vector<std::array<uint32_t, 3>> areas;
  const Bytes first = BuildInRun(file, 200, 1);
  control.ContinuationFill = 2000; // full: the next record needs a new block
  const Bytes second = BuildInRun(file, 200, 1);
  const Bytes out = Output();
  Walk(first, out, &areas);
  Walk(second, out, &areas);
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0][0], 700u);
  EXPECT_NE(areas[1][0], 700u);
  EXPECT_NE(areas[1][0], 0u);
}

// The disc form patches its areas into stored copies in the virtual disc.
TEST_F(SystemUseRun, TheDiscFormPutsItsAreasIntoTheVirtualDisc) {
  OrvekCDMemMgr disc(2048, scratch.path().c_str(), 0, OrvekCDMemMgr::kDiscEndSector);
  OrvekCDOuputControl discControl(&image, nullptr, 0);
  discControl.Disc = &disc;
  const std::string name(120, 'd');
  OrvekISONodeFile longName(&image, nullptr, name.c_str());
  std::memcpy(longName.Date, kDate, 6);
  _bufferPtr<char> built(0);
  uint32_t length = 0;
  ASSERT_EQ(BuildSystemUseForDisc(&longName, &discControl, 180, built, length, 1, 0), 0);
  ASSERT_NE(discControl.ContinuationExtent, nullptr);
  const uint32_t block = discControl.ContinuationSector;
  Bytes sectors(size_t(block + 1) * 2048);
  ASSERT_EQ(disc.Seek(int64_t(block) * 2048, 0), 0);
  ASSERT_EQ(disc.Read(sectors.data() + size_t(block) * 2048, 2048), 2048u);
  Bytes record(180, 'A');
  record[32] = 180 - 33;
  const Bytes area = Built(built, length);
  record.insert(record.end(), area.begin(), area.end());
  record[0] = uint8_t(record.size());
  std::string found;
  ASSERT_EQ(SuspReadName(record.data(), testsupport::MemorySectors(sectors), found), 0);
  EXPECT_EQ(found, name);
}

TEST_F(SystemUseRun, AreasOfManyRecordsArePackedIntoOneSectorUntilItIsFull) {
  GiveSource(file, SourceRecord(Filler(3, 60)));
  std::vector<std::array<uint32_t, 3>> areas;
  Bytes records;
  std::vector<Bytes> built;
  for (int k = 0; k < 12; ++k)
    built.push_back(BuildInRun(file, 100, 1));
  const Bytes out = Output();
  for (const Bytes &record : built)
    EXPECT_EQ(Walk(record, out, &areas), EntriesOf(Build(file, 1)));
  ASSERT_EQ(areas.size(), 12u);
  // One area after another in the same sector; a new sector once the next
  // area's first entry would leave no room for a CE behind it.
  for (size_t k = 1; k < areas.size(); ++k) {
    const auto &before = areas[k - 1], &now = areas[k];
    if (now[0] == before[0]) {
      EXPECT_EQ(now[1], before[1] + before[2]) << k;
    } else {
      EXPECT_EQ(now[1], 0u) << k;
      EXPECT_GT(before[1] + before[2] + 60, 2048u - 28) << k;
    }
  }
  EXPECT_NE(areas.front()[0], areas.back()[0]);
}

TEST_F(SystemUseRun, AnAreaLongerThanASectorContinuesInTheNext) {
  // 39 entries of 100 bytes in two source areas: about two sectors.
  std::string bytes;
  testsupport::PutSector(bytes, 20, Text(Join({Filler(19, 100), Ce(21, 0, 2000)})));
  testsupport::PutSector(bytes, 21, Text(Filler(20, 100)));
  AttachSource(bytes);
  GiveSource(file, SourceRecord(Join({Filler(1, 8), Ce(20, 0, 1928)})));
  const Bytes whole = Build(file, 1);
  std::vector<std::array<uint32_t, 3>> areas;
  const Bytes inRecord = BuildInRun(file, 34, 1);
  const auto entries = Walk(inRecord, Output(), &areas);
  EXPECT_EQ(entries, EntriesOf(whole));
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_NE(areas[0][0], areas[1][0]);
  EXPECT_LE(areas[0][1] + areas[0][2], 2048u);
}

TEST_F(SystemUseRun, SavingInPlaceGivesOldContinuationSectorsBackAtTheLastBuild) {
  OrvekISONodeTree child(&image, &folder, "child");
  std::memcpy(child.Date, kDate, 6);
  GiveSource(child, SourceRecord(Entry("ZZ", 8)));
  const auto holdOld = [&] {
    _SECTOR_EXTENT *extent = nullptr;
    ASSERT_EQ(image.Allocator.AllocateAt(&extent, 500, 1, true), 0);
    child.ExtraExtents.Add(extent);
  };
  holdOld();
  control.WriteAll = 1; // a new file: nothing of the image is given back
  BuildInRun(child, 34, 1);
  EXPECT_EQ(child.ExtraExtents.GetCount(), 1);
  control.WriteAll = 0;
  BuildInRun(child, 34, 0); // its "." record: the parent's record still reads them
  EXPECT_EQ(child.ExtraExtents.GetCount(), 1);
  BuildInRun(child, 34, 1);
  EXPECT_EQ(child.ExtraExtents.GetCount(), 0);
  _SECTOR_EXTENT *again = nullptr;
  EXPECT_EQ(image.Allocator.AllocateAt(&again, 500, 1, true), 0) << "sector 500 is free again";
}

TEST_F(SystemUseRun, ReportsAFullAllocatorAFailedWriteAndARecordWithoutRoom) {
  GiveSource(file, SourceRecord(Filler(5, 40)));
  OrvekISOMemMgr full(&image, 16);
  full.Reset();
  _SECTOR_EXTENT *all = nullptr;
  uint32_t start = 0;
  ASSERT_EQ(full.Allocate(&all, &start, 16), 0);
  control.Allocator = &full;
  BuildInRun(file, 34, 1, ISO_ERR_NO_SPACE);
  control.Allocator = nullptr;

  BuildInRun(file, 230, 1, ISO_ERR_FAILED);

  OrvekISOFile readOnly;
  const std::string path = scratch / "readonly.iso";
  testsupport::WriteWholeFile(path, std::string(40 * 2048, '\0') + std::string("\1CD001\1", 7));
  ASSERT_TRUE(readOnly.Open(path.c_str(), "rb"));
  control.Target = &readOnly;
  BuildInRun(file, 34, 1, ISO_ERR_FAILED);
  control.Target = &output;
}

} // namespace
