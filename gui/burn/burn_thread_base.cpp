// The worker half every burn dialog shares: the settings taken from the
// dialog, the erase, and the progress shown in the dialog.
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "engine/device/checked_commands.h"
#include "gui/burn/burn_form_base.h"
#include "gui/burn/burn_thread.h"
#include "gui/vcl/texts.h"

TBurnThreadBase::TBurnThreadBase(TBurnFormBase *form, uint8_t eraseFlag) : Form(form), EraseFlag(eraseFlag) {}

TBurnThreadBase::~TBurnThreadBase() { WaitFor(); }

void TBurnThreadBase::Execute() {
  if (EraseFlag)
    EraseDisc();
  else
    Burn();
  // A cancel or a failure may end the writing between two progress steps:
  // the dialog is left with the last count written.
  FlushProgress();
}

void TBurnThreadBase::EraseDisc() {
  TakeEraseSettings();
  Result = kBurnOk;
  // A refused blank is reported, not passed over: the disc is then not
  // blank, and a burn started on the strength of the erase would fail later.
  if (EraseAllowed && !CheckedBlank(Drive))
    Result = kBurnFailed;
}

void TBurnThreadBase::TakeDrive() {
  Drive = Form->GetSelectedDrive();
  Form->DriverComboBoxChange();
  // What the refresh allows the run at its start: a disc taken out or
  // swapped since the dialog last looked is no disc for it.
  EraseAllowed = Form->EraseBitBtn->isEnabled() ? 1 : 0;
  BurnAllowed = Form->BurnBitBtn->isEnabled() ? 1 : 0;
  Form->DisableRunControls();
}

void TBurnThreadBase::TakeBurnSettings() {
  Synchronize([this] {
    TBurnFormBase &form = *Form;
    TakeDrive();
    form.CloseBitBtn->setText(vcl::MessageText(41, "&Cancel"));
    form.setWindowTitle(form.RunningCaption());
    const WriterChoice choice = TakeWriterChoice(form.Controls(), form.DriverComboBox, form.Drives);
    TestWrite = choice.TestWrite;
    WriteSpeed = choice.WriteSpeed;
    BurnProof = choice.BurnProof;
    DriveIndex = choice.DriveIndex;
    MaxTransfer = choice.MaxTransfer;
    TakeModel();
  });
}

void TBurnThreadBase::TakeEraseSettings() {
  Synchronize([this] {
    TakeDrive();
    Form->CloseBitBtn->setEnabled(false);
    Form->ShowRunning();
  });
}

void TBurnThreadBase::SetProgressRange(int32_t minimum, int32_t maximum) {
  FlushProgress();
  ProgressMax = maximum;
  ProgressMin = minimum;
  ProgressPos = 0;
  Synchronize([this] {
    Form->ExtractProgressBar->setMaximum(ProgressMax);
    Form->ExtractProgressBar->setMinimum(ProgressMin);
    Form->ExtractProgressBar->setValue(ProgressPos);
    Form->ShowRunning();
  });
}

void TBurnThreadBase::SetProgressText(const std::string &text, int32_t position) {
  FlushProgress();
  StatusText = text;
  ProgressPos = position;
  Synchronize([this] {
    Form->ExtractProgressBar->setValue(ProgressPos);
    Form->StatusLabel->setText(QString::fromStdString(StatusText));
  });
}

bool TBurnThreadBase::CancelRequested() const { return Form->CancelRequested.load() != 0; }

uint32_t TBurnThreadBase::ChunkBytes(uint32_t unit) const {
  const uint32_t bytes = std::min(MaxTransfer, kBurnChunkLimit);
  return bytes < unit ? 0 : bytes;
}
