#include "platform/emudrive/emulated_drive.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/emudrive/commands.h"
#include "platform/file.h"

namespace platform::emu {
namespace {

constexpr uint8_t kGetPerformance = 0xAC;
constexpr uint8_t kWrite10 = 0x2A;

// The commands that record on the medium or change its state.
bool Records(uint8_t opcode) {
  switch (opcode) {
  case 0x04: // FORMAT UNIT
  case kWrite10:
  case 0x53: // RESERVE TRACK
  case 0x5B: // CLOSE TRACK/SESSION
  case 0x5D: // SEND CUE SHEET
  case 0xA1: // BLANK
    return true;
  default: return false;
  }
}

} // namespace

// One stat for the whole stamp: it is taken before every command but a
// write that follows a write, and three lookups of the same path per
// 64 KiB written showed in the burn's profile (it also keeps the three
// fields from one moment).
MediumStamp StampOf(const std::string &path) {
  MediumStamp stamp;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    return stamp;
  stamp.identity = IdentityFromStat(st);
  stamp.size = S_ISDIR(st.st_mode) ? -1 : int64_t(st.st_size);
  stamp.mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

EmulatedDrive::EmulatedDrive(DriveConfig config) : config_(std::move(config)) {
  runtime_.becoming_ready_left = config_.becoming_ready;
  runtime_.long_write_left = config_.long_write;
  // Opening the drive closes its tray, as the system's driver does when a
  // program opens a CD device: a tray another process left open closes.
  MarkTray(false);
  RefreshMedium();
  // The first load is the medium found at power-on, not a change.
  runtime_.unit_attention = config_.unit_attention;
  runtime_.attention = kSensePowerOnReset;
}

bool EmulatedDrive::TrayMarked() const {
  return !config_.ignore_tray && !config_.medium_folder.empty() &&
         FileExists(JoinPath(config_.medium_folder, kTrayOpenFile));
}

void EmulatedDrive::MarkTray(bool open) {
  if (config_.ignore_tray || config_.medium_folder.empty())
    return;
  const std::string marker = JoinPath(config_.medium_folder, kTrayOpenFile);
  if (!open) {
    RemoveFile(marker);
    return;
  }
  // An empty file made new: nothing that is already there is followed.
  File file;
  if (!file.Open(marker, OpenMode::CreateNew) && !FileExists(marker))
    std::fprintf(stderr, "orvek: emulated medium %s: cannot mark the tray open\n", config_.medium_folder.c_str());
}

void EmulatedDrive::RefreshMedium() {
  if (config_.medium_folder.empty())
    return;
  if (const bool marked = TrayMarked(); marked != runtime_.tray_open) {
    // Another process moved the tray. Closing it presents the medium anew.
    runtime_.tray_open = marked;
    if (!marked) {
      runtime_.unit_attention = true;
      runtime_.attention = kSenseMediumChanged;
    }
  }
  MediumStamp stamp = StampOf(JoinPath(config_.medium_folder, kMediumStateFile));
  if (stamp == stamp_)
    return;
  stamp_ = stamp;
  bool had_medium = medium_ != nullptr;
  medium_.reset();
  if (stamp.size >= 0)
    medium_ = LoadMedium();
  // Whatever was being written belongs to the medium that went away.
  runtime_.cue = CuePlan();
  if (had_medium || medium_) {
    runtime_.unit_attention = true;
    runtime_.attention = kSenseMediumChanged;
  }
}

std::unique_ptr<LoadedMedium> EmulatedDrive::LoadMedium() {
  auto loaded = std::make_unique<LoadedMedium>();
  std::string error;
  if (!LoadMediumState(config_.medium_folder, loaded->state, &error)) {
    std::fprintf(stderr, "orvek: emulated medium %s: %s\n", config_.medium_folder.c_str(), error.c_str());
    return nullptr;
  }
  loaded->folder = config_.medium_folder;
  loaded->saved_at_ms = MonotonicMs();
  loaded->profile = FindProfile(loaded->state.profile);
  bool writable = config_.kind == DriveKind::Writer && loaded->profile->recordable;
  std::string why;
  if (!loaded->sectors.Open(config_.medium_folder, StoredSectorSize(*loaded->profile), writable, &why)) {
    loaded->unwritable = std::string(kSectorFile) + " " + why;
    loaded->sectors.Open(config_.medium_folder, StoredSectorSize(*loaded->profile), false);
  }
  return loaded;
}

void EmulatedDrive::SettleMedium() {
  if (!medium_)
    return;
  if (medium_->reload) {
    // A test write ended: the medium is as it was before it.
    runtime_.cue = CuePlan();
    medium_ = LoadMedium();
    return;
  }
  if (!medium_->dirty || medium_->simulated)
    return;
  medium_->dirty = false;
  medium_->unsaved_blocks = 0;
  medium_->saved_at_ms = MonotonicMs();
  std::string error;
  if (!SaveMediumState(config_.medium_folder, medium_->state, &error))
    std::fprintf(stderr, "orvek: emulated medium %s: %s\n", config_.medium_folder.c_str(), error.c_str());
  stamp_ = StampOf(JoinPath(config_.medium_folder, kMediumStateFile));
}

ScsiResult EmulatedDrive::Execute(const ScsiRequest &request) {
  Lock hold(lock_);
  // A drive that is writing keeps its disc: a write that follows a write
  // the drive took does not look at the state file again, which saves a
  // file lookup per 64 KiB of a burn. Any other command does.
  const bool write = request.cdb_length && request.cdb[0] == kWrite10;
  if (!(write && writing_))
    RefreshMedium();
  CommandReply reply(request);
  const CommandEntry *entry = request.cdb_length ? FindCommand(request.cdb[0]) : nullptr;
  LoadedMedium *medium = runtime_.tray_open ? nullptr : medium_.get();
  if (!entry || (entry->opcode == kGetPerformance && config_.no_get_performance)) {
    reply.Fail(kSenseInvalidOpcode);
  } else if (entry->unit_attention && runtime_.unit_attention) {
    runtime_.unit_attention = false;
    reply.Fail(runtime_.attention);
  } else if (entry->needs_medium && !medium) {
    reply.Fail(runtime_.tray_open ? kSenseNoMediumTrayOpen : kSenseNoMedium);
  } else if (entry->needs_medium && runtime_.becoming_ready_left) {
    --runtime_.becoming_ready_left;
    reply.Fail(kSenseBecomingReady);
  } else if (medium && !medium->unwritable.empty() && Records(entry->opcode)) {
    // Refused before anything changes: the medium stays as it was, and the
    // user learns why from the recorder itself.
    if (!medium->unwritable_told)
      std::fprintf(stderr, "orvek: emulated medium %s: %s: it cannot be written\n", config_.medium_folder.c_str(),
                   medium->unwritable.c_str());
    medium->unwritable_told = true;
    reply.Fail(kSenseCannotWriteMedium);
  } else {
    DriveContext context{config_, runtime_, medium};
    const bool trayWasOpen = runtime_.tray_open;
    entry->handler(context, request, reply);
    SettleMedium();
    if (runtime_.tray_open != trayWasOpen)
      MarkTray(runtime_.tray_open);
  }
  writing_ = write && !reply.Failed();
  return reply.Finish(config_.answer_limit);
}

} // namespace platform::emu
