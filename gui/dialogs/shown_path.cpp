/*
 * Detects the drive marker from the first three characters and removes exactly those three when
 * the path is shown.
 */
#include "gui/dialogs/shown_path.h"

#include "engine/containers/Torvekisocdfile.h"

bool IsDiscInDrivePath(const QString &path) { return IsDriveImagePath(path.left(3).toLatin1().constData()); }

QString ShownImagePath(const QString &path) { return IsDiscInDrivePath(path) ? path.mid(3) : path; }
