#pragma once
// Image paths as a person sees them: a disc in a drive is opened through a
// path record that starts with "?*\", which is the program's own marker and
// not part of any name, so it is left out wherever the path is shown.
#include <QString>

// True for the path of a disc in a drive.
bool IsDiscInDrivePath(const QString &path);
QString ShownImagePath(const QString &path);
