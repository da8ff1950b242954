#include "platform/thread_start.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// A test outside the thread lane never runs under the thread checker, so a
// thread it starts would go unchecked without anyone knowing; ending it at
// once makes the missing label fail on every run rather than never.
void RefuseOutsideThreadLane() {
  const char *lane = std::getenv("ORVEK_NO_THREADS");
  if (lane == nullptr || std::strcmp(lane, "1") != 0)
    return;
  std::fputs("ORVEK_NO_THREADS=1: this test starts a thread but is not in the thread lane; put a line\n"
             "// thread lane: <why>\n"
             "in the test's own file so that ctest labels it `thread` and make tsan checks it\n",
             stderr);
  std::fflush(stderr);
  std::abort();
}

} // namespace

std::thread StartThread(std::function<void()> fn) {
  RefuseOutsideThreadLane();
  return std::thread(std::move(fn));
}

} // namespace platform
