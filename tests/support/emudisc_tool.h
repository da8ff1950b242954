#pragma once
// Where the programs of this build lie: the orvek-emudisc tool, vesk, the
// windowed program.
#include <string>

namespace testsupport {

// $ORVEK_BIN_DIR<tail> (set by ctest), else found from the test
// executable's place in <build>/tests; tail is the program's path in the
// build folder ("/console/vesk").
std::string BuiltProgramPath(const std::string &tail);
// <build>/tools/emudisc/orvek-emudisc.
std::string EmudiscToolPath();

} // namespace testsupport
