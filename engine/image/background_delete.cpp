#include "engine/image/background_delete.h"

bool RunInBackground(std::function<void()> work, platform::ThreadGroup &group) {
  // Start takes its own copy and drops it unrun on failure, so ours is still
  // there to run inline.
  if (group.Start(work))
    return true;
  work();
  return false;
}
