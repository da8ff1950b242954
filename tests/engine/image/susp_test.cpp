// Rock Ridge / SUSP entries over hand-made directory records, including the
// hostile shapes: loops, areas that leave their block, bad lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "engine/image/rock_ridge_posix.h"
#include "engine/image/susp.h"
#include "support/memory_sectors.h"
#include "support/tiny_iso.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every entry builder below goes through this one support call, so all entries share the same
// header layout.
Bytes Entry(const char *sig, const Bytes &body) { return testsupport::SuspEntry(sig, body); }

// The body is one flags byte followed by the text. In the cases below, flags 1 marks a piece that
// the next NM continues, and flags 2 marks an entry the reader passes over.
Bytes Nm(const std::string &text, uint8_t flags = 0) {
  Bytes body(1 + text.size());
  body[0] = flags;
  std::copy(text.begin(), text.end(), body.begin() + 1);
  return Entry("NM", body);
}

// The 24-byte body holds three both-endian 32-bit fields of 8 bytes each: block at 0, offset at 8
// and length at 16.
Bytes Ce(uint32_t block, uint32_t offset, uint32_t length) {
  Bytes body(24, 0);
  put_both32(body.data(), block);
  put_both32(body.data() + 8, offset);
  put_both32(body.data() + 16, length);
  return Entry("CE", body);
}

// Sp(false) zeroes the first check byte, which is the shape the readers must refuse.
Bytes Sp(bool good = true) { return Entry("SP", {uint8_t(good ? 0xBE : 0x00), 0xEF, 0}); }
// The cases use 0x08 as the flag that lets NM be read and 0x01 as one that does not.
Bytes Rr(uint8_t flags) { return Entry("RR", {flags}); }

// Byte 0 holds the identifier length and the identifier starts at byte 4. Bytes 1 and 2 stay zero,
// so the identifier is the entry's only text, and byte 3 is set to 1.
Bytes Er(const std::string &id) {
  Bytes body(4 + id.size(), 0);
  body[0] = uint8_t(id.size());
  body[3] = 1;
  std::copy(id.begin(), id.end(), body.begin() + 4);
  return Entry("ER", body);
}

// Concatenates the parts in the order given, so the cases can lay entries out exactly.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes &p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A directory record with identifier `id` and the given system use bytes.
Bytes Record(const std::string &id, const Bytes &sua) {
  // The fixed part and identifier are padded to an even length before the system use bytes start.
  // For example, "ABC" gives 33 + 3 = 36, which stays 36, while "NAME.TXT;1" gives 43, padded to
  // 44.
  size_t fixed = 33 + id.size();
  fixed += fixed & 1;
  Bytes r(fixed, 0);
  r[32] = uint8_t(id.size());
  std::copy(id.begin(), id.end(), r.begin() + 33);
  r.insert(r.end(), sua.begin(), sua.end());
  // The length byte is set last so that it counts the appended system use bytes.
  r[0] = uint8_t(r.size());
  return r;
}

// An image of `sectors` zero sectors with areas placed in it.
struct Image {
  Bytes bytes;
  explicit Image(size_t sectors) : bytes(sectors * 2048, 0) {}
  // Places data at byte block * 2048 + offset. The caller must keep it inside the image.
  void Put(uint32_t block, uint32_t offset, const Bytes &data) {
    std::copy(data.begin(), data.end(), bytes.begin() + block * 2048 + offset);
  }
  SectorReader Reader() const { return testsupport::MemorySectors(bytes); }
};

// result is the expected return of SuspReadName, and name is the string it should leave behind.
struct NameCase {
  const char *what;
  Bytes sua;
  Bytes area; // placed at block 3, offset 100
  int result;
  std::string name;
};

TEST(SuspReadName, AssemblesNamesAndSurvivesHostileChains) {
  // Records hold at most 255 bytes, so long names continue in CE areas.
  const std::string long_piece(150, 'x');
  // The 255-byte cases add up as 150 + 104 + 1 = 255, which fits whole. With 110 bytes, 150 + 110
  // + 1 = 261 is cut to 255, keeping 105 of the y's and dropping "z". In the boundary case, 150 +
  // 103 + 3 = 256 bytes would split a three-byte character, so the cut falls back to 253. Length
  // 200 runs past the area, and length 2 is shorter than the 4-byte header. Both stop the walk
  // with "a", so "b" is never read.
  const NameCase cases[] = {
      {"one NM", Nm("hello.txt"), {}, 0, "hello.txt"},
      {"pieces joined", Cat({Nm("abc", 1), Nm("def")}), {}, 0, "abcdef"},
      {"CURRENT entry passed over", Cat({Nm("", 2), Nm("a")}), {}, 0, "a"},
      {"RR with NM flag", Cat({Rr(0x08), Nm("n")}), {}, 0, "n"},
      {"RR without NM flag", Cat({Rr(0x01), Nm("n")}), {}, 1, ""},
      {"relocated directory", Cat({Nm("n"), Entry("RE", {})}), {}, 1, ""},
      {"bad SP", Cat({Sp(false), Nm("n")}), {}, 1, ""},
      {"no NM at all", Entry("PX", Bytes(32, 0)), {}, 1, ""},
      {"continued in CE area", Cat({Nm("first-", 1), Ce(3, 100, 40)}), Nm("second"), 0, "first-second"},
      {"CE area without NM keeps the name", Cat({Nm("kept"), Ce(3, 100, 40)}), Entry("PX", Bytes(8, 0)), 0, "kept"},
      {"self-pointing CE ends", Cat({Nm("a", 1), Ce(3, 100, 40)}), Cat({Nm("b", 1), Ce(3, 100, 40)}), 0, "ab"},
      {"CE past the image", Cat({Nm("a"), Ce(999999, 0, 40)}), {}, 0, "a"},
      {"CE area leaving its block", Cat({Nm("a"), Ce(3, 2000, 100)}), {}, 0, "a"},
      {"255 bytes fit whole", Cat({Nm(long_piece, 1), Ce(3, 100, 300)}), Cat({Nm(std::string(104, 'y'), 1), Nm("z")}),
       0, long_piece + std::string(104, 'y') + "z"},
      {"longer names cut at 255 bytes, later pieces dropped", Cat({Nm(long_piece, 1), Ce(3, 100, 300)}),
       Cat({Nm(std::string(110, 'y'), 1), Nm("z")}), 0, long_piece + std::string(105, 'y')},
      {"a cut falls on a character boundary", Cat({Nm(long_piece, 1), Ce(3, 100, 300)}),
       Nm(std::string(103, 'y') + "\xE6\xBC\xA2"), 0, long_piece + std::string(103, 'y')},
      {"a character cut short by a lost piece is dropped", Cat({Nm("ab\xE6\xBC", 1), Ce(3, 100, 40)}),
       Entry("PX", Bytes(8, 0)), 0, "ab"},
      {"';' belongs to the name", Nm("semi;colon"), {}, 0, "semi;colon"},
      {"entry length past the area", Cat({Nm("a"), Bytes{'N', 'M', 200, 1, 0}}), {}, 0, "a"},
      {"entry length below its header", Cat({Nm("a"), Bytes{'N', 'M', 2, 1}, Nm("b")}), {}, 0, "a"},
      {"ST ends the area", Cat({Nm("a", 1), Entry("ST", {}), Nm("b")}), {}, 0, "a"},
  };
  for (const NameCase &c : cases) {
    SCOPED_TRACE(c.what);
    Image image(8);
    if (!c.area.empty())
      image.Put(3, 100, c.area);
    // Starting from "stale" shows that a failing read (result 1) clears the name instead of
    // leaving old text behind.
    std::string name = "stale";
    // The identifier "NAME.TXT;1" never shows up in the result; only NM entries build the name.
    EXPECT_EQ(SuspReadName(Record("NAME.TXT;1", c.sua).data(), image.Reader(), name), c.result);
    EXPECT_EQ(name, c.name);
  }
}

// The record itself holds only a CE, and each of the 198 areas adds one "x" before pointing at the
// next block.
TEST(SuspReadName, ChainOfDistinctAreasIsBounded) {
  // Every area points at the next block: far more than the bound allows.
  Image image(200);
  for (uint32_t b = 1; b < 199; ++b)
    image.Put(b, 0, Cat({Nm("x", 1), Ce(b + 1, 0, 40)}));
  std::string name;
  EXPECT_EQ(SuspReadName(Record("A", Ce(1, 0, 40)).data(), image.Reader(), name), 0);
  // Hitting the bound still returns 0. The name's length counts the areas read, so it equals
  // kMaxContinuationAreas.
  EXPECT_EQ(name.size(), size_t(kMaxContinuationAreas));
}

TEST(SystemUseBounds, RefusesRecordsTooShortForTheirIdentifier) {
  // An empty system use area leaves begin and end at the same even offset just past the
  // identifier.
  Bytes r = Record("ABC", {});
  size_t begin = 0, end = 0;
  ASSERT_TRUE(SystemUseBounds(r.data(), begin, end));
  EXPECT_EQ(begin, 36u); // 33 + 3, even
  EXPECT_EQ(end, 36u);
  // With 33 + 10 = 43 bytes of fixed part and identifier, the 36-byte record is too short, so the
  // bounds are refused.
  r[32] = 10; // identifier now runs past the record
  EXPECT_FALSE(SystemUseBounds(r.data(), begin, end));
  // A length of 33 leaves no room even for the 3-byte identifier.
  r[0] = 33;
  EXPECT_FALSE(SystemUseBounds(r.data(), begin, end));
}

struct DetectCase {
  const char *what;
  Bytes sua;
  Bytes area; // at block 5, offset 0
  bool rock_ridge;
};

TEST(SuspDetectRockRidge, FindsOldAndNewRockRidge) {
  // An RR entry alone counts, as do the ER identifiers IEEE_P1282 and RRIP_1991A, even when the ER
  // sits in a continuation area. A lone SP or a foreign ER does not count. In the self-pointing
  // case, 28 bytes is exactly one CE entry (4 + 24), and the area's only entry points back to
  // itself.
  const DetectCase cases[] = {
      {"SP then RR", Cat({Sp(), Rr(0x81)}), {}, true},
      {"RR alone", Rr(0x81), {}, true},
      {"SP without check bytes", Cat({Sp(false), Rr(0x81)}), {}, false},
      {"ER in the continuation area", Cat({Sp(), Entry("PX", Bytes(32, 0)), Ce(5, 0, 64)}), Er("IEEE_P1282"), true},
      {"ER RRIP_1991A", Cat({Sp(), Er("RRIP_1991A")}), {}, true},
      {"ER of another extension", Cat({Sp(), Er("SOMETHING_ELSE")}), {}, false},
      {"SP alone", Sp(), {}, false},
      {"self-pointing CE", Cat({Sp(), Ce(5, 0, 28)}), Ce(5, 0, 28), false},
  };
  for (const DetectCase &c : cases) {
    SCOPED_TRACE(c.what);
    Image image(8);
    if (!c.area.empty())
      image.Put(5, 0, c.area);
    // A single NUL identifier makes this the root's "." record.
    EXPECT_EQ(SuspDetectRockRidge(Record(std::string(1, '\0'), c.sua).data(), image.Reader()), c.rock_ridge);
  }
}

TEST(DetectRockRidgeAtRoot, ReadsTheRootsFirstRecord) {
  Image image(8);
  image.Put(6, 0, Record(std::string(1, '\0'), Cat({Sp(), Rr(0x81)})));
  Bytes root = Record(std::string(1, '\0'), {});
  // The root's extent block is the both-endian field at byte 2. Block 6 holds a "." record with SP
  // and RR.
  put_both32(root.data() + 2, 6);
  EXPECT_TRUE(DetectRockRidgeAtRoot(root.data(), image.Reader()));
  put_both32(root.data() + 2, 7); // an empty sector: no record there
  EXPECT_FALSE(DetectRockRidgeAtRoot(root.data(), image.Reader()));
  put_both32(root.data() + 2, 4000); // past the image
  EXPECT_FALSE(DetectRockRidgeAtRoot(root.data(), image.Reader()));
}

// Each case: the root's "." area, a continuation area at block 5, and the
// form a save keeps: the extension identifier and whether "PX" carries a
// serial number. The length of "PX" decides, whatever the identifier says.
TEST(SuspRockRidgeForm, TakesTheIdentifierAndThePxLengthApart) {
  const struct {
    const char *what;
    Bytes sua;
    Bytes area;
    uint8_t id;
    bool serials;
  } cases[] = {
      {"nothing said", Cat({Sp(), Rr(0x81)}), {}, ER_RRIP_1991A, false},
      {"RRIP_1991A, PX of 36", Cat({Sp(), Er("RRIP_1991A"), Entry("PX", Bytes(32, 0))}), {}, ER_RRIP_1991A, false},
      {"RRIP_1991A, PX of 44", Cat({Sp(), Er("RRIP_1991A"), Entry("PX", Bytes(40, 0))}), {}, ER_RRIP_1991A, true},
      {"IEEE_P1282 without PX", Cat({Sp(), Er("IEEE_P1282")}), {}, ER_IEEE_P1282, true},
      {"IEEE_1282 in the continuation area", Cat({Sp(), Entry("PX", Bytes(40, 0)), Ce(5, 0, 64)}), Er("IEEE_1282"),
       ER_IEEE_1282, true},
      {"PX of 44 without ER", Cat({Sp(), Rr(0x81), Entry("PX", Bytes(40, 0))}), {}, ER_RRIP_1991A, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Image image(8);
    if (!c.area.empty())
      image.Put(5, 0, c.area);
    const RockRidgeForm form = SuspRockRidgeForm(Record(std::string(1, '\0'), c.sua).data(), image.Reader());
    EXPECT_EQ(form.ExtensionId, c.id);
    EXPECT_EQ(form.Serials, c.serials);
  }
}

TEST(SuspContinuationBlocks, ListsEachAreaOnceAndReportsErrors) {
  Image image(8);
  image.Put(2, 0, Ce(4, 10, 28));
  // Areas 2 and 4 point at each other, yet each block is listed once and the walk returns 0.
  image.Put(4, 10, Ce(2, 0, 28)); // back to the first area: a loop
  std::vector<uint32_t> blocks;
  EXPECT_EQ(SuspContinuationBlocks(Record("F", Ce(2, 0, 28)).data(), image.Reader(), blocks), 0);
  EXPECT_EQ(blocks, (std::vector<uint32_t>{2, 4}));

  // A bad SP gives 1, and a block past the 8-sector image gives 5. After that error the list is
  // left empty.
  EXPECT_EQ(SuspContinuationBlocks(Record("F", Cat({Sp(false), Ce(2, 0, 28)})).data(), image.Reader(), blocks), 1);
  EXPECT_EQ(SuspContinuationBlocks(Record("F", Ce(70000, 0, 28)).data(), image.Reader(), blocks), 5);
  EXPECT_TRUE(blocks.empty());
}

TEST(SuspStripNames, CutsNameEntriesAndLowersTheLength) {
  Bytes px = Entry("PX", Bytes(8, 7));
  // Every NM entry goes, including the continued piece, and only the PX between them stays.
  Bytes r = Record("F", Cat({Nm("abc"), px, Nm("de", 1), Nm("f")}));
  SuspStripNames(r.data());
  Bytes expected = Record("F", px);
  // The kept bytes must equal a freshly built record with just the PX, so the length byte drops by
  // the removed entries.
  EXPECT_EQ(Bytes(r.begin(), r.begin() + r[0]), expected);
  // The bytes freed at the end are zero, so a copy of the record is clean.
  EXPECT_TRUE(std::all_of(r.begin() + r[0], r.end(), [](uint8_t b) { return b == 0; }));
}

// Symbolic link targets spelt out by "SL" components, and the mode of "PX".
Bytes Sl(uint8_t flags, std::initializer_list<Bytes> components) {
  // The SL flags byte comes first. Flags 1 means the next SL entry continues the target.
  Bytes body{flags};
  for (const Bytes &c : components)
    body.insert(body.end(), c.begin(), c.end());
  return Entry("SL", body);
}
// A component is a flags byte, a length byte and the text. In the cases below, flags 1 continues
// the component, 2 stands for ".", 4 for "..", 8 for the root, and 0x10 for the volume root, which
// is reported as damaged.
Bytes Component(uint8_t flags, const std::string &text) {
  Bytes c(2 + text.size());
  c[0] = flags;
  c[1] = uint8_t(text.size());
  std::copy(text.begin(), text.end(), c.begin() + 2);
  return c;
}

TEST(RockRidgePosixEntries, LinkTargetsAndModes) {
  struct Case {
    const char *what;
    Bytes sua;
    LinkRead link;
    std::string target;
  } cases[] = {
      {"no link", Rr(0x81), LinkRead::None, ""},
      {"relative", Sl(0, {Component(0, "sub"), Component(0, "f.txt")}), LinkRead::Found, "sub/f.txt"},
      {"root, dot and dot-dot", Sl(0, {Component(8, ""), Component(0, "etc"), Component(4, ""), Component(2, "")}),
       LinkRead::Found, "/etc/../."},
      {"a component continued into the next entry",
       Cat({Sl(1, {Component(0, "ab"), Component(1, "cd")}), Sl(0, {Component(0, "ef"), Component(0, "g")})}),
       LinkRead::Found, "ab/cdef/g"},
      {"a component past its entry", Sl(0, {Bytes{0, 9, 'a', 'b'}}), LinkRead::Damaged, ""},
      {"a lone flags byte", Sl(0, {Bytes{0}}), LinkRead::Damaged, ""},
      {"the volume root", Sl(0, {Component(0x10, "")}), LinkRead::Damaged, ""},
      {"the root after a component", Sl(0, {Component(0, "a"), Component(8, "")}), LinkRead::Damaged, ""},
      {"a NUL byte", Sl(0, {Component(0, std::string("a\0b", 3))}), LinkRead::Damaged, ""},
      {"no component at all", Sl(0, {}), LinkRead::Damaged, ""},
  };
  for (const Case &c : cases) {
    // A one-sector image, so no case here can follow a continuation area.
    const RockRidgePosix posix = ReadRockRidgePosix(Record("L", c.sua).data(), Image(1).Reader());
    EXPECT_EQ(posix.Link, c.link) << c.what;
    EXPECT_EQ(posix.LinkTarget, c.target) << c.what;
  }
  // A target longer than a path may be, over three continuation areas.
  Image image(4);
  for (uint32_t block = 1; block <= 3; ++block) {
    Bytes area;
    // Each SL entry is 4 + 1 + 2 + 240 = 247 bytes. Seven per area over three areas give 5040
    // characters of target, and the CE length also covers the 28-byte CE itself.
    for (int i = 0; i < 7; ++i)
      area = Cat({area, Sl(1, {Component(1, std::string(240, 'x'))})});
    if (block < 3)
      area = Cat({area, Ce(block + 1, 0, 7 * 247 + 28)});
    image.Put(block, 0, area);
  }
  const Bytes record = Record("L", Ce(1, 0, 7 * 247 + 28));
  EXPECT_EQ(ReadRockRidgePosix(record.data(), image.Reader()).Link, LinkRead::Damaged);

  Bytes px(32, 0);
  // The mode is read back unchanged, file-type bits included.
  put_both32(px.data(), 0104755);
  const RockRidgePosix mode = ReadRockRidgePosix(Record("F", Entry("PX", px)).data(), Image(1).Reader());
  EXPECT_TRUE(mode.HasMode);
  EXPECT_EQ(mode.Mode, 0104755u);
  // A 6-byte PX body is shorter than the 8-byte both-endian mode field, so no mode is reported.
  EXPECT_FALSE(ReadRockRidgePosix(Record("F", Entry("PX", Bytes(6, 0))).data(), Image(1).Reader()).HasMode);
}

} // namespace
