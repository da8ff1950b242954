#pragma once
// The seam through which tests answer what would otherwise wait for a
// person: modal forms, message boxes, file and folder dialogs, and the shell
// opening a document. Without a script everything is shown for real; with
// one installed, each call is recorded and answered by the script.
#include <QString>
#include <QStringList>
#include <functional>

#include "gui/vcl/modal_result.h"

class QDialog;
class QWidget;

namespace vcl {

// A message box as it was asked for.
struct MessageBoxCall {
  QString Text;
  QString Caption;
  Buttons Kind = Buttons::Ok;
};

// A file or folder dialog as it was asked for.
struct FileDialogCall {
  enum Kind { Open, Save, Folder } Mode = Open;
  QString Title;
  QString Filter;     // Qt form ("Desc (*.a *.b);;All (*)")
  QString DefaultExt; // without the dot
  QString InitialName;
  bool Multi = false; // several files may be chosen (the answer holds one a line)
};

class UiScript {
public:
  virtual ~UiScript() = default;
  // The answer to a message box (an IDOK / IDCANCEL / IDYES / IDNO value).
  virtual int AnswerMessageBox(const MessageBoxCall &call) = 0;
  // Runs in place of a modal form's event loop: may act on the form (click
  // its buttons, read its controls) and returns the modal result.
  virtual int AnswerModal(QDialog *form) = 0;
  // The chosen path, or an empty text for Cancel.
  virtual QString AnswerFileDialog(const FileDialogCall &call) = 0;
  // A document (or address) the desktop's launcher would open; false stands
  // for a launcher that found no program for it.
  virtual bool OpenDocument(const QString &path) = 0;
  // A program that would be started with arguments (each one argument,
  // never a shell line). Scripts that do not care start nothing.
  virtual void StartProgram(const QString &program, const QStringList &arguments) {
    (void)program;
    (void)arguments;
  }
};

// The script in force, or null when a person answers.
UiScript *CurrentScript();
// Installs a script (null removes it); returns the one it replaces.
UiScript *SetScript(UiScript *script);

// Opens a local file or folder with the desktop's default program (the
// shell's default verb); false when the desktop has no program for it.
bool OpenDocument(const QString &path);
// Opens an address (a web page, a mail link) with the desktop's handler;
// a script records it as a document. False when nothing took it.
bool OpenUrl(const QString &address);
// The same, and when nothing took it a message box (message 199) names
// what could not be opened, so that a failure never passes unseen.
bool OpenDocumentOrSay(QWidget *owner, const QString &path);
bool OpenUrlOrSay(QWidget *owner, const QString &address);
// Starts program with arguments, detached, without a shell; false when it
// could not be started.
bool StartProgram(const QString &program, const QStringList &arguments);

} // namespace vcl
