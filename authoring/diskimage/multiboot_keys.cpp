#include "multiboot_keys.h"

// "-" and "." come before "ins" and "del", which share their values, so
// Insert and Delete are named "-" and ".".
const BootKeyName BootKeyNames[56] = {
    {"-", 0x2D},      {"=", 0x3D},      {",", 0x2C},     {".", 0x2E},     {"/", 0x2F},     {"esc", 0x1B},
    {"bs", 0x08},     {"tab", 0x09},    {"entr", 0x0D},  {"spc", 0x20},   {"home", 0x24},  {"up", 0x26},
    {"left", 0x25},   {"pgup", 0x21},   {"right", 0x27}, {"end", 0x23},   {"down", 0x28},  {"pgdn", 0x22},
    {"ins", 0x2D},    {"del", 0x2E},    {"f1", 0x70},    {"f2", 0x71},    {"f3", 0x72},    {"f4", 0x73},
    {"f5", 0x74},     {"f6", 0x75},     {"f7", 0x76},    {"f8", 0x77},    {"f9", 0x78},    {"f10", 0x79},
    {"f11", 0x7A},    {"f12", 0x7B},    {"sf1", 0x2070}, {"sf2", 0x2071}, {"sf3", 0x2072}, {"sf4", 0x2073},
    {"sf5", 0x2074},  {"sf6", 0x2075},  {"sf7", 0x2076}, {"sf8", 0x2077}, {"sf9", 0x2078}, {"sf10", 0x2079},
    {"sf11", 0x207A}, {"sf12", 0x207B}, {"af1", 0x8070}, {"af2", 0x8071}, {"af3", 0x8072}, {"af4", 0x8073},
    {"af5", 0x8074},  {"af6", 0x8075},  {"af7", 0x8076}, {"af8", 0x8077}, {"af9", 0x8078}, {"af10", 0x8079},
    {"af11", 0x807A}, {"af12", 0x807B},
};

bool GetKeyName(uint32_t hotKey, _bufferPtr<char> &text) {
  // Hot keys are virtual-key codes: letters are 0x41-0x5A and digits
  // 0x30-0x39. The codes 0x61-0x7A are not letters (they are the numeric pad
  // and F1-F11, so 0x74 is F5, named "f5"), and go to the table.
  if ((hotKey >= 'A' && hotKey <= 'Z') || (hotKey >= '0' && hotKey <= '9')) {
    const char name[2] = {char(hotKey >= 'A' ? hotKey + ('a' - 'A') : hotKey), '\0'};
    text.Assign(name);
    return true;
  }
  for (const BootKeyName &row : BootKeyNames)
    if (row.HotKey == hotKey) {
      text.Assign(row.Name);
      return true;
    }
  return false;
}
