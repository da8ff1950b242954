#pragma once
// TISOConvertProgressForm ("Convert ..."): runs a caller-given routine on a
// thread of its own while it is shown, with a gauge and a Cancel button.
// The routine gets the form and talks to it only through the thread-safe
// calls below: the gauge's range and position (kept in atomics that a timer
// on the GUI thread shows), the cancel flag it polls before each unit, and
// Finish, which hands the result code and the modal result to the GUI
// thread. The worker never touches a widget.
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "gui/vcl/form.h"

class QProgressBar;
class QPushButton;
class QTimer;
class CopyAnimation;
class TISOConvertProgressForm;

// A routine run on the form's thread; it returns 0.
using ConvertThreadRoutine = int (*)(TISOConvertProgressForm *form);

class TISOConvertProgressForm : public vcl::TForm {
public:
  TISOConvertProgressForm(QWidget *owner, void *data, ConvertThreadRoutine routine);
  // Waits for the routine to return (asking it to stop first when the modal
  // loop ended without its result).
  ~TISOConvertProgressForm() override;

  // Translates and starts the routine; without one the form ends with mrCancel.
  void FormCreate() override;
  void CancelBitBtnClick();
  // Escape or a close request while the routine runs acts as Cancel.
  bool CloseQuery() override;

  // For the routine (any thread).
  void SetGaugeRange(int64_t maximum);
  void SetGaugeProgress(int64_t position);
  bool IsCancelled() const { return Cancelled != 0; }
  // Ends the run: code into ResultCode, then modal (mrOk or mrCancel) is set
  // on the GUI thread, which ends the modal loop.
  void Finish(int32_t code, int modal);

  // A test seam: called on the worker with each gauge position before it is
  // stored (a test holds the routine here).
  static std::function<void(int64_t position)> ProgressHook;

  ConvertThreadRoutine ThreadRoutine;
  void *Data;
  std::thread ThreadHandle;
  std::atomic<uint8_t> Cancelled{0};
  std::atomic<int32_t> ResultCode{1};

  QProgressBar *ExtractProgressBar;
  CopyAnimation *Animate1;
  QPushButton *CancelBitBtn;

private:
  // Shows the gauge atomics (GUI thread).
  void RefreshGauge();
  std::atomic<int64_t> maximum_{0}, position_{0};
  bool finished_ = false; // Finish's result has reached the GUI thread
  QTimer *gaugeTimer_;
};
