#pragma once
// Destroying large objects (a replaced image, a disk-image control) off the
// caller's thread, so that the GUI does not wait for a long teardown.
#include <functional>
#include <type_traits>

#include "platform/tracked_thread.h"

// Runs work on a tracked thread of group (which the process-wide group also
// counts). When no thread can be started the work runs at once on the
// caller's thread, so it is never lost. Returns true when a thread started.
bool RunInBackground(std::function<void()> work, platform::ThreadGroup &group = platform::ProcessThreads());

// Deletes object through its virtual destructor on a tracked thread of group;
// an owner that must outlive the deletion waits on its group. From the call
// on the object belongs to that thread and the caller must not touch it.
// When no thread can be started the object is deleted synchronously rather
// than leaked. Returns true when a thread started (false also for null).
template <class T> bool DeleteObjectInBackground(T *object, platform::ThreadGroup &group = platform::ProcessThreads()) {
  static_assert(std::has_virtual_destructor_v<T>,
                "objects handed over for background deletion are deleted through their virtual destructor");
  if (object == nullptr)
    return false;
  return RunInBackground([object] { delete object; }, group);
}
