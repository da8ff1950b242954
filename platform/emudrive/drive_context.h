#pragma once
// What the command handlers of the emulated drive see: its configuration, the
// medium (when one is in) and the drive's own run-time state.
#include <cstdint>
#include <string>

#include "platform/emudrive/drive_config.h"
#include "platform/emudrive/medium_state.h"
#include "platform/emudrive/profiles.h"
#include "platform/emudrive/sector_store.h"
#include "platform/emudrive/sense.h"
#include "platform/emudrive/session_at_once.h"
#include "platform/emudrive/write_parameters.h"
#include "platform/file.h"
#include "platform/scsi_backend.h"

namespace platform::emu {

struct LoadedMedium {
  std::string folder;
  MediumState state;
  const ProfileInfo *profile = nullptr;
  SectorStore sectors;
  bool dirty = false; // state changed: saved after the command
  // Blocks recorded since the state was last saved. Plain progress of a
  // write is saved now and then rather than after every command (each save
  // rewrites and renames the state file); SYNCHRONIZE CACHE and every other
  // change save it.
  uint32_t unsaved_blocks = 0;
  int64_t saved_at_ms = 0; // when the state was last loaded or saved (monotonic)
  bool simulated = false;  // changed by a test write: never saved, reloaded at its end
  bool reload = false;     // read the medium again after the command (a test write ended)
  // Why a writer cannot store sectors on this recordable medium (its sector
  // file would not open for writing); empty when it can. Every recording
  // command is then refused before it changes the state.
  std::string unwritable;
  bool unwritable_told = false; // the reason was printed once
};

// Identifies one version of a state file: a rewrite through rename changes
// the inode, an edit in place the size or time.
struct MediumStamp {
  FileIdentity identity;
  int64_t size = -1;
  int64_t mtime_ns = 0;
  bool operator==(const MediumStamp &o) const {
    return identity.valid == o.identity.valid && identity.device == o.identity.device &&
           identity.inode == o.identity.inode && size == o.size && mtime_ns == o.mtime_ns;
  }
};
MediumStamp StampOf(const std::string &path);

struct DriveRuntime {
  bool tray_open = false;
  bool locked = false;
  bool unit_attention = false; // pending, reported by the next command that honours it
  Sense attention = kSensePowerOnReset;
  uint32_t becoming_ready_left = 0;
  uint16_t read_speed = 0; // as last set by SET CD SPEED (0: maximum)
  uint16_t write_speed = 0;
  WriteParameters write;
  CuePlan cue; // the session being written at once, if any
  uint32_t long_write_left = 0;
};

struct DriveContext {
  const DriveConfig &config;
  DriveRuntime &runtime;
  LoadedMedium *medium; // null: no medium (or the tray is open)
  bool IsWriter() const { return config.kind == DriveKind::Writer; }
  // Appends a line about a questionable command to the protocol log.
  void LogProtocol(const ScsiRequest &request, const std::string &reason) const;
};

} // namespace platform::emu
