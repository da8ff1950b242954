// Tools > BIN to ISO of a bare BIN of 2^31 sectors whose volume is followed
// by a hole, on a file system that does not report holes (as NFSv3 and many
// FUSE mounts answer): what the BIN would lose can only be told by reading
// every sector, which would hold the window for hours. The look runs with a
// gauge and Cancel instead; Cancel stops it, no output file is made, no
// message is shown, and the converter dialog stays open with its names.
// thread lane: the look runs on the progress form's thread.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

#include "gui/dialogs/convert_progress_form.h"
#include "gui/dialogs/convertor_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/form_helpers.h"
#include "gui/support/gui_fixtures.h"
#include "platform/file.h"
#include "platform/sector_geometry.h"
#include "support/raw_track.h"
#include "support/scratch_dir.h"
#include "support/tiny_iso.h"

namespace {

// Holes reported as data for as long as the object lives.
struct NoHoleReports {
  NoHoleReports() { platform::PretendNoHoleReports(true); }
  ~NoHoleReports() { platform::PretendNoHoleReports(false); }
};

TEST(ConvertLongLook, CancelStopsTheLookThroughAHugeBinAndNothingIsWritten) {
  testsupport::ScratchDir dir;
  testsupport::TinyIso iso(40);
  iso.Primary(16, 18);
  iso.Terminator(17);
  const std::string bin = dir / "huge.bin", output = dir / "huge.iso";
  testsupport::WriteWholeFile(bin, testsupport::RawDataSectors(iso.bytes, 0, 1));
  std::filesystem::resize_file(bin, (uint64_t(1) << 31) * kRawSectorBytes);
  NoHoleReports pretend;
  testsupport::MainWindowHarness h;
  // Held once the look has read its first sectors past the volume.
  testsupport::ConvertProgressHold held(40 + 64);
  bool looked = false;
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    auto *form = static_cast<TISOConvertorForm *>(dialog);
    form->show();
    QTest::keyClicks(form->SrcFileEdit, QString::fromStdString(bin));
    QTest::keyClicks(form->DstFileEdit->lineEdit(), QString::fromStdString(output));
    QTest::mouseClick(form->ConvertBitBtn, Qt::LeftButton);
    // Cancelled, the look leaves the dialog open to choose again.
    EXPECT_TRUE(looked);
    EXPECT_EQ(form->GetModalResult(), vcl::mrNone);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->SrcFileEdit->text(), QString::fromStdString(bin));
    return int(vcl::mrCancel);
  });
  h.Ui.ModalAnswers.push_back([&](QDialog *dialog) {
    auto *form = static_cast<TISOConvertProgressForm *>(dialog);
    held.Gate.WaitUntilArrived();
    looked = true;
    QTest::mouseClick(form->CancelBitBtn, Qt::LeftButton);
    held.Gate.Release();
    return testsupport::WaitForModalResult(form);
  });
  h.Form->BINtoISO1->trigger();
  EXPECT_TRUE(looked);
  EXPECT_TRUE(h.Ui.ModalAnswers.empty());
  EXPECT_TRUE(h.Ui.MessageBoxes.empty());
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_EQ(testsupport::NamesIn(dir.path()).size(), 1u); // the BIN alone
}

} // namespace
