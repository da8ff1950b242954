#pragma once
// Which Windows the device layer behaves as, chosen by ORVEK_OS, and the
// emulated system folder (ORVEK_SYSTEM_DIR) where it looks for the ASPI files
// and the pass-through driver file.
#include <cstdint>
#include <string>

namespace platform {

enum class OsFamily {
  Windows9x,  // ORVEK_OS=9x: ASPI beside the pass-through
  WindowsNt4, // ORVEK_OS=nt4: the "cdc" driver beside the pass-through
  WindowsNt,  // ORVEK_OS=nt or unset: the pass-through only
  Other       // any other value: a platform the device layer does not know
};

// Reads ORVEK_OS on every call (case-insensitive), so tests may switch it.
OsFamily OsKind();

// The answer of a Windows version query for OsKind().
constexpr uint32_t kPlatformWin32s = 0;
constexpr uint32_t kPlatformWin32Windows = 1;
constexpr uint32_t kPlatformWin32Nt = 2;
struct OsVersionInfo {
  uint32_t platform_id = kPlatformWin32Nt;
  uint32_t major = 5; // 4 for Windows 9x and NT 4, 5 for later NT
  uint32_t minor = 1;
};
OsVersionInfo GetOsVersion();

// The emulated system folder: ORVEK_SYSTEM_DIR, else
// "$XDG_CONFIG_HOME/OrvekISO/system" (or ~/.config/...). No trailing '/'.
std::string SystemFolder();
// The path of a file below the system folder, given relative to it with '\'
// or '/' between parts ("Drivers\cdc.sys"), each part matched without regard
// to case as Windows does. Empty when it does not exist (or a part is "..").
std::string FindInSystemFolder(const std::string &relative);

} // namespace platform
