#pragma once
// Burns through the burn dialog on the emulated recorder, for the tests of
// the windowed program: a scratch folder with a drives file, blank media
// made by orvek-emudisc, the device layer started over them, and a run of
// the dialog's Burn or Erase button to its end handler.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/emulated_media.h"
#include "support/scratch_dir.h"

class QDialog;
class QString;
class TISOBurnCDForm;
class TISOMakerForm;
class TAvBurnForm;

namespace testsupport {

class ScriptedUi;

class BurnRig {
public:
  BurnRig();
  // Stops the device layer when it was started.
  ~BurnRig();

  // A blank medium of the profile (cd-r, cd-rw, dvd-r, dvd-rw, dvd+r,
  // dvd+rw) in the one emulated drive, with the drive's fault toggles
  // ("long_write=3", "refuse_mode_select", ...); starts the device layer
  // once. Returns the medium folder.
  std::string NewMedium(const std::string &profile, const std::string &toggles = "");
  // Puts another medium folder in the drive (the drives file is rewritten;
  // the layer reads it at its next start, so call before StartLayer).
  void UseMedium(const std::string &medium, const std::string &toggles = "");
  void StartLayer();
  void StopLayer();
  // The recorder's protocol log ("" when the burns were clean).
  std::string ProtocolLog(const std::string &medium) const;
  // orvek-emudisc dump of the medium (how: "--session 1", "--track 1", ...).
  std::string Dump(const std::string &medium, const std::string &how = "--session 1");
  // orvek-emudisc info of the medium.
  std::string Info(const std::string &medium);
  // Runs a shell command in the scratch folder with the emulated drive shown
  // as /dev/sr7 by the preload library; its output with errors.
  std::string PeerOnDrive(const std::string &command);
  // Closes the tray again after a run ejected it (as a person would).
  void CloseTray();
  // Reads the CD in the drive through the device layer (the tray closed
  // first): the TOC's track starts followed by the lead-out, and every raw
  // 2352-byte sector before the lead-out. False when a step failed.
  bool ReadCdBack(std::vector<uint32_t> &starts, std::string &sectors);

  ScratchDir dir;

private:
  EnvOverride drives_;
  EnvOverride sleep_;
  EnvOverride os_;
  bool started_ = false;
};

// Presses Burn (or Erase) on a made dialog and runs the event loop until
// the run's end handler has run; returns the thread's result (-1 when the
// button did not start a run).
int RunBurnButton(TISOBurnCDForm &form);
int RunEraseButton(TISOBurnCDForm &form);
// The scripted answer to the burn dialog shown modally (Burn without
// saving): the drive and its first speed chosen, then before (when given:
// what a test looks at or does first, Erase among it), Burn run to its end
// with its result put in result.
std::function<int(QDialog *)> BurnDialogAnswer(int &result, std::function<void(TISOBurnCDForm &)> before = nullptr);
// Clicks the window's "Burn the current image without saving" with
// BurnDialogAnswer queued on ui; the run's result, -1 when Burn started
// no run.
int BurnWithoutSaving(TISOMakerForm &window, ScriptedUi &ui);
// Runs the event loop until the dialog is idle again.
void WaitUntilIdle(TISOBurnCDForm &form);
void WaitUntilIdle(TAvBurnForm &form);

// What a Video CD or audio CD burn dialog showed around its burn.
struct AvBurnSeen {
  QString *Label = nullptr;   // the disc label when the dialog came up
  QString *Caption = nullptr; // the caption after the run
};
// The answer to a Video CD or audio CD burn dialog shown modally: the first
// speed chosen by keyboard, Burn clicked, the run waited for, Close
// clicked; the modal result.
int BurnAvDialogAndClose(QDialog *dialog, const AvBurnSeen &seen);

} // namespace testsupport
