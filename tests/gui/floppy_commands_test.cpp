// The floppy commands of the main window against an emulated drive (a disk
// image file named by ORVEK_FLOPPY): a disk read into a boot image from all
// three triggers, an image written onto the disk, the NT and 9x size rules,
// the error codes of a missing drive, an empty drive, a disk or file of the
// wrong size, a file that cannot be made and a disk that ends early, and a
// cancelled read.
// thread lane: the floppy routines run on a worker thread.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QToolButton>
#include <cstdlib>
#include <unistd.h>

#include "gui/dialogs/convert_progress_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "support/emulated_media.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::ScratchDir;
using testsupport::WriteWholeFile;

// 2,880 sectors of 512 bytes, the size both the emulated drive and the images are checked against.
constexpr size_t k144 = 1474560;

// Each byte depends on its index and on its sector number (i / 512), so a copy that is shifted,
// truncated or from another seed does not compare equal. For example, with seed 1, byte 513 is 1 +
// 3591 + 1 = 3593, which is 9 once cut to a char.
std::string DiskBytes(size_t size, char seed) {
  std::string bytes(size, 0);
  for (size_t i = 0; i < size; ++i)
    bytes[i] = char(seed + i * 7 + i / 512);
  return bytes;
}

// The progress form runs to its end.
void AnswerRun(testsupport::ScriptedUi &ui, const std::string &file) {
  // Queues the file dialog's answer before the progress form's, in the order the command asks
  // them; WaitForModalResult clicks nothing and lets the run finish.
  ui.FileAnswers.push_back(QString::fromStdString(file));
  ui.ModalAnswers.push_back(testsupport::WaitForModalResult);
}

// The two menu items and the tool button must each leave a byte-identical copy of the disk, and
// writing a different image must replace the drive file.
TEST(FloppyCommands, EachTriggerReadsTheDiskAndWriteTakesAnImageBack) {
  ScratchDir dir;
  const std::string disk = DiskBytes(k144, 1);
  WriteWholeFile(dir / "fd0.img", disk);
  const testsupport::EnvOverride floppy("ORVEK_FLOPPY", std::string(dir / "fd0.img").c_str());
  testsupport::MainWindowHarness h;
  TISOMakerForm &form = *h.Form;

  AnswerRun(h.Ui, dir / "menu.bif");
  form.MakeBootImageFromDisk1->trigger();
  AnswerRun(h.Ui, dir / "floppy.img");
  form.MakeFloppyDiskImage1->trigger();
  AnswerRun(h.Ui, dir / "button.bif");
  form.MakeBootImageToolButton->click();
  for (const char *made : {"menu.bif", "floppy.img", "button.bif"})
    EXPECT_TRUE(ReadWholeFile(dir / made) == disk) << made;
  // One progress form per trigger, and no message box means none of the three runs reported an
  // error.
  ASSERT_EQ(h.Ui.Modals.size(), 3u);
  EXPECT_EQ(h.Ui.Modals[0].Caption, "Make boot image file from disk ...");
  EXPECT_EQ(h.Ui.FileDialogs[0].Mode, vcl::FileDialogCall::Save);
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());

  // A different seed, so the drive file is seen to change only if the write really took place.
  const std::string image = DiskBytes(k144, 9);
  WriteWholeFile(dir / "new.img", image);
  AnswerRun(h.Ui, dir / "new.img");
  form.WriteFloppyDiskImage1->trigger();
  EXPECT_EQ(h.Ui.Modals.back().Caption, "Write floppy disk image onto floppy disk ...");
  EXPECT_EQ(h.Ui.FileDialogs.back().Mode, vcl::FileDialogCall::Open);
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  EXPECT_TRUE(ReadWholeFile(dir / "fd0.img") == image);

  // No file chosen: nothing runs.
  form.WriteFloppyDiskImage1->trigger();
  // Still the four earlier progress forms; the fifth trigger had no queued file answer.
  EXPECT_EQ(h.Ui.Modals.size(), 4u);
}

// The image is 1,474,561 bytes. On NT the write is refused and the drive file is left unchanged;
// under 9x only the first 1,474,560 bytes reach the disk.
TEST(FloppyCommands, OneByteTooLongIsRefusedOnNtButWrittenOn9x) {
  ScratchDir dir;
  WriteWholeFile(dir / "fd0.img", std::string(k144, 0));
  const testsupport::EnvOverride floppy("ORVEK_FLOPPY", std::string(dir / "fd0.img").c_str());
  const std::string image = DiskBytes(k144 + 1, 3);
  WriteWholeFile(dir / "long.img", image);
  testsupport::MainWindowHarness h;
  AnswerRun(h.Ui, dir / "long.img");
  h.Form->WriteFloppyDiskImage1->trigger();
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, "Invalid disk format!");
  EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
  EXPECT_TRUE(ReadWholeFile(dir / "fd0.img") == std::string(k144, 0));

  // Set after the window is built, so the test expects the OS rule to be read when the command
  // runs.
  const testsupport::EnvOverride os("ORVEK_OS", "9x");
  AnswerRun(h.Ui, dir / "long.img");
  h.Form->WriteFloppyDiskImage1->trigger();
  // Still one message box, because the 9x write adds none.
  EXPECT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_TRUE(ReadWholeFile(dir / "fd0.img") == image.substr(0, k144));
}

struct FailureCase {
  const char *name;
  const char *os;    // "nt" or "9x"
  int64_t diskBytes; // -1: no device at all
  bool read;         // read the disk (else write an image of 1.44 MB)
  bool badTarget;    // the file cannot be made (read) or opened (write)
  const char *text;
};

class FloppyFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FloppyFailures, ShowTheirCodeAndLeaveNoFile) {
  const FailureCase &c = GetParam();
  ScratchDir dir;
  const testsupport::EnvOverride os("ORVEK_OS", c.os);
  // With -1, fd0.img is never created, so the drive is missing; 0 makes an empty file, the "no
  // disk" cases.
  if (c.diskBytes >= 0)
    WriteWholeFile(dir / "fd0.img", std::string(size_t(c.diskBytes), 0));
  const testsupport::EnvOverride floppy("ORVEK_FLOPPY", std::string(dir / "fd0.img").c_str());
  if (!c.read)
    WriteWholeFile(dir / "in.img", std::string(k144, 1));
  testsupport::MainWindowHarness h;
  // A bad target points into the absent folder "missing", so it can be neither made nor opened.
  // Otherwise a read saves to out.img and a write takes in.img.
  const std::string file = c.badTarget ? dir / "missing/out.img" : c.read ? dir / "out.img" : dir / "in.img";
  AnswerRun(h.Ui, file);
  if (c.read)
    h.Form->MakeBootImageFromDisk1->trigger();
  else
    h.Form->WriteFloppyDiskImage1->trigger();
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, c.text);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Caption, "ERROR");
  // Only reads check that no output was left behind; writes produce no new file.
  if (c.read) {
    EXPECT_NE(access((dir / "out.img").c_str(), F_OK), 0) << "a file was made";
  }
}

// The lambda makes each case's name its test suffix. EmptyDrive9x shows that the same empty drive
// file gives a different message on 9x than on NT.
INSTANTIATE_TEST_SUITE_P(
    Codes, FloppyFailures,
    ::testing::Values(FailureCase{"NoDevice", "nt", -1, true, false, "ISO action is Failed"},
                      FailureCase{"NoDevice9x", "9x", -1, false, false, "ISO action is Failed"},
                      FailureCase{"NoDisk", "nt", 0, true, false, "No disk in driver"},
                      FailureCase{"NoDiskWrite", "nt", 0, false, false, "No disk in driver"},
                      FailureCase{"Disk720K", "nt", 737280, true, false, "Invalid disk format!"},
                      FailureCase{"Drive720K9x", "9x", 737280, true, false, "Invalid disk format!"},
                      FailureCase{"TargetNotMade", "nt", k144, true, true, "Unknown Error"},
                      FailureCase{"TargetNotMade9x", "9x", k144, true, true, "Unknown Error"},
                      FailureCase{"SourceNotOpened", "nt", k144, false, true, "Unknown Error"},
                      // An empty 1.44 MB drive on 9x: its first sector fails.
                      FailureCase{"EmptyDrive9x", "9x", 0, true, false, "Fail to read the ISO file"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FloppyCommands, DiskEndingEarlyFailsWithCode5AndKeepsTheOldFile) {
  ScratchDir dir;
  WriteWholeFile(dir / "fd0.img", DiskBytes(k144, 5));
  WriteWholeFile(dir / "out.bif", "old");
  const testsupport::EnvOverride floppy("ORVEK_FLOPPY", std::string(dir / "fd0.img").c_str());
  testsupport::MainWindowHarness h;
  // The hold stops the worker after 100 sectors (51,200 bytes) until Gate.Release is called.
  testsupport::ConvertProgressHold held(100 * 512);
  h.Ui.FileAnswers.push_back(QString::fromStdString(dir / "out.bif"));
  // This runs while the worker waits at the gate. The disk is cut to 200 sectors before release,
  // so the read later runs out of data.
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    held.Gate.WaitUntilArrived();
    // The disk goes short under the reader.
    EXPECT_EQ(truncate((dir / "fd0.img").c_str(), 200 * 512), 0);
    held.Gate.Release();
    return testsupport::WaitForModalResult(dialog);
  });
  h.Form->MakeBootImageFromDisk1->trigger();
  ASSERT_EQ(h.Ui.MessageBoxes.size(), 1u);
  EXPECT_EQ(h.Ui.MessageBoxes[0].Text, "Fail to read the ISO file");
  // The failed read must not touch an existing target file.
  EXPECT_EQ(ReadWholeFile(dir / "out.bif"), "old");
}

// A read cancelled at the hold keeps what it had written: exactly 100 sectors that match the start
// of the disk, with no error message.
TEST(FloppyCommands, CancelledReadLeavesAShorterFileAndNoMessage) {
  ScratchDir dir;
  const std::string disk = DiskBytes(k144, 7);
  WriteWholeFile(dir / "fd0.img", disk);
  const testsupport::EnvOverride floppy("ORVEK_FLOPPY", std::string(dir / "fd0.img").c_str());
  testsupport::MainWindowHarness h;
  testsupport::ConvertProgressHold held(100 * 512);
  h.Ui.FileAnswers.push_back(QString::fromStdString(dir / "out.bif"));
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    held.Gate.WaitUntilArrived();
    // Cancel is clicked before the gate opens, so the size check below expects the read to stop at
    // the held point.
    static_cast<TISOConvertProgressForm *>(dialog)->CancelBitBtn->click();
    held.Gate.Release();
    return testsupport::WaitForModalResult(dialog);
  });
  h.Form->MakeBootImageFromDisk1->trigger();
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  const std::string made = ReadWholeFile(dir / "out.bif");
  EXPECT_EQ(made.size(), 100u * 512);
  EXPECT_TRUE(made == disk.substr(0, made.size()));
}

} // namespace
