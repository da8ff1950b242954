// One save's channel: where bytes go, and progress in bytes to the client.
#include "Torvekdiskimage.h"

#include <cerrno>

#include "engine/image/iso_error.h"
#include "engine/writer/Torvekoutputcontrol.h"

OrvekDIOuputControl::OrvekDIOuputControl(OrvekDIControl *control, SaveCallback callback, uintptr_t user)
    : Callback(callback), User(user), Control(control), Target(control ? control->ImageFile : nullptr) {
  uint64_t used = 0, total = 0;
  if (control && control->GetSpace(used, total) == 0)
    Total = uint32_t(used);
}

OrvekDIOuputControl::~OrvekDIOuputControl() {
  if (!Control || Target != Control->ImageFile)
    delete Target;
}

int OrvekDIOuputControl::Write(const void *buffer, uint32_t offsetLow, uint32_t offsetHigh, uint32_t length) {
  if (!Target)
    return 1;
  // A write that falls short would leave a damaged image behind a success:
  // the save reports it, a full disk as such.
  errno = 0;
  if (Target->Seek(offsetLow, int32_t(offsetHigh), 0) != 0 || Target->Write(buffer, length) != length) {
    NoteFailure(WriteFailureCode(errno));
    return 1;
  }
  return 0;
}

int OrvekDIOuputControl::WriteAt(const void *buffer, uint64_t offset, uint32_t length) {
  return Write(buffer, uint32_t(offset), uint32_t(offset >> 32), length);
}

void OrvekDIOuputControl::ReportStage(OrvekDIObject *object) {
  if (Callback)
    Callback(this, User, SAVE_STAGE, reinterpret_cast<uintptr_t>(object), 0);
}

void OrvekDIOuputControl::Advance(uint32_t bytes) {
  const uint64_t done = uint64_t(Done) + bytes;
  Done = done > Total ? Total : uint32_t(done);
  if (Callback)
    Callback(this, User, SAVE_PROGRESS, Done, Total);
}

int OrvekDIOuputControl::OpenTarget(const char *path) {
  auto *file = new OrvekDIRawFile();
  if (!path || !file->Open(path, "rb+")) {
    delete file;
    return 1;
  }
  if (!Control || Target != Control->ImageFile)
    delete Target;
  Target = file;
  return 0;
}
