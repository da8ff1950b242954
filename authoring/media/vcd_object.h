#pragma once
// TOrvekVCDObject: what every Video CD class carries first, a progress and
// cancel callback with a word for its owner. The scan dialog listens to a
// track's scan through it, the save and the burn to the image object's work.
#include <cstdint>

class TOrvekVCDObject;

// (object, code, a, b) -> non-zero asks the sender to stop where the code
// allows it.
using VCDCallback = int (*)(TOrvekVCDObject *object, int code, uintptr_t a, uintptr_t b);

class TOrvekVCDObject {
public:
  VCDCallback Callback = nullptr; // null when nobody listens
  void *UserData = nullptr;       // for the callback's owner

protected:
  // The callback's answer, 0 without a callback.
  int Notify(int code, uintptr_t a, uintptr_t b) { return Callback ? Callback(this, code, a, b) : 0; }
};
