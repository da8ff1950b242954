#pragma once
// The hourglass while a step runs on the GUI thread; the default cursor
// returns when the guard goes, also on an early return.
#include <QApplication>

namespace vcl {

class WaitCursor {
public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor &) = delete;
  WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace vcl
