/*
 * Builds the event type and the queued event that carry a private message to a Qt object.
 */
#include "gui/vcl/user_message.h"

#include <QCoreApplication>

#include "gui/vcl/thread_handover.h"

namespace vcl {

QEvent::Type UserMessageType() {
  // Registered once per process, so every message shares one type.
  static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
  return type;
}

void PostMessage(QObject *target, int message, uintptr_t wParam, intptr_t lParam) {
  auto *event = new UserMessageEvent(message, wParam, lParam);
  HandOver();
  QCoreApplication::postEvent(target, event);
}

} // namespace vcl
