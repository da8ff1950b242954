// The volume-label entry and the serial number of a floppy image. A save
// whose label did not change writes the label entry back byte for byte (its
// times and attribute bits as another system wrote them); under
// SOURCE_DATE_EPOCH two new floppies, and what is saved from them, are the
// same byte for byte, as every other output of the programs is.
#include <gtest/gtest.h>

#include <cstdio>

#include "authoring/fat_test_helpers.h"
#include "support/emulated_media.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::RunPeer;
using testsupport::ScratchDir;
using testsupport::ShellQuote;
using testsupport::WriteWholeFile;

// The 32 bytes of the root entry that holds the volume label, found the way
// a checker finds it (the first live entry with the label bit).
std::string LabelEntry(const std::string &image) {
  const std::string bytes = ReadWholeFile(image);
  const uint32_t sector = uint8_t(bytes[11]) | uint8_t(bytes[12]) << 8;
  const uint32_t reserved = uint8_t(bytes[14]) | uint8_t(bytes[15]) << 8;
  const uint32_t perFat = uint8_t(bytes[22]) | uint8_t(bytes[23]) << 8;
  const uint32_t entries = uint8_t(bytes[17]) | uint8_t(bytes[18]) << 8;
  const size_t root = size_t(reserved + uint8_t(bytes[16]) * perFat) * sector;
  for (size_t at = root; at < root + entries * 32u && bytes[at] != 0; at += 32)
    if (uint8_t(bytes[at]) != 0xE5 && (uint8_t(bytes[at + 11]) & 0x08) && uint8_t(bytes[at + 11]) != 0x0F)
      return bytes.substr(at, 32);
  return "";
}

TEST(FatLabelEntry, UnchangedLabelKeepsItsEntryAndAChangedOneIsWritten) {
  testsupport::RequirePeer("mkfs.fat");
  testsupport::RequirePeer("fatlabel");
  testsupport::RequirePeer("mlabel");
  ScratchDir scratch;
  SetFloppyTempFolder(scratch.path().c_str());
  const std::string image = scratch / "labelled.img";
  RunPeer("mkfs.fat -C -n HOLIDAY " + ShellQuote(image) + " 1440 >/dev/null");
  // The entry as other systems leave it: archive bit beside the label bit,
  // and the times of its making.
  std::string bytes = ReadWholeFile(image);
  const std::string made = LabelEntry(image);
  ASSERT_EQ(made.substr(0, 11), "HOLIDAY    ");
  const size_t at = bytes.find(made, 512);
  ASSERT_NE(at, std::string::npos);
  bytes[at + 11] = 0x28;
  const unsigned char times[] = {0x5A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x00, 0x00, 0x77, 0x6B, 0x8E, 0x57};
  for (size_t k = 0; k < sizeof times; ++k)
    bytes[at + 13 + k] = char(times[k]);
  WriteWholeFile(image, bytes);
  const std::string before = LabelEntry(image);

  WriteWholeFile(scratch / "note.txt", "a note");
  {
    OrvekFATControl fat;
    ASSERT_EQ(fat.Open(image.c_str()), 0);
    EXPECT_STREQ(fat.VolumeLabel.GetData(), "HOLIDAY");
    OrvekDIObject *node = nullptr;
    ASSERT_EQ(fat.Root->FolderOperation(3, (scratch / "note.txt").c_str(), &node), 0);
    ASSERT_EQ(fat.SaveAs((scratch / "saved.img").c_str(), nullptr, 0), 0);
  }
  const std::string saved = scratch / "saved.img";
  EXPECT_TRUE(LabelEntry(saved) == before);
  EXPECT_EQ(fattest::FsckComplaints(saved), "");
  EXPECT_EQ(RunPeer("fatlabel " + ShellQuote(saved)), "HOLIDAY\n");
  EXPECT_NE(fattest::Mtools("mlabel", saved, "-s ::").find("HOLIDAY"), std::string::npos);
  EXPECT_EQ(fattest::Mtools("mtype", saved, "::/note.txt"), "a note");

  // A new label is a new entry, and the peers read it.
  {
    OrvekFATControl fat;
    ASSERT_EQ(fat.Open(saved.c_str()), 0);
    fat.VolumeLabel.Assign("TRIP");
    ASSERT_EQ(fat.SaveAs((scratch / "renamed.img").c_str(), nullptr, 0), 0);
  }
  const std::string renamed = scratch / "renamed.img";
  EXPECT_EQ(LabelEntry(renamed).substr(0, 12), std::string("TRIP       \x08", 12));
  EXPECT_EQ(RunPeer("fatlabel " + ShellQuote(renamed)), "TRIP\n");
  EXPECT_EQ(fattest::FsckComplaints(renamed), "");
}

TEST(FatSerial, NewFloppiesUnderSourceDateEpochAreTheSame) {
  testsupport::RequirePeer("minfo");
  ScratchDir scratch;
  SetFloppyTempFolder(scratch.path().c_str());
  const testsupport::EnvOverride epoch("SOURCE_DATE_EPOCH", "1700000000");
  WriteWholeFile(scratch / "file.txt", "same bytes");
  std::string saved[2], serial[2];
  for (int run = 0; run < 2; ++run) {
    OrvekFATControl fat;
    ASSERT_EQ(fat.NewImage(0), 0);
    OrvekDIObject *node = nullptr;
    ASSERT_EQ(fat.Root->FolderOperation(3, (scratch / "file.txt").c_str(), &node), 0);
    const std::string path = scratch / ("run" + std::to_string(run) + ".img");
    ASSERT_EQ(fat.SaveAs(path.c_str(), nullptr, 0), 0);
    saved[run] = ReadWholeFile(path);
    const std::string info = fattest::Mtools("minfo", path, "::");
    const size_t found = info.find("serial number: ");
    ASSERT_NE(found, std::string::npos) << info;
    serial[run] = info.substr(found + 15, 8);
    EXPECT_EQ(fattest::FsckComplaints(path), "");
  }
  // The seconds of the epoch in the high bits, no sub-second part.
  const uint32_t expected = uint32_t(uint64_t(1700000000) << 20);
  char text[9];
  std::snprintf(text, sizeof text, "%08X", expected);
  EXPECT_EQ(serial[0], text);
  EXPECT_EQ(serial[1], text);
  EXPECT_TRUE(saved[0] == saved[1]);
}

} // namespace
