/*
 * Builds the "Convert ..." progress dialog and runs the caller's routine on a worker thread that
 * FormCreate starts. The worker only writes the atomic gauge range and position and reads the
 * Cancelled flag. Finish stores the result code and queues the closing step to the GUI thread.
 * There, a 50 ms timer copies the atomics onto the progress bar. finished_ is set only on the GUI
 * thread, and CloseQuery and the destructor both check it to decide whether the routine must still
 * be asked to stop.
 */
#include "gui/dialogs/convert_progress_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/dialogs/copy_animation.h"
#include "gui/dialogs/progress_layout.h"
#include "gui/vcl/components.h"
#include "gui/vcl/texts.h"
#include "gui/vcl/thread_handover.h"
#include "platform/thread_start.h"

// Static, so one hook serves every instance of the form; it stays empty unless a test sets it.
std::function<void(int64_t position)> TISOConvertProgressForm::ProgressHook;

namespace {
// The gauge counts in int; larger ranges are shown scaled down.
int GaugeShift(int64_t maximum) {
  int shift = 0;
  // Halves the range until it fits in an int. For 6,000,000,000 the loop stops at shift 2, giving
  // 1,500,000,000. Value and maximum are shifted alike, so the bar keeps its proportion.
  while ((maximum >> shift) > INT32_MAX)
    ++shift;
  return shift;
}
} // namespace

TISOConvertProgressForm::TISOConvertProgressForm(QWidget *owner, void *data, ConvertThreadRoutine routine)
    : vcl::TForm(owner), ThreadRoutine(routine), Data(data) {
  setObjectName("ISOConvertProgressForm");
  setWindowTitle("Convert ...");
  QStyle *style = QApplication::style();
  Animate1 = new CopyAnimation(style->standardIcon(QStyle::SP_DriveCDIcon), style->standardIcon(QStyle::SP_FileIcon));
  Animate1->setObjectName("Animate1");
  const ProgressControls made = LayOutProgressForm(this, Animate1, nullptr);
  ExtractProgressBar = made.Gauge;
  CancelBitBtn = made.Cancel;
  connect(CancelBitBtn, &QPushButton::clicked, this, [this] { CancelBitBtnClick(); });
  gaugeTimer_ = new QTimer(this);
  // The worker never touches the bar; the GUI thread polls the atomics on this timer instead of
  // getting a signal per unit.
  gaugeTimer_->setInterval(50);
  connect(gaugeTimer_, &QTimer::timeout, this, [this] { RefreshGauge(); });
  resize(304, 120);
}

TISOConvertProgressForm::~TISOConvertProgressForm() {
  // The routine polls the flag once per sector, so it returns at once; a
  // thread is never killed (it would leave its files half-closed).
  if (ThreadHandle.joinable()) {
    // Cancelled is raised only when Finish never reached the GUI thread, that is, when the modal
    // loop ended some other way.
    if (!finished_)
      Cancelled = 1;
    ThreadHandle.join();
  }
}

void TISOConvertProgressForm::FormCreate() {
  vcl::ApplyToForm(this);
  if (ThreadRoutine == nullptr) {
    finished_ = true;
    // Deferred to the event loop, so mrCancel is set once the loop runs rather than inside
    // FormCreate.
    QTimer::singleShot(0, this, [this] { SetModalResult(vcl::mrCancel); });
    return;
  }
  Animate1->SetActive(true);
  gaugeTimer_->start();
  // The lambda captures this; the destructor's join keeps the form alive until the routine has
  // returned.
  ThreadHandle = platform::StartThread([this] { ThreadRoutine(this); });
}

void TISOConvertProgressForm::CancelBitBtnClick() {
  Cancelled = 1;
  CancelBitBtn->setEnabled(false);
}

bool TISOConvertProgressForm::CloseQuery() {
  if (finished_)
    return true;
  // While running, a close only requests cancellation; the form closes later, when Finish's result
  // arrives.
  CancelBitBtnClick();
  return false;
}

void TISOConvertProgressForm::SetGaugeRange(int64_t maximum) {
  position_ = 0;
  // A negative maximum becomes 0. The position is reset so that a value from an earlier range
  // cannot exceed the new one.
  maximum_ = maximum < 0 ? 0 : maximum;
}

void TISOConvertProgressForm::SetGaugeProgress(int64_t position) {
  // The hook runs on the worker before the store, so a test that blocks inside it holds the
  // routine at that position.
  if (ProgressHook)
    ProgressHook(position);
  position_ = position;
}

void TISOConvertProgressForm::Finish(int32_t code, int modal) {
  // Stored on the worker before queuing, so ResultCode is set before the modal result ends the
  // loop.
  ResultCode = code;
  vcl::QueueToGui(this, [this, modal] {
    finished_ = true;
    gaugeTimer_->stop();
    // The timer has stopped, so this last refresh shows the final position. Step 31 rests the page
    // at the animation's far end.
    RefreshGauge();
    Animate1->Stop(31);
    SetModalResult(modal);
  });
}

void TISOConvertProgressForm::RefreshGauge() {
  const int64_t maximum = maximum_;
  const int shift = GaugeShift(maximum);
  ExtractProgressBar->setRange(0, int(maximum >> shift));
  // The position is clamped to the maximum, so an overshoot shows a full bar instead of leaving
  // the range.
  ExtractProgressBar->setValue(int(std::min(position_.load(), maximum) >> shift));
}
