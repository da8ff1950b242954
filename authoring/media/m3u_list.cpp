/*
 * Reads an M3U play list and adds the audio files it names as tracks. AddTracksFromM3U loads the
 * whole list into memory and takes the list's folder from its path. M3UListPaths turns each entry
 * line into a path. Each path then goes to the audio model, and a refused one is reported through
 * the callback while the rest go on.
 */
#include "m3u_list.h"

#include <algorithm>
#include <cctype>

#include "audio_control.h"
#include "engine/image/tokenizer.h"
#include "platform/file.h"

namespace {

constexpr size_t kMaxLineBytes = 1023;
// Lists are short texts; a bigger file is not a list.
constexpr size_t kMaxListLines = 100000;
constexpr int64_t kMaxListBytes = 16 << 20;

// Spaces, C0 controls and DEL are blanks, so a CR before the newline goes; bytes of 0x80 and up
// are kept.
bool IsTrimmed(char c) { return c == ' ' || uint8_t(c) < 0x20 || c == 0x7F; }

std::string Trim(const std::string &line) {
  size_t begin = 0, end = line.size();
  while (begin < end && IsTrimmed(line[begin]))
    ++begin;
  while (end > begin && IsTrimmed(line[end - 1]))
    --end;
  return line.substr(begin, end - begin);
}

bool StartsWithNoCase(const std::string &text, const char *prefix) {
  size_t i = 0;
  // prefix must be lower case, because only the text side is folded.
  for (; prefix[i]; ++i)
    if (i >= text.size() || std::tolower(uint8_t(text[i])) != prefix[i])
      return false;
  return true;
}

// The local path of a file URI ("file:///a%20b.mp3", "file://localhost/x"),
// percent escapes decoded; an escape that is not two hex digits, or one
// that would give a NUL, stays as written. Empty when the URI names another
// host.
std::string FileUriPath(const std::string &uri) {
  std::string rest = uri.substr(7);
  if (StartsWithNoCase(rest, "localhost/"))
    rest.erase(0, 9);
  if (rest.empty() || rest[0] != '/')
    return std::string();
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // "%20" gives high 2 and low 0, so a space. "%00" stays as written. So does a '%' with fewer
    // than two bytes behind it.
    const int high = rest[i] == '%' && i + 2 < rest.size() ? HexDigitValue(rest[i + 1]) : -1;
    const int low = high >= 0 ? HexDigitValue(rest[i + 2]) : -1;
    if (low >= 0 && (high | low) != 0) {
      path += char(high * 16 + low);
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return path;
}

} // namespace

std::vector<std::string> M3UListPaths(const std::string &text, const std::string &listFolder,
                                      const std::function<bool(const std::string &)> &exists) {
  std::vector<std::string> paths;
  size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // Blank and comment lines count toward the line limit too.
  for (size_t lines = 0; at < text.size() && lines < kMaxListLines; ++lines) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos)
      end = text.size();
    // A line over 1023 bytes is cut. Its rest up to the newline is dropped, not read as another
    // entry.
    const std::string entry = Trim(text.substr(at, std::min(end - at, kMaxLineBytes)));
    at = end + 1;
    if (entry.empty() || entry[0] == '#')
      continue;
    std::string path;
    if (StartsWithNoCase(entry, "file://")) {
      path = FileUriPath(entry);
      if (path.empty())
        path = entry; // another host's file: refused by name as written
    } else {
      path = entry;
      for (char &c : path)
        if (c == '\\')
          c = '/';
      if (path[0] != '/' && !(exists && exists(path)))
        path = listFolder + path;
    }
    paths.push_back(std::move(path));
  }
  return paths;
}

bool AddTracksFromM3U(TOrvekAudioControl &control, const std::string &listPath, const M3URefusedCallback &refused) {
  platform::File list;
  if (!list.Open(listPath, platform::OpenMode::Read))
    return false;
  const int64_t size = list.Size();
  if (size < 0 || size > kMaxListBytes)
    return false;
  std::string text(size_t(size), '\0');
  // The text shrinks to what Read returned, so a short read leaves no trailing NULs.
  text.resize(list.Read(text.data(), text.size()));
  const size_t slash = listPath.rfind('/');
  // The folder keeps its '/': "music/list.m3u" gives "music/", and a bare name gives an empty
  // folder.
  const std::string folder = slash == std::string::npos ? std::string() : listPath.substr(0, slash + 1);
  const auto exists = [](const std::string &path) { return platform::FileSize(path) >= 0; };
  for (const std::string &path : M3UListPaths(text, folder, exists))
    if (const int result = control.AddTrackFile(path.c_str()); result != 0 && refused)
      refused(path, result);
  return true;
}
