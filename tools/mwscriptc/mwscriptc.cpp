// mwscriptc FILE.cs [OUT.dso]: compiles a script with the game's own compiler (OUT.dso
// defaults to FILE.cs.dso). A script error prints "FILE:LINE: message" on stderr, any other
// failure "mwscriptc: PATH: reason"; both exit with 1 and leave no output (an existing one
// stays as it was). A usage error exits with 2, -h or --help prints the usage and exits 0.
#include "console/console.h"
#include "console/script/codeBlock.h"
#include "core/memStream.h"
#include "toolKit.h"

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace {

const ToolKit::Tool kTool("mwscriptc", "mwscriptc FILE.cs [OUT.dso]");

// The compiler reports through the console's print path; a tool run has no console, so its
// lines are kept and printed the way editors and build logs read them.
std::vector<std::string> gCompilerLines;

void keepLine(Con::ConsoleLogLevel, const char* text)
{
   gCompilerLines.emplace_back(text);
}

// "FILE Line: N - message." (the engine's console text) as "FILE:N: message".
std::string editorLine(const std::string& line)
{
   static const std::regex kCompilerLine(R"(^(.*) Line: (\d+) - (.*?)\.?$)");
   std::smatch m;
   if (std::regex_match(line, m, kCompilerLine))
      return m[1].str() + ":" + m[2].str() + ": " + m[3].str();
   return "mwscriptc: " + line;
}

} // namespace

int main(int argc, char** argv)
{
   if (ToolKit::Tool::wantsHelp(argc, argv))
      return kTool.help();
   if (argc < 2 || argc > 3)
      return kTool.usageError(argc < 2 ? "no script given" : "too many arguments");
   for (int i = 1; i < argc; ++i)
      if (argv[i][0] == '-' && argv[i][1] != '\0')
         return kTool.usageError(std::string("unknown option ") + argv[i]);
   const std::string input = argv[1];
   const std::string output = argc == 3 ? std::string(argv[2]) : input + ".dso";

   std::vector<std::uint8_t> source;
   std::string reason;
   if (!ToolKit::readWhole(input, source, reason))
      return kTool.fail(input, reason);

   Con::addOutputConsumer(&keepLine);
   CodeBlock block;
   const bool compiled =
       block.compileToMemory(input.c_str(), std::string_view(reinterpret_cast<const char*>(source.data()), source.size()));
   Con::removeOutputConsumer(&keepLine);
   if (!compiled) {
      for (const std::string& line : gCompilerLines)
         std::fprintf(stderr, "%s\n", editorLine(line).c_str());
      if (gCompilerLines.empty())
         return kTool.fail(input, "not compiled");
      return ToolKit::kFailed;
   }
   MemStream image;
   if (!image.write(CodeBlock::kVersion) || !block.write(image))
      return kTool.fail(input, "the compiled form could not be built");
   if (!ToolKit::writeWhole(output, image.data(), image.getStreamSize(), reason))
      return kTool.fail(output, reason);
   return ToolKit::kOk;
}
