#pragma once
// Private window messages (WM_USER + n): posted as queued Qt events carrying
// the message number and two parameters, and handed to the receiving form's
// WndProc on the GUI thread.
#include <QEvent>
#include <QObject>
#include <cstdint>

namespace vcl {

inline constexpr int WM_USER = 0x400;

// The one event type every private message travels as.
QEvent::Type UserMessageType();

class UserMessageEvent : public QEvent {
public:
  UserMessageEvent(int message, uintptr_t wParam, intptr_t lParam)
      : QEvent(UserMessageType()), Message(message), WParam(wParam), LParam(lParam) {}
  int Message;
  uintptr_t WParam;
  intptr_t LParam;
};

// Queues the message for target (any thread); it is delivered by the GUI
// thread's event loop, after the events already queued.
void PostMessage(QObject *target, int message, uintptr_t wParam = 0, intptr_t lParam = 0);

} // namespace vcl
