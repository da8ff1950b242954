// Saving in place on images built byte by byte: which files block a fixed
// place and how they move, what a failed move leaves, how the file is
// finished (cut to the new end, counting a container's leading bytes), the
// serial-number options, and the cases where nothing may be written.
#include <gtest/gtest.h>

#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "platform/byte_order.h"
#include "engine/image/open_image.h"
#include "engine/image/iso_container.h"
#include "engine/image/property_options.h"
#include "engine/image/volume_serial.h"
#include "engine/writer/save_in_place.h"
#include "platform/file.h"
#include "support/failing_writes.h"
#include "support/scratch_dir.h"
#include "support/source_tree.h"
#include "support/tiny_iso.h"

namespace {

using testsupport::TinyIso;

// Fixed seeds give the same contents on every run, so both compare byte for byte after each
// reopen.
const std::string kBlocker = testsupport::PseudoRandomBytes(3000, 7);
const std::string kOther = testsupport::PseudoRandomBytes(9000, 8);

// Primary at 16, terminator at 17; BLOCKER.BIN's data at 18-19 (the sectors
// a Joliet descriptor and its terminator would need), the root at 22, and
// OTHER.BIN at 24-28.
TinyIso PrimaryOnly() {
  TinyIso iso(30);
  iso.Primary(16, 22, "INPLACE");
  iso.Terminator(17);
  iso.Put(18, 0, testsupport::Bytes(kBlocker.begin(), kBlocker.end()));
  iso.Put(24, 0, testsupport::Bytes(kOther.begin(), kOther.end()));
  iso.Directory(22, 22,
                {TinyIso::Record("BLOCKER.BIN;1", 18, uint32_t(kBlocker.size()), false),
                 TinyIso::Record("OTHER.BIN;1", 24, uint32_t(kOther.size()), false)});
  return iso;
}

class SaveInPlace : public ::testing::Test {
protected:
  // leading goes in front of the image bytes, the way a container's prefix would.
  void Write(const TinyIso &iso, const std::string &leading = "") {
    testsupport::WriteWholeFile(path, leading + std::string(iso.bytes.begin(), iso.bytes.end()));
  }
  // With a reader, the image is opened through it instead of directly from path.
  int Open(OrvekISOControl &image, OrvekFile *reader = nullptr) {
    return reader ? OpenImageFromReader(image, reader, path.c_str(), nullptr, nullptr)
                  : OpenImageInto(image, path.c_str(), 0, nullptr, nullptr);
  }
  OrvekISONodeFile *File(OrvekISOControl &image, const char *name) {
    return static_cast<OrvekISONodeFile *>(image.Root->FindChild(name));
  }
  std::string Data(OrvekISOControl &image, const char *name) {
    OrvekISONodeFile *file = File(image, name);
    if (!file)
      return "<missing>";
    std::string bytes(file->Size, '\0');
    return file->ReadData(bytes.data(), 0, file->Size) == 0 ? bytes : "<unreadable>";
  }
  std::string Sector(uint32_t s, const std::string &leading = "") {
    // Sector s is counted from the image's start, after any leading bytes.
    return testsupport::ReadWholeFile(path).substr(leading.size() + size_t(s) * 2048, 2048);
  }

  testsupport::ScratchDir dir;
  std::string path = dir / "image.iso";
};

TEST(RangesOverlap, ClosedRanges) {
  struct Case {
    uint32_t a, b, c, d;
    bool overlap;
  } cases[] = {{0, 0, 0, 0, true},    {5, 9, 9, 12, true}, {5, 9, 10, 12, false},
               {10, 12, 5, 9, false}, {3, 20, 7, 8, true}, {0, UINT32_MAX, UINT32_MAX, UINT32_MAX, true}};
  // Ranges are closed: ends that meet at 9 overlap, 9 and 10 don't, and an end of UINT32_MAX still
  // counts as meeting.
  for (const Case &c : cases)
    EXPECT_EQ(RangesOverlap(c.a, c.b, c.c, c.d), c.overlap) << c.a << "-" << c.b << " " << c.c << "-" << c.d;
}

TEST_F(SaveInPlace, FilesInARangeCountTheSectorBehindTheirData) {
  Write(PrimaryOnly());
  OrvekISOControl image;
  ASSERT_EQ(Open(image), 0) << image.LastErrorText;
  struct Case {
    uint32_t first, count;
    const char *names;
  } cases[] = {{18, 1, "BLOCKER.BIN "},
               {20, 1, "BLOCKER.BIN "},
               {21, 3, ""},
               {23, 1, ""},
               {29, 1, "OTHER.BIN "},
               {30, 1, ""},
               {16, 20, "BLOCKER.BIN OTHER.BIN "},
               {18, 0, ""}};
  // Each file also claims the sector right behind its data. BLOCKER.BIN, at 18-19, is found from
  // 20, and OTHER.BIN, at 24-28, from 29. The root at 22 and the free sectors 21 and 23 find
  // nothing, and a count of 0 finds nothing.
  for (const Case &c : cases) {
    _Array<OrvekISONodeObject *> list(512);
    image.CollectFilesInRange(image.Root, list, c.first, c.count);
    std::string names;
    for (OrvekISONodeObject *node : list)
      names += std::string(node->Name.GetData()) + " ";
    EXPECT_EQ(names, c.names) << c.first << "+" << c.count;
  }
}

TEST_F(SaveInPlace, AddingJolietMovesTheFileBehindTheTerminator) {
  Write(PrimaryOnly());
  OrvekISOControl image;
  ASSERT_EQ(Open(image), 0) << image.LastErrorText;
  // A Joliet descriptor needs sector 17 and moves the terminator to 18, where BLOCKER.BIN's data
  // starts, so that file must move.
  image.Joliet = 1;
  image.SetModified(1);
  ASSERT_EQ(image.SaveInPlace(nullptr, 0), 0) << image.LastErrorText;
  EXPECT_NE(File(image, "BLOCKER.BIN")->StartSector, 18u);
  // Types 1, 2 and 255 are primary, supplementary and terminator.
  EXPECT_EQ(Sector(16)[0], 1);
  EXPECT_EQ(Sector(17)[0], 2);
  EXPECT_EQ(Sector(18)[0], char(255));

  OrvekISOControl again;
  ASSERT_EQ(Open(again), 0) << again.LastErrorText;
  EXPECT_EQ(again.JolietPresent, 1);
  // Both the moved file and the untouched one read back whole.
  EXPECT_TRUE(Data(again, "BLOCKER.BIN") == kBlocker);
  EXPECT_TRUE(Data(again, "OTHER.BIN") == kOther);
}

TEST_F(SaveInPlace, BootFileAndJolietTakeFourDescriptorSectors) {
  Write(PrimaryOnly());
  OrvekISOControl image;
  ASSERT_EQ(Open(image), 0) << image.LastErrorText;
  const std::string boot = testsupport::PseudoRandomBytes(4096, 21);
  testsupport::WriteWholeFile(dir / "boot.img", boot);
  ASSERT_EQ(image.SetBootImage((dir / "boot.img").c_str(), 0, 0, 8), 0);
  image.Joliet = 1;
  // There is no SetModified call here: the new boot image and Joliet are enough for the save to
  // write the descriptors.
  ASSERT_EQ(image.SaveInPlace(nullptr, 0), 0) << image.LastErrorText;
  // Primary, boot record, Joliet and terminator fill 16-19, so both of BLOCKER.BIN's sectors, 18
  // and 19, are needed.
  const char types[] = {1, 0, 2, char(255)};
  for (uint32_t k = 0; k < 4; ++k)
    EXPECT_EQ(Sector(16 + k)[0], types[k]) << "sector " << 16 + k;
  OrvekISOControl again;
  ASSERT_EQ(Open(again), 0) << again.LastErrorText;
  EXPECT_TRUE(again.HasBootImage());
  EXPECT_TRUE(Data(again, "BLOCKER.BIN") == kBlocker);
}

TEST_F(SaveInPlace, FailedMoveFailsTheSaveAndLeavesTheFileWhereItWas) {
  Write(PrimaryOnly());
  const std::string before = testsupport::ReadWholeFile(path);
  OrvekISOControl image;
  // The image is read and written through a testsupport::FailingWrites reader, and the save below
  // is expected to fail.
  ASSERT_EQ(Open(image, new testsupport::FailingWrites(0)), 0) << image.LastErrorText;
  image.Joliet = 1;
  image.SetModified(1);
  EXPECT_NE(image.SaveInPlace(nullptr, 0), 0);
  // The node still names its old sector and the file's bytes are unchanged, so memory and file
  // agree after the failure.
  EXPECT_EQ(File(image, "BLOCKER.BIN")->StartSector, 18u);
  EXPECT_TRUE(testsupport::ReadWholeFile(path) == before);
}

TEST_F(SaveInPlace, ShorterLayoutCutsTheFileCountingLeadingBytes) {
  // Runs once with no prefix and once with 274432 bytes, exactly 134 sectors, in front of the
  // image.
  for (const std::string &leading : {std::string(), testsupport::PseudoRandomBytes(307200 - 32768, 3)}) {
    SCOPED_TRACE(leading.size());
    Write(PrimaryOnly(), leading);
    {
      OrvekISOControl image;
      ASSERT_EQ(Open(image), 0) << image.LastErrorText;
      // Removing OTHER.BIN, at 24-28, lets the layout end before the old 30 sectors.
      ASSERT_EQ(image.Root->RemoveChild(File(image, "OTHER.BIN")), 0);
      image.SetModified(1);
      ASSERT_EQ(image.SaveInPlace(nullptr, 0), 0) << image.LastErrorText;
      // The file is cut to the prefix plus the new volume, not to the volume alone.
      EXPECT_EQ(platform::FileSize(path), int64_t(leading.size()) + int64_t(image.VolumeSpaceSize) * 2048);
      // With OTHER.BIN's five sectors gone, the volume is shorter than the 30 sectors first
      // written.
      EXPECT_LT(image.VolumeSpaceSize, 30u);
    }
    EXPECT_EQ(testsupport::ReadWholeFile(path).substr(0, leading.size()), leading);
    OrvekISOControl again;
    ASSERT_EQ(Open(again), 0) << again.LastErrorText;
    EXPECT_TRUE(Data(again, "BLOCKER.BIN") == kBlocker);
    EXPECT_EQ(File(again, "OTHER.BIN"), nullptr);
  }
}

TEST_F(SaveInPlace, SavingTwiceWithoutReopening) {
  Write(PrimaryOnly());
  OrvekISOControl image;
  ASSERT_EQ(Open(image), 0) << image.LastErrorText;
  const std::string added = dir / "added.bin";
  const std::string bytes = testsupport::PseudoRandomBytes(40000, 12);
  testsupport::WriteWholeFile(added, bytes);
  // Round 0 saves without Joliet. Round 1 adds Joliet and a 40000-byte file to the same object,
  // with no reopen in between.
  for (int round = 0; round < 2; ++round) {
    image.Joliet = round;
    if (round == 1) {
      ASSERT_EQ(image.Root->AddPath(added.c_str(), nullptr), 0);
    }
    image.SetModified(1);
    ASSERT_EQ(image.SaveInPlace(nullptr, 0), 0) << "round " << round << ": " << image.LastErrorText;
  }
  OrvekISOControl again;
  ASSERT_EQ(Open(again), 0) << again.LastErrorText;
  EXPECT_EQ(again.JolietPresent, 1);
  EXPECT_TRUE(Data(again, "BLOCKER.BIN") == kBlocker);
  EXPECT_TRUE(Data(again, "OTHER.BIN") == kOther);
  EXPECT_TRUE(Data(again, "added.bin") == bytes);
}

TEST_F(SaveInPlace, SerialOptions) {
  struct Case {
    bool correct, keep;
    uint32_t wanted, opened, expect; // expect 0: whatever the descriptor sums to
  } cases[] = {{false, false, 0x11111111, 0, 0},
               {true, false, 0x12345678, 0, 0x12345678},
               {true, true, 0x12345678, 0xCAFEF00D, 0xCAFEF00D},
               {true, true, 0x12345678, 0, 0}};
  // PropertyOptions is global, so it is saved here and restored after the cases.
  const PropertyOptionSet saved = PropertyOptions;
  for (const Case &c : cases) {
    Write(PrimaryOnly());
    OrvekISOControl image;
    ASSERT_EQ(Open(image), 0) << image.LastErrorText;
    PropertyOptions.CorrectPrimarySerial = c.correct;
    PropertyOptions.KeepPrimaryAsOpened = c.keep;
    PropertyOptions.PrimarySerial = c.wanted;
    image.PrimarySerial = c.opened;
    image.Joliet = 0;
    image.SetModified(1);
    ASSERT_EQ(image.SaveInPlace(nullptr, 0), 0) << image.LastErrorText;
    const std::string primary = Sector(16);
    // The serial is recomputed from the whole written primary sector.
    const uint32_t serial = ComputeVolumeSerial(reinterpret_cast<const uint8_t *>(primary.data()), 2048);
    if (c.expect)
      EXPECT_EQ(serial, c.expect);
    else
      EXPECT_EQ(get_le32(reinterpret_cast<const uint8_t *>(primary.data()) + 2044), 0u); // not forced
  }
  PropertyOptions = saved;
}

TEST_F(SaveInPlace, NothingIsWrittenWhenThereIsNothingToDoOrNoWayToDoIt) {
  OrvekISOControl fresh;
  ASSERT_EQ(fresh.NewImage(), 0);
  fresh.SetModified(1);
  // A new image has no file to save into, so saving in place fails even when it is modified.
  EXPECT_EQ(fresh.SaveInPlace(nullptr, 0), ISO_ERR_FAILED);

  Write(PrimaryOnly());
  const std::string before = testsupport::ReadWholeFile(path);
  OrvekISOControl image;
  ASSERT_EQ(Open(image), 0) << image.LastErrorText;
  // An unmodified image returns 0 without writing.
  EXPECT_EQ(image.SaveInPlace(nullptr, 0), 0); // not modified
  image.SetModified(1);
  // A read-only reader makes the save refuse with ISO_ERR_WRITE_IMAGE and leave the file alone.
  image.Reader->ReadOnly = 1;
  EXPECT_EQ(image.SaveInPlace(nullptr, 0), ISO_ERR_WRITE_IMAGE);
  EXPECT_TRUE(testsupport::ReadWholeFile(path) == before);
  EXPECT_TRUE(Data(image, "OTHER.BIN") == kOther); // still readable
}

// The file at the image's name is no longer the one opened: another file
// moved into its place, or the same file written by another program. The
// save writes into neither and says why, naming it; a file moved into the
// place leaves the image reading the one it opened.
TEST_F(SaveInPlace, AFileReplacedOrChangedSinceTheOpenIsNeverWrittenInto) {
  for (const bool moved : {true, false}) {
    SCOPED_TRACE(moved ? "moved into place" : "written where it lies");
    Write(PrimaryOnly());
    const std::string opened = testsupport::ReadWholeFile(path);
    OrvekISOControl image;
    ASSERT_EQ(Open(image), 0) << image.LastErrorText;
    const std::string other(opened.size(), 'x');
    // In the moved case the name goes to a new file by rename. Otherwise the opened file itself is
    // overwritten with the same number of bytes.
    if (moved) {
      testsupport::WriteWholeFile(dir / "x.tmp", other);
      ASSERT_TRUE(platform::RenameFile(dir / "x.tmp", path));
    } else {
      testsupport::WriteWholeFile(path, other);
    }
    image.SetModified(1);
    EXPECT_EQ(image.SaveInPlace(nullptr, 0), ISO_ERR_IMAGE_REPLACED);
    EXPECT_EQ(image.LastErrorText, "'" + path +
                                       "' is no longer the file the image was opened from: it was replaced or "
                                       "changed since, and nothing was written into it");
    EXPECT_TRUE(testsupport::ReadWholeFile(path) == other);
    if (moved) {
      EXPECT_TRUE(Data(image, "OTHER.BIN") == kOther); // from the file it opened
    }
  }
}

// An ISO container that, as the save opens the image for writing, first
// has another file take the image's name.
class ReplacedAsOpenedForWriting : public OrvekISOFile {
public:
  ReplacedAsOpenedForWriting(std::string path, std::string bytes) : path_(std::move(path)), bytes_(std::move(bytes)) {}
  // The first open for "rb+" writes bytes_ to a .tmp file and renames it over the path before the
  // base class opens that path. Other modes and later opens pass straight through.
  bool Open(const char *path, const char *mode) override {
    if (std::string(mode) == "rb+" && !replaced_) {
      replaced_ = true;
      testsupport::WriteWholeFile(path_ + ".tmp", bytes_);
      EXPECT_TRUE(platform::RenameFile(path_ + ".tmp", path_));
    }
    return OrvekISOFile::Open(path, mode);
  }

private:
  std::string path_, bytes_;
  // Makes the replacement happen only once.
  bool replaced_ = false;
};

// Another file takes the image's name just as the save opens it for
// writing, after the save looked at what the name held: the save writes
// through the very file it looked at, never into the one now named so.
TEST_F(SaveInPlace, AFileReplacedAsTheSaveOpensItIsNeverWrittenInto) {
  Write(PrimaryOnly());
  // This is a valid image, so a write into the replacement could succeed and would show as a
  // change.
  const std::string other = testsupport::ReadWholeFile(path); // a copy: an image the save could write into
  OrvekISOControl image;
  ASSERT_EQ(Open(image, new ReplacedAsOpenedForWriting(path, other)), 0) << image.LastErrorText;
  image.Joliet = 1;
  image.SetModified(1);
  // The result isn't checked: whatever the save returns, the file now at path must stay as it was
  // written.
  image.SaveInPlace(nullptr, 0);
  EXPECT_TRUE(testsupport::ReadWholeFile(path) == other);
  EXPECT_TRUE(Data(image, "OTHER.BIN") == kOther); // from the file it opened
}

} // namespace
