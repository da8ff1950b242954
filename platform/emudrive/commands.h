#pragma once
// The command handlers of the emulated drive, one per operation code. A
// handler that needs the medium is only called with one present.
#include <cstdint>

#include "platform/emudrive/command_reply.h"
#include "platform/emudrive/drive_context.h"

namespace platform::emu {

using CommandHandler = void (*)(DriveContext &drive, const ScsiRequest &request, CommandReply &reply);

struct CommandEntry {
  uint8_t opcode;
  CommandHandler handler;
  bool needs_medium;   // NOT READY without a medium
  bool unit_attention; // reports a pending unit attention
};

// The entry for an operation code, or null for a command the drive refuses.
const CommandEntry *FindCommand(uint8_t opcode);

// unit_commands.cpp
void TestUnitReady(DriveContext &, const ScsiRequest &, CommandReply &);
void StartStopUnit(DriveContext &, const ScsiRequest &, CommandReply &);
void PreventAllowRemoval(DriveContext &, const ScsiRequest &, CommandReply &);
void RequestSense(DriveContext &, const ScsiRequest &, CommandReply &);
void SetCdSpeed(DriveContext &, const ScsiRequest &, CommandReply &);
// identity_commands.cpp
void Inquiry(DriveContext &, const ScsiRequest &, CommandReply &);
void ModeSense10(DriveContext &, const ScsiRequest &, CommandReply &);
void GetPerformance(DriveContext &, const ScsiRequest &, CommandReply &);
// configuration_commands.cpp
void GetConfiguration(DriveContext &, const ScsiRequest &, CommandReply &);
// disc_info_commands.cpp
void ReadDiscInformation(DriveContext &, const ScsiRequest &, CommandReply &);
void ReadTrackInformation(DriveContext &, const ScsiRequest &, CommandReply &);
void ReadCapacity(DriveContext &, const ScsiRequest &, CommandReply &);
void ReadFormatCapacities(DriveContext &, const ScsiRequest &, CommandReply &);
// toc_commands.cpp
void ReadToc(DriveContext &, const ScsiRequest &, CommandReply &);
// write_commands.cpp
void ModeSelect10(DriveContext &, const ScsiRequest &, CommandReply &);
void Write10(DriveContext &, const ScsiRequest &, CommandReply &);
void SynchronizeCache(DriveContext &, const ScsiRequest &, CommandReply &);
void CloseTrackSession(DriveContext &, const ScsiRequest &, CommandReply &);
void SendCueSheet(DriveContext &, const ScsiRequest &, CommandReply &);
void Blank(DriveContext &, const ScsiRequest &, CommandReply &);
void FormatUnit(DriveContext &, const ScsiRequest &, CommandReply &);
void ReserveTrack(DriveContext &, const ScsiRequest &, CommandReply &);
void SetStreaming(DriveContext &, const ScsiRequest &, CommandReply &);
void RezeroUnit(DriveContext &, const ScsiRequest &, CommandReply &);
// dvd_structure_commands.cpp
void ReadDvdStructure(DriveContext &, const ScsiRequest &, CommandReply &);
// read_commands.cpp
void Read10(DriveContext &, const ScsiRequest &, CommandReply &);
void ReadCd(DriveContext &, const ScsiRequest &, CommandReply &);
void ReadHeader(DriveContext &, const ScsiRequest &, CommandReply &);

} // namespace platform::emu
