#pragma once
// One command block built the way every command routine builds it: size 52,
// 7200-second timeout, a direction, the CDB, an optional data buffer (the
// routine's own zeroed buffer or the caller's) and an optional zeroed
// 18-byte sense area. Not copyable: the request points into its own members.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/device/answer_bytes.h"
#include "engine/device/cdc_records.h"

class MmcRequest {
public:
  // cdb: the leading command bytes; the rest of cdb_length bytes are zero.
  MmcRequest(uint32_t direction, uint32_t cdb_length, std::initializer_list<uint8_t> cdb, bool with_sense = true);
  MmcRequest(const MmcRequest &) = delete;
  MmcRequest &operator=(const MmcRequest &) = delete;

  uint8_t *Cdb() { return command_.cdb; }
  // Attaches a zeroed answer buffer of n bytes owned by the request.
  void OwnData(size_t n);
  // Attaches the caller's buffer with the caller's length.
  void CallerData(void *data, uint32_t length);

  // Sends through ExecScsiCommand; true when the request was carried.
  bool Send(_CDC_HANDLE1 *drive);
  // Sense byte 2 is nonzero: the drive answered a check condition.
  bool HasSense() const { return sense_[2] != 0; }
  uint8_t SenseKey() const { return SenseKeyOf(sense_); }
  uint8_t Asc() const { return sense_[12]; }
  uint8_t Ascq() const { return sense_[13]; }
  // The request status without its two flag bits is success (1) or
  // over/underrun (0x12).
  bool StatusGood() const;
  uint32_t MaskedStatus() const;

  // Data bytes the drive moved (never more than the buffer's length).
  uint32_t Received() const;
  // The own answer buffer, as far as the drive filled it.
  AnswerBytes Answer() const { return AnswerBytes(own_.data(), std::min<size_t>(own_.size(), Received())); }
  // The own buffer, for routines that fill it with parameter data to send.
  std::vector<uint8_t> &OwnBuffer() { return own_; }

private:
  _CDC_SCSI_COMMAND command_;
  uint8_t sense_[kSenseLength] = {};
  std::vector<uint8_t> own_;
};
