#pragma once
// The languages built into the program, in menu order, and the decoding of
// their embedded files.
#include <cstdint>
#include <optional>
#include <string>

class QAction;

struct LanguageRow {
  const char *Name;
  uint32_t ResourceId;
  QAction *MenuItem;
};

// Sixteen rows, then a row whose Name is null.
extern LanguageRow LanguageTable[];

// The row whose name matches ignoring case, or null.
LanguageRow *FindLanguageRow(const std::string &name);

// The text of a language resource: UTF-16LE files (they start FF FE) are
// converted to UTF-8, the others are UTF-8 already. Nothing when the
// resource is missing.
std::optional<std::string> ReadLanguageResource(uint32_t id);

// Tests stand in for the embedded files (null restores them); returns the
// reader that was in force.
using LanguageResourceReader = std::optional<std::string> (*)(uint32_t id);
LanguageResourceReader SetLanguageResourceReader(LanguageResourceReader reader);

// Converts UTF-16LE bytes after a byte-order mark to UTF-8; an odd last
// byte is dropped.
std::string Utf16LeToUtf8(const uint8_t *data, size_t size);
