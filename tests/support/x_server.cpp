#include "support/x_server.h"

#include "support/peer_tools.h"

namespace testsupport {

std::string UnderOwnXServer(const std::string &command, const std::string &screen) {
  RequirePeer("Xvfb");
  // The server writes its display number to descriptor 3 once it takes
  // connections. The wait has no count of its own: it ends when the server
  // is ready or gone. -noreset: by default the server starts over each time
  // its last client leaves, and tests that poll it with short-lived clients
  // (xwininfo) while the program under test connects would race that reset.
  // When the command fails, the server's state and its own words follow the
  // command's output, so that a failure of the window system tells itself
  // apart from one of the program.
  const std::string script =
      "d=$(mktemp -d) || exit 1; "
      "Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 " +
      ShellQuote(screen) +
      " 3>\"$d/display\" >\"$d/log\" 2>&1 & x=$!; n=; "
      "while kill -0 $x 2>/dev/null; do n=$(cat \"$d/display\"); [ -n \"$n\" ] && break; sleep 0.05; done; "
      "if [ -z \"$n\" ]; then echo 'Xvfb did not start:' >&2; cat \"$d/log\" >&2; rm -rf \"$d\"; exit 1; fi; "
      "DISPLAY=:$n sh -c " +
      ShellQuote(command) +
      "; rc=$?; "
      "if [ $rc -ne 0 ]; then { kill -0 $x 2>/dev/null && echo \"Xvfb on :$n still runs\" || echo \"Xvfb on :$n "
      "is gone\"; ls -l /tmp/.X11-unix; echo 'Xvfb said:'; cat \"$d/log\"; } >&2; fi; "
      "kill $x 2>/dev/null; wait $x; rm -rf \"$d\"; exit $rc";
  return "sh -c " + ShellQuote(script);
}

} // namespace testsupport
