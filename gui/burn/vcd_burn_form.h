#pragma once
// TVCDBurnForm ("VCDBurnForm"): the modal dialog that writes the Video CD or
// Super Video CD open in the main window onto a blank CD-R or CD-RW, track
// at once, without an image file, and erases rewritable discs.
// TVCDBurnThread is its worker.
#include "gui/burn/av_burn_form_base.h"

class QLabel;
class TOrvekVCDControl;
class TOrvekVCDObject;

class TVCDBurnForm : public TAvBurnForm {
public:
  explicit TVCDBurnForm(QWidget *owner);

  // The steps of a burn, kept hidden as the dialog has always had them.
  QLabel *Step1Label;
  QLabel *Step2Label;
  QLabel *Step3Label;
  QLabel *Step4Label;

protected:
  std::unique_ptr<TBurnThreadBase> MakeThread(uint8_t eraseFlag) override;
};

class TVCDBurnThread : public TAvBurnThread {
public:
  TVCDBurnThread(TVCDBurnForm *form, uint8_t eraseFlag);

  // The Video CD of the main window, taken when the run starts.
  TOrvekVCDControl *Video = nullptr;

  // Prepares the burn files, then writes the ISO track and every MPEG
  // track with 2332-byte Mode 2 blocks and closes the disc.
  void BurnVCD();
  // The preparation's progress and cancel callback (user data: the thread).
  static int PrepareCallback(TOrvekVCDObject *object, int code, uintptr_t a, uintptr_t b);

protected:
  void Burn() override { BurnVCD(); }

private:
  // Writes the tracks; the result code.
  int WriteTracks(uint32_t capacity);
};
