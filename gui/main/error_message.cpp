#include "gui/main/error_message.h"

#include "engine/image/iso_error.h"

QString GetErrorMessage(uint32_t code) {
  _bufferPtr<char> text = GetEngineErrorText(code);
  return QString::fromUtf8(text.GetData() ? text.GetData() : "");
}
