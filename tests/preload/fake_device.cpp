/*
 * Emulates numbered /dev/sr optical drives inside the process. One process-wide Devices record is
 * loaded on first use from ORVEK_DRIVES (the drive list) and ORVEK_FAKE_SR_FIRST (the sr number of
 * drive 0, 7 by default), and it builds each EmulatedDrive when that drive is first needed. The
 * extern "C" functions map paths and marked descriptors to drive indexes and keep a byte position
 * per descriptor. They also turn SG_IO headers, plain reads, capacity, TOC and raw-sector requests
 * into SCSI commands, which Send passes to the drive's Execute. Every function that touches the
 * shared record takes its recursive mutex first.
 */
#include "fake_device.h"

#include <errno.h>
#include <scsi/sg.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/emudrive/drive_config.h"
#include "platform/emudrive/emulated_drive.h"

namespace fakesr {
namespace {

// The drives vector runs parallel to configs, with one slot per configured drive, each empty until
// first use. A valid device index runs from 0 to configs.size() - 1.
struct Devices {
  std::recursive_mutex mutex; // recursive: the drive code itself opens and closes files through the hooks
  bool loaded = false;
  int first = 7;
  std::vector<platform::emu::DriveConfig> configs;
  std::vector<std::unique_ptr<platform::emu::EmulatedDrive>> drives;
  std::map<int, int> marks;         // fd -> device
  std::map<int, int64_t> positions; // fd -> byte position
};

// A function-local static is built on the first call from any thread, so the hooks need no
// separate setup call.
Devices &TheDevices() {
  static Devices *devices = new Devices; // never destroyed: hooks run until exit
  return *devices;
}

// The caller must hold the mutex. loaded is set before the environment is read, so a missing or
// empty ORVEK_DRIVES leaves zero drives and is never tried again. Errors from LoadDriveList are
// dropped.
void LoadLocked(Devices &d) {
  if (d.loaded)
    return;
  d.loaded = true;
  if (const char *first = std::getenv("ORVEK_FAKE_SR_FIRST"); first && *first)
    d.first = std::atoi(first);
  const char *file = std::getenv("ORVEK_DRIVES");
  if (!file || !*file)
    return;
  std::vector<std::string> errors;
  d.configs = platform::emu::LoadDriveList(file, errors);
  d.drives.resize(d.configs.size());
}

// An index outside the configured range gives null. Otherwise the drive is built from its config
// on the first request and kept, so its state lasts across opens and descriptors.
platform::ScsiBackend *Drive(int device) {
  Devices &d = TheDevices();
  std::lock_guard<std::recursive_mutex> hold(d.mutex);
  LoadLocked(d);
  if (device < 0 || device >= int(d.configs.size()))
    return nullptr;
  if (!d.drives[device])
    d.drives[device] = std::make_unique<platform::emu::EmulatedDrive>(d.configs[device]);
  return d.drives[device].get();
}

// One command with a flat buffer; the result and the sense.
platform::ScsiResult Send(int device, const uint8_t *cdb, uint8_t cdb_length, platform::ScsiDirection direction,
                          uint8_t *data, uint32_t length, uint8_t *sense, uint8_t sense_capacity) {
  // With no drive for the index, the result is returned as default-constructed, without any
  // command being run.
  platform::ScsiBackend *drive = Drive(device);
  platform::ScsiResult result;
  if (!drive)
    return result;
  platform::ScsiRequest request;
  std::memcpy(request.cdb, cdb, cdb_length);
  request.cdb_length = cdb_length;
  // A zero-length transfer is always sent with direction None, whatever direction the caller asked
  // for.
  request.direction = length ? direction : platform::ScsiDirection::None;
  request.data = data;
  request.data_length = length;
  request.sense = sense;
  request.sense_capacity = sense_capacity;
  return drive->Execute(request);
}

} // namespace

extern "C" {

// For example, "/dev/fd/5" asks which drive descriptor 5 is marked with, while "/dev/fd/5x" gives
// -1. With first at 7, "/dev/sr9" gives index 2 if at least three drives are configured. "/dev/sr"
// with no number gives -1.
int fakesr_device_of_path(const char *path) {
  // A descriptor's own path (genisoimage reads the old session that way).
  for (const char *prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    size_t n = std::strlen(prefix);
    if (path && std::strncmp(path, prefix, n) == 0) {
      char *end = nullptr;
      long fd = std::strtol(path + n, &end, 10);
      return end != path + n && *end == '\0' ? fakesr_device_of_fd(int(fd)) : -1;
    }
  }
  if (!path || std::strncmp(path, "/dev/sr", 7) != 0)
    return -1;
  char *end = nullptr;
  long n = std::strtol(path + 7, &end, 10);
  if (end == path + 7 || *end != '\0')
    return -1;
  Devices &d = TheDevices();
  std::lock_guard<std::recursive_mutex> hold(d.mutex);
  LoadLocked(d);
  long index = n - d.first;
  return index >= 0 && index < long(d.configs.size()) ? int(index) : -1;
}

int fakesr_device_of_fd(int fd) {
  Devices &d = TheDevices();
  std::lock_guard<std::recursive_mutex> hold(d.mutex);
  auto it = d.marks.find(fd);
  return it == d.marks.end() ? -1 : it->second;
}

// Marking resets the position to 0, so a reused descriptor number starts at the beginning rather
// than at an old offset.
void fakesr_mark(int fd, int device) {
  Devices &d = TheDevices();
  std::lock_guard<std::recursive_mutex> hold(d.mutex);
  d.marks[fd] = device;
  d.positions[fd] = 0;
}

void fakesr_unmark(int fd) {
  Devices &d = TheDevices();
  std::lock_guard<std::recursive_mutex> hold(d.mutex);
  d.marks.erase(fd);
  d.positions.erase(fd);
}

// An index with no configured drive reports 65536.
int fakesr_max_transfer(int device) {
  Devices &d = TheDevices();
  std::lock_guard<std::recursive_mutex> hold(d.mutex);
  LoadLocked(d);
  return device >= 0 && device < int(d.configs.size()) ? int(d.configs[device].max_transfer) : 65536;
}

// This is the reverse of the /dev/sr mapping: minor = first + device, with no range check.
int fakesr_minor(int device) {
  Devices &d = TheDevices();
  std::lock_guard<std::recursive_mutex> hold(d.mutex);
  LoadLocked(d);
  return d.first + device;
}

// operator[] inserts a position of 0 for a descriptor that was never marked.
int64_t fakesr_position(int fd) {
  Devices &d = TheDevices();
  std::lock_guard<std::recursive_mutex> hold(d.mutex);
  return d.positions[fd];
}

void fakesr_set_position(int fd, int64_t position) {
  Devices &d = TheDevices();
  std::lock_guard<std::recursive_mutex> hold(d.mutex);
  d.positions[fd] = position;
}

// A header is rejected with EINVAL unless its interface id is 'S', its command length is between 1
// and kMaxCdbLength, and its command pointer is set.
int fakesr_sg_io(int device, void *header) {
  auto *h = static_cast<sg_io_hdr_t *>(header);
  if (h->interface_id != 'S' || h->cmd_len == 0 || h->cmd_len > platform::kMaxCdbLength || !h->cmdp) {
    errno = EINVAL;
    return -1;
  }
  // Gather the caller's pieces into one buffer and scatter the answer back.
  std::vector<uint8_t> data(h->dxfer_len);
  bool out = h->dxfer_direction == SG_DXFER_TO_DEV;
  bool in = h->dxfer_direction == SG_DXFER_FROM_DEV || h->dxfer_direction == SG_DXFER_TO_FROM_DEV;
  // each_piece visits either the one flat buffer (when iovec_count is 0) or every iovec entry in
  // order. Both copy passes clamp to the room left in data, so bytes past dxfer_len are ignored.
  auto each_piece = [&](auto take) {
    if (h->iovec_count == 0) {
      take(static_cast<uint8_t *>(h->dxferp), size_t(h->dxfer_len));
      return;
    }
    auto *pieces = static_cast<sg_iovec_t *>(h->dxferp);
    for (int i = 0; i < h->iovec_count; ++i)
      take(static_cast<uint8_t *>(pieces[i].iov_base), pieces[i].iov_len);
  };
  size_t at = 0;
  if (out || h->dxfer_direction == SG_DXFER_TO_FROM_DEV)
    each_piece([&](uint8_t *p, size_t n) {
      n = std::min(n, data.size() - at);
      if (n)
        std::memcpy(data.data() + at, p, n);
      at += n;
    });
  uint8_t sense[platform::kMaxSenseLength] = {};
  // Only SG_DXFER_TO_DEV goes out as Out; every other direction is sent as In. For a header with
  // no transfer, a null buffer and length 0 make Send use None.
  platform::ScsiResult result =
      Send(device, h->cmdp, h->cmd_len, out ? platform::ScsiDirection::Out : platform::ScsiDirection::In,
           (out || in) ? data.data() : nullptr, (out || in) ? h->dxfer_len : 0, sense, sizeof(sense));
  // When the command is not carried, the ioctl itself still succeeds (returns 0), but it reports
  // host status 0x01 and sets the check flag.
  if (!result.carried) {
    h->host_status = 0x01; // no connect
    h->info = SG_INFO_CHECK;
    return 0;
  }
  if (in) {
    at = 0;
    each_piece([&](uint8_t *p, size_t n) {
      n = std::min(n, data.size() - at);
      if (n)
        std::memcpy(p, data.data() + at, n);
      at += n;
    });
  }
  h->status = result.status;
  // masked_status is the status shifted right by one, so CHECK CONDITION 0x02 becomes 0x01.
  h->masked_status = uint8_t(result.status >> 1);
  h->msg_status = 0;
  h->host_status = 0;
  h->driver_status = result.sense_length ? 0x08 : 0; // driver sense
  // The sense length written is capped by the caller's mx_sb_len.
  h->sb_len_wr = uint8_t(std::min<unsigned>(result.sense_length, h->mx_sb_len));
  if (h->sbp && h->sb_len_wr)
    std::memcpy(h->sbp, sense, h->sb_len_wr);
  h->resid = int(result.residue);
  h->duration = 1;
  h->info = result.status != 0 ? SG_INFO_CHECK : 0;
  return 0;
}

ssize_t fakesr_pread(int device, void *buffer, size_t count, int64_t offset) {
  constexpr uint32_t kBlock = 2048;
  constexpr uint32_t kBlocksPerRead = 16;
  auto *out = static_cast<uint8_t *>(buffer);
  size_t done = 0;
  std::vector<uint8_t> blocks(kBlock * kBlocksPerRead);
  // The loop reads READ(10) chunks of at most 16 blocks. For offset 3000 and count 5000: lba 1,
  // skip 952, n = (952 + 5000 + 2047) / 2048 = 3, and take = min(3 × 2048 − 952, 5000) = 5000.
  while (done < count) {
    int64_t at = offset + int64_t(done);
    uint32_t lba = uint32_t(at / kBlock);
    uint32_t skip = uint32_t(at % kBlock);
    uint32_t n = uint32_t(std::min<uint64_t>(kBlocksPerRead, (skip + (count - done) + kBlock - 1) / kBlock));
    // The LBA goes big-endian into bytes 2 to 5. The block count uses only byte 8, which is enough
    // because n is at most 16.
    uint8_t cdb[10] = {0x28, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba),
                       0,    0, uint8_t(n)};
    platform::ScsiResult r = Send(device, cdb, 10, platform::ScsiDirection::In, blocks.data(), n * kBlock, nullptr, 0);
    // A failure after some bytes were copied returns a short count; a failure on the first chunk
    // sets EIO and returns -1.
    if (!r.carried || r.status != 0) {
      if (done)
        break;
      errno = EIO;
      return -1;
    }
    size_t take = std::min<size_t>(size_t(n) * kBlock - skip, count - done);
    std::memcpy(out + done, blocks.data() + skip, take);
    done += take;
  }
  return ssize_t(done);
}

// READ CAPACITY(10) answers with the last LBA big-endian in its first four bytes. A last LBA of
// 999 gives 1000 × 2048 = 2048000 bytes. Any failure gives 0.
int64_t fakesr_size(int device) {
  uint8_t cdb[10] = {0x25};
  uint8_t answer[8] = {};
  platform::ScsiResult r = Send(device, cdb, 10, platform::ScsiDirection::In, answer, 8, nullptr, 0);
  if (!r.carried || r.status != 0)
    return 0;
  uint32_t last = uint32_t(answer[0]) << 24 | uint32_t(answer[1]) << 16 | uint32_t(answer[2]) << 8 | answer[3];
  return (int64_t(last) + 1) * 2048;
}

int fakesr_read_toc(int device, int format, int msf, int track, uint8_t *answer, uint16_t length) {
  // The answer is zeroed first, so a reply shorter than length leaves zeros behind it. The MSF bit
  // goes in byte 1, the format's low nibble in byte 2, the track in byte 6, and the allocation
  // length in bytes 7 and 8.
  std::memset(answer, 0, length);
  uint8_t cdb[10] = {0x43,           uint8_t(msf ? 0x02 : 0), uint8_t(format & 0x0F), 0, 0, 0,
                     uint8_t(track), uint8_t(length >> 8),    uint8_t(length)};
  platform::ScsiResult r = Send(device, cdb, 10, platform::ScsiDirection::In, answer, length, nullptr, 0);
  return r.carried && r.status == 0 ? 0 : -1;
}

// READ CD of 2352-byte sectors: the LBA is cast through uint32_t into bytes 2 to 5, the 24-bit
// count goes into bytes 6 to 8, and out must hold count × 2352 bytes.
int fakesr_read_raw(int device, int32_t lba, uint32_t count, uint8_t *out) {
  constexpr uint32_t kRaw = 2352;
  // Sync, all headers, user data, EDC and ECC: the whole sector of any type.
  uint8_t cdb[12] = {0xBE,
                     0,
                     uint8_t(uint32_t(lba) >> 24),
                     uint8_t(uint32_t(lba) >> 16),
                     uint8_t(uint32_t(lba) >> 8),
                     uint8_t(lba),
                     uint8_t(count >> 16),
                     uint8_t(count >> 8),
                     uint8_t(count),
                     0xF8,
                     0,
                     0};
  platform::ScsiResult r = Send(device, cdb, 12, platform::ScsiDirection::In, out, count * kRaw, nullptr, 0);
  return r.carried && r.status == 0 ? 0 : -1;
}

int fakesr_command(int device, const uint8_t *cdb, uint8_t cdb_length, int direction, uint8_t *data, uint32_t length,
                   uint8_t *sense, uint8_t capacity) {
  // A direction of 1 is Out, any other non-zero value is In, and 0 sends no data. The result is
  // the SCSI status, or -1 for a bad length or a command that was not carried.
  if (cdb_length == 0 || cdb_length > platform::kMaxCdbLength)
    return -1;
  platform::ScsiResult r =
      Send(device, cdb, cdb_length, direction == 1 ? platform::ScsiDirection::Out : platform::ScsiDirection::In,
           direction ? data : nullptr, direction ? length : 0, sense, capacity);
  return r.carried ? int(r.status) : -1;
}

} // extern "C"
} // namespace fakesr
