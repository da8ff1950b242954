#pragma once
// The small icon and type name of a file, as a file manager shows them,
// from the desktop's MIME database: by a bare name (the extension alone
// decides; no file is made for the question) or by an existing local path.
// An unknown type gives a generic file icon and the database's own name
// for arbitrary data.
#include <QIcon>
#include <QString>

QIcon GetTypeInfoByName(const QString &name, QString &typeName);
QIcon GetTypeInfoByPath(const QString &path, QString &typeName);
