#pragma once
// The emulated recorder: a software MMC drive over a medium folder
// (medium_state.h, sector_store.h), configured by one line of the drives file
// (drive_config.h). It answers as a real drive does and refuses what it does
// not know with ILLEGAL REQUEST, invalid command operation code.
#include <memory>

#include "platform/critical_section.h"
#include "platform/emudrive/drive_config.h"
#include "platform/emudrive/drive_context.h"
#include "platform/scsi_backend.h"

namespace platform::emu {

class EmulatedDrive : public ScsiBackend {
public:
  explicit EmulatedDrive(DriveConfig config);
  ScsiResult Execute(const ScsiRequest &request) override;

private:
  // Loads the medium again when its state file changed (a medium pressed or
  // written by another process); a change raises a unit attention.
  void RefreshMedium();
  // Reads the medium's state and opens its sectors; null when it has none.
  std::unique_ptr<LoadedMedium> LoadMedium();
  // After a command: saves a changed medium (updating the stamp, so that the
  // drive's own change is no medium change) or reloads it after a test write.
  void SettleMedium();
  // The tray's marker in the medium folder: whether it is there, and putting
  // it there or taking it away after this drive moved its tray.
  bool TrayMarked() const;
  void MarkTray(bool open);

  CriticalSection lock_; // guards everything below; one command at a time
  DriveConfig config_;
  DriveRuntime runtime_;
  std::unique_ptr<LoadedMedium> medium_;
  MediumStamp stamp_;
  bool writing_ = false; // the last command was a WRITE(10) the drive took
};

} // namespace platform::emu
