/*
 * Looks up a file's MIME description and icon, by extension alone or by path, falling back through
 * icons until one is found.
 */
#include "gui/vcl/type_info.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QStyle>

namespace {

// The order is the type's own theme icon, then its generic theme icon, then the style's standard
// file icon.
QIcon IconOfType(const QMimeType &type) {
  QIcon icon = QIcon::fromTheme(type.iconName());
  if (icon.isNull())
    icon = QIcon::fromTheme(type.genericIconName());
  if (icon.isNull())
    icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  return icon;
}

} // namespace

QIcon GetTypeInfoByName(const QString &name, QString &typeName) {
  typeName.clear();
  static const QMimeDatabase database;
  // MatchExtension keeps the lookup to the name, so no file is read and the file need not exist.
  const QMimeType type = database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  typeName = type.comment();
  return IconOfType(type);
}

QIcon GetTypeInfoByPath(const QString &path, QString &typeName) {
  typeName.clear();
  static const QMimeDatabase database;
  const QMimeType type = database.mimeTypeForFile(path);
  typeName = type.comment();
  return IconOfType(type);
}
