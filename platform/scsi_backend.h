#pragma once
// One way to carry a SCSI command block to a drive, whatever the drive is: an
// emulated recorder or a real device behind Linux SG_IO. The Windows-like
// facilities the device layer calls (pass-through on drive letters, ASPI, the
// "cdc" driver) all sit on the drive registry declared here.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

constexpr size_t kMaxCdbLength = 16;
constexpr size_t kMaxSenseLength = 32;

// SCSI status bytes a target answers with.
constexpr uint8_t kScsiStatusGood = 0x00;
constexpr uint8_t kScsiStatusCheckCondition = 0x02;
constexpr uint8_t kScsiStatusBusy = 0x08;

enum class ScsiDirection { None, In, Out };

// One command block with its buffers. The buffers belong to the caller and
// must stay valid for the duration of the call.
struct ScsiRequest {
  uint8_t cdb[kMaxCdbLength] = {};
  uint8_t cdb_length = 0; // 6, 10, 12 or 16
  ScsiDirection direction = ScsiDirection::None;
  uint8_t *data = nullptr; // In: filled by the drive; Out: sent to it
  uint32_t data_length = 0;
  uint8_t *sense = nullptr;   // receives sense data on CHECK CONDITION
  uint8_t sense_capacity = 0; // bytes available at sense, at most kMaxSenseLength
  uint32_t timeout_seconds = 7200;
};

struct ScsiResult {
  bool carried = false;     // false: the command never reached the drive (no drive, I/O error)
  uint8_t status = 0;       // SCSI status byte (kScsiStatus...), valid when carried
  uint8_t sense_length = 0; // sense bytes written to request.sense
  uint32_t residue = 0;     // data_length minus the bytes actually transferred
};

// A drive that carries command blocks. Implementations serialise commands to
// one drive themselves, so callers on several threads may share a backend.
class ScsiBackend {
public:
  virtual ~ScsiBackend() = default;
  virtual ScsiResult Execute(const ScsiRequest &request) = 0;
};

// One entry of the drive registry.
struct ScsiDrive {
  char letter = 0;               // 'D', 'E', ... in registry order
  bool emulated = false;         // emulated recorder, else a /dev/sr* device
  std::string source;            // the medium folder of an emulated drive, or the device path
  std::string identification;    // the 24 INQUIRY bytes 8-31 (vendor and product), as reported
  uint32_t max_transfer = 65536; // largest data transfer per command, in bytes
  std::shared_ptr<ScsiBackend> backend;
};

// The drives of this process, in order: the emulated drives listed in the file
// named by ORVEK_DRIVES, then /dev/sr* in numeric order unless
// ORVEK_REAL_DRIVES=0; letters from 'D' on (at most 23 drives). The list is
// read on first use and again whenever those settings or the drives file
// change; entries handed out stay usable after a reload.
std::vector<std::shared_ptr<ScsiDrive>> ScsiDrives();
// The drive with that letter (either case), or null.
std::shared_ptr<ScsiDrive> FindScsiDrive(char letter);
// Forgets the loaded list so that the next call reads the settings again.
void ReloadScsiDrives();

// Carries one command to a drive and, when ORVEK_SCSI_LOG names a file,
// appends one line about it there. Every facility sends through here.
// Requests with a CDB longer than 16 bytes, sense capacity above 32 or a
// data buffer missing for a nonzero length are not carried.
ScsiResult ExecuteScsi(const ScsiDrive &drive, const ScsiRequest &request);

// The log line ExecuteScsi writes (without the newline), for example
//   D cdb=28000000001000000100 dir=in len=2048 out=- status=00 sense=- resid=0
//   E cdb=5d000000000000000040 dir=out len=64 out=01000000... status=02 sense=70000500...
// out= holds at most the first 64 bytes sent (the full length is len=);
// "-" stands for none; status=none marks a command that was not carried.
std::string FormatScsiLogLine(char letter, const ScsiRequest &request, const ScsiResult &result);

// Lowercase hex of bytes, without separators.
std::string HexBytes(const uint8_t *data, size_t length);

} // namespace platform
