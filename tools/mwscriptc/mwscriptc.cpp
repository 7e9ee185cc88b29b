// mwscriptc FILE.cs [OUT.dso]: compiles a script with the game's own compiler. Prints the parse
// error (file and line) or the write error on stderr and exits with 1 on bad input or an
// output that cannot be written, 2 on a usage error or an unreadable input.
#include "console/console.h"
#include "console/script/codeBlock.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {
// The compiler reports through the console's print path; a tool run has no console, so its
// lines (the parse error with file and line, a file that cannot be written) go to stderr.
void printToStderr(Con::ConsoleLogLevel, const char* text)
{
   std::fprintf(stderr, "%s\n", text);
}
} // namespace

int main(int argc, char** argv)
{
   if (argc < 2 || argc > 3) {
      std::fprintf(stderr, "usage: mwscriptc FILE.cs [OUT.dso]\n");
      return 2;
   }
   std::ifstream in(argv[1], std::ios::binary);
   if (!in) {
      std::fprintf(stderr, "mwscriptc: cannot read %s\n", argv[1]);
      return 2;
   }
   std::stringstream text;
   text << in.rdbuf();
   // The compiler writes relative paths under the user data folder; the tool writes where it is told.
   const std::string out =
       std::filesystem::absolute(argc == 3 ? std::string(argv[2]) : std::string(argv[1]) + ".dso").string();
   Con::addOutputConsumer(&printToStderr);
   CodeBlock block;
   if (!block.compile(out.c_str(), argv[1], text.str())) {
      std::fprintf(stderr, "mwscriptc: %s not compiled\n", argv[1]);
      return 1;
   }
   return 0;
}
