/*
 * Maps each operation code the emulated drive accepts to its handler, together with two flags:
 * whether the command needs a medium and whether a pending unit attention is reported before it
 * runs. FindCommand is the only way in, and it returns a pointer into this static table.
 */
#include "platform/emudrive/commands.h"

namespace platform::emu {
namespace {

// MMC lets INQUIRY, REQUEST SENSE and GET CONFIGURATION through a pending unit
// attention; everything else reports it first.
const CommandEntry kCommands[] = {
    {0x00, TestUnitReady, true, true},
    {0x01, RezeroUnit, false, true},
    {0x03, RequestSense, false, false},
    {0x04, FormatUnit, true, true},
    {0x12, Inquiry, false, false},
    {0x1B, StartStopUnit, false, true},
    {0x1E, PreventAllowRemoval, false, true},
    {0x23, ReadFormatCapacities, false, true},
    {0x25, ReadCapacity, true, true},
    {0x28, Read10, true, true},
    {0x2A, Write10, true, true},
    {0x35, SynchronizeCache, true, true},
    {0x43, ReadToc, true, true},
    {0x44, ReadHeader, true, true},
    {0x46, GetConfiguration, false, false},
    {0x51, ReadDiscInformation, true, true},
    {0x52, ReadTrackInformation, true, true},
    {0x53, ReserveTrack, true, true},
    {0x55, ModeSelect10, false, true},
    {0x5A, ModeSense10, false, true},
    {0x5B, CloseTrackSession, true, true},
    {0x5D, SendCueSheet, true, true},
    {0xA1, Blank, true, true},
    {0xAC, GetPerformance, false, true},
    {0xAD, ReadDvdStructure, true, true},
    {0xB6, SetStreaming, false, true},
    {0xBB, SetCdSpeed, false, true},
    {0xBE, ReadCd, true, true},
};

} // namespace

const CommandEntry *FindCommand(uint8_t opcode) {
  // A linear scan of the table. A code that is not listed, such as 0x2B, returns null.
  for (const CommandEntry &entry : kCommands)
    if (entry.opcode == opcode)
      return &entry;
  return nullptr;
}

} // namespace platform::emu
