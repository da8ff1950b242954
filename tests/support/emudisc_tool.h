#pragma once
// Where the orvek-emudisc tool of this build lies.
#include <string>

namespace testsupport {

// $ORVEK_BIN_DIR/tools/emudisc/orvek-emudisc (set by ctest), else
// found from the test executable's place in <build>/tests.
std::string EmudiscToolPath();

} // namespace testsupport
