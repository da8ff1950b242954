/*
 * Builds and caches the list of SCSI drives and runs commands on them. Emulated drives come from
 * the file named by ORVEK_DRIVES, and real ones from the devices ListSrDevices names. ScsiDrives
 * rebuilds the list under a mutex only when the environment or the drives file's stamp has
 * changed, and letters are given from D: upward in load order. ExecuteScsi checks each request's
 * shape, passes it to the drive's backend and clamps what the backend reports to the request's
 * buffers. It also appends a line to the command log when ORVEK_SCSI_LOG names one.
 */
#include "platform/scsi_backend.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/emudrive/drive_context.h"
#include "platform/emudrive/emulated_drive.h"
#include "platform/sg_backend.h"

namespace platform {
namespace {

// One drive per letter from D to Z, 23 in all.
constexpr size_t kMaxDrives = 'Z' - 'D' + 1;
constexpr size_t kLoggedParameterBytes = 64;

// What the loaded list was made from; a difference means: read it again.
struct RegistryKey {
  std::string drives_file;
  emu::MediumStamp drives_stamp;
  bool real_drives = true;
  bool operator==(const RegistryKey &o) const {
    return drives_file == o.drives_file && drives_stamp == o.drives_stamp && real_drives == o.real_drives;
  }
};

struct Registry {
  std::mutex mutex; // guards everything below
  bool loaded = false;
  RegistryKey key;
  std::vector<std::shared_ptr<ScsiDrive>> drives;
};

Registry &TheRegistry() {
  static Registry registry;
  return registry;
}

RegistryKey CurrentKey() {
  RegistryKey key;
  if (const char *file = std::getenv("ORVEK_DRIVES"); file && *file) {
    key.drives_file = file;
    key.drives_stamp = emu::StampOf(key.drives_file);
  }
  const char *real = std::getenv("ORVEK_REAL_DRIVES");
  // Real drives are on unless ORVEK_REAL_DRIVES is exactly "0".
  key.real_drives = !(real && std::string(real) == "0");
  return key;
}

// The 24 identification bytes a real drive reports, or the placeholder name
// drives get when they do not answer.
std::string InquireIdentification(ScsiBackend &backend) {
  uint8_t data[96] = {};
  uint8_t sense[18] = {};
  ScsiRequest request;
  request.cdb[0] = 0x12;
  request.cdb[4] = sizeof(data);
  request.cdb_length = 6;
  request.direction = ScsiDirection::In;
  request.data = data;
  request.data_length = sizeof(data);
  request.sense = sense;
  request.sense_capacity = sizeof(sense);
  request.timeout_seconds = 10;
  ScsiResult result = backend.Execute(request);
  // Fewer than 32 bytes back means the 24 bytes at offset 8 were not all filled, so the
  // placeholder is returned instead.
  if (!result.carried || result.status != kScsiStatusGood || sizeof(data) - result.residue < 32)
    return "Unknown CD-ROM Driver";
  return std::string(reinterpret_cast<const char *>(data + 8), 24);
}

std::vector<std::shared_ptr<ScsiDrive>> LoadDrives(const RegistryKey &key) {
  std::vector<std::shared_ptr<ScsiDrive>> drives;
  size_t left_out = 0;
  auto add = [&drives, &left_out](std::shared_ptr<ScsiDrive> drive) {
    if (drives.size() >= kMaxDrives) {
      ++left_out; // no drive letter is left for it
      return;
    }
    // Letters follow load order, and emulated drives are added first. With two emulated drives and
    // one real one, the letters are D:, E: and F:.
    drive->letter = char('D' + drives.size());
    drives.push_back(std::move(drive));
  };
  if (!key.drives_file.empty()) {
    std::vector<std::string> errors;
    // Entries that fail to load are reported through errors and printed below; the entries that do
    // load still become drives.
    for (emu::DriveConfig &config : emu::LoadDriveList(key.drives_file, errors)) {
      auto drive = std::make_shared<ScsiDrive>();
      drive->emulated = true;
      drive->source = config.medium_folder;
      drive->identification = config.Identification();
      drive->max_transfer = config.max_transfer;
      drive->backend = std::make_shared<emu::EmulatedDrive>(std::move(config));
      add(std::move(drive));
    }
    for (const std::string &error : errors)
      std::fprintf(stderr, "orvek: %s: %s\n", key.drives_file.c_str(), error.c_str());
  }
  if (key.real_drives) {
    for (const std::string &path : ListSrDevices()) {
      auto backend = std::make_shared<SgBackend>(path);
      // A device that cannot be opened gets no letter, so each later device takes the next letter
      // instead.
      if (!backend->IsOpen())
        continue;
      auto drive = std::make_shared<ScsiDrive>();
      drive->source = path;
      drive->identification = InquireIdentification(*backend);
      drive->backend = std::move(backend);
      add(std::move(drive));
    }
  }
  if (left_out)
    std::fprintf(stderr, "orvek: %zu drives beyond Z: are left out\n", left_out);
  return drives;
}

// The command log named by ORVEK_SCSI_LOG; null when there is none.
const char *ScsiLogPath() {
  const char *path = std::getenv("ORVEK_SCSI_LOG");
  return path && *path ? path : nullptr;
}

void AppendLogLine(const char *path, const std::string &line) {
  // O_NONBLOCK: a FIFO without a reader in the log's place is skipped, not
  // waited on.
  int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0)
    return;
  std::string text = line + "\n";
  // One write per line: O_APPEND keeps lines of several threads whole.
  ssize_t ignored = ::write(fd, text.data(), text.size());
  (void)ignored;
  ::close(fd);
}

bool RequestIsWellFormed(const ScsiRequest &request) {
  if (request.cdb_length == 0 || request.cdb_length > kMaxCdbLength)
    return false;
  if (request.sense_capacity > kMaxSenseLength || (request.sense_capacity && !request.sense))
    return false;
  // A data length without a data pointer is accepted only when the direction is None.
  if (request.data_length && !request.data && request.direction != ScsiDirection::None)
    return false;
  return true;
}

} // namespace

std::vector<std::shared_ptr<ScsiDrive>> ScsiDrives() {
  Registry &registry = TheRegistry();
  RegistryKey key = CurrentKey();
  std::lock_guard<std::mutex> hold(registry.mutex);
  // The key is read before the lock is taken, so only the comparison and the reload run under it.
  // A changed ORVEK_DRIVES, ORVEK_REAL_DRIVES or drives-file stamp makes the next call reload.
  if (!registry.loaded || !(registry.key == key)) {
    registry.drives = LoadDrives(key);
    registry.key = key;
    registry.loaded = true;
  }
  // The vector is returned by value, so callers keep their drives alive through a later reload.
  return registry.drives;
}

std::shared_ptr<ScsiDrive> FindScsiDrive(char letter) {
  // Lowercase letters are folded to uppercase. A letter with no drive gives null.
  if (letter >= 'a' && letter <= 'z')
    letter = char(letter - 'a' + 'A');
  for (const auto &drive : ScsiDrives())
    if (drive->letter == letter)
      return drive;
  return nullptr;
}

void ReloadScsiDrives() {
  Registry &registry = TheRegistry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  registry.loaded = false;
  // This only marks the list stale. Drives already handed out stay valid through their shared
  // pointers, and the next ScsiDrives call loads the list again.
  registry.drives.clear();
}

ScsiResult ExecuteScsi(const ScsiDrive &drive, const ScsiRequest &request) {
  ScsiResult result;
  // A malformed request, or a drive without a backend, leaves result default-constructed, and that
  // result is still logged.
  if (RequestIsWellFormed(request) && drive.backend) {
    result = drive.backend->Execute(request);
    // The counts are clamped so the log line and callers never read more sense bytes, or count
    // more residue, than the request's buffers hold.
    if (result.sense_length > request.sense_capacity)
      result.sense_length = request.sense_capacity;
    if (result.residue > request.data_length)
      result.residue = request.data_length;
  }
  // The line is made only when it is logged: a burn sends a command per
  // 64 KiB, and making the line cost more than the command did.
  if (const char *path = ScsiLogPath())
    AppendLogLine(path, FormatScsiLogLine(drive.letter, request, result));
  return result;
}

std::string HexBytes(const uint8_t *data, size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    // Each byte becomes two lowercase digits, high nibble first: {0x0f, 0xa0} becomes "0fa0".
    text += digits[data[i] >> 4];
    text += digits[data[i] & 15];
  }
  return text;
}

std::string FormatScsiLogLine(char letter, const ScsiRequest &request, const ScsiResult &result) {
  // A zero letter prints as '?'.
  std::string line(1, letter ? letter : '?');
  line += " cdb=" + HexBytes(request.cdb, std::min<size_t>(request.cdb_length, kMaxCdbLength));
  const char *direction = request.direction == ScsiDirection::In    ? "in"
                          : request.direction == ScsiDirection::Out ? "out"
                                                                    : "none";
  line += std::string(" dir=") + direction + " len=" + std::to_string(request.data_length);
  line += " out=";
  if (request.direction == ScsiDirection::Out && request.data && request.data_length) {
    // At most the first 64 outgoing bytes are shown, followed by "..." when there are more.
    size_t shown = std::min<size_t>(request.data_length, kLoggedParameterBytes);
    line += HexBytes(request.data, shown);
    if (shown < request.data_length)
      line += "...";
  } else {
    line += "-";
  }
  // A result that was not carried has no status, sense or residue to show.
  if (!result.carried) {
    line += " status=none sense=- resid=-";
    return line;
  }
  char status[4];
  std::snprintf(status, sizeof(status), "%02x", result.status);
  line += std::string(" status=") + status + " sense=";
  // The sense is printed for sense_length bytes. When the result comes through ExecuteScsi, that
  // count is already clamped to sense_capacity.
  line += result.sense_length && request.sense ? HexBytes(request.sense, result.sense_length) : "-";
  line += " resid=" + std::to_string(result.residue);
  return line;
}

} // namespace platform
