/*
 * Runs open, save and folder dialogs for the class-library style dialog objects. Each Execute
 * packs the dialog's fields into a FileDialogCall, with the pipe-separated filter converted to
 * Qt's form. RunFileDialog then either hands the call to a test script in force or shows the
 * matching QFileDialog. The choice comes back as one string, with several paths joined by
 * newlines. Execute splits that string into Files and derives FileName and FilterIndex from it.
 */
#include "gui/vcl/file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <QStringList>

#include "gui/vcl/ui_script.h"

namespace vcl {

namespace {

// Strips any leading stars and dots, so "*.iso", ".iso" and "iso" all give "iso", which
// RunFileDialog appends after a dot.
QString BareExtension(const QString &ext) {
  QString bare = ext;
  while (bare.startsWith('*') || bare.startsWith('.'))
    bare.remove(0, 1);
  return bare;
}

QString RunFileDialog(QWidget *owner, FileDialogCall call) {
  if (UiScript *script = CurrentScript())
    return script->AnswerFileDialog(call);
  switch (call.Mode) {
  case FileDialogCall::Open:
    if (call.Multi)
      return QFileDialog::getOpenFileNames(owner, call.Title, call.InitialName, call.Filter).join('\n');
    return QFileDialog::getOpenFileName(owner, call.Title, call.InitialName, call.Filter);
  case FileDialogCall::Save: {
    QString chosen = QFileDialog::getSaveFileName(owner, call.Title, call.InitialName, call.Filter);
    // The default extension is added only when the chosen name has no suffix: "disc" with "iso"
    // becomes "disc.iso", while "disc.img" stays as it is.
    if (!chosen.isEmpty() && !call.DefaultExt.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
      chosen += "." + call.DefaultExt;
    return chosen;
  }
  case FileDialogCall::Folder: return QFileDialog::getExistingDirectory(owner, call.Title, call.InitialName);
  }
  return {};
}

// The filter (from 1) of a class-library filter text whose patterns match
// name; the last one when none does.
int FilterIndexOf(const QString &vclFilter, const QString &name) {
  const QStringList parts = vclFilter.split('|');
  // Descriptions and patterns alternate, so a trailing odd part is ignored: "A|*.a|B" holds one
  // filter.
  const int filters = int(parts.size() / 2);
  for (int i = 0; i < filters; ++i)
    for (const QString &pattern : parts[2 * i + 1].split(';', Qt::SkipEmptyParts))
      if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern.trimmed()),
                             QRegularExpression::CaseInsensitiveOption)
              .match(name)
              .hasMatch())
        return i + 1;
  // With no complete filter in the text the index is still 1.
  return std::max(filters, 1);
}

bool Execute(QWidget *owner, TOpenDialog &dialog, FileDialogCall::Kind mode) {
  FileDialogCall call{mode,
                      dialog.Title,
                      ConvertFilter(dialog.Filter),
                      BareExtension(dialog.DefaultExt),
                      dialog.FileName,
                      mode == FileDialogCall::Open && dialog.MultiSelect};
  QString chosen = RunFileDialog(owner, call);
  if (chosen.isEmpty())
    return false;
  // A multi-selection arrives newline-joined from RunFileDialog; empty pieces are dropped, and if
  // nothing remains the call counts as cancelled.
  dialog.Files = call.Multi ? chosen.split('\n', Qt::SkipEmptyParts) : QStringList{chosen};
  if (dialog.Files.isEmpty())
    return false;
  dialog.FileName = dialog.Files.front();
  dialog.FilterIndex = FilterIndexOf(dialog.Filter, QFileInfo(dialog.FileName).fileName());
  return true;
}

} // namespace

QString ConvertFilter(const QString &vclFilter) {
  const QStringList parts = vclFilter.split('|');
  QStringList out;
  // For example, "Images|*.iso;*.img|All|*.*" becomes "Images (*.iso *.img);;All (*)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString &pattern : patterns)
      if (pattern.trimmed() == "*.*")
        pattern = "*";
    out << parts[i] + " (" + patterns.join(' ') + ")";
  }
  return out.join(";;");
}

bool TOpenDialog::Execute(QWidget *owner) { return vcl::Execute(owner, *this, FileDialogCall::Open); }

bool TSaveDialog::Execute(QWidget *owner) { return vcl::Execute(owner, *this, FileDialogCall::Save); }

bool SelectDirectory(QWidget *owner, const QString &caption, QString &folder) {
  QString chosen = RunFileDialog(owner, {FileDialogCall::Folder, caption, {}, {}, folder});
  if (chosen.isEmpty())
    return false;
  folder = chosen;
  return true;
}

} // namespace vcl
