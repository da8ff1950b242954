/*
 * Carries command blocks to real drives through the Linux SG_IO ioctl. BuildSgIoHeader turns a
 * ScsiRequest into an sg_io_hdr_t, SgBackend::Execute issues the ioctl on its open descriptor, and
 * SgIoResult maps the finished header back into a ScsiResult. ListSrDevices finds the sr<N> device
 * nodes and orders them by number.
 */
#include "platform/sg_backend.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/directory.h"

namespace platform {
namespace {

// The driver status of the SG interface (low four bits): 0 fine, 8 "sense
// data present", which is a carried command with CHECK CONDITION; the other
// values are failures of the path to the drive.
constexpr unsigned kDriverStatusMask = 0x0F;
constexpr unsigned kDriverSense = 0x08;

// Accepts "sr" followed by one to four characters, all of them digits. For example, "sr12" gives
// 12, while "sr", "sr1a" and "sr12345" are rejected; the length cap keeps the number at or below
// 9999.
bool ParseSrNumber(const std::string &name, unsigned &number) {
  if (name.size() < 3 || name.compare(0, 2, "sr") != 0 || name.size() > 6)
    return false;
  number = 0;
  for (size_t i = 2; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9')
      return false;
    number = number * 10 + unsigned(name[i] - '0');
  }
  return true;
}

} // namespace

bool BuildSgIoHeader(const ScsiRequest &request, sg_io_hdr_t &hdr) {
  std::memset(&hdr, 0, sizeof(hdr));
  if (request.cdb_length == 0 || request.cdb_length > kMaxCdbLength)
    return false;
  // A missing buffer only matters when data would move; with direction None the length is ignored
  // below.
  if (request.data_length && !request.data && request.direction != ScsiDirection::None)
    return false;
  hdr.interface_id = 'S';
  hdr.cmdp = const_cast<unsigned char *>(request.cdb);
  hdr.cmd_len = request.cdb_length;
  // A direction with zero length still goes as SG_DXFER_NONE, so no buffer pointer is handed over.
  if (request.direction == ScsiDirection::None || request.data_length == 0) {
    hdr.dxfer_direction = SG_DXFER_NONE;
  } else {
    hdr.dxfer_direction = request.direction == ScsiDirection::In ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV;
    hdr.dxferp = request.data;
    hdr.dxfer_len = request.data_length;
  }
  hdr.sbp = request.sense;
  hdr.mx_sb_len = request.sense ? std::min<uint8_t>(request.sense_capacity, kMaxSenseLength) : 0;
  // The product is taken in 64 bits and then capped, so even UINT32_MAX seconds cannot wrap; 7200
  // s gives 7,200,000 ms.
  uint64_t ms = uint64_t(request.timeout_seconds) * 1000;
  hdr.timeout = unsigned(std::min<uint64_t>(ms, UINT_MAX));
  return true;
}

ScsiResult SgIoResult(const sg_io_hdr_t &hdr) {
  ScsiResult result;
  unsigned driver = hdr.driver_status & kDriverStatusMask;
  // Driver value 8 means sense data came back, so a CHECK CONDITION still counts as carried.
  result.carried = hdr.host_status == 0 && (driver == 0 || driver == kDriverSense);
  result.status = hdr.status;
  result.sense_length = std::min<uint8_t>(hdr.sb_len_wr, hdr.mx_sb_len);
  // A negative resid is reported as 0.
  result.residue = hdr.resid > 0 ? uint32_t(hdr.resid) : 0;
  return result;
}

std::vector<std::string> ListSrDevices(const std::string &dev_folder) {
  std::vector<DirEntry> entries;
  std::vector<std::pair<unsigned, std::string>> found;
  if (!ListDirectory(dev_folder, entries))
    return {};
  for (const DirEntry &entry : entries) {
    unsigned number = 0;
    if (ParseSrNumber(entry.name, number))
      found.emplace_back(number, JoinPath(dev_folder, entry.name));
  }
  // Sorting the (number, path) pairs orders sr2 before sr10, which sorting the names as text would
  // not.
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (auto &item : found)
    paths.push_back(std::move(item.second));
  return paths;
}

SgBackend::SgBackend(const std::string &path) {
  // If both opens fail, fd_ stays negative, IsOpen is false, and each Execute returns a result
  // with carried false.
  fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0)
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

SgBackend::~SgBackend() {
  if (fd_ >= 0)
    ::close(fd_);
}

ScsiResult SgBackend::Execute(const ScsiRequest &request) {
  sg_io_hdr_t hdr;
  if (fd_ < 0 || !BuildSgIoHeader(request, hdr))
    return {};
  int rc;
  // An ioctl interrupted by a signal is issued again.
  do {
    rc = ::ioctl(fd_, SG_IO, &hdr);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0)
    return {};
  return SgIoResult(hdr);
}

} // namespace platform
