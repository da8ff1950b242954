#include "m3u_list.h"

#include <fstream>

#include "audio_control.h"
#include "platform/file.h"

namespace {

constexpr size_t kMaxLineBytes = 1023;
// Lists are short texts; a bigger file is not a list.
constexpr size_t kMaxListLines = 100000;
constexpr int64_t kMaxListBytes = 16 << 20;

bool IsTrimmed(char c) { return c == ' ' || uint8_t(c) < 0x20 || c == 0x7F; }

std::string Trim(const std::string &line) {
  size_t begin = 0, end = line.size();
  while (begin < end && IsTrimmed(line[begin]))
    ++begin;
  while (end > begin && IsTrimmed(line[end - 1]))
    --end;
  return line.substr(begin, end - begin);
}

} // namespace

bool AddTracksFromM3U(TOrvekAudioControl &control, const std::string &listPath, const M3URefusedCallback &refused) {
  const int64_t size = platform::FileSize(listPath);
  std::ifstream list(listPath, std::ios::binary);
  if (size < 0 || size > kMaxListBytes || !list)
    return false;
  const size_t slash = listPath.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : listPath.substr(0, slash + 1);
  std::string line;
  for (size_t lines = 0; lines < kMaxListLines && std::getline(list, line); ++lines) {
    if (line.size() > kMaxLineBytes)
      line.resize(kMaxLineBytes);
    const std::string entry = Trim(line);
    if (entry.empty() || entry[0] == '#')
      continue;
    const std::string path = entry[0] == '/' ? entry : folder + entry;
    if (const int result = control.AddTrackFile(path.c_str()); result != 0 && refused)
      refused(path, result);
  }
  return true;
}
