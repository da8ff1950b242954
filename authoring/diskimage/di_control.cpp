// The generic disk-image control: the empty state, opening the file for
// update, and "not supported" for everything a format must supply.
#include "Torvekdiskimage.h"

#include "engine/image/background_delete.h"

// Clear resets VolumeLabel and ImagePath but never TempImagePath, so this is the only place
// TempImagePath starts empty. Calling OrvekDIControl::Clear by name keeps the base's reset here
// whatever a subclass puts in its own Clear.
OrvekDIControl::OrvekDIControl() {
  VolumeLabel.Assign("");
  ImagePath.Assign("");
  TempImagePath.Assign("");
  OrvekDIControl::Clear();
}

OrvekDIControl::~OrvekDIControl() { OrvekDIControl::Clear(); }

int OrvekDIControl::NewImage(unsigned) { return 1; }

// Clear runs before anything else, so the previous tree and file are dropped even when the new
// path then fails to open.
int OrvekDIControl::Open(const char *path) {
  Clear();
  auto *file = new OrvekDIRawFile();
  if (!path || !file->Open(path, "rb+")) {
    delete file;
    return DI_ERR_OPEN;
  }
  ImagePath.Assign(path);
  ImageFile = file;
  // The stamp is taken from the open descriptor itself, so it describes the very file ImageFile
  // reads from.
  OpenedFile = platform::StampOfDescriptor(file->Descriptor());
  Opened = 1;
  return 0;
}

int OrvekDIControl::SaveAs(const char *, SaveCallback, uintptr_t) { return 1; }

int OrvekDIControl::Save(SaveCallback, uintptr_t) { return 1; }

int OrvekDIControl::Close() {
  Clear();
  return 0;
}

uint8_t OrvekDIControl::IsOpen() { return Opened; }

void OrvekDIControl::Clear() {
  VolumeLabel.Assign("");
  ImagePath.Assign("");
  Modified = 0;
  Opened = 0;
  Cancelled = 0;
  UnitSize = 512;
  UnitMask = 511;
  delete Root;
  Root = nullptr;
  delete ImageFile;
  ImageFile = nullptr;
  OpenedFile = {};
}

int OrvekDIControl::GetSpace(uint64_t &, uint64_t &) { return 1; }

uint8_t OrvekDIControl::IsNewImage() { return Untitled; }

bool DeleteDiskImageInBackground(OrvekDIControl *control) { return DeleteObjectInBackground(control); }
