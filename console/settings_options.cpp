// The options that set the image's volume label and its El Torito boot image.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/image/Torvekisoobject.h"
#include "engine/image/boot_records.h"
#include "console/console_output.h"
#include "console/console_state.h"
#include "console/messages.h"
#include "console/option_handlers.h"
#include "console/path_helpers.h"
#include "platform/file.h"
#include "platform/text.h"
#include "console/run_state.h"

namespace {

// The longest label the console stores, in bytes, cut on a character boundary.
constexpr size_t kLabelLength = 31;

// El Torito media types by the exact size of the boot file: the three
// diskette sizes emulate that diskette, anything else boots without emulation.
struct BootEmulation {
  uint32_t mediaType;
  uint32_t sectorCount; // virtual 512-byte sectors to load
};

BootEmulation EmulationForSize(uint64_t size) {
  if (const uint8_t type = FloppyMediaType(size))
    return {type, 1};
  return {0, uint32_t((size + 511) / 512)};
}

} // namespace

OptionFlow LabelOption(ConsoleRun &run, OptionCursor &cursor) {
  const std::string label = UnquoteArgument(cursor.Take()).GetData();
  const size_t kept = platform::Utf8PrefixLength(label, kLabelLength);
  std::memset(run.image->Label, 0, sizeof run.image->Label);
  std::memcpy(run.image->Label, label.data(), kept);
  std::printf(kMsgSetLabel, run.image->Label);
  run.image->SetModified(1);
  return OptionFlow::Continue;
}

OptionFlow BootFileOption(ConsoleRun &run, OptionCursor &cursor) {
  const _bufferPtr<char> path = UnquoteArgument(cursor.Take());
  std::printf(kMsgSetBootFile, path.GetData());
  // A folder has no bytes to boot from, so it counts as no file.
  const int64_t size = platform::FileSize(path.GetData());
  if (size < 0) {
    std::fputs(kMsgBootFileMissing, stdout);
    ConsoleError = 1;
    return OptionFlow::Stop;
  }
  if (uint64_t(size) >> 32) {
    std::fputs(kMsgBootFileTooLarge, stdout);
    ConsoleError = 1;
    return OptionFlow::Stop;
  }
  const BootEmulation emulation = EmulationForSize(uint64_t(size));
  const int code = run.image->SetBootImage(path.GetData(), emulation.mediaType, 0, emulation.sectorCount);
  if (code != 0) {
    SetConsoleColour(kColourBrightRed);
    std::printf(kMsgBootError, GetEngineErrorText(uint32_t(code)).GetData());
    SetConsoleColour(kColourNormal);
    ConsoleError = 1;
    return OptionFlow::Continue;
  }
  std::fputs(kMsgBootOk, stdout);
  run.image->SetModified(1);
  return OptionFlow::Continue;
}

OptionFlow RemoveBootOption(ConsoleRun &run, OptionCursor &) {
  run.image->RemoveBootImage();
  std::fputs(kMsgRemoveBoot, stdout);
  run.image->SetModified(1);
  return OptionFlow::Continue;
}
