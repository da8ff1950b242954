#include "gui/vcl/thread_handover.h"

#include <atomic>
#include <cstdint>

namespace vcl {

namespace {
// Every hand-over is a release read-modify-write of this counter, so an
// acquiring read orders after all of them, whichever thread sent them.
std::atomic<uint64_t> handovers{0};
} // namespace

void HandOver() { handovers.fetch_add(1, std::memory_order_release); }

void TakeOver() { (void)handovers.load(std::memory_order_acquire); }

} // namespace vcl
