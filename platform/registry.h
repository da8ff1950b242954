#pragma once
// The settings store of the program: named keys ("SOFTWARE\OrvekISO",
// "SOFTWARE\OrvekISO\Reopen") holding 32-bit and text values, kept in one
// small file ($ORVEK_REGISTRY, else $XDG_CONFIG_HOME/OrvekISO/registry, else
// ~/.config/OrvekISO/registry). Every change rewrites the file atomically
// (temp file + rename). Callers treat failures as "nothing stored".
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace platform {

// One value: a 32-bit number or a text.
struct RegistryValue {
  bool IsNumber = true;
  uint32_t Number = 0;
  std::string Text;
};

// Key name -> value name -> value. Key names compare as written.
using RegistryKeys = std::map<std::string, std::map<std::string, RegistryValue>>;

// Parses the file form. Lines: "[key]", "name=d:<decimal>", "name=s:<text>"
// (names and texts with "\\", "\n" and "\r" escapes; a name holding '='
// cannot be stored). Unknown or malformed lines are skipped,
// so a damaged file loses only what cannot be read. Bounded: at most
// kMaxRegistryBytes are looked at.
inline constexpr size_t kMaxRegistryBytes = 1 << 20;
RegistryKeys ParseRegistry(const std::string &text);
// The file form of keys; ParseRegistry(FormatRegistry(k)) == k for keys
// whose value names hold no '='.
std::string FormatRegistry(const RegistryKeys &keys);

// The file the store lives in.
std::string RegistryPath();
// The whole store as read now (empty when the file is missing or unreadable).
RegistryKeys LoadRegistry();
// Replaces the store's file with keys. False when it cannot be written.
bool SaveRegistry(const RegistryKeys &keys);

} // namespace platform
