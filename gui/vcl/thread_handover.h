#pragma once
// Qt passes queued calls and events from one thread to another through its
// own queue, mutexes and semaphores, which the thread checker cannot see
// into (Qt is not built with it), so it would take every value a worker
// leaves for the window as a race. HandOver on the sending thread, once the
// call or event is made and just before it is queued, and TakeOver on the
// receiving thread, before it is read, order the two in a way the checker
// follows: what the sender wrote before is seen as written. One atomic
// operation each.
#include <functional>

class QObject;

namespace vcl {

void HandOver();
void TakeOver();

// Runs call on the GUI thread from its event loop, unless context (an
// object of the GUI thread, not null) is gone by then. From any thread.
// The call is made and handed over whole before Qt queues it, so nothing
// it holds is read on the GUI thread before the hand-over is taken.
void QueueToGui(QObject *context, std::function<void()> call);
// Runs call on the GUI thread and returns once it has ended; what it wrote
// is seen by the caller. From a thread other than the GUI thread.
void RunOnGuiAndWait(const std::function<void()> &call);

} // namespace vcl
