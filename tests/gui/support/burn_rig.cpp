/*
 * Runs burn-dialog tests against one emulated recorder. BurnRig writes a drives file describing
 * that recorder into its scratch folder and points the device layer at it through environment
 * overrides. It makes blank media with the emudisc tool and starts or stops the layer around them.
 * The order matters: the drives file must be written before StartLayer, because the layer reads it
 * only when it starts. The free functions drive the dialogs: they press a button, spin the event
 * loop until the form is Idle, and report the ended thread's result. BurnDialogAnswer and
 * BurnWithoutSaving queue that same sequence as a scripted modal answer.
 */
#include "gui/support/burn_rig.h"

#include <QCoreApplication>
#include <QThread>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>

#include "engine/device/drive_list.h"
#include "engine/device/mmc_read.h"
#include "engine/device/mmc_toc.h"
#include "engine/device/mmc_unit.h"
#include "gui/burn/av_burn_form_base.h"
#include "gui/burn/burn_thread.h"
#include "gui/burn/iso_burn_cd_form.h"
#include "gui/main/Torvekisoform.h"
#include "gui/support/scripted_ui.h"
#include "gui/vcl/modal_result.h"
#include "support/emudisc_tool.h"
#include "support/peer_tools.h"

namespace testsupport {

// dir is declared before drives_, so the scratch folder already exists when its drives.txt path is
// taken here; reordering the members would break this. Each override sets one variable: the drives
// file path, a sleep scale of "0" and the OS "nt".
BurnRig::BurnRig()
    : drives_("ORVEK_DRIVES", (dir / "drives.txt").c_str()), sleep_("ORVEK_SLEEP_SCALE", "0"), os_("ORVEK_OS", "nt") {}

// StopLayer checks started_, so a rig that never started the layer leaves it alone.
BurnRig::~BurnRig() { StopLayer(); }

std::string BurnRig::NewMedium(const std::string &profile, const std::string &toggles) {
  // The folder name depends only on the profile, so two calls with the same profile in one rig get
  // the same path.
  const std::string medium = dir / ("m-" + profile);
  RunPeer(ShellQuote(EmudiscToolPath()) + " new " + ShellQuote(medium) + " --profile " + profile + " >/dev/null");
  // The drives file is rewritten before StartLayer so that a first start reads this medium. If the
  // layer is already running, StartLayer does nothing, and the new file is read only after a
  // StopLayer and StartLayer.
  UseMedium(medium, toggles);
  StartLayer();
  return medium;
}

void BurnRig::UseMedium(const std::string &medium, const std::string &toggles) {
  // One line describes the single drive; toggles are appended unquoted, so they must already be in
  // the file's key=value form.
  WriteWholeFile(dir / "drives.txt", "vendor=ORVEK product=\"EMU WRITER\" medium=\"" + medium + "\" " + toggles + "\n");
}

void BurnRig::StartLayer() {
  // started_ makes repeated calls initialize the layer only once; StopLayer resets it so a later
  // start initializes again.
  if (!started_)
    InitDeviceLayer();
  started_ = true;
}

void BurnRig::StopLayer() {
  if (started_)
    ShutdownDeviceLayer();
  started_ = false;
}

std::string BurnRig::ProtocolLog(const std::string &medium) const { return ReadWholeFile(medium + "/protocol.log"); }

std::string BurnRig::Dump(const std::string &medium, const std::string &how) {
  const std::string out = dir / "dump.out";
  // The old output is removed first, so a dump that writes nothing cannot return the contents of
  // an earlier dump.
  std::remove(out.c_str());
  RunPeer(ShellQuote(EmudiscToolPath()) + " dump " + ShellQuote(medium) + " " + how + " --out " + ShellQuote(out));
  return ReadWholeFile(out);
}

std::string BurnRig::Info(const std::string &medium) {
  return RunPeer(ShellQuote(EmudiscToolPath()) + " info " + ShellQuote(medium));
}

std::string BurnRig::PeerOnDrive(const std::string &command) {
  const std::string tool = EmudiscToolPath(); // <build>/tools/emudisc/orvek-emudisc
  // The build root is the tool path cut at its last "/tools/". For example,
  // /b/tools/emudisc/orvek-emudisc gives /b/tests/preload/liborvek_fake_sr.so.
  const std::string preload = tool.substr(0, tool.rfind("/tools/")) + "/tests/preload/liborvek_fake_sr.so";
  // 2>&1 folds the command's error output into the returned text, so failures show up in what the
  // test compares.
  return RunPeer("cd " + ShellQuote(dir.path()) + " && env LD_PRELOAD=" + ShellQuote(preload) +
                 " ORVEK_FAKE_SR_FIRST=7 " + command + " 2>&1");
}

void BurnRig::CloseTray() {
  _Array<_CDC_CDROM_INFO> list;
  GetDriveList(list);
  for (const _CDC_CDROM_INFO &drive : list) {
    // Every listed drive is handled, although the rig configures only one.
    StartStopUnit(drive.handle, 0);
    // The drive reports the newly loaded medium once (unit attention), as
    // a real one does; that report is taken here.
    for (int i = 0; i < 3; ++i) {
      uint8_t ready = 0;
      if (TestUnitReady(drive.handle, ready) && ready)
        break;
    }
  }
}

void WaitUntilIdle(TISOBurnCDForm &form) {
  // This polls with no time limit: a run that never ends hangs here. The 1 ms sleep keeps the loop
  // from spinning between event batches.
  while (!form.Idle) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  // One more pass delivers events posted while the run was ending.
  QCoreApplication::processEvents();
}

bool BurnRig::ReadCdBack(std::vector<uint32_t> &starts, std::string &sectors) {
  CloseTray();
  ScanDrives();
  _Array<_CDC_CDROM_INFO> drives(28);
  // Exactly one drive is required; with none or several, ok is false and drive stays null. The &&
  // chain below then never uses the null drive.
  bool ok = GetDriveList(drives) && drives.GetCount() == 1;
  _CDC_HANDLE1 *drive = ok ? drives[0].handle : nullptr;
  uint8_t first = 0, last = 0;
  _Array<_CDC_TOC_DESC> toc(16);
  uint32_t lastLba = 0, blockLength = 0;
  ok = ok && ReadTocEntries(drive, first, last, toc) && ReadCapacity(drive, lastLba, blockLength);
  // Both outputs are cleared even when a step failed, so callers never see stale data.
  starts.clear();
  sectors.clear();
  if (ok) {
    for (const _CDC_TOC_DESC &entry : toc)
      starts.push_back(entry.start_lba);
    // ReadCapacity reports the last LBA, so the lead-out starts one block after it. For example,
    // lastLba 44 gives end 45 and a buffer of 45 raw sectors.
    const uint32_t end = lastLba + 1; // the lead-out
    starts.push_back(end);
    sectors.assign(size_t(end) * kRawSectorBytes, '\0');
    for (uint32_t at = 0; ok && at < end;) {
      // Reads take at most 20 sectors each. With end 45 the chunks are 0–19, 20–39 and 40–44, and
      // the loop stops at the first failed read.
      const uint32_t n = std::min<uint32_t>(20, end - at);
      ok = ReadCDRaw(drive, at, n, sectors.data() + size_t(at) * kRawSectorBytes, n * kRawSectorBytes);
      at += n;
    }
  }
  // The drives are released on every path after ScanDrives, whether or not the reads worked.
  ReleaseDrives();
  return ok;
}

void WaitUntilIdle(TAvBurnForm &form) {
  while (!form.Idle) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  QCoreApplication::processEvents();
}

int BurnAvDialogAndClose(QDialog *dialog, const AvBurnSeen &seen) {
  auto *form = dynamic_cast<TAvBurnForm *>(dialog);
  EXPECT_NE(form, nullptr);
  if (form == nullptr)
    return 0;
  if (seen.Label)
    *seen.Label = form->discLabel->text();
  EXPECT_FALSE(form->BurnBitBtn->isEnabled()); // no speed chosen yet
  form->SpeedComboBox->setFocus();
  // One Down key moves the combo box from no choice to the first speed, which is what enables
  // Burn.
  QTest::keyClick(form->SpeedComboBox, Qt::Key_Down);
  EXPECT_EQ(form->SpeedComboBox->currentIndex(), 0);
  EXPECT_TRUE(form->BurnBitBtn->isEnabled());
  QTest::mouseClick(form->BurnBitBtn, Qt::LeftButton);
  WaitUntilIdle(*form);
  if (seen.Caption)
    *seen.Caption = form->windowTitle();
  // After a run the form is expected back at its idle height with its progress bar hidden.
  EXPECT_EQ(form->height(), TAvBurnForm::kIdleHeight);
  EXPECT_TRUE(form->ExtractProgressBar->isHidden());
  EXPECT_EQ(form->CloseBitBtn->text(), "&Close");
  QTest::mouseClick(form->CloseBitBtn, Qt::LeftButton);
  return form->GetModalResult();
}

namespace {

int RunButton(TISOBurnCDForm &form, void (TISOBurnCDForm::*click)()) {
  (form.*click)();
  // A form still Idle right after the click started no run, so there is no thread result to wait
  // for.
  if (form.Idle)
    return -1;
  WaitUntilIdle(form);
  // EndedThread can be null after a run; that also counts as -1.
  return form.EndedThread ? int(form.EndedThread->Result) : -1;
}

} // namespace

int RunBurnButton(TISOBurnCDForm &form) { return RunButton(form, &TISOBurnCDForm::BurnBitBtnClick); }
int RunEraseButton(TISOBurnCDForm &form) { return RunButton(form, &TISOBurnCDForm::EraseBitBtnClick); }

std::function<int(QDialog *)> BurnDialogAnswer(int &result, std::function<void(TISOBurnCDForm &)> before) {
  // result is captured by reference, so the caller's int must outlive the queued answer. before is
  // copied into the answer.
  return [&result, before](QDialog *dialog) {
    auto *form = dynamic_cast<TISOBurnCDForm *>(dialog);
    EXPECT_NE(form, nullptr);
    if (form == nullptr)
      return int(vcl::mrCancel);
    // The drive change is applied first so that the speed list is filled before index 0 is chosen.
    form->DriverComboBoxChange();
    form->SpeedComboBox->setCurrentIndex(0);
    if (before)
      before(*form);
    result = RunBurnButton(*form);
    // The answer is mrOk whatever the burn returned; the burn's own outcome goes only to result.
    return int(vcl::mrOk);
  };
}

int BurnWithoutSaving(TISOMakerForm &window, ScriptedUi &ui) {
  int result = -1;
  ui.ModalAnswers.push_back(BurnDialogAnswer(result));
  EXPECT_NE(window.BurnCurrentButton, nullptr);
  if (window.BurnCurrentButton)
    window.BurnCurrentButton->click();
  // result is read as soon as click returns, so it holds the run's result only if the queued
  // answer ran during the click; otherwise it stays -1.
  return result;
}

} // namespace testsupport
