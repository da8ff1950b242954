#pragma once
// What the Video CD and the audio CD burn dialogs add to every burn dialog:
// the speed box with its note, a disc check for CDs only, and the worker
// steps of their burns (TAvBurnThread). Each dialog adds its captions and
// the burn of its own model.
#include <functional>
#include <memory>
#include <string>

#include "gui/burn/burn_form_base.h"

class QLabel;
class TAvBurnThread;

class TAvBurnForm : public TBurnFormBase {
public:
  // Heights of the idle dialog and of a running one (status and gauge shown).
  static constexpr int kIdleHeight = 270;
  static constexpr int kRunningHeight = 341;

  TAvBurnForm(QWidget *owner, const char *name, const char *caption, const BurnCaptions &captions);

  // Components (objectName = the name here).
  QLabel *Label2;

protected:
  // These dialogs write CDs only.
  void ShowDisc(_CDC_HANDLE1 *drive, const _CDC_DISC_INFO &info) override;
};

// The worker of both dialogs: one object serves one run, an erase or a
// burn. It never touches a widget: settings are taken and progress shown
// through Synchronize; the dialog's cancel byte is polled without it.
class TAvBurnThread : public TBurnThreadBase {
public:
  TAvBurnThread(TAvBurnForm *form, uint8_t eraseFlag);
  ~TAvBurnThread() override;

  int32_t PrepareState = 0;

  // Synchronised steps (call them from the worker).
  void SetProgress(int32_t position, int32_t maximum);
  void SetStatusText(const std::string &text);
  // A message of the dialog's language, looked up on the GUI thread.
  std::string Message(int id, const char *english);

  // After each chunk: a test's hook sees the dialog with the newest progress.
  void ChunkWritten(uint32_t written);
  // Tests hold the worker here to look at the dialog mid-burn; null in the program.
  static std::function<void(TAvBurnThread &, uint32_t written)> ChunkWrittenHook;
};
