#include "gui/vcl/ui_script.h"

#include <QDesktopServices>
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

} // namespace vcl
