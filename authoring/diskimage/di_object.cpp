// The generic disk-image node: names, the child list and paths; every
// format-specific operation answers 1 here.
#include "Torvekdiskimage.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/text.h"

// All four strings get text here, and a null name becomes an empty long name, so later lookups and
// path building always have a string to read.
OrvekDIObject::OrvekDIObject(OrvekDIControl *control, OrvekDIObject *parent, const char *name)
    : Control(control), Parent(parent) {
  LongName.Assign(name ? name : "");
  SourcePath.Assign("");
  Extension.Assign("");
  ShortName.Assign("");
}

// The whole subtree goes with the node, because each child's destructor runs FreeChildren in turn.
// The parent's Children list is not touched here.
OrvekDIObject::~OrvekDIObject() { FreeChildren(); }

int OrvekDIObject::LoadFromEntry(const uint8_t *, const char *) { return 1; }
int OrvekDIObject::LoadFromDisk(const char *) { return 1; }
int OrvekDIObject::Reserved3() { return 1; }
int OrvekDIObject::Delete() { return 1; }
int OrvekDIObject::Reserved5() { return 1; }
int OrvekDIObject::Rename(const char *) { return 1; }
int OrvekDIObject::WriteData(OrvekDIOuputControl *) { return 1; }
int OrvekDIObject::Extract(const char *, uint8_t, DIExtractCallback, uintptr_t) { return 1; }
int OrvekDIObject::FolderOperation(int, const void *, OrvekDIObject **) { return 1; }
uint8_t OrvekDIObject::Reserved10() { return 1; }

void OrvekDIObject::FreeChildren() {
  for (OrvekDIObject *child : Children)
    delete child;
  Children.Clear();
}

OrvekDIObject *OrvekDIObject::FindChild(const char *name) const {
  if (!name)
    return nullptr;
  // The first match in Children wins, so of two names that differ only in case, the earlier one is
  // returned.
  for (OrvekDIObject *child : Children)
    if (platform::AsciiEqualNoCase(child->LongName.GetData(), name))
      return child;
  return nullptr;
}

bool OrvekDIObject::HasChild(const char *name) const { return FindChild(name) != nullptr; }

// Components are prepended while walking up, so a file B in folder A under the root gives "\A" and
// then "\A\B". The loop never runs for the root, which therefore gives "\" only when its Kind is
// 1. A path longer than the buffer is cut short by snprintf, and the result is still 0.
int OrvekDIObject::GetFullPath(char *out, size_t bytes, uint8_t shortNames) const {
  if (!out || bytes == 0)
    return 0;
  std::string path;
  for (const OrvekDIObject *node = this; node->Parent; node = node->Parent)
    path = "\\" + std::string((shortNames ? node->ShortName : node->LongName).GetData()) + path;
  if (!Parent)
    path = IsFolder() ? "\\" : "";
  std::snprintf(out, bytes, "%s", path.c_str());
  return 0;
}

void OrvekDIObject::SetDisplayFields() {
  if (Kind == 2) {
    // The extension starts after the first dot, so "a.tar.gz" gives "tar.gz". A folder keeps
    // whatever Extension it already had.
    const char *dot = std::strchr(LongName.GetData(), '.');
    Extension.Assign(dot ? dot + 1 : "");
  }
  // A time with year, month and day all zero shows no date. Otherwise the seconds are dropped and
  // the other fields are zero-padded to two digits.
  if (Time.wYear == 0 && Time.wMonth == 0 && Time.wDay == 0)
    DateText[0] = 0;
  else
    std::snprintf(DateText, sizeof DateText, "%d-%02d-%02d %02d:%02d", Time.wYear, Time.wMonth, Time.wDay, Time.wHour,
                  Time.wMinute);
}
