#pragma once
// Helpers for tests that drive the windowed program's forms: pictures of
// shown forms for a person to look at, and waiting for a progress form.
#include <QMessageBox>
#include <QString>
#include <functional>
#include <string>

#include "gui/support/scripted_ui.h"
#include "gui/vcl/ui_script.h"

class QDialog;
class QWidget;

namespace testsupport {

// Where a test's picture named file goes: $ORVEK_BIN_DIR/<file> (the build
// folder under ctest), else the current folder.
QString ShotPath(const QString &file);

// Shows the form, lets it paint, checks that nothing in it is cut off
// (ExpectNothingClipped) and saves a picture of it as $ORVEK_BIN_DIR/<file>
// (the build folder under ctest). The form stays shown when keepShown is
// true.
void SaveShot(QWidget *form, const char *file, bool keepShown = false);

// What a person would see cut off in a shown form: every visible label,
// push button, check box and radio button whose text (the widest line of
// it) or picture does not fit inside the widget is named in a test failure.
// Word-wrapping labels, elided texts and tool buttons are left alone.
void ExpectNothingClipped(QWidget *form);

// What a real message box showed, and the answer it gave.
struct ShownMessageBox {
  QString Text, Title;
  int Width = 0;
  // The texts of its OK, Yes, No and Cancel buttons, those it has, in that order.
  QStringList Buttons;
};
// Runs show, which opens a real message box (no scripted answers may be in
// force); once it is up, saves its picture as file (as SaveShot) and
// clicks its first button, or the one for answer when given.
ShownMessageBox AnswerShownMessageBox(const std::function<void()> &show, const char *file,
                                      QMessageBox::StandardButton answer = QMessageBox::NoButton);
// Shows the message box of a scripted record for real, with its buttons
// (the script is set aside meanwhile), saves its picture as SaveShot does
// and closes it.
void ShootMessageBox(const vcl::MessageBoxCall &call, const char *file);

// A scripted answer for a form that ends itself (a progress form): serves
// events until its modal result is set and returns mrNone, so the form's own
// result stands. Fails the test after a generous wait.
int WaitForModalResult(QDialog *form);

// A scripted answer for the save dialog: serves events until its worker has
// ended and returns the modal result the dialog set itself.
int RunSaveToEnd(QDialog *dialog);

// Queues the answers of one conversion: the converter dialog gets the
// source and output names, the progress form runs to its end.
void QueueConversion(ScriptedUi &ui, const std::string &source, const std::string &output);

// Queues the answers of an audio extraction of every track as WAV into
// folder (not opened afterwards), the progress form run to its end.
void QueueAudioExtractionAsWav(ScriptedUi &ui, const std::string &folder);

} // namespace testsupport

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace testsupport {

// Holds a worker thread at one point until the test lets it go: the worker
// calls Arrive (only the first call waits), the GUI thread serves events
// until Arrived, looks at the form, and calls Release.
class WorkerGate {
public:
  void Arrive();
  bool Arrived();
  void Release();
  // Serves events on the calling (GUI) thread until a worker has arrived.
  void WaitUntilArrived();

private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool arrived_ = false, released_ = false;
};

// Holds the routine of a conversion progress form when its gauge reaches
// position, for as long as the object lives (one form at a time).
struct ConvertProgressHold {
  explicit ConvertProgressHold(int64_t position);
  ~ConvertProgressHold();
  WorkerGate Gate;
};

} // namespace testsupport
