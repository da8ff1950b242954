/*
 * Turns the text of a drives file into DriveConfig records, one per line that holds words.
 * LoadDriveList reads the file with a size cap and takes the folder of its path as the base for
 * relative medium folders. ParseDriveList splits the text into lines, hands each to SplitWords and
 * then ParseDriveLine, keeps good lines and records bad ones as "line N: reason". ParseDriveLine
 * fills a fresh DriveConfig word by word with range checks, then resolves protocol_log against the
 * medium folder and settles the write speed list from the drive kind.
 */
#include "platform/emudrive/drive_config.h"

#include "platform/directory.h"
#include "platform/emudrive/key_value_line.h"
#include "platform/text.h"

namespace platform::emu {
namespace {

// 16 << 20 is 16777216 bytes, the upper bound named in the max_transfer message.
constexpr uint32_t kMaxTransferLimit = 16u << 20;
constexpr size_t kMaxWriteSpeeds = 64;
constexpr size_t kMaxReadErrors = 4096;
constexpr int64_t kMaxDrivesFileBytes = 1 << 20;

const std::vector<uint16_t> kDefaultWriteSpeeds = {7056, 5645, 4234, 2822, 1411};

// Refuses text longer than max_length and any byte outside space through tilde; a non-ASCII byte
// falls outside that range whether char is signed or not.
bool PrintableAscii(const std::string &text, size_t max_length) {
  if (text.size() > max_length)
    return false;
  for (char c : text)
    if (c < 0x20 || c > 0x7E)
      return false;
  return true;
}

// A protocol_log value names a file of the medium folder, never a path out of it.
bool PlainFileName(const std::string &name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Cuts to length, then pads with spaces: "ORVEK" at 8 becomes "ORVEK" plus three spaces.
std::string Padded(const std::string &text, size_t length) {
  std::string padded = text.substr(0, length);
  padded.resize(length, ' ');
  return padded;
}

// Zero and values above 65535 are refused, so every accepted speed fits the uint16_t.
bool ParseSpeed(const std::string &text, uint16_t &out) {
  uint32_t value = 0;
  if (!ParseNumber32(text, value) || value == 0 || value > 0xFFFF)
    return false;
  out = uint16_t(value);
  return true;
}

bool ParseSpeedList(const std::string &text, std::vector<uint16_t> &out) {
  out.clear();
  size_t begin = 0;
  // Using <= parses the piece after the last comma too, so an empty piece fails: "7056,1411," ends
  // with an empty piece and the whole list is refused. For "7056,1411": piece 0..4, begin 5, piece
  // 5..9, begin 10, loop ends. The 65th piece fails the count check.
  while (begin <= text.size()) {
    size_t end = text.find(',', begin);
    if (end == std::string::npos)
      end = text.size();
    uint16_t speed = 0;
    if (!ParseSpeed(text.substr(begin, end - begin), speed) || out.size() >= kMaxWriteSpeeds)
      return false;
    out.push_back(speed);
    begin = end + 1;
  }
  return !out.empty();
}

// Same splitting as ParseSpeedList, capped at 4096 addresses.
bool ParseAddressList(const std::string &text, std::vector<uint32_t> &out) {
  out.clear();
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find(',', begin);
    if (end == std::string::npos)
      end = text.size();
    uint32_t lba = 0;
    if (!ParseNumber32(text.substr(begin, end - begin), lba) || out.size() >= kMaxReadErrors)
      return false;
    out.push_back(lba);
    begin = end + 1;
  }
  return true;
}

// One line into config; false with the reason in *error.
bool ParseDriveLine(const std::vector<Word> &words, const std::string &base_folder, DriveConfig &config,
                    std::string *error) {
  bool speeds_given = false;
  // Kept as a pointer into words and resolved after the loop, since medium= may come later on the
  // line than protocol_log=.
  const Word *log_name = nullptr; // placed once the medium folder is known
  for (const Word &w : words) {
    // Returns false so each check can end the line with return bad(...).
    auto bad = [&](const char *why) {
      *error = ShownKey(w.key) + ": " + why;
      return false;
    };
    // Keys match in any case; values are used as written.
    const std::string key = AsciiLower(w.key);
    // Only these keys may appear without a value.
    bool flag_key = key == "no_get_performance" || key == "unit_attention" || key == "refuse_mode_select" ||
                    key == "refuse_cue_sheet" || key == "refuse_format";
    if (!w.has_value && !flag_key)
      return bad("needs a value");
    if (key == "vendor" || key == "product" || key == "revision") {
      // 8 and 16 are the vendor and product widths that Identification pads to.
      size_t limit = key == "vendor" ? 8 : key == "product" ? 16 : 4;
      if (!PrintableAscii(w.value, limit))
        return bad("too long or not printable ASCII");
      (key == "vendor" ? config.vendor : key == "product" ? config.product : config.revision) = w.value;
    } else if (key == "kind") {
      std::string kind = AsciiLower(w.value);
      if (kind == "writer")
        config.kind = DriveKind::Writer;
      else if (kind == "reader")
        config.kind = DriveKind::Reader;
      else
        return bad("is writer or reader");
    } else if (key == "medium") {
      if (w.value.empty())
        return bad("needs a folder");
      // A value starting with '/' or a call without a base folder is kept as given; otherwise it
      // is joined under the drives file's folder.
      config.medium_folder = w.value[0] == '/' || base_folder.empty() ? w.value : JoinPath(base_folder, w.value);
    } else if (key == "write_speeds") {
      if (!ParseSpeedList(w.value, config.write_speeds))
        return bad("is a comma list of 1 to 64 speeds in kB/s");
      speeds_given = true;
    } else if (key == "read_speed") {
      if (!ParseSpeed(w.value, config.read_speed))
        return bad("is a speed in kB/s");
    } else if (key == "max_transfer") {
      if (!ParseNumber32(w.value, config.max_transfer) || config.max_transfer == 0 ||
          config.max_transfer > kMaxTransferLimit)
        return bad("is 1 to 16777216 bytes");
    } else if (key == "buffer_kb") {
      uint32_t kb = 0;
      // Capped at 65535 so it fits buffer_kb's uint16_t.
      if (!ParseNumber32(w.value, kb) || kb > 0xFFFF)
        return bad("is 0 to 65535");
      config.buffer_kb = uint16_t(kb);
    } else if (key == "no_get_performance" || key == "unit_attention") {
      if (!ParseFlag(w, key == "unit_attention" ? config.unit_attention : config.no_get_performance))
        return bad("is a flag");
    } else if (key == "refuse_mode_select" || key == "refuse_cue_sheet" || key == "refuse_format") {
      bool &flag = key == "refuse_mode_select" ? config.refuse_mode_select
                   : key == "refuse_cue_sheet" ? config.refuse_cue_sheet
                                               : config.refuse_format;
      if (!ParseFlag(w, flag))
        return bad("is a flag");
    } else if (key == "long_write") {
      if (!ParseNumber32(w.value, config.long_write))
        return bad("is a count");
    } else if (key == "read_errors") {
      if (!ParseAddressList(w.value, config.read_errors))
        return bad("is a comma list of block addresses");
    } else if (key == "protocol_log") {
      if (!PlainFileName(w.value))
        return bad("is a file name in the medium folder");
      log_name = &w;
    } else if (key == "becoming_ready" || key == "not_ready") {
      if (!ParseNumber32(w.value, config.becoming_ready))
        return bad("is a count");
    } else if (key == "answer_limit") {
      if (!ParseNumber32(w.value, config.answer_limit))
        return bad("is a byte count");
    } else {
      return bad("unknown key");
    }
  }
  if (log_name) {
    if (config.medium_folder.empty()) {
      *error = "protocol_log: needs a medium folder to be in";
      return false;
    }
    config.protocol_log = JoinPath(config.medium_folder, log_name->value);
  }
  // A reader drops any listed speeds; a writer without write_speeds gets the five defaults.
  if (config.kind == DriveKind::Reader)
    config.write_speeds.clear();
  else if (!speeds_given)
    config.write_speeds = kDefaultWriteSpeeds;
  return true;
}

} // namespace

// 8 + 16 = 24 bytes, vendor then product.
std::string DriveConfig::Identification() const { return Padded(vendor, 8) + Padded(product, 16); }

std::vector<DriveConfig> ParseDriveList(const std::string &text, const std::string &base_folder,
                                        std::vector<std::string> &errors) {
  std::vector<DriveConfig> drives;
  size_t begin = 0;
  // Stops once begin passes the text, so a final newline adds no empty line.
  for (int line_number = 1; begin < text.size(); ++line_number) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(begin, end - begin);
    begin = end + 1;
    std::vector<Word> words;
    std::string error;
    // Fresh per line, so every line starts from the struct defaults and a failed line leaves
    // nothing behind.
    DriveConfig config;
    // A line with no words, such as a blank or comment line, is neither an error nor a drive.
    if (!SplitWords(line, words, &error) || (!words.empty() && !ParseDriveLine(words, base_folder, config, &error))) {
      errors.push_back("line " + std::to_string(line_number) + ": " + error);
      continue;
    }
    if (!words.empty())
      drives.push_back(std::move(config));
  }
  return drives;
}

std::vector<DriveConfig> LoadDriveList(const std::string &path, std::vector<std::string> &errors) {
  std::string text;
  if (!ReadTextFile(path, kMaxDrivesFileBytes, text)) {
    errors.push_back("cannot be read (or is larger than 1 MiB)");
    return {};
  }
  size_t slash = path.rfind('/');
  // "drives" gives ".", "/drives" gives "/", and "/etc/drives" gives "/etc".
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return ParseDriveList(text, folder, errors);
}

} // namespace platform::emu
