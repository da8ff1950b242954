#pragma once
// The few messages the device layer shows itself (a missing or failing ASPI
// layer). The engine draws no windows: the program that owns the screen
// installs a handler; without one the message goes to standard error.
#include <string>

// Shows text with caption, with an OK button and no owner window.
using DeviceMessageHandler = void (*)(const std::string &text, const std::string &caption);

// Installs handler (null restores the standard-error default) and returns
// the previous one.
DeviceMessageHandler SetDeviceMessageHandler(DeviceMessageHandler handler);
void ShowDeviceMessage(const std::string &text, const std::string &caption);
