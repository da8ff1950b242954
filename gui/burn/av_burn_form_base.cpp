// The part the Video CD and audio CD burn dialogs share beyond every burn
// dialog's: their layout, the disc check for a CD and their worker's steps.
#include "gui/burn/av_burn_form_base.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "gui/burn/burn_roads.h"
#include "gui/vcl/components.h"
#include "gui/vcl/texts.h"

namespace {

constexpr BurnFormLayout kLayout = {TAvBurnForm::kIdleHeight, TAvBurnForm::kRunningHeight, 158, 184, 222, 276, 302};
// MMC profiles from 0x10 on are DVDs (and the discs that came after them).
constexpr uint16_t kFirstDvdProfile = 0x10;

} // namespace

TAvBurnForm::TAvBurnForm(QWidget *owner, const char *name, const char *caption, const BurnCaptions &captions)
    : TBurnFormBase(owner, name, caption, captions, kLayout) {
  BuildWriterBox();
  BuildSpeedBox({8, 76, 272, 76}, {10, 22, 130, 24});
  Label2 = vcl::Named<QLabel>("Label2", "1x Speed  equal to  150KB", GroupBox3);
  Label2->setGeometry(10, 50, 252, 18);
  BuildLowerRows();
}

void TAvBurnForm::ShowDisc(_CDC_HANDLE1 *drive, const _CDC_DISC_INFO &info) {
  // These dialogs write CDs only: a DVD in the writer is named, as the data
  // burn dialog names it, and is no disc for them (neither to burn nor to
  // erase).
  const uint16_t profile = CurrentProfile(drive);
  if (profile >= kFirstDvdProfile) {
    EraseBitBtn->setEnabled(false);
    BurnBitBtn->setEnabled(false);
    const char *kind = DvdKindName(profile);
    SetLabel(vcl::MessageText(191, "%s disc in, not a CD-R/RW").replace("%s", kind ? kind : "DVD"), false);
    return;
  }
  if (info.erasable) {
    SetLabel(vcl::MessageText(38, "CD-RW disc in"), true);
  } else {
    EraseBitBtn->setEnabled(false);
    SetLabel(vcl::MessageText(37, "CD-R disc in"), true);
  }
  if (CdCapacity(info) == 0) {
    EraseBitBtn->setEnabled(false);
    BurnBitBtn->setEnabled(false);
    SetLabel(vcl::MessageText(36, "No CD-R/RW disc in"), false);
    return;
  }
  if (info.disc_status != 0 || info.last_session_state != 0) {
    BurnBitBtn->setEnabled(false);
    SetLabel(info.erasable ? vcl::MessageText(40, "CD-RW disc in, but not blank")
                           : vcl::MessageText(39, "The disc is not blank"),
             false);
  }
}

// ---- the worker ----------------------------------------------------------

std::function<void(TAvBurnThread &, uint32_t)> TAvBurnThread::ChunkWrittenHook;

TAvBurnThread::TAvBurnThread(TAvBurnForm *form, uint8_t eraseFlag) : TBurnThreadBase(form, eraseFlag) {}

TAvBurnThread::~TAvBurnThread() { WaitFor(); }

void TAvBurnThread::SetProgress(int32_t position, int32_t maximum) {
  ProgressMax = maximum;
  ProgressMin = 0;
  ProgressPos = position;
  Synchronize([this] {
    Form->ExtractProgressBar->setMaximum(ProgressMax);
    Form->ExtractProgressBar->setMinimum(ProgressMin);
    Form->ExtractProgressBar->setValue(ProgressPos);
    Form->ShowRunning();
  });
}

void TAvBurnThread::SetStatusText(const std::string &text) {
  StatusText = text;
  Synchronize([this] { Form->StatusLabel->setText(QString::fromStdString(StatusText)); });
}

std::string TAvBurnThread::Message(int id, const char *english) {
  std::string text;
  Synchronize([&text, id, english] { text = vcl::MessageText(id, english).toStdString(); });
  return text;
}

void TAvBurnThread::ChunkWritten(uint32_t written) {
  if (ChunkWrittenHook)
    ChunkWrittenHook(*this, written);
}
