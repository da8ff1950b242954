#pragma once
// The one place our code starts a thread. Every worker, player, read-ahead
// filler and tracked thread goes through StartThread, so the thread checker's
// test lane can be kept whole mechanically: ctest gives every test outside
// the `thread` label ORVEK_NO_THREADS=1, and under it a start ends the
// process with a message saying how to label the test. Without the variable
// (the programs, and the tests of the lane) it is a plain std::thread.
#include <functional>
#include <thread>

namespace platform {

// Starts fn on a new thread; throws std::system_error as std::thread does
// when none can be created. Aborts when ORVEK_NO_THREADS is 1.
std::thread StartThread(std::function<void()> fn);

} // namespace platform
