#pragma once
// Open, save and folder dialogs. Filters are written as the forms list them,
// "Description|*.a;*.b|All Files(*.*)|*.*", and turned into Qt's form here.
#include <QString>
#include <QStringList>

class QWidget;

namespace vcl {

// "Desc|*.a;*.b|..." -> "Desc (*.a *.b);;..." ("*.*" becomes "*").
QString ConvertFilter(const QString &vclFilter);

class TOpenDialog {
public:
  QString Title;
  QString Filter;           // class-library form
  QString DefaultExt;       // "iso" or "*.iso"; added to a saved name without one
  QString FileName;         // in: proposed name; out: the chosen path (the first one)
  bool MultiSelect = false; // an open dialog that takes several files
  QStringList Files;        // out: every chosen path, in the dialog's order
  // out: the filter (from 1) the first chosen file is of: the first whose
  // patterns match its name, else the last filter.
  int FilterIndex = 1;
  // True when the user chose a file (FileName then holds it).
  bool Execute(QWidget *owner);
};

class TSaveDialog : public TOpenDialog {
public:
  bool Execute(QWidget *owner);
};

// Asks for a folder; true with the chosen folder in folder.
bool SelectDirectory(QWidget *owner, const QString &caption, QString &folder);

} // namespace vcl
