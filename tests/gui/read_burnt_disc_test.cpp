// A DVD+R grown in two sessions by growisofs on the emulated recorder (as it
// burns a /dev/srN drive, through the test preload library), read through
// the window's read form into an ISO image: the image holds the last
// session's tree, with the first session's files, as isoinfo and 7z list
// and extract it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <filesystem>

#include "engine/device/drive_list.h"
#include "gui/dialogs/cdrom_progress_form.h"
#include "gui/dialogs/iso_sel_session_form.h"
#include "gui/dialogs/make_from_cdrom_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/gui_fixtures.h"
#include "support/emudisc_tool.h"
#include "support/fake_sr.h"
#include "support/peer_tools.h"
#include "support/scratch_dir.h"

using testsupport::ReadWholeFile;
using testsupport::RunPeer;
using testsupport::ShellQuote;
using testsupport::WriteWholeFile;

TEST(ReadBurntDisc, TwoSessionDvdPlusRReadIntoIsoHoldsTheLastSessionsTree) {
  for (const char *peer : {"growisofs", "isoinfo", "7z"})
    testsupport::RequirePeer(peer);
  ASSERT_FALSE(HasFatalFailure());
  testsupport::ScratchDir dir;
  std::filesystem::create_directories(dir / "src");
  std::filesystem::create_directories(dir / "more/deeper");
  std::string big(300000, '\0');
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = char(i * 7 + i / 251);
  WriteWholeFile(dir / "src/big.bin", big);
  WriteWholeFile(dir / "src/small.txt", "first session\n");
  WriteWholeFile(dir / "more/later.txt", "a later session\n");
  WriteWholeFile(dir / "more/deeper/note.txt", std::string(70000, 'n'));
  WriteWholeFile(dir / "drives", "vendor=ORVEK product=\"EMU WRITER\" medium=medium\n");
  RunPeer(ShellQuote(testsupport::EmudiscToolPath()) + " new " + ShellQuote(dir / "medium") +
          " --profile dvd+r --capacity 100000 >/dev/null");
  testsupport::RunWithFakeSr(dir.path(), dir / "drives", "growisofs -Z /dev/sr7 -R -J -quiet src");
  testsupport::RunWithFakeSr(dir.path(), dir / "drives", "growisofs -M /dev/sr7 -R -J -quiet more");

  setenv("ORVEK_DRIVES", (dir / "drives").c_str(), 1);
  ASSERT_EQ(InitDeviceLayer(), 256);
  ReleaseDrives();
  const std::string out = dir / "disc.iso";
  {
    testsupport::MainWindowHarness harness;
    harness.Ui.ModalAnswers.push_back([&out](QDialog *form) {
      auto *dialog = static_cast<TISOMakeFromCDRomForm *>(form);
      dialog->DriverComboBox->setCurrentIndex(dialog->DriverComboBox->findText("EMU WRITER", Qt::MatchContains));
      dialog->FormatComboBox->setCurrentIndex(0);
      dialog->FormatComboBoxChange();
      dialog->ISONameEdit->setText(QString::fromStdString(out));
      return dialog->OKBitBtn->isEnabled() ? vcl::mrOk : vcl::mrCancel;
    });
    // The progress form, and inside its run the question which session of
    // the several on the disc to copy: the last.
    const auto answer = [](QDialog *form) {
      if (auto *chooser = dynamic_cast<TISOSelSessionForm *>(form)) {
        QTreeWidget *rows = chooser->TrkListView;
        rows->setCurrentItem(rows->topLevelItem(rows->topLevelItemCount() - 1));
        chooser->OkBtnClick();
        return chooser->GetModalResult();
      }
      auto *progress = dynamic_cast<TISOCDRomProgressForm *>(form);
      while (progress != nullptr && !progress->Finished) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::usleep(200);
      }
      return progress != nullptr ? progress->GetModalResult() : int(vcl::mrCancel);
    };
    harness.Ui.ModalAnswers.push_back(answer);
    harness.Ui.ModalAnswers.push_back(answer);
    harness.Form->MakeISOfromCDROM1Click();
    for (const auto &box : harness.Ui.MessageBoxes)
      EXPECT_EQ(box.Caption, "Information") << box.Text.toStdString();
  }
  ShutdownDeviceLayer();
  unsetenv("ORVEK_DRIVES");

  ASSERT_TRUE(std::filesystem::exists(out));
  // xorriso is left out: it refuses any later session that growisofs makes
  // (its volume size counts the session only, and libisofs then finds the
  // Rock Ridge continuation areas "mislocated"), on the disc as in a copy.
  for (const std::string &listing : {RunPeer("isoinfo -R -f -i " + ShellQuote(out)), RunPeer("7z l " + ShellQuote(out))})
    for (const char *name : {"big.bin", "small.txt", "later.txt", "note.txt"})
      EXPECT_NE(listing.find(name), std::string::npos) << name;
  RunPeer("7z x -y -o" + ShellQuote(dir / "out") + " " + ShellQuote(out) + " >/dev/null");
  EXPECT_TRUE(ReadWholeFile(dir / "out/big.bin") == big);
  EXPECT_EQ(ReadWholeFile(dir / "out/later.txt"), "a later session\n");
  EXPECT_EQ(ReadWholeFile(dir / "out/deeper/note.txt"), std::string(70000, 'n'));
}
