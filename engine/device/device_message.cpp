/*
 * Routes the device layer's messages through one handler held in an atomic, so any thread may show
 * or swap it. The default writes "caption: text" to standard error.
 */
#include "engine/device/device_message.h"

#include <atomic>
#include <cstdio>

namespace {

void WriteToStandardError(const std::string &text, const std::string &caption) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

std::atomic<DeviceMessageHandler> g_handler{WriteToStandardError};

} // namespace

DeviceMessageHandler SetDeviceMessageHandler(DeviceMessageHandler handler) {
  // A null handler is swapped for the default, so the load in ShowDeviceMessage never calls null.
  return g_handler.exchange(handler ? handler : WriteToStandardError);
}

void ShowDeviceMessage(const std::string &text, const std::string &caption) { g_handler.load()(text, caption); }
