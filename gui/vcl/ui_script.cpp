#include "gui/vcl/ui_script.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace vcl {

namespace {
UiScript *g_script = nullptr;
}

UiScript *CurrentScript() { return g_script; }

UiScript *SetScript(UiScript *script) {
  UiScript *old = g_script;
  g_script = script;
  return old;
}

void OpenDocument(const QString &path) {
  if (g_script) {
    g_script->OpenDocument(path);
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void OpenUrl(const QString &address) {
  if (g_script) {
    g_script->OpenDocument(address);
    return;
  }
  QDesktopServices::openUrl(QUrl(address));
}

bool StartProgram(const QString &program, const QStringList &arguments) {
  if (g_script) {
    g_script->StartProgram(program, arguments);
    return true;
  }
  return QProcess::startDetached(program, arguments);
}

} // namespace vcl
