#pragma once
// Real optical drives through the Linux SCSI generic ioctl (SG_IO) on /dev/sr*.
#include <scsi/sg.h>

#include <string>
#include <vector>

#include "platform/scsi_backend.h"

namespace platform {

// Fills hdr from request: direction, CDB, data and sense buffers, timeout in
// milliseconds (capped). Returns false for a request that cannot be carried
// (CDB length 0 or above 16, data length without a buffer).
bool BuildSgIoHeader(const ScsiRequest &request, sg_io_hdr_t &hdr);
// The result of a finished SG_IO call: carried unless the host adapter or the
// driver reported a failure other than "sense data present".
ScsiResult SgIoResult(const sg_io_hdr_t &hdr);

// The optical devices /dev/sr<N> present, in numeric order.
std::vector<std::string> ListSrDevices(const std::string &dev_folder = "/dev");

class SgBackend : public ScsiBackend {
public:
  // Opens the device read-write (non-blocking) when allowed, else read-only.
  explicit SgBackend(const std::string &path);
  ~SgBackend() override;
  SgBackend(const SgBackend &) = delete;
  SgBackend &operator=(const SgBackend &) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  ScsiResult Execute(const ScsiRequest &request) override;

private:
  int fd_ = -1;
};

} // namespace platform
