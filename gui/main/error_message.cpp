/*
 * Turns an engine error code into the text shown to the user. Codes from 0x40000 up take a fixed
 * English disk-image text when one exists, and message 79 otherwise. Lower codes take the numbered
 * message that a table pairs with them. Each message lookup is handed the engine's own English
 * text for the code.
 */
#include "gui/main/error_message.h"

#include "engine/image/iso_error.h"
#include "gui/vcl/texts.h"

namespace {

// Message ids of the engine codes that have their own numbered message.
int MessageIdOf(uint32_t code) {
  static const struct {
    uint32_t code;
    int id;
  } kIds[] = {{0, 55},  {1, 56},  {2, 57},  {3, 58},  {4, 59},  {5, 60},  {6, 61},  {7, 62},
              {8, 63},  {9, 64},  {10, 65}, {11, 66}, {12, 67}, {13, 68}, {14, 69}, {15, 70},
              {16, 71}, {17, 74}, {20, 73}, {24, 72}, {27, 78}, {29, 75}, {31, 77}};
  // A linear search through the table: a code that has no entry, such as 18, falls through to
  // message 79.
  for (const auto &entry : kIds)
    if (entry.code == code)
      return entry.id;
  return 79;
}

// The disk-image classes' texts are fixed English.
const char *DiskImageText(uint32_t code) {
  switch (code) {
  case 0x40002: return "Failed to open disk image file!";
  case 0x40003:
    return "Invalid the disk image file(At present,OrvekISO only supports disk image with FAT12/FAT16 format)!";
  case 0x40004:
  case 0x40008: return "Found the invalid folder in disk image file.";
  case 0x40005:
  case 0x40006:
  case 0x40007: return "Found an invalid clust number.";
  case 0x40009: return "No enough space to add files and folders.";
  case 0x4000A: return "Failed to add files or folders into the specified folders.";
  case 0x4000B: return "The files you added is too large.";
  case 0x4000C: return "Can't found the specified file.";
  default: return nullptr;
  }
}

} // namespace

QString GetErrorMessage(uint32_t code) {
  _bufferPtr<char> engineText = GetEngineErrorText(code);
  const char *english = engineText.GetData() ? engineText.GetData() : "";
  // Disk-image codes skip the numbered table: for example 0x40005 to 0x40007 share one fixed text.
  if (code >= 0x40000) {
    if (const char *fixed = DiskImageText(code))
      return QString::fromUtf8(fixed);
    return vcl::MessageText(79, english);
  }
  // For example, code 17 looks up message 74, and code 20 looks up message 73.
  return vcl::MessageText(MessageIdOf(code), english);
}
