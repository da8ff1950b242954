/*
 * Lists the drives the engine found, one numbered row each, with writers in red according to each
 * drive's capability answer. ListDrives scans before listing and releases the drives afterwards;
 * PrintDriveRows also feeds the drive prompt.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console_output.h"
#include "console/disc_commands.h"
#include "engine/device/drive_list.h"
#include "console/messages.h"
#include "engine/device/mmc_commands.h"
#include "platform/text.h"

std::string DriveName(const _CDC_CDROM_INFO &drive) {
  // The drive names itself, with whatever bytes it likes.
  return platform::ShownText(std::string(drive.name, strnlen(drive.name, sizeof drive.name)));
}

void PrintDriveRows(const _Array<_CDC_CDROM_INFO> &drives, bool *recordable) {
  for (int k = 0; k < drives.GetCount(); ++k) {
    _CDC_CAPABILITIES caps;
    // A drive whose capabilities cannot be read counts as not recordable.
    const bool writes = GetDriveCapabilities(drives[k].handle, caps) && (caps.write_cdr || caps.write_cdrw);
    if (recordable)
      recordable[k] = writes;
    if (writes)
      SetConsoleColour(kColourBrightRed);
    // Rows are numbered from 1, so row k+1 is drives[k] and matches recordable[k].
    std::printf(kMsgDriveRow, k + 1, DriveName(drives[k]).c_str());
    SetConsoleColour(kColourNormal);
  }
  std::fputs("\n", stdout);
  std::fputs(kMsgRecordableNote, stdout);
  std::fputs("\n", stdout);
}

void ListDrives() {
  ScanDrives();
  _Array<_CDC_CDROM_INFO> drives(28);
  GetDriveList(drives);
  std::fputs(kMsgDriveListHeading, stdout);
  std::fputs("\n", stdout);
  PrintDriveRows(drives, nullptr);
  ReleaseDrives();
}
