#pragma once
// TAudioBurnForm ("AudioBurnForm"): the modal dialog that writes the audio
// CD open in the main window onto a blank CD-R or CD-RW, session at once,
// and erases rewritable discs. TAudioBurnThread is its worker.
#include "gui/burn/av_burn_form_base.h"

class TOrvekAudioControl;

class TAudioBurnForm : public TAvBurnForm {
public:
  explicit TAudioBurnForm(QWidget *owner);

protected:
  std::unique_ptr<TBurnThreadBase> MakeThread(uint8_t eraseFlag) override;
};

class TAudioBurnThread : public TAvBurnThread {
public:
  TAudioBurnThread(TAudioBurnForm *form, uint8_t eraseFlag);

  // The cue sheet, the lead-in gap's silence and every audio sector.
  void BurnAudioCD();

  // The audio CD model of the main window, taken when the run starts.
  TOrvekAudioControl *Audio = nullptr;

protected:
  void Burn() override { BurnAudioCD(); }
};
