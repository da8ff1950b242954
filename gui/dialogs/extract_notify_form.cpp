/*
 * Runs the extraction progress dialog. It builds the animation, name label, gauge and Cancel
 * button, and FormCreate starts a TISOExtractThread. The thread's progress reports arrive on the
 * GUI thread in ShowProgress, and its end arrives in ExtractFinished. Each of the three public
 * constructors copies one kind of item list and takes the source object from its first item. That
 * source's cancel flag is the only channel to the worker: Cancel, CloseQuery and the destructor
 * set it, while the start and FormDestroy clear it. Worker is non-null from the start until
 * ExtractFinished, and CloseQuery refuses to close while it is set.
 */
#include "gui/dialogs/extract_notify_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>

#include "authoring/diskimage/Torvekdiskimage.h"
#include "authoring/media/audio_control.h"
#include "authoring/media/audio_track.h"
#include "engine/image/Torvekisoobject.h"
#include "engine/image/image_node.h"
#include "gui/dialogs/copy_animation.h"
#include "gui/dialogs/extract_thread.h"
#include "gui/dialogs/progress_layout.h"
#include "gui/vcl/components.h"
#include "gui/vcl/texts.h"

// Empty by default; Report calls it only when it is set.
std::function<void(const char *name, uint64_t done)> TISOExtractNotifyForm::ProgressHook;

namespace {

// A null text gives a buffer holding only the terminator, so TargetFolder always holds a valid
// string.
_bufferPtr<char> CopyText(const char *text) {
  const size_t length = text ? std::strlen(text) : 0;
  _bufferPtr<char> copy(length + 1);
  if (length)
    std::memcpy(copy.GetData(), text, length);
  copy.GetData()[length] = 0;
  return copy;
}

} // namespace

TISOExtractNotifyForm::TISOExtractNotifyForm(QWidget *owner, const char *target, uint8_t overwrite)
    : vcl::TForm(owner), TargetFolder(CopyText(target)), Overwrite(overwrite) {
  BuildControls();
}

TISOExtractNotifyForm::TISOExtractNotifyForm(QWidget *owner, const char *target, uint8_t overwrite,
                                             const _Array<OrvekISONodeObject *> &nodes)
    : TISOExtractNotifyForm(owner, target, overwrite) {
  // The list keeps the caller's pointers; the items themselves are not copied.
  for (int i = 0; i < nodes.GetCount(); ++i)
    NodeList.Add(nodes[i]);
  // The source object comes from the first item only; an empty list leaves it null, which
  // FormCreate treats as nothing to do.
  if (NodeList.GetCount() > 0)
    SourceImage = NodeList[0]->Image;
}

TISOExtractNotifyForm::TISOExtractNotifyForm(QWidget *owner, const char *target, uint8_t overwrite,
                                             const _Array<OrvekDIObject *> &objects)
    : TISOExtractNotifyForm(owner, target, overwrite) {
  for (int i = 0; i < objects.GetCount(); ++i)
    DIObjectList.Add(objects[i]);
  if (DIObjectList.GetCount() > 0)
    SourceDIControl = DIObjectList[0]->Control;
}

TISOExtractNotifyForm::TISOExtractNotifyForm(QWidget *owner, const char *target, uint8_t overwrite,
                                             const _Array<TOrvekAudioTrack *> &tracks, uint8_t mp3)
    : TISOExtractNotifyForm(owner, target, overwrite) {
  for (int i = 0; i < tracks.GetCount(); ++i)
    TrackList.Add(tracks[i]);
  if (TrackList.GetCount() > 0)
    SourceAudioControl = TrackList[0]->Owner;
  UseMP3 = mp3;
}

TISOExtractNotifyForm::~TISOExtractNotifyForm() {
  // Normally the worker has ended before the form goes (the close is refused
  // until then). Should a creator free the form early, the run is cancelled
  // and the worker's pending display steps are served until it ends.
  if (thread_) {
    // A non-null Worker means the thread has not yet reported its end, so only then is there a run
    // to cancel.
    if (Worker)
      SetCancelFlag(1);
    // The worker blocks in Synchronize until the GUI thread runs its display step, so events must
    // be pumped here for it to finish; each round is capped at 10 ms.
    while (thread_->Running())
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    thread_->WaitFor();
  }
  // Leaves the source object's cancel flag at 0 once the form is gone.
  FormDestroy();
}

void TISOExtractNotifyForm::BuildControls() {
  setObjectName("ISOExtractNotifyForm");
  setWindowTitle("Extracting ...");
  QStyle *style = QApplication::style();
  Animate1 = new CopyAnimation(style->standardIcon(QStyle::SP_DriveCDIcon), style->standardIcon(QStyle::SP_DirIcon));
  Animate1->setObjectName("Animate1");
  Animate1->SetActive(true);
  NameLabel = vcl::Named<QLabel>("NameLabel");
  NameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  NameLabel->setMinimumWidth(280);
  NameLabel->setTextFormat(Qt::PlainText);
  const ProgressControls made = LayOutProgressForm(this, Animate1, NameLabel);
  ExtractProgressBar = made.Gauge;
  CancelBitBtn = made.Cancel;
  connect(CancelBitBtn, &QPushButton::clicked, this, [this] { CancelBitBtnClick(); });
  resize(304, 133);
}

void TISOExtractNotifyForm::FormCreate() {
  vcl::ApplyToForm(this);
  if (SourceImage == nullptr && SourceDIControl == nullptr && SourceAudioControl == nullptr) {
    // Nothing to do: the form ends as soon as its modal loop runs.
    QTimer::singleShot(0, this, [this] { SetModalResult(vcl::mrOk); });
    return;
  }
  // Cleared before the start, so a flag left over from an earlier run cannot stop this run at
  // once.
  SetCancelFlag(0);
  thread_ = std::make_unique<TISOExtractThread>(this);
  // The handler is set before Start, so the end of even a very short run reaches ExtractFinished.
  thread_->OnTerminate = [this] { ExtractFinished(); };
  Worker = thread_.get();
  thread_->Start();
}

bool TISOExtractNotifyForm::CancelFlag() const {
  // Checked in the same order as SetCancelFlag; the constructors set at most one of the three
  // sources.
  if (SourceImage)
    return SourceImage->ExtractCancel != 0;
  if (SourceAudioControl)
    return SourceAudioControl->CancelFlag != 0;
  return SourceDIControl && SourceDIControl->Cancelled != 0;
}

void TISOExtractNotifyForm::SetCancelFlag(uint8_t value) {
  if (SourceImage)
    SourceImage->ExtractCancel = value;
  else if (SourceAudioControl)
    SourceAudioControl->CancelFlag = value;
  else if (SourceDIControl)
    SourceDIControl->Cancelled = value;
}

bool TISOExtractNotifyForm::CloseQuery() {
  if (Worker == nullptr)
    return true;
  // The worker checks the flag between items, and ExtractFinished then closes the form with
  // mrCancel.
  SetCancelFlag(1);
  return false;
}

void TISOExtractNotifyForm::FormDestroy() { SetCancelFlag(0); }

void TISOExtractNotifyForm::CancelBitBtnClick() { SetCancelFlag(1); }

void TISOExtractNotifyForm::ExtractFinished() {
  // Cleared first, so a later close request is allowed.
  Worker = nullptr;
  // A cancelled run sets its result to 0 and drops the first failure's code; Failures still lists
  // what did fail.
  if (CancelFlag()) {
    if (SourceImage)
      ISOResult = 0;
    else if (SourceAudioControl)
      AudioResult = 0;
    else
      DIResult = 0;
    SetModalResult(vcl::mrCancel);
  } else {
    SetModalResult(vcl::mrOk);
  }
}

void TISOExtractNotifyForm::ShowProgress(const QString &name, uint64_t size, uint64_t done) {
  // The gauge counts in units that fit its int range: bytes, or KiB for
  // items of 2 GiB and more.
  const int shift = size > uint64_t(INT32_MAX) ? 10 : 0;
  // done == 0 marks a new item, so the label and maximum are reset only then.
  if (done == 0) {
    NameLabel->setText(name);
    ExtractProgressBar->setValue(0);
    ExtractProgressBar->setMaximum(int(size >> shift));
  }
  // min clamps an overshooting report, so the value never passes the maximum.
  ExtractProgressBar->setValue(int(std::min(done, size) >> shift));
}
