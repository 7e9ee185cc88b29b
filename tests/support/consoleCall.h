#pragma once
// Calls of console functions from tests, through the real console as a script call makes
// them (argument counts checked, results as text). The console is started on first use and
// left running. Main thread only.

#include <string>
#include <vector>

namespace TestSupport {

// Runs the global function argv[0] with the arguments; its result text. A missing function
// fails the test and gives "".
std::string callScript(std::vector<const char*> argv);

} // namespace TestSupport
