// OrvekISOControl::SaveAs as a client sees it: the order of the callback
// codes, files placed by the client (also beyond 4 GiB), the copy of an
// unchanged image file, saving onto the file the image is read from, a
// failed save that leaves the target alone, identical and shared data
// stored once, large disk files with their padding, reproducible output
// and the PSP layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/image/Torvekisomemmgr.h"
#include "platform/byte_order.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/Torvekisoobjfile.h"
#include "engine/image/Torvekisoobjtree.h"
#include "engine/image/open_image.h"
#include "engine/writer/Torvekoutputcontrol.h"
#include "platform/work_file.h"
#include "support/peer_tools.h"
#include "support/saved_image.h"
#include "support/scratch_dir.h"
#include "support/source_tree.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadWholeFile;

// One callback invocation as the client saw it: the code and its two arguments, kept so order and
// values can be checked afterwards.
struct Call {
  int code;
  uintptr_t a, b;
};

// A client that records every call and, when asked to, places files itself.
struct Client {
  std::vector<Call> calls;
  // While this is off, every code is only recorded and answered with 0.
  bool placeFiles = false;
  uint32_t placeAt = 0; // first sector of the files it places
  std::vector<_SECTOR_EXTENT *> extents;

  // control is the running OrvekOuputControl and user is the Client itself. Every call is recorded
  // before anything else, so the order in calls is the order of the calls.
  static int Callback(void *control, uintptr_t user, int code, uintptr_t a, uintptr_t b) {
    auto *self = reinterpret_cast<Client *>(user);
    self->calls.push_back({code, a, b});
    if (!self->placeFiles)
      return 0;
    auto *run = static_cast<OrvekOuputControl *>(control);
    // The test whose client answers SAVE_HANDLED here is the one that expects SAVE_PLACE_FILE
    // calls. A client answering 0 sees none.
    if (code == SAVE_RESERVE_FIXED)
      return SAVE_HANDLED;
    if (code == SAVE_PLACE_FILE) {
      auto *place = reinterpret_cast<_FILE_PLACEMENT *>(b);
      // Sizes are rounded up to whole sectors: a 3003-byte file needs (3003 + 2047) / 2048 = 2,
      // and a 1-byte file needs 1.
      const uint32_t sectors = (place->Size + 2047) / 2048;
      _SECTOR_EXTENT *extent = nullptr;
      if (run->Allocator->AllocateAt(&extent, self->placeAt, sectors, true) != 0)
        return 0;
      place->Extent = extent;
      place->StartSector = self->placeAt;
      // The next file placed starts right after this one's last sector.
      self->placeAt += sectors;
      return SAVE_HANDLED;
    }
    return 0;
  }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const Call &c : calls)
      codes.push_back(c.code);
    return codes;
  }
};

class SaveAs : public ::testing::Test {
protected:
  std::string MakeFile(const std::string &name, const std::string &bytes) {
    // Files go under src/, creating any subdirectories the name holds, so Build sees exactly the
    // files made.
    const std::string path = dir / ("src/" + name);
    fs::create_directories(fs::path(path).parent_path());
    testsupport::WriteWholeFile(path, bytes);
    return path;
  }
  // An image of the files made so far.
  void Build(OrvekISOControl &image) { ASSERT_EQ(testsupport::BuildImageOfTree(image, dir / "src"), 0); }
  // Saves an image of the files made so far at path, then opens it into opened.
  void SaveAndOpen(const std::string &path, OrvekISOControl &opened) {
    {
      // The building image lives only in this block, so it is gone before the saved file is
      // opened.
      OrvekISOControl image;
      Build(image);
      ASSERT_EQ(image.SaveAs(path.c_str(), nullptr, 0), 0);
    }
    ASSERT_EQ(OpenImageInto(opened, path.c_str(), 0, nullptr, nullptr), 0);
  }
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    // Only the directory's top level is searched, for names that platform::IsWorkFileName accepts.
    for (const auto &entry : fs::directory_iterator(dir.path()))
      if (platform::IsWorkFileName(entry.path().filename().string()))
        names.push_back(entry.path().string());
    return names;
  }
  testsupport::ScratchDir dir;
};

TEST_F(SaveAs, CallbackCodesComeInTheirOrder) {
  MakeFile("a.txt", "alpha");
  MakeFile("sub/b.txt", std::string(5000, 'b'));
  OrvekISOControl image;
  Build(image);
  Client client;
  ASSERT_EQ(image.SaveAs((dir / "out.iso").c_str(), Client::Callback, uintptr_t(&client)), 0);
  const std::vector<int> codes = client.Codes();
  // Progress, reserve, output-done and finished must all be there before their places are checked.
  ASSERT_GE(codes.size(), 4u);
  EXPECT_EQ(codes[0], SAVE_PROGRESS);
  EXPECT_EQ(client.calls[0].a, 16u);
  EXPECT_EQ(codes[1], SAVE_RESERVE_FIXED);
  // A plain save ends with SAVE_OUTPUT_DONE and then SAVE_FINISHED. The client-placed save below
  // ends in SAVE_LAYOUT_END instead.
  EXPECT_EQ(codes[codes.size() - 2], SAVE_OUTPUT_DONE);
  EXPECT_EQ(codes.back(), SAVE_FINISHED);
  bool nullStage = false;
  for (const Call &c : client.calls) {
    EXPECT_NE(c.code, SAVE_PLACE_FILE);
    EXPECT_NE(c.code, SAVE_LAYOUT_END);
    if (c.code == SAVE_PROGRESS) {
      EXPECT_LE(c.a, c.b);
    }
    // At least one SAVE_STAGE call must carry 0 as its first argument.
    nullStage |= c.code == SAVE_STAGE && c.a == 0;
  }
  EXPECT_TRUE(nullStage);
  // The output holds exactly VolumeSpaceSize sectors of 2048 bytes.
  EXPECT_EQ(fs::file_size(dir / "out.iso"), uint64_t(image.VolumeSpaceSize) * 2048);
}

// A client places the data of every file past 4 GiB; the image is that
// long, and a peer reads the files back from there.
TEST_F(SaveAs, ClientPlacesFilesBeyondFourGiB) {
  testsupport::RequirePeer("xorriso");
  // Stops the test here if RequirePeer recorded a fatal failure.
  ASSERT_FALSE(HasFatalFailure());
  const std::string bytes = std::string(3000, 'x') + "end";
  MakeFile("far.bin", bytes);
  MakeFile("near.txt", "n");
  OrvekISOControl image;
  Build(image);
  Client client;
  client.placeFiles = true;
  client.placeAt = 2400000; // 4.9 GB
  const std::string out = dir / "big.iso";
  ASSERT_EQ(image.SaveAs(out.c_str(), Client::Callback, uintptr_t(&client)), 0) << image.LastErrorText;
  int placed = 0;
  for (const Call &c : client.calls)
    placed += c.code == SAVE_PLACE_FILE;
  // There are two calls, one for each of the two files.
  EXPECT_EQ(placed, 2);
  // With the client placing files, the last code is SAVE_LAYOUT_END, not SAVE_FINISHED.
  EXPECT_EQ(client.Codes().back(), SAVE_LAYOUT_END);
  // 2400000 sectors of 2048 bytes make 4,915,200,000 bytes, past the 4,294,967,296 of 4 GiB, so
  // the file must reach beyond that.
  EXPECT_GT(fs::file_size(out), uint64_t(2400000) * 2048);
  const std::string target = dir / "x";
  testsupport::RunPeer("xorriso -osirrox on -indev " + testsupport::ShellQuote(out) + " -extract / " +
                       testsupport::ShellQuote(target) + " >/dev/null 2>&1");
  EXPECT_EQ(ReadWholeFile(target + "/far.bin"), bytes);
  EXPECT_EQ(ReadWholeFile(target + "/near.txt"), "n");
}

TEST_F(SaveAs, UnchangedIsoFileIsCopied) {
  MakeFile("a.txt", "alpha");
  const std::string first = dir / "first.iso";
  OrvekISOControl opened;
  SaveAndOpen(first, opened);
  Client client;
  const std::string copy = dir / "copy.iso";
  ASSERT_EQ(opened.SaveAs(copy.c_str(), Client::Callback, uintptr_t(&client)), 0);
  // An unchanged opened image is copied. The only callback is one progress call reporting all
  // UsedSectors as done.
  ASSERT_EQ(client.calls.size(), 1u);
  EXPECT_EQ(client.calls[0].code, SAVE_PROGRESS);
  EXPECT_EQ(client.calls[0].a, opened.UsedSectors.load());
  EXPECT_EQ(client.calls[0].b, opened.UsedSectors.load());
  EXPECT_EQ(ReadWholeFile(copy), ReadWholeFile(first));
  // Onto itself: nothing to copy, nothing lost.
  const std::string before = ReadWholeFile(first);
  EXPECT_EQ(opened.SaveAs(first.c_str(), nullptr, 0), 0);
  EXPECT_EQ(ReadWholeFile(first), before);
}

TEST_F(SaveAs, SavingOntoTheSourceKeepsItsData) {
  // 700004 bytes over 342 sectors, which the new save must carry over from the file it overwrites.
  const std::string big = std::string(700000, 'q') + "tail";
  MakeFile("big.dat", big);
  const std::string path = dir / "image.iso";
  OrvekISOControl opened;
  SaveAndOpen(path, opened);
  ASSERT_EQ(opened.Root->AddPath(MakeFile("added.txt", "new").c_str(), nullptr), 0);
  ASSERT_EQ(opened.SaveAs(path.c_str(), nullptr, 0), 0) << opened.LastErrorText;
  // No work file is left beside the image after the save succeeds.
  EXPECT_TRUE(Leftovers().empty());
  OrvekISOControl reopened;
  // The result must open with our own reader too, not only with xorriso.
  ASSERT_EQ(OpenImageInto(reopened, path.c_str(), 0, nullptr, nullptr), 0);
  const auto files = testsupport::ExtractWith("xorriso", path, dir / "x");
  EXPECT_EQ(files.at("/big.dat"), big);
  EXPECT_EQ(files.at("/added.txt"), "new");
}

TEST_F(SaveAs, UnreadableDiskFileFailsAndLeavesTheTargetAlone) {
  MakeFile("good.txt", "good");
  const std::string doomed = MakeFile("doomed.txt", "gone soon");
  OrvekISOControl image;
  Build(image);
  // The file vanishes after the tree was built, so the save only finds out when it reads the data.
  fs::remove(doomed);
  const std::string target = dir / "target.iso";
  testsupport::WriteWholeFile(target, "previous contents");
  Client client;
  EXPECT_EQ(image.SaveAs(target.c_str(), Client::Callback, uintptr_t(&client)), ISO_ERR_OPEN_FILE);
  // The failed save leaves the earlier target bytes untouched and removes its work files.
  EXPECT_EQ(ReadWholeFile(target), "previous contents");
  EXPECT_TRUE(Leftovers().empty());
  ASSERT_FALSE(client.calls.empty());
  const Call &last = client.calls.back();
  EXPECT_EQ(last.code, SAVE_ERROR);
  EXPECT_EQ(last.a, uintptr_t(ISO_ERR_OPEN_FILE));
  // The SAVE_ERROR call passes the error code in a and the failing node in b.
  EXPECT_STREQ(reinterpret_cast<OrvekISONodeObject *>(last.b)->Name.GetData(), "doomed.txt");
  // Without a target before, none after.
  EXPECT_NE(image.SaveAs((dir / "fresh.iso").c_str(), nullptr, 0), 0);
  // When the target did not exist before, the failed save leaves none behind.
  EXPECT_FALSE(fs::exists(dir / "fresh.iso"));
}

TEST_F(SaveAs, LargeDiskFilesAreWholeAndTheirLastSectorIsZeroPadded) {
  // Sizes around the copy chunk: whole chunks, a chunk and a bit, and an odd
  // tail, with small files written before and after them.
  const std::vector<std::pair<std::string, size_t>> sizes = {{"a_small.txt", 10},
                                                             {"b_exact.dat", 3u << 20},
                                                             {"c_odd.dat", (5u << 20) / 2 + 777},
                                                             {"d_just.dat", (1u << 20) + 1},
                                                             {"e_small.txt", 3000}};
  std::map<std::string, std::string> made;
  for (size_t k = 0; k < sizes.size(); ++k) {
    std::string bytes(sizes[k].second, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = char((i * 131 + k * 7 + i / 4093) & 0xFF);
    made["/" + sizes[k].first] = bytes;
    MakeFile(sizes[k].first, bytes);
  }
  const std::string path = dir / "large.iso";
  OrvekISOControl image;
  Build(image);
  ASSERT_EQ(image.SaveAs(path.c_str(), nullptr, 0), 0);
  const std::string saved = ReadWholeFile(path);
  for (const auto &[name, size] : sizes) {
    const uint64_t start = uint64_t(image.Root->FindChild(name.c_str())->PlacedSector) * 2048;
    // end is the end of the last sector. c_odd.dat's 2622217 bytes fill 1281 sectors, ending at
    // 2623488, so 1271 padding bytes must be zero. b_exact.dat has no padding and compares two
    // empty strings.
    const uint64_t end = (start + size + 2047) / 2048 * 2048;
    ASSERT_LE(end, saved.size()) << name;
    EXPECT_EQ(saved.substr(start + size, end - start - size), std::string(end - start - size, '\0')) << name;
  }
  const auto files = testsupport::ExtractWith("xorriso", path, dir / "x");
  for (const auto &[name, bytes] : made)
    EXPECT_TRUE(files.at(name) == bytes) << name;
}

TEST_F(SaveAs, IdenticalAndSharedDataIsStoredOnce) {
  const std::string same = std::string(300000, 's');
  MakeFile("one.dat", same);
  MakeFile("two.dat", same);
  MakeFile("other.dat", std::string(300000, 't'));
  const std::string first = dir / "first.iso";
  OrvekISOControl image;
  Build(image);
  // With ShareSameFiles on, files with identical contents are given one place.
  image.ShareSameFiles = 1;
  ASSERT_EQ(image.SaveAs(first.c_str(), nullptr, 0), 0);
  const auto sector = [](OrvekISOControl &of, const char *name) { return of.Root->FindChild(name)->PlacedSector; };
  EXPECT_EQ(sector(image, "one.dat"), sector(image, "two.dat"));
  EXPECT_NE(sector(image, "one.dat"), sector(image, "other.dat"));

  // Opened again, the two records share one extent; a new save keeps that.
  OrvekISOControl opened;
  ASSERT_EQ(OpenImageInto(opened, first.c_str(), 0, nullptr, nullptr), 0);
  // Marked modified so the save lays the image out again instead of copying the opened file.
  opened.SetModified(1);
  ASSERT_EQ(opened.SaveAs((dir / "second.iso").c_str(), nullptr, 0), 0);
  EXPECT_EQ(sector(opened, "one.dat"), sector(opened, "two.dat"));
  // Storing two.dat's 300000 bytes again would add 147 sectors. The limit allows less than one
  // sector more than the first image.
  EXPECT_LT(fs::file_size(dir / "second.iso"), fs::file_size(first) + 2048);
  const auto files = testsupport::ExtractWith("xorriso", dir / "second.iso", dir / "x");
  EXPECT_EQ(files.at("/two.dat"), same);
}

TEST_F(SaveAs, SavesAreReproducibleWithASourceDateEpoch) {
  MakeFile("a.txt", "alpha");
  MakeFile("deep/er/b.bin", std::string(70000, 'b'));
  // The same epoch is used for both builds so their time stamps agree. It is cleared afterwards so
  // it reaches no other test.
  setenv("SOURCE_DATE_EPOCH", "1600000000", 1);
  std::vector<std::string> images;
  for (const char *name : {"one.iso", "two.iso"}) {
    OrvekISOControl image;
    Build(image);
    image.RockRidge = 1;
    ASSERT_EQ(image.SaveAs((dir / name).c_str(), nullptr, 0), 0);
    images.push_back(ReadWholeFile(dir / name));
  }
  unsetenv("SOURCE_DATE_EPOCH");
  // The two separately built Rock Ridge images must match byte for byte.
  EXPECT_TRUE(images[0] == images[1]);
}

TEST_F(SaveAs, PspImagesCarryTheirMarks) {
  MakeFile("EBOOT.BIN", "boot");
  OrvekISOControl image;
  Build(image);
  image.Psp = 1;
  image.Udf = 1; // switched off by the PSP layout
  const std::string out = dir / "psp.iso";
  ASSERT_EQ(image.SaveAs(out.c_str(), nullptr, 0), 0) << image.LastErrorText;
  const std::string bytes = ReadWholeFile(out);
  // Sectors 14 and 15 are filled with spaces.
  EXPECT_EQ(bytes.substr(14 * 2048, 4096), std::string(4096, ' '));
  const std::string pvd = bytes.substr(16 * 2048, 2048);
  // The system identifier at offset 8 and the application identifier at 574 both start with "PSP
  // GAME ". "CD-XA001" sits at 1024, in the application use area.
  EXPECT_EQ(pvd.substr(8, 9), "PSP GAME ");
  EXPECT_EQ(pvd.substr(574, 9), "PSP GAME ");
  EXPECT_EQ(pvd.substr(1024, 8), "CD-XA001");
  EXPECT_EQ(bytes[17 * 2048], char(255)); // no Joliet descriptor: the terminator follows
  // The PSP layout has cleared the caller's Udf and left no Joliet tree.
  EXPECT_EQ(image.Udf, 0);
  EXPECT_EQ(image.JolietPresent, 0);
}

// A provider that serves `bytes` (the node's ProviderData points at them),
// or fails every read when they are empty.
int ServeBytes(OrvekISONodeFile *node, uint32_t offset, void *buffer, uint32_t count, uint32_t *out) {
  const auto *bytes = reinterpret_cast<const std::string *>(node->ProviderData);
  // A null buffer marks an open or close call. Open reports the size, or 100 when there are no
  // bytes so the failing case still has data to read. Any other offset with a null buffer returns
  // 1.
  if (!buffer) {
    if (offset == PROVIDER_OPEN)
      *out = uint32_t(bytes->empty() ? 100 : bytes->size());
    return offset == PROVIDER_OPEN || offset == PROVIDER_CLOSE ? 0 : 1;
  }
  if (bytes->empty())
    return 1;
  *out = std::min<uint32_t>(count, uint32_t(bytes->size()) - offset);
  std::memcpy(buffer, bytes->data() + offset, *out);
  return 0;
}

TEST_F(SaveAs, ProviderDataIsWrittenAndAFailingProviderFailsTheSave) {
  // 3 MiB of pseudo-random bytes plus "tail" makes 3145732 bytes, not a whole number of sectors.
  const std::string served = testsupport::PseudoRandomBytes(3 << 20, 9) + "tail";
  const std::string failing;
  for (const std::string *bytes : {&served, &failing}) {
    OrvekISOControl image;
    ASSERT_EQ(image.NewImage(), 0);
    _FIND_DATA record;
    record.FileName = "made.bin";
    record.FileSizeLow = 1; // the provider's own size counts
    OrvekISONodeFile *node = nullptr;
    ASSERT_EQ(image.Root->AddVirtualFile(&record, &node), 0);
    node->Provider = ServeBytes;
    node->ProviderData = uintptr_t(bytes);
    const std::string out = dir / "provided.iso";
    const int saved = image.SaveAs(out.c_str(), nullptr, 0);
    if (bytes->empty()) {
      // The failing reads surface as ISO_ERR_READ from the save.
      EXPECT_EQ(saved, ISO_ERR_READ);
      continue;
    }
    ASSERT_EQ(saved, 0) << image.LastErrorText;
    // The node's size came from the provider's open call, not from the 1 in the record.
    EXPECT_EQ(node->Size, served.size());
    EXPECT_TRUE(testsupport::ExtractWith("xorriso", out, dir / "x").at("/made.bin") == served);
  }
}

TEST_F(SaveAs, FreeSpaceIsCheckedOnTheTargetsFileSystem) {
  OrvekISOControl image;
  // Checked for a file that does not exist yet: a request of 1 passes, and one of 2^62 is reported
  // as ISO_ERR_DISK_FULL.
  EXPECT_EQ(image.CheckFreeDiskSpace((dir / "new.iso").c_str(), 1), 0);
  EXPECT_EQ(image.CheckFreeDiskSpace((dir / "new.iso").c_str(), uint64_t(1) << 62), ISO_ERR_DISK_FULL);
}

uint32_t Le32(const std::string &bytes, size_t at) {
  // Reads the little-endian half of an ISO 9660 both-endian field, which stores that half first.
  return get_le32(reinterpret_cast<const uint8_t *>(bytes.data()) + at);
}

// The Video CD builder's part: on SAVE_OUTPUT_DONE it reads the track list
// and patches each listed record through the control.
int PatchTracks(void *control, uintptr_t user, int code, uintptr_t, uintptr_t) {
  if (code != SAVE_OUTPUT_DONE)
    return 0;
  auto *run = static_cast<OrvekOuputControl *>(control);
  auto *rows = reinterpret_cast<std::vector<_VIRTUAL_OBJECT_CONTROL> *>(user);
  for (const _VIRTUAL_OBJECT_CONTROL &row : run->VcdTracks) {
    rows->push_back(row);
    uint8_t size[8];
    // A both-endian 123456 is written over the data length field, which starts 10 bytes into each
    // listed record.
    put_both32(size, 123456);
    run->WriteAt(size, row.IsoPosition + 10, sizeof size);
  }
  return 0;
}

TEST_F(SaveAs, VideoCdTracksAreListedForTheClientToPatch) {
  MakeFile("avseq01.dat", std::string(10000, 'v'));
  MakeFile("other.txt", "o");
  OrvekISOControl image;
  Build(image);
  OrvekISONodeObject *track = image.Root->FindChild("avseq01.dat");
  track->VcdTrack = 1;
  track->XaForm = 2;
  std::vector<_VIRTUAL_OBJECT_CONTROL> rows;
  const std::string out = dir / "vcd.iso";
  ASSERT_EQ(image.SaveAs(out.c_str(), PatchTracks, uintptr_t(&rows)), 0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Node, track);
  // The save wrote the track with size 0 and extent 0, leaving both for the client to patch.
  EXPECT_EQ(track->Size, 0u);
  const std::string bytes = ReadWholeFile(out);
  const size_t iso = rows[0].IsoPosition, joliet = rows[0].JolietPosition;
  // The identifier's length is at byte 32 of the record and its text starts at byte 33.
  EXPECT_EQ(bytes.substr(iso + 33, uint8_t(bytes[iso + 32])), "AVSEQ01.DAT;1");
  EXPECT_EQ(Le32(bytes, iso + 2), 0u);
  EXPECT_EQ(Le32(bytes, iso + 10), 123456u); // the client's patch reached the file
  // The Joliet record keeps the lower case, as two-byte big-endian characters.
  EXPECT_EQ(bytes.substr(joliet + 33, 4), std::string("\0a\0v", 4));
}

// Every directory record of images with the longest names, CD-XA fields and
// Rock Ridge areas stays within 254 bytes, is even and ends in its sector.
TEST_F(SaveAs, EveryRecordFitsItsSector) {
  // 196 + 4 gives 200 characters, and below a 150-character directory sits a 199-character file,
  // so the longest names meet each level and option.
  MakeFile(std::string(196, 'f') + ".txt", "long");
  MakeFile(std::string(150, 'g') + "/" + std::string(199, 'h'), "deep");
  for (int level = 0; level <= 2; ++level)
    for (int flags = 0; flags < 4; ++flags) {
      OrvekISOControl image;
      Build(image);
      image.IsoLevel = level;
      image.RockRidge = flags & 1;
      if (flags & 2)
        testsupport::SetXaForm(image, 1);
      const std::string out = dir / "fit.iso";
      ASSERT_EQ(image.SaveAs(out.c_str(), nullptr, 0), 0);
      const std::string bytes = ReadWholeFile(out);
      for (int tree = 0; tree < 2; ++tree) {
        // The root directory record of the descriptors at sectors 16 and 17 sits at byte 156. Its
        // extent and size start the walk.
        const size_t descriptor = (16 + tree * 1) * 2048;
        std::vector<std::pair<uint32_t, uint32_t>> pending{
            {Le32(bytes, descriptor + 156 + 2), Le32(bytes, descriptor + 156 + 10)}};
        while (!pending.empty()) {
          const auto [extent, size] = pending.back();
          pending.pop_back();
          for (size_t at = size_t(extent) * 2048, end = at + size; at < end;) {
            const uint8_t length = uint8_t(bytes[at]);
            if (length == 0) {
              // A zero length means the rest of the sector is unused, so the walk jumps to the
              // next sector's start: from 4100, for example, to 6144.
              at = (at / 2048 + 1) * 2048;
              continue;
            }
            EXPECT_LE(length, 254) << level << flags;
            EXPECT_EQ(length % 2, 0) << level << flags;
            EXPECT_EQ(at / 2048, (at + length - 1) / 2048) << "record crosses a sector";
            const uint8_t identifier = uint8_t(bytes[at + 33]);
            // Records with the directory flag (value 2) are walked too. The exception is the self
            // and parent entries, whose one-byte identifier is 0 or 1.
            if ((bytes[at + 25] & 2) && !(uint8_t(bytes[at + 32]) == 1 && identifier <= 1))
              pending.push_back({Le32(bytes, at + 2), Le32(bytes, at + 10)});
            at += length;
          }
        }
      }
    }
}

} // namespace
