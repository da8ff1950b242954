// A save in place by vesk walked over every one of its writes: run under
// strace, the save meets a full disk, an I/O error or a kill at that write.
// Whatever the write, every reader finds the old tree whole or the new one
// whole (a file whose data lay over the UDF anchor places included, plain
// or stored in several extents), a raw BIN keeps every sector's EDC and ECC
// valid and its Form 2 sectors as they were, the UDF anchors at 256 and at
// the end name the same descriptors, and a save that failed says so and
// exits non-zero; one that left the old tree in force gave the image back
// byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/open_image.h"
#include "platform/byte_order.h"
#include "support/image_files.h"
#include "support/mpeg_fixtures.h"
#include "support/multi_extent_iso.h"
#include "support/peer_tools.h"
#include "support/raw_sector_check.h"
#include "support/raw_track.h"
#include "support/saved_image.h"
#include "support/scratch_dir.h"
#include "support/source_tree.h"
#include "support/vesk_runner.h"

namespace {

using Files = std::map<std::string, std::string>;
using testsupport::RunPeer;
using testsupport::ShellQuote;

constexpr size_t kRawSector = 2352;

enum class Made {
  Genisoimage,    // genisoimage -R -J of BIG.BIN, whose data lies over sectors 256 and 512
  GenisoimageUdf, // genisoimage -R -J -udf of BIG.BIN
  MultiExtent,    // B.BIN in two extents, over sector 256 and over 512
  Mode1Bin,       // a Mode 1/2352 BIN of a genisoimage image
  VideoCdBin,     // vcdimager's Video CD
};

struct WalkCase {
  const char *name;
  Made made;
  std::vector<std::string> args; // behind the image's name; n1.txt lies beside it
};

const WalkCase kCases[] = {
    {"GenisoimageGivenUdf", Made::Genisoimage, {"-py", "-a", "n1.txt", "-au"}},
    {"MultiExtentGivenUdf", Made::MultiExtent, {"-py", "-a", "n1.txt", "-au"}},
    {"GenisoimageUdf", Made::GenisoimageUdf, {"-py", "-a", "n1.txt"}},
    {"Mode1Bin", Made::Mode1Bin, {"-py", "-a", "n1.txt"}},
    {"VideoCdBin", Made::VideoCdBin, {"-py", "-a", "n1.txt"}},
};

struct Fault {
  const char *name;
  const char *inject; // strace's inject action
  bool killed;
  size_t parts; // the ctest cases its walk goes in: a kill has the peers read every stop
};

const Fault kFaults[] = {
    {"FullDisk", "error=ENOSPC", false, 1},
    {"IoError", "error=EIO", false, 1},
    {"Kill", "signal=KILL", true, 3},
};

// One ctest case, so that the cases of the slow walks run side by side: an
// image, the fault met at its save's writes, and of those writes every
// fault.parts-th from the part-th (counting from 0).
struct WalkParam {
  WalkCase image;
  Fault fault;
  size_t part;
};

void PrintTo(const WalkParam &p, std::ostream *out) {
  *out << p.image.name << ", " << p.fault.name << ", part " << p.part + 1 << " of " << p.fault.parts;
}

std::vector<WalkParam> WalkParams() {
  std::vector<WalkParam> params;
  for (const WalkCase &image : kCases)
    for (const Fault &fault : kFaults)
      for (size_t part = 0; part < fault.parts; ++part)
        params.push_back({image, fault, part});
  return params;
}

// What each reader finds in the image, by reader.
using Readings = std::map<std::string, Files>;

class SaveInPlaceWriteWalk : public ::testing::TestWithParam<WalkParam> {
protected:
  static const WalkCase &Case() { return GetParam().image; }

  void SetUp() override {
    for (const char *peer : {"strace", "genisoimage", "xorriso", "bsdtar"})
      testsupport::RequirePeer(peer);
    testsupport::WriteWholeFile(dir / "n1.txt", "added by the save\n");
    const std::string source = dir / "source";
    RunPeer("mkdir -p " + ShellQuote(source));
    switch (Case().made) {
    case Made::Genisoimage:
    case Made::GenisoimageUdf:
      kept = testsupport::PseudoRandomBytes(1100000, 62);
      testsupport::WriteWholeFile(source + "/BIG.BIN", kept);
      RunPeer(std::string("genisoimage -quiet -R -J ") + (Case().made == Made::GenisoimageUdf ? "-udf " : "") + "-o " +
              ShellQuote(image) + " " + ShellQuote(source));
      break;
    case Made::MultiExtent: {
      testsupport::MultiExtentIsoOptions options;
      options.firstExtent = 254;  // 254-256
      options.secondExtent = 511; // 511-512
      options.sectors = 520;
      testsupport::MakeMultiExtentIso(options).Save(image);
      kept = testsupport::MultiExtentFileBytes();
      break;
    }
    case Made::Mode1Bin: {
      image = dir / "k.bin";
      kept = testsupport::PseudoRandomBytes(300000, 63);
      testsupport::WriteWholeFile(source + "/DATA.BIN", kept);
      RunPeer("genisoimage -quiet -R -J -o " + ShellQuote(dir / "plain.iso") + " " + ShellQuote(source));
      const std::string iso = testsupport::ReadWholeFile(dir / "plain.iso");
      testsupport::WriteWholeFile(image, testsupport::RawDataSectors({iso.begin(), iso.end()}, 0, 1));
      raw = true;
      break;
    }
    case Made::VideoCdBin: {
      testsupport::RequirePeer("vcdimager");
      testsupport::RequirePeer("ffmpeg");
      const testsupport::PeerVideoCd disc = testsupport::MakePeerVideoCd(dir.path());
      image = disc.bin; // its Form 2 sectors are checked as they are
      raw = true;
      break;
    }
    }
    original = testsupport::ReadWholeFile(image);
    ASSERT_FALSE(original.empty());
    testsupport::WriteWholeFile(dir / "original", original);
  }

  // Runs vesk with the case's arguments under strace, with inject (none
  // when empty) on its writes. Returns the shell's exit status and vesk's
  // output; *writes gets the number of writes it made.
  std::string RunTraced(const std::string &inject, std::string *out, size_t *writes = nullptr) {
    std::string command = "cd " + ShellQuote(dir.path()) +
                          " && ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq -o " +
                          ShellQuote(writes ? dir / "trace" : "/dev/null") + " -e trace=pwrite64";
    if (!inject.empty())
      command += " -e inject=pwrite64:" + inject;
    command += " " + ShellQuote(testsupport::VeskPath()) + " " + ShellQuote(image);
    for (const std::string &arg : Case().args)
      command += " " + ShellQuote(arg);
    command += " >" + ShellQuote(dir / "out") + " 2>&1; echo $?";
    std::string status = RunPeer("sh -c " + ShellQuote(command));
    status.erase(std::remove(status.begin(), status.end(), '\n'), status.end());
    *out = testsupport::ReadWholeFile(dir / "out");
    if (writes) {
      const std::string trace = testsupport::ReadWholeFile(dir / "trace");
      *writes = 0;
      for (size_t at = trace.find("pwrite64("); at != std::string::npos; at = trace.find("pwrite64(", at + 1))
        ++*writes;
    }
    return status;
  }

  // The image's files as the engine reads them, and as xorriso and bsdtar
  // extract them (from a BIN, its user data).
  Readings Read(const std::string &tag) {
    Readings readings;
    OrvekISOControl opened;
    if (OpenImageInto(opened, image.c_str(), 0, nullptr, nullptr) == 0)
      readings["engine"] = testsupport::ReadImageFiles(opened);
    std::string plain = image;
    if (raw) {
      plain = dir / "user.iso";
      EXPECT_TRUE(testsupport::UserDataOfBin(image, plain));
    }
    for (const std::string &peer : Readers())
      if (peer != "engine")
        readings[peer] = testsupport::ExtractWith(peer, plain, dir / (tag + "-" + peer));
    RunPeer("rm -rf " + ShellQuote(dir / tag) + "-*");
    return readings;
  }

  // Every raw sector verifies (Mode 1, or Mode 2 of either form), and no
  // Form 2 sector changed.
  void ExpectWholeSectors() {
    const std::string bytes = testsupport::ReadWholeFile(image);
    ASSERT_EQ(bytes.size() % kRawSector, 0u);
    std::vector<size_t> broken;
    for (size_t k = 0; k * kRawSector < bytes.size(); ++k) {
      const auto *sector = reinterpret_cast<const uint8_t *>(bytes.data() + k * kRawSector);
      if (!(sector[15] == 1 ? testsupport::Mode1SectorVerifies(sector) : testsupport::Mode2SectorVerifies(sector)))
        broken.push_back(k);
    }
    EXPECT_EQ(broken, std::vector<size_t>{});
    EXPECT_EQ(testsupport::ChangedForm2Sectors(dir / "original", image), std::vector<size_t>{});
  }

  // The main and reserve sequences that the UDF anchor at sector names
  // (16 bytes), or nothing when no anchor lies there.
  static std::string AnchorExtents(const std::string &bytes, size_t sector) {
    if ((sector + 1) * 2048 > bytes.size())
      return "";
    const auto *anchor = reinterpret_cast<const uint8_t *>(bytes.data() + sector * 2048);
    if (get_le16(anchor) != 2 || get_le32(anchor + 12) != sector)
      return "";
    return bytes.substr(sector * 2048 + 16, 16);
  }

  // Who reads the image: the engine, and the peers but for a Video CD,
  // whose Form 2 file they cannot read from its user data.
  std::vector<std::string> Readers() const {
    if (Case().made == Made::VideoCdBin)
      return {"engine"};
    return {"engine", "xorriso", "bsdtar"};
  }

  bool HoldsKept(const Files &files) const {
    return std::any_of(files.begin(), files.end(), [this](const auto &file) { return file.second == kept; });
  }

  testsupport::ScratchDir dir;
  std::string image = dir / "k.iso";
  std::string original, kept; // the image's bytes, and a file kept through the save (none: not checked)
  bool raw = false;
};

TEST_P(SaveInPlaceWriteWalk, EveryWriteStoppedLeavesTheOldTreeOrTheNew) {
  ASSERT_FALSE(HasFatalFailure());
  const Readings before = Read("before");
  std::string out;
  size_t writes = 0;
  ASSERT_EQ(RunTraced("", &out, &writes), "0") << out;
  ASSERT_GT(writes, 0u);
  const Readings after = Read("after");
  const std::string saved = testsupport::ReadWholeFile(image);
  if (raw)
    ExpectWholeSectors();
  for (const Readings *readings : {&before, &after})
    for (const std::string &reader : Readers()) {
      ASSERT_TRUE(readings->count(reader)) << reader;
      EXPECT_TRUE(kept.empty() || HoldsKept(readings->at(reader))) << reader;
    }
  for (const std::string &reader : Readers())
    ASSERT_NE(before.at(reader), after.at(reader)) << reader << ": the save changes nothing";

  const Fault &fault = GetParam().fault;
  for (size_t n = 1 + GetParam().part; n <= writes; n += fault.parts) {
    SCOPED_TRACE(std::string(fault.name) + " at write " + std::to_string(n) + " of " + std::to_string(writes));
    testsupport::WriteWholeFile(image, original);
    const std::string status = RunTraced(std::string(fault.inject) + ":when=" + std::to_string(n), &out);
    EXPECT_NE(status, "0") << out;
    if (!fault.killed) {
      const size_t saving = out.find("Saving '" + image + "':");
      EXPECT_TRUE(saving != std::string::npos && out.find("ok", saving + image.size()) == std::string::npos) << out;
    }
    // An image as it was before or after the uninjected save reads as then.
    const std::string bytes = testsupport::ReadWholeFile(image);
    Readings got = bytes == original ? before : bytes == saved ? after : Read("got");
    bool old = true;
    for (const std::string &reader : Readers()) {
      const Files &files = got[reader];
      EXPECT_TRUE(files == before.at(reader) || files == after.at(reader)) << reader << " finds neither tree";
      old = old && files == before.at(reader);
    }
    if (raw && bytes != original)
      ExpectWholeSectors();
    // The anchor at 256 and the one at the end name the same sequences.
    if (!raw) {
      const std::string first = AnchorExtents(bytes, 256), last = AnchorExtents(bytes, bytes.size() / 2048 - 1);
      EXPECT_TRUE(first.empty() || last.empty() || first == last) << "the UDF anchors disagree";
    }
    if (old && !fault.killed) {
      EXPECT_TRUE(bytes == original) << "the failed save was not undone";
    }
    if (HasFailure())
      return; // one stop's report says it; the others would repeat it
  }
}

INSTANTIATE_TEST_SUITE_P(Images, SaveInPlaceWriteWalk, ::testing::ValuesIn(WalkParams()), [](const auto &info) {
  const WalkParam &p = info.param;
  std::string name = std::string(p.image.name) + "_" + p.fault.name;
  if (p.fault.parts > 1)
    name += "Part" + std::to_string(p.part + 1) + "Of" + std::to_string(p.fault.parts);
  return name;
});

} // namespace
