/*
 * Turns an engine error code into the text shown to the user. GetErrorMessage fetches the engine's
 * English text as the default and picks a message id. Codes from 0x40000 take the disk-image
 * layer's fixed text when it has one. Other codes map through a table to their numbered message.
 * EngineFailureText adds the engine's reason to that text.
 */
#include "gui/vcl/error_message.h"

#include "authoring/diskimage/Torvekdiskimage.h"
#include "engine/image/iso_error.h"
#include "gui/vcl/texts.h"

namespace {

// Message ids of the engine codes that have their own numbered message.
int MessageIdOf(uint32_t code) {
  static const struct {
    uint32_t code;
    int id;
  } kIds[] = {{0, 55},  {1, 56},  {2, 57},  {3, 58},   {4, 59},   {5, 60},   {6, 61},   {7, 62},   {8, 63},  {9, 64},
              {10, 65}, {11, 66}, {12, 67}, {13, 68},  {14, 69},  {15, 70},  {16, 71},  {17, 74},  {20, 73}, {24, 72},
              {27, 78}, {29, 75}, {31, 77}, {47, 173}, {48, 174}, {49, 175}, {50, 240}, {51, 215}, {52, 241}};
  for (const auto &entry : kIds)
    if (entry.code == code)
      return entry.id;
  // Codes not in the table, such as 18 or 46, share the general message 79.
  return 79;
}

} // namespace

QString GetErrorMessage(uint32_t code) {
  _bufferPtr<char> engineText = GetEngineErrorText(code);
  const char *english = engineText.GetData() ? engineText.GetData() : "";
  if (code >= 0x40000) {
    // The disk-image layer's texts are fixed English, from its own table.
    if (const char *fixed = GetDiskImageErrorText(code))
      return QString::fromUtf8(fixed);
    return vcl::MessageText(79, english);
  }
  return vcl::MessageText(MessageIdOf(code), english);
}

QString EngineFailureText(uint32_t code, const std::string &reason) {
  QString text = GetErrorMessage(code);
  if (!reason.empty())
    text += "\n" + QString::fromStdString(reason);
  return text;
}
