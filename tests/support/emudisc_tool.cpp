/*
 * Finds the build's programs, taking a folder named in the environment first, else deriving it
 * from the test executable's own path.
 */
#include "support/emudisc_tool.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace testsupport {

std::string BuiltProgramPath(const std::string &tail) {
  if (const char *bin = std::getenv("ORVEK_BIN_DIR"); bin && *bin)
    return bin + tail;
  char self[PATH_MAX] = {};
  ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  std::string path(self, n > 0 ? size_t(n) : 0);
  // Two cuts drop the executable's name and then its folder: /b/tests/t becomes /b.
  path = path.substr(0, path.rfind('/')); // <build>/tests
  return path.substr(0, path.rfind('/')) + tail;
}

std::string EmudiscToolPath() { return BuiltProgramPath("/tools/emudisc/orvek-emudisc"); }

} // namespace testsupport
