#pragma once
// TISOSaveForm: the progress dialog through which the main window saves its
// data image, either into a new file or back into the file it came from.
// The save runs on TISOSaveThread; the dialog shows the gauge and the texts
// the save reports, answers the save's questions, and ends when the worker
// posts its result. There is no cancel: the form refuses to close until the
// result has arrived.
#include <cstddef>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gui/vcl/form.h"
#include "gui/vcl/thread.h"

class OrvekISOControl;
class TOrvekAudioControl;
class QLabel;
class QProgressBar;
class OrvekDIControl;
class TISOSaveForm;

// Posted by the worker when the save has returned; first parameter the result.
inline constexpr int WM_SAVE_FINISHED = vcl::WM_USER + 560;

class TISOSaveThread : public vcl::TThread {
public:
  explicit TISOSaveThread(TISOSaveForm *form) : Form(form) {}

  TISOSaveForm *Form;
  // The report being handed to the GUI thread; only read while the worker
  // waits in Synchronize.
  int Code = 0;
  uintptr_t ValueA = 0, ValueB = 0;
  int32_t LastPercent = -1;

protected:
  void Execute() override;
};

class TISOSaveForm : public vcl::TForm {
public:
  // The data image and the file to create; an empty path saves in place.
  TISOSaveForm(QWidget *owner, OrvekISOControl *image, const QString &path);
  // The disk image and the file to create; an empty path saves in place.
  TISOSaveForm(QWidget *owner, OrvekDIControl *disk, const QString &path);
  // The audio CD and the CUE file to write (an audio CD is never saved in
  // place: without a path the form ends at once with AudioResult 1).
  TISOSaveForm(QWidget *owner, TOrvekAudioControl *audio, const QString &path);
  // No image at all: the form ends at once.
  TISOSaveForm(QWidget *owner, std::nullptr_t, const QString &path)
      : TISOSaveForm(owner, static_cast<OrvekISOControl *>(nullptr), path) {}
  ~TISOSaveForm() override;

  void FormCreate() override;
  bool CloseQuery() override { return Finished; }
  void WndProc(const vcl::UserMessageEvent &message) override;

  // Shows one report of the save on the GUI thread (the worker waits).
  void ShowReport(int code, uintptr_t a, uintptr_t b);

  int32_t AudioResult = 0;
  int32_t ISOResult = 0; // 1 until the end message, then the save's result
  int32_t DIResult = 0;
  bool Finished = false;
  // The user cancelled the file dialog of a container that cannot be
  // written in place: nothing was saved, and nothing failed.
  bool Cancelled = false;
  // The code of the last failure the save reported while it ran, which the
  // form has shown then (0: none).
  int32_t ShownError = 0;
  std::string OutputPath; // empty: save in place
  OrvekISOControl *ImageControl = nullptr;
  OrvekDIControl *DiskImageControl = nullptr;
  TOrvekAudioControl *AudioControl = nullptr;

  QLabel *Animate1, *NameLabel;
  QProgressBar *SaveProgressBar;

  // Test seam: runs on the worker after each report has been shown, so a
  // test can hold the save at a point of its choosing.
  static std::function<void(int code, uintptr_t a, uintptr_t b)> AfterReportHook;

private:
  std::unique_ptr<TISOSaveThread> thread_;
};
