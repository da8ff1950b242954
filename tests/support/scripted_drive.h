#pragma once
// A scripted stand-in for a drive, for tests of the device layer's command
// routines: it records every request they send and answers each from a
// queue of scripted answers (or a default answer once the queue is empty).
// Header-only, so the shared support library does not depend on the device
// layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/device/drive_list.h"

struct SentCommand {
  uint32_t size = 0;
  uint32_t timeout = 0;
  uint32_t direction = 0;
  uint32_t data_length = 0;
  uint32_t sense_length = 0;
  bool has_data = false;
  bool has_sense = false;
  std::vector<uint8_t> cdb;      // cdb_length bytes
  std::vector<uint8_t> data_out; // what an out command sends
};

struct ScriptedAnswer {
  bool carried = true;
  uint32_t status = 1;
  std::vector<uint8_t> data;  // copied into the data buffer, cut to its length;
                              // its size is the count of bytes transferred
  std::vector<uint8_t> sense; // copied into the sense buffer, cut to its length
};

// A sense area with key, ASC and ASCQ.
inline std::vector<uint8_t> SenseOf(uint8_t key, uint8_t asc = 0, uint8_t ascq = 0) {
  std::vector<uint8_t> sense(18, 0);
  sense[0] = 0x70;
  sense[2] = key;
  sense[7] = 10;
  sense[12] = asc;
  sense[13] = ascq;
  return sense;
}

class ScriptedDrive {
public:
  ScriptedDrive() {
    sink_ = [this](_CDC_HANDLE1 *, _CDC_SCSI_COMMAND *command) { return Carry(*command); };
    SetScsiCommandSink(&sink_);
  }
  ~ScriptedDrive() { SetScsiCommandSink(nullptr); }
  ScriptedDrive(const ScriptedDrive &) = delete;
  ScriptedDrive &operator=(const ScriptedDrive &) = delete;

  _CDC_HANDLE1 *Handle() { return &handle_; }
  // Queues one answer; answers are used in order.
  void Then(ScriptedAnswer answer) { queue_.push_back(std::move(answer)); }
  void ThenData(std::vector<uint8_t> data) { Then(ScriptedAnswer{true, 1, std::move(data), {}}); }
  void ThenSense(std::vector<uint8_t> sense) { Then(ScriptedAnswer{true, 1, {}, std::move(sense)}); }
  // The answer once the queue is empty.
  void Otherwise(ScriptedAnswer answer) { default_ = std::move(answer); }

  std::vector<SentCommand> sent;

  // The CDB of the only command sent, as lowercase hex.
  std::string OnlyCdbHex() const { return sent.size() == 1 ? Hex(sent[0].cdb) : "sent " + std::to_string(sent.size()); }
  static std::string Hex(const std::vector<uint8_t> &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
      text += digits[b >> 4];
      text += digits[b & 15];
    }
    return text;
  }

private:
  bool Carry(_CDC_SCSI_COMMAND &command) {
    SentCommand record;
    record.size = command.size;
    record.timeout = command.timeout;
    record.direction = command.direction;
    record.data_length = command.data_length;
    record.sense_length = command.sense_length;
    record.has_data = command.data != nullptr;
    record.has_sense = command.sense != nullptr;
    record.cdb.assign(command.cdb, command.cdb + std::min<uint32_t>(command.cdb_length, 16));
    if (command.direction == 1 && command.data)
      record.data_out.assign(static_cast<uint8_t *>(command.data),
                             static_cast<uint8_t *>(command.data) + command.data_length);
    sent.push_back(record);

    ScriptedAnswer answer = default_;
    if (!queue_.empty()) {
      answer = std::move(queue_.front());
      queue_.pop_front();
    }
    if (!answer.carried)
      return false;
    if (command.direction == 0 && command.data) {
      // The drive sends what the script holds, cut to the buffer.
      command.transferred = uint32_t(std::min<size_t>(answer.data.size(), command.data_length));
      if (command.transferred)
        std::memcpy(command.data, answer.data.data(), command.transferred);
    }
    if (command.sense && !answer.sense.empty())
      std::memcpy(command.sense, answer.sense.data(), std::min<size_t>(answer.sense.size(), command.sense_length));
    command.request_status = answer.status;
    return true;
  }

  _CDC_HANDLE1 handle_{kHandleSpti, 0};
  ScsiCommandSink sink_;
  std::deque<ScriptedAnswer> queue_;
  ScriptedAnswer default_;
};

// A test with the device layer started on a later NT without drives, so
// that routines which need a started layer send, and only the scripted
// drive answers.
class ScriptedDriveTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("ORVEK_OS", "nt", 1);
    unsetenv("ORVEK_DRIVES");
    ASSERT_EQ(InitDeviceLayer(), 256);
    ReleaseDrives();
  }
  void TearDown() override {
    ShutdownDeviceLayer();
    unsetenv("ORVEK_OS");
  }
  ScriptedDrive drive;
};
