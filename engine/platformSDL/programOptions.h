#pragma once
// The command line as the program reads it before anything starts: the options of the
// program and of the sample it runs, for --help, and the checks made on them. Arguments that
// are no options (".tmp" files, for one) are left to their readers.

#include <cstdint>
#include <string>
#include <vector>

struct CommandLine {
   bool help = false;         // -h or --help: print helpText and end
   bool version = false;      // --version: print versionText and end
   std::int32_t quitAfterMs = -1; // -quitafter MS; -1 when not given
   std::string error;         // a bad value ("" when none): print it with the usage and end with 2
   std::vector<std::string> unknown; // options nobody reads, reported and otherwise ignored
};

namespace ProgramOptions {
// Reads argv (argv[0] is the program).
CommandLine read(int argc, const char* const* argv);
// The usage and every option with what it does.
std::string helpText();
// "mirewatch VERSION".
std::string versionText();
} // namespace ProgramOptions
