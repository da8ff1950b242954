#pragma once
// The drives file named by ORVEK_DRIVES: one emulated drive per line, in the
// word format of key_value_line.h. Blank lines and '#' comments are skipped.
//
//   vendor=ORVEK product="EMU WRITER" kind=writer medium=discs/one
//   vendor=ORVEK product="EMU READER" kind=reader medium=/tmp/two unit_attention
//
// Keys:
//   vendor, product, revision   INQUIRY identification (at most 8, 16 and 4
//                               printable ASCII characters; padded with spaces)
//   kind                        writer (default) or reader
//   medium                      the medium folder (relative paths are taken
//                               from the drives file's folder); without it the
//                               drive never holds a medium
//   write_speeds                comma list of write speeds in kB/s, fastest
//                               first (writers; default 7056,5645,4234,2822,1411)
//   read_speed                  maximum read speed in kB/s (default 7056)
//   max_transfer                bytes per command (default 65536, 1 to 16 MiB)
//   buffer_kb                   buffer size reported (default 2048)
// Fault toggles:
//   no_get_performance          GET PERFORMANCE is refused as unknown
//   unit_attention              the first command that honours it reports
//                               UNIT ATTENTION (power on / reset) once
//   becoming_ready=N            the first N medium commands report NOT READY,
//                               becoming ready
//   answer_limit=N              every answer that is not sector data is cut to
//                               at most N bytes, as by a drive that sends less
//   not_ready=N                 the same as becoming_ready=N
//   long_write=N                the first N WRITE commands report NOT READY,
//                               long write in progress, and write nothing
//   read_errors=A,B,...         reads of these block addresses fail with an
//                               unrecovered read error
//   refuse_mode_select          MODE SELECT is refused (invalid field in the
//   refuse_cue_sheet            parameter list), and so are SEND CUE SHEET
//   refuse_format               and FORMAT UNIT
//   max_transfer (above) is enforced on writes: a larger one is refused
//
// The protocol log: every questionable command a burn sends (a gap or a
// rewrite in sequential writing, a close of a closed track, a cue sheet that
// does not match the blocks written, a refused write parameter) is appended
// as one line to the file named by protocol_log=NAME (a file name, taken in
// the medium folder), or else to "protocol.log" in the medium folder:
//   drive="ORVEK EMU RECORDER" cdb=2a00000000640000 2000 reason="..."
// An empty or missing log means the burn was clean.
// A line with an unknown key or a bad value is refused with its line number.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::emu {

enum class DriveKind { Writer, Reader };

struct DriveConfig {
  std::string vendor = "ORVEK";
  std::string product = "EMU RECORDER";
  std::string revision = "1.00";
  DriveKind kind = DriveKind::Writer;
  std::string medium_folder;          // empty: no medium
  std::vector<uint16_t> write_speeds; // kB/s, fastest first; empty for readers
  uint16_t read_speed = 7056;
  uint32_t max_transfer = 65536;
  uint16_t buffer_kb = 2048;
  bool no_get_performance = false;
  bool unit_attention = false;
  uint32_t becoming_ready = 0;
  uint32_t answer_limit = 0; // 0: no limit
  uint32_t long_write = 0;
  std::vector<uint32_t> read_errors;
  bool refuse_mode_select = false;
  bool refuse_cue_sheet = false;
  bool refuse_format = false;
  std::string protocol_log; // empty: protocol.log in the medium folder
  // Not a drives-file key: the medium's tray marker is ignored, and the
  // drive's tray is its own (the tool that reads a medium as it is).
  bool ignore_tray = false;

  // The 24 identification bytes (vendor, product) padded with spaces.
  std::string Identification() const;
};

// Parses the text of a drives file. Good lines are kept; for each bad line a
// message "line N: ..." is appended to errors.
std::vector<DriveConfig> ParseDriveList(const std::string &text, const std::string &base_folder,
                                        std::vector<std::string> &errors);
// Reads and parses the file at path; an unreadable file is one error.
std::vector<DriveConfig> LoadDriveList(const std::string &path, std::vector<std::string> &errors);

} // namespace platform::emu
