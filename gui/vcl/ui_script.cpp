/*
 * Routes the opening of documents, addresses and programs either to the installed UiScript or to
 * the desktop, and turns a failed open into an error message box.
 */
#include "gui/vcl/ui_script.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include "gui/vcl/message_box.h"
#include "gui/vcl/texts.h"

namespace vcl {

namespace {
// Process-wide and not owned here: whoever calls SetScript keeps the script alive while it is
// installed.
UiScript *g_script = nullptr;
}

UiScript *CurrentScript() { return g_script; }

UiScript *SetScript(UiScript *script) {
  UiScript *old = g_script;
  g_script = script;
  return old;
}

bool OpenDocument(const QString &path) {
  if (g_script)
    return g_script->OpenDocument(path);
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool OpenUrl(const QString &address) {
  if (g_script)
    return g_script->OpenDocument(address);
  return QDesktopServices::openUrl(QUrl(address));
}

namespace {

void SayNotOpened(QWidget *owner, const QString &what) {
  MessageBox(
      owner,
      MessageText(199, "Could not open '%s': no program that opens it is set up on this desktop.").replace("%s", what),
      MessageText(2, "ERROR"));
}

} // namespace

bool OpenDocumentOrSay(QWidget *owner, const QString &path) {
  if (OpenDocument(path))
    return true;
  SayNotOpened(owner, path);
  return false;
}

bool OpenUrlOrSay(QWidget *owner, const QString &address) {
  if (OpenUrl(address))
    return true;
  SayNotOpened(owner, address);
  return false;
}

bool StartProgram(const QString &program, const QStringList &arguments) {
  if (g_script) {
    // A scripted start always counts as started.
    g_script->StartProgram(program, arguments);
    return true;
  }
  return QProcess::startDetached(program, arguments);
}

} // namespace vcl
