/*
 * Lists the built-in languages with their resource ids in menu order, finds a row by name, and
 * reads a language's embedded text. ReadLanguageResource uses the reader given to
 * SetLanguageResourceReader when one is set, else the LANGUAGE_RES resource. UTF-16LE text that
 * starts with a byte-order mark is converted to UTF-8.
 */
#include "gui/main/language_table.h"

#include <QString>

#include "resources/resource_lookup.h"

LanguageRow LanguageTable[] = {
    {"English", 160, nullptr},
    {"Chinese (Simplified)", 161, nullptr},
    {"Chinese (Traditional)", 162, nullptr},
    {"French", 170, nullptr},
    {"German", 175, nullptr},
    {"Danish", 163, nullptr},
    {"Portuguese", 164, nullptr},
    {"Swedish", 165, nullptr},
    {"Norwegian", 166, nullptr},
    {"Dutch", 167, nullptr},
    {"Spanish", 168, nullptr},
    {"Hungarian", 169, nullptr},
    {"Russian", 171, nullptr},
    {"Italian", 172, nullptr},
    {"Albanian", 173, nullptr},
    {"Korean", 174, nullptr},
    {nullptr, 0, nullptr},
};

LanguageRow *FindLanguageRow(const std::string &name) {
  // Earlier versions named Korean "Korea" in the menu, and a stored setting
  // may still say so.
  const QString stored = QString::fromStdString(name);
  // A stored "Korea" in any case is looked up as "Korean". Other names compare ignoring case, so
  // "german" finds the German row.
  const QString wanted = stored.compare("Korea", Qt::CaseInsensitive) == 0 ? QString("Korean") : stored;
  for (LanguageRow *row = LanguageTable; row->Name != nullptr; ++row)
    if (wanted.compare(QString::fromLatin1(row->Name), Qt::CaseInsensitive) == 0)
      return row;
  return nullptr;
}

std::string Utf16LeToUtf8(const uint8_t *data, size_t size) {
  const size_t units = size / 2;
  std::u16string text(units, u'\0');
  for (size_t i = 0; i < units; ++i)
    text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(units)).toStdString();
}

namespace {
LanguageResourceReader g_reader = nullptr;
} // namespace

LanguageResourceReader SetLanguageResourceReader(LanguageResourceReader reader) {
  LanguageResourceReader previous = g_reader;
  g_reader = reader;
  return previous;
}

std::optional<std::string> ReadLanguageResource(uint32_t id) {
  if (g_reader != nullptr)
    return g_reader(id);
  const ResourceBytes bytes = LookupResource(nullptr, "LANGUAGE_RES", id);
  if (bytes.data == nullptr)
    return std::nullopt;
  if (bytes.size >= 2 && bytes.data[0] == 0xFF && bytes.data[1] == 0xFE)
    return Utf16LeToUtf8(bytes.data + 2, bytes.size - 2);
  // Without the FF FE mark, the bytes are returned as they are and taken to be UTF-8.
  return std::string(reinterpret_cast<const char *>(bytes.data), bytes.size);
}
