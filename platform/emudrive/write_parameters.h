#pragma once
// The write parameters mode page (page 05h) of the emulated recorder: what a
// burn sets with MODE SELECT(10) before writing, and the checks a real
// recorder makes of it against the medium in the drive.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/emudrive/profiles.h"
#include "platform/emudrive/sense.h"

namespace platform::emu {

enum : uint8_t { kWritePacket = 0, kWriteTrackAtOnce = 1, kWriteSessionAtOnce = 2, kWriteRaw = 3 };
// Multi-session field: 3 leaves the disc open for a next session.
constexpr uint8_t kMultisessionNext = 3;

struct WriteParameters {
  bool buffer_underrun_free = false;
  bool link_size_valid = false;
  bool test_write = false;
  uint8_t write_type = kWriteTrackAtOnce;
  uint8_t multisession = 0;
  bool fixed_packet = false;
  bool copy = false;
  uint8_t track_mode = 4;
  uint8_t data_block_type = 8;
  uint8_t link_size = 0;
  uint8_t session_format = 0;
  uint32_t packet_size = 0;
  uint16_t audio_pause = 150;
  uint8_t subheader[4] = {0, 0, 0x08, 0};
};

// The page as MODE SENSE returns it (2 header bytes and 50 of parameters).
std::vector<uint8_t> WriteParametersPage(const WriteParameters &p);
// The page with every field a host may change set to ones.
std::vector<uint8_t> ChangeableWriteParametersPage();

// Reads a page 05h (page points at the page code, length bytes available)
// into out. False with *refusal (sense) and *why when the page is malformed
// or a field holds a value no medium takes.
bool ParseWriteParametersPage(const uint8_t *page, size_t length, WriteParameters &out, Sense *refusal,
                              std::string *why);
// Whether the medium takes these parameters for writing; false with the
// sense and a reason otherwise.
bool WriteParametersSuitMedium(const WriteParameters &p, const ProfileInfo &medium, Sense *refusal, std::string *why);

// Bytes per block a host sends in track at once for a data block type, or 0
// for a type the recorder does not take.
uint32_t BlockTypeBytes(uint8_t data_block_type);

} // namespace platform::emu
