#pragma once
// Qt passes queued calls and events from one thread to another through its
// own queue, mutexes and semaphores, which the thread checker cannot see
// into (Qt is not built with it), so it would take every value a worker
// leaves for the window as a race. HandOver on the sending thread, just
// before a call or event is queued, and TakeOver on the receiving thread,
// when it runs, order the two in a way the checker follows: what the sender
// wrote before is seen as written. One atomic operation each.
namespace vcl {

void HandOver();
void TakeOver();

} // namespace vcl
