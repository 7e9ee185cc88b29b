// mwscriptc FILE.cs [OUT.dso]: compiles a script with the game's own compiler. Prints the parse
// error and exits with 1 on bad input, 2 on a usage or file error.
#include "console/script/codeBlock.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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
   CodeBlock block;
   // Errors reach stdout through the console's print path.
   if (!block.compile(out.c_str(), argv[1], text.str()))
      return 1;
   return 0;
}
