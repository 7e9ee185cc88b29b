// The script compiler tool on good and bad scripts: its exit code, what it says on stderr
// and whether the compiled file appears.
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct ToolRun {
   // Stays outside the 0 to 255 range of real exit codes, so a run that did not exit normally
   // matches no expected code.
   int exitCode = -1;
   std::string errorText;
};

// Runs mwscriptc on input (written to the folder as name) with output given.
ToolRun compileWithTool(const TestSupport::TempFolder& folder, const std::string& name, const std::string& input,
                        const std::string& output)
{
   // The temporary stream closes at the end of this statement, so the script is on disk before the
   // tool starts.
   std::ofstream(folder / name, std::ios::binary) << input;
   const std::string errPath = folder / "stderr.txt";
   const std::string command = "'" MW_BINARY_DIR "/mwscriptc' '" + (folder / name) + "' '" + output + "' 2>'" +
                               errPath + "' >/dev/null";
   const int status = std::system(command.c_str());
   ToolRun run;
   // std::system returns a wait status, and WEXITSTATUS means something only after WIFEXITED
   // holds.
   run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
   std::ifstream in(errPath, std::ios::binary);
   std::stringstream s;
   s << in.rdbuf();
   run.errorText = s.str();
   return run;
}

std::string repeat(const std::string& piece, int times)
{
   std::string s;
   for (int i = 0; i < times; ++i)
      s += piece;
   return s;
}

struct ToolCase {
   const char* label;
   // A std::string, unlike the other texts, because repeat() builds the long inputs at run time.
   std::string input;
   const char* output; // inside the folder
   int exitCode;
   const char* errorPart; // expected on stderr; null: stderr stays empty
};

class MwscriptcTest : public ::testing::TestWithParam<ToolCase> {};

TEST_P(MwscriptcTest, ExitsAndReports)
{
   const ToolCase& c = GetParam();
   TestSupport::TempFolder folder("mw_scriptc");
   const ToolRun run = compileWithTool(folder, "input.cs", c.input, folder / c.output);
   EXPECT_EQ(run.exitCode, c.exitCode) << run.errorText;
   if (c.errorPart)
      EXPECT_NE(run.errorText.find(c.errorPart), std::string::npos) << run.errorText;
   else
      EXPECT_EQ(run.errorText, "");
   // A failed run must leave no output behind. For "input.cs/out.dso" the path leads through a
   // regular file, which exists() reports as not found instead of throwing.
   EXPECT_EQ(std::filesystem::exists(folder / c.output), c.exitCode == 0);
}

// The output "input.cs/out.dso" cannot be created because input.cs is a file. The two large inputs
// mark the limit on nesting: 99999 additions in a row open no brackets and must compile, while
// 100000 open brackets must end in an error message, not a crash. The labels become test names, so
// they hold only letters.
INSTANTIATE_TEST_SUITE_P(
   Inputs, MwscriptcTest,
   ::testing::Values(
      ToolCase{"compiles", "echo(1);\n", "out.dso", 0, nullptr},
      ToolCase{"syntaxError", "echo(1);\n%x = ;\n", "out.dso", 1, "input.cs:2: Syntax error: unexpected ';'\n"},
      ToolCase{"unwritableOutput", "echo(1);\n", "input.cs/out.dso", 1, "input.cs/out.dso: Not a directory\n"},
      ToolCase{"longChain", "%x = 1" + repeat("+1", 99999) + ";\n", "out.dso", 0, nullptr},
      ToolCase{"tooDeep", "%x = " + repeat("(", 100000) + "1" + repeat(")", 100000) + ";\n", "out.dso", 1,
               "input.cs:1: Syntax error: nesting too deep\n"}),
   [](const auto& info) { return std::string(info.param.label); });

} // namespace
