#pragma once
// Making a form's components: every component gets its component name as its
// objectName, so that language files and tests find it.
#include <QObject>
#include <QString>

namespace vcl {

// A new T(args...) named name.
template <class T, class... Args> T *Named(const char *name, Args &&...args) {
  T *object = new T(std::forward<Args>(args)...);
  object->setObjectName(QString::fromLatin1(name));
  return object;
}

} // namespace vcl
