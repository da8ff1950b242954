// The protocol log of the emulated recorder (see drive_config.h): one line
// per questionable command, appended so that several processes may share it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/directory.h"
#include "platform/emudrive/drive_context.h"
#include "platform/emudrive/key_value_line.h"

namespace platform::emu {

void DriveContext::LogProtocol(const ScsiRequest &request, const std::string &reason) const {
  std::string path = config.protocol_log;
  if (path.empty() && !config.medium_folder.empty())
    path = JoinPath(config.medium_folder, "protocol.log");
  if (path.empty())
    return;
  std::string line = "drive=" + QuoteValue(config.vendor + " " + config.product) +
                     " cdb=" + HexBytes(request.cdb, request.cdb_length) + " reason=" + QuoteValue(reason) + "\n";
  // One write of a line opened for appending lands whole. The log lies in
  // the medium folder: a link standing at its name is not written through,
  // and only a regular file takes the line.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0)
    return;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  ssize_t written = ::write(fd, line.data(), line.size());
  (void)written;
  ::close(fd);
}

} // namespace platform::emu
