/*
 * Records what a command handler decided: a failure with sense, a whole answer to be cut down, or
 * a byte count the handler wrote in place. Finish then turns that into a ScsiResult. The reply
 * keeps only a reference to the request, so the request must outlive it.
 */
#include "platform/emudrive/command_reply.h"

#include <algorithm>
#include <cstring>

namespace platform::emu {

void CommandReply::Fail(const Sense &sense) {
  failed_ = true;
  sense_ = sense;
}

void CommandReply::Send(const std::vector<uint8_t> &answer, uint32_t allocation) {
  answer_ = answer;
  allocation_ = allocation;
  whole_answer_ = true;
}

uint8_t *CommandReply::BulkBuffer() const { return request_.direction == ScsiDirection::In ? request_.data : nullptr; }

uint32_t CommandReply::BulkCapacity() const {
  return request_.direction == ScsiDirection::In && request_.data ? request_.data_length : 0;
}

const uint8_t *CommandReply::ParameterData() const {
  return request_.direction == ScsiDirection::Out ? request_.data : nullptr;
}

uint32_t CommandReply::ParameterLength() const {
  return request_.direction == ScsiDirection::Out && request_.data ? request_.data_length : 0;
}

ScsiResult CommandReply::Finish(uint32_t answer_limit) const {
  ScsiResult result;
  result.carried = true;
  uint32_t moved = 0;
  if (failed_) {
    result.status = kScsiStatusCheckCondition;
    result.sense_length = uint8_t(WriteFixedSense(sense_, request_.sense, request_.sense_capacity));
  } else if (whole_answer_) {
    // For example, a 36-byte answer with allocation 96 and a 255-byte buffer moves 36 bytes. An
    // answer_limit of 20 moves 20, leaving a residue of 235. A request that is not data-in has
    // capacity 0, so nothing is copied.
    uint64_t limit = std::min<uint64_t>({answer_.size(), allocation_, BulkCapacity()});
    if (answer_limit)
      limit = std::min<uint64_t>(limit, answer_limit);
    moved = uint32_t(limit);
    if (moved)
      std::memcpy(request_.data, answer_.data(), moved);
  } else {
    moved = std::min(transferred_, BulkCapacity());
  }
  // On a data-out command that did not fail, moved is the full length, so the residue is 0; a
  // failure leaves the whole length as residue.
  if (!failed_ && request_.direction == ScsiDirection::Out)
    moved = request_.data_length; // parameter data is taken whole
  result.residue = request_.data_length - moved;
  return result;
}

} // namespace platform::emu
