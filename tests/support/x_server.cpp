#include "support/x_server.h"

#include "support/peer_tools.h"

namespace testsupport {

std::string UnderOwnXServer(const std::string &command, const std::string &screen) {
  RequirePeer("Xvfb");
  // The server writes its display number to descriptor 3 once it takes
  // connections. The wait has no count of its own: it ends when the server
  // is ready or gone.
  const std::string script =
      "d=$(mktemp -d) || exit 1; "
      "Xvfb -displayfd 3 -nolisten tcp -screen 0 " +
      ShellQuote(screen) +
      " 3>\"$d/display\" >\"$d/log\" 2>&1 & x=$!; n=; "
      "while kill -0 $x 2>/dev/null; do n=$(cat \"$d/display\"); [ -n \"$n\" ] && break; sleep 0.05; done; "
      "if [ -z \"$n\" ]; then echo 'Xvfb did not start:' >&2; cat \"$d/log\" >&2; rm -rf \"$d\"; exit 1; fi; "
      "DISPLAY=:$n sh -c " +
      ShellQuote(command) + "; rc=$?; kill $x 2>/dev/null; wait $x; rm -rf \"$d\"; exit $rc";
  return "sh -c " + ShellQuote(script);
}

} // namespace testsupport
