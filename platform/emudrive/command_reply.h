#pragma once
// How one command of the emulated drive answers: with data (cut to the
// allocation length and the caller's buffer, the rest reported as residue) or
// with CHECK CONDITION and sense data.
#include <cstdint>
#include <vector>

#include "platform/emudrive/sense.h"
#include "platform/scsi_backend.h"

namespace platform::emu {

class CommandReply {
public:
  explicit CommandReply(const ScsiRequest &request) : request_(request) {}

  // CHECK CONDITION with this sense; no data moves.
  void Fail(const Sense &sense);
  // An answer built whole: transfers min(answer size, allocation, buffer)
  // bytes to a data-in buffer (further cut by the drive's answer limit).
  void Send(const std::vector<uint8_t> &answer, uint32_t allocation);
  // Bulk answers write straight into the caller's buffer: at most
  // BulkCapacity() bytes at BulkBuffer(), then Transferred(n).
  uint8_t *BulkBuffer() const;
  uint32_t BulkCapacity() const;
  void Transferred(uint32_t bytes) { transferred_ = bytes; }
  // Bytes of parameter data the caller sent with a data-out command.
  const uint8_t *ParameterData() const;
  uint32_t ParameterLength() const;

  bool Failed() const { return failed_; }
  // The result, with sense written to the caller's buffer. answer_limit
  // (nonzero) caps what Send transfers.
  ScsiResult Finish(uint32_t answer_limit) const;

private:
  const ScsiRequest &request_;
  bool failed_ = false;
  Sense sense_;
  std::vector<uint8_t> answer_;
  uint32_t allocation_ = 0;
  bool whole_answer_ = false;
  uint32_t transferred_ = 0;
};

} // namespace platform::emu
