/*
 * Turns a drive number into a drive handle, asking the user when the number does not name a listed
 * drive. The drive list is fetched anew on each call. The prompt shows the list again after each
 * refusal until a key picks a recordable drive.
 */
#include <cstdio>
#include <memory>

#include "console/console_state.h"
#include "console/disc_commands.h"
#include "engine/device/drive_list.h"
#include "console/key_input.h"
#include "console/messages.h"

namespace {

// Shows the drives and reads keys until one names a recordable drive.
// Returns its index; the abort key ends the process.
int AskForDrive(const _Array<_CDC_CDROM_INFO> &drives) {
  const int count = drives.GetCount();
  // Zero-initialised, then filled by PrintDriveRows each time the list is shown.
  std::unique_ptr<bool[]> recordable(new bool[size_t(count)]());
  for (;;) {
    std::fputs(kMsgChooseDrive, stdout);
    std::fputs("\n", stdout);
    PrintDriveRows(drives, recordable.get());
    std::printf(kMsgChooseKeys, count);
    int chosen = -1;
    while (chosen < 0) {
      const int key = ReadKey();
      if (key == kNoKey || key == 'a' || key == 'A') {
        std::fputs("\n", stdout);
        QuitProcess();
      }
      // Only the keys 1 to 9 are read, so a drive past the ninth can be reached only by its
      // number.
      if (key >= '1' && key <= '9' && key - '0' <= count)
        chosen = key - '1';
    }
    if (recordable[size_t(chosen)]) {
      std::fputs("\n", stdout);
      return chosen;
    }
    std::printf(kMsgNotRecordable, DriveName(drives[chosen]).c_str());
  }
}

} // namespace

_CDC_HANDLE1 *ChooseDrive(uint32_t number, int, uint32_t *maxTransfer) {
  _Array<_CDC_CDROM_INFO> drives(28);
  GetDriveList(drives);
  const uint32_t count = uint32_t(drives.GetCount());
  int index = int(number) - 1;
  // A number of 0 and a number past the list both lead to the prompt; with no drives there is
  // nothing to offer, so the result is null.
  if (number == 0 || number > count) {
    if (count == 0)
      return nullptr;
    index = AskForDrive(drives);
  }
  if (maxTransfer)
    *maxTransfer = drives[index].max_transfer;
  return drives[index].handle;
}
