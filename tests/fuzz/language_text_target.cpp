#include "fuzz/fuzz_targets.h"

#include <cstdlib>
#include <string>

#include "gui/main/language_table.h"
#include "gui/main/multi_language.h"

int FuzzLanguageText(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  // Files with a byte-order mark go through the same conversion as at load.
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE)
    text = Utf16LeToUtf8(data + 2, size - 2);
  OrvekMultiLanguage language;
  const bool parsed = language.LoadLanguageText(text);
  // A failed parse leaves nothing behind; a good one answers every lookup.
  if (!parsed && (!language.Root.Children.empty() || language.Strings != nullptr || language.ErrorCode == 0))
    std::abort();
  if (parsed && language.ErrorCode != 0)
    std::abort();
  for (const char *id : {"0", "2", "79"})
    (void)language.LookupMessageText(id, "default");
  return 0;
}
