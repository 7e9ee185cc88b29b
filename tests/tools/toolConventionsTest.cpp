// Every command-line tool as a user runs it from a shell: help on stdout with exit 0, a usage
// error on stderr with exit 2, a failure as one line "TOOL: PATH: reason" with exit 1 and no
// output left behind, relative paths against the current folder (never the game's user
// folder), and the packer and compiler refusing what they must not take.
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using TestSupport::TempFolder;

namespace {

struct ToolRun {
   int exitCode = -1;
   std::string out, err;
};

std::string readText(const fs::path& p)
{
   std::ifstream in(p, std::ios::binary);
   return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs "TOOL ARGS" in folder (the current folder of the run) with HOME and XDG_DATA_HOME in
// a folder of their own, so a write into the user folder would show there.
ToolRun runIn(const TempFolder& folder, const std::string& tool, const std::string& args)
{
   const std::string command = "cd '" + folder.path().string() + "' && HOME='" + (folder / "home") +
                               "' XDG_DATA_HOME='" + (folder / "home/data") + "' '" MW_BINARY_DIR "/" + tool + "' " +
                               args + " >'" + (folder / ".out") + "' 2>'" + (folder / ".err") + "'";
   const int status = std::system(command.c_str());
   ToolRun r;
   r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
   r.out = readText(folder / ".out");
   r.err = readText(folder / ".err");
   fs::remove(folder / ".out");
   fs::remove(folder / ".err");
   return r;
}

std::size_t lineCount(const std::string& text)
{
   std::size_t n = 0;
   for (char c : text)
      n += c == '\n' ? 1 : 0;
   return n;
}

// What is in a folder (names, recursively), so a test sees that nothing else appeared.
std::vector<std::string> listing(const fs::path& folder)
{
   std::vector<std::string> names;
   std::error_code ec;
   for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
        it.increment(ec))
      names.push_back(fs::relative(it->path(), folder).generic_string());
   std::sort(names.begin(), names.end());
   return names;
}

const char* const kTools[] = {"mwscriptc", "mwpack", "mwshape", "mwfontgen", "mwcursor", "mwguiart", "mwswf"};

} // namespace

TEST(ToolConventions, HelpGoesToStdoutAndWrongArgumentsToStderrWithTwo)
{
   for (const char* tool : kTools) {
      TempFolder folder("mw_toolconv");
      for (const char* help : {"-h", "--help"}) {
         const ToolRun r = runIn(folder, tool, help);
         EXPECT_EQ(r.exitCode, 0) << tool << " " << help << ": " << r.err;
         EXPECT_EQ(r.out.rfind(std::string("usage: ") + tool, 0), 0u) << tool << " " << help << ": " << r.out;
         EXPECT_EQ(r.err, "") << tool;
      }
      for (const char* wrong : {"", "--no-such-option x y", "-x"}) {
         const ToolRun r = runIn(folder, tool, wrong);
         EXPECT_EQ(r.exitCode, 2) << tool << " '" << wrong << "'";
         EXPECT_EQ(r.out, "") << tool << " '" << wrong << "'";
         EXPECT_NE(r.err.find(std::string("usage: ") + tool), std::string::npos) << tool << " '" << wrong << "': " << r.err;
      }
      // Nothing was written anywhere, the user folder least of all.
      EXPECT_EQ(listing(folder.path()), std::vector<std::string>{}) << tool;
   }
}

// A failure names the path the user gave and the system's reason in one line; the output is
// absent afterwards, or an existing one unchanged.
TEST(ToolConventions, FailuresNameTheGivenPathAndTheSystemsReason)
{
   TempFolder folder("mw_toolconv");
   fs::create_directories(folder.path() / "in");
   std::ofstream(folder / "in/a.txt") << "a";
   std::ofstream(folder / "ok.cs") << "echo(1);\n";
   std::ofstream(folder / "shape.txt") << "node root -\nmaterial m\ndetail D 8\nobject O node root\nbox D m 0 0 0 1 1 1\n";
   std::ofstream(folder / "fonts.txt") << "12 sized DejaVuSans.ttf DejaVu Sans\n";
   fs::create_directories(folder.path() / "aFolder");
   struct Case {
      const char* tool;
      std::string args;
      std::string line; // the whole of stderr
   };
   const Case cases[] = {
       {"mwcursor", "missing/cur.png", "mwcursor: missing/cur.png: No such file or directory\n"},
       {"mwcursor", "aFolder", "mwcursor: aFolder: Is a directory\n"},
       {"mwpack", "missing/out.qxa in", "mwpack: missing/out.qxa: No such file or directory\n"},
       {"mwpack", "out.qxa nowhere", "mwpack: nowhere: No such file or directory\n"},
       {"mwscriptc", "ok.cs missing/ok.cs.dso", "mwscriptc: missing/ok.cs.dso: No such file or directory\n"},
       {"mwscriptc", "nothing.cs", "mwscriptc: nothing.cs: No such file or directory\n"},
       {"mwscriptc", "aFolder", "mwscriptc: aFolder: Is a directory\n"},
       {"mwshape", "shape.txt missing/s.dts", "mwshape: missing/s.dts: No such file or directory\n"},
       {"mwshape", "--dump nothing.dts", "mwshape: nothing.dts: No such file or directory\n"},
       {"mwfontgen", "nolist.txt out", "mwfontgen: nolist.txt: No such file or directory\n"},
       {"mwfontgen", "fonts.txt out nofonts", "mwfontgen: nofonts/DejaVuSans.ttf: No such file or directory\n"},
   };
   const std::vector<std::string> before = listing(folder.path());
   for (const Case& c : cases) {
      const ToolRun r = runIn(folder, c.tool, c.args);
      EXPECT_EQ(r.exitCode, 1) << c.tool << " " << c.args << ": " << r.err;
      EXPECT_EQ(r.err, c.line) << c.tool << " " << c.args;
      EXPECT_EQ(lineCount(r.err), 1u);
      // No output, no temporary file, no folder made for the output.
      EXPECT_EQ(listing(folder.path()), before) << c.tool << " " << c.args;
   }
}

TEST(ToolConventions, AFailedRunLeavesAnExistingOutputAsItWas)
{
   TempFolder folder("mw_toolconv");
   std::ofstream(folder / "bad.cs") << "echo(1);\n%x = ;\n";
   std::ofstream(folder / "bad.txt") << "wiggle\n";
   std::ofstream(folder / "fonts.txt") << "12 sized DejaVuSans.ttf DejaVu Sans\n12 sized NoSuchFont.ttf Nothing\n";
   for (const char* name : {"old.dso", "old.dts"})
      std::ofstream(folder / name) << "old";
   fs::create_directories(folder.path() / "fonts");
   std::ofstream(folder / "fonts/DejaVu Sans 12.fnt") << "old";
   EXPECT_EQ(runIn(folder, "mwscriptc", "bad.cs old.dso").exitCode, 1);
   EXPECT_EQ(runIn(folder, "mwshape", "bad.txt old.dts").exitCode, 1);
   // The font set is written whole or not at all: the first face drew, the second did not.
   const ToolRun fonts = runIn(folder, "mwfontgen", "fonts.txt fonts");
   EXPECT_EQ(fonts.exitCode, 1) << fonts.err;
   EXPECT_NE(fonts.err.find("NoSuchFont.ttf: No such file or directory"), std::string::npos) << fonts.err;
   EXPECT_EQ(readText(folder / "old.dso"), "old");
   EXPECT_EQ(readText(folder / "old.dts"), "old");
   EXPECT_EQ(listing(folder.path() / "fonts"), std::vector<std::string>{"DejaVu Sans 12.fnt"});
   EXPECT_EQ(readText(folder / "fonts/DejaVu Sans 12.fnt"), "old");
   // And a font run that fails leaves no folder it made.
   EXPECT_EQ(runIn(folder, "mwfontgen", "fonts.txt newFonts").exitCode, 1);
   EXPECT_FALSE(fs::exists(folder / "newFonts"));
}

TEST(ToolConventions, RelativePathsAreTheCurrentFolders)
{
   TempFolder folder("mw_toolconv");
   fs::create_directories(folder.path() / "data/sub");
   std::ofstream(folder / "data/sub/a.txt") << "a";
   std::ofstream(folder / "s.cs") << "echo(1);\n";
   std::ofstream(folder / "fonts.txt") << "12 sized DejaVuSans.ttf DejaVu Sans\n";
   const struct {
      const char* tool;
      std::string args;
      const char* made;
   } cases[] = {
       {"mwcursor", "cur.png", "cur.png"},
       {"mwscriptc", "s.cs", "s.cs.dso"},
       {"mwscriptc", "s.cs out/../s.dso", "s.dso"},
       {"mwpack", "d.qxa data", "d.qxa"},
       {"mwfontgen", "fonts.txt fonts", "fonts/DejaVu Sans 12.fnt"},
   };
   fs::create_directories(folder.path() / "out");
   for (const auto& c : cases) {
      const ToolRun r = runIn(folder, c.tool, c.args);
      EXPECT_EQ(r.exitCode, 0) << c.tool << " " << c.args << ": " << r.err;
      EXPECT_TRUE(fs::is_regular_file(folder.path() / c.made)) << c.tool << " " << c.args;
   }
   EXPECT_FALSE(fs::exists(folder.path() / "home")) << "a tool wrote into the user folder";
}

TEST(ToolConventions, ThePackerSkipsItsOwnOutputAndTheCompilerRefusesAFolder)
{
   TempFolder folder("mw_toolconv");
   fs::create_directories(folder.path() / "data");
   std::ofstream(folder / "data/a.txt") << "a";
   // Packed twice into the folder it packs: the second archive holds a.txt alone.
   ASSERT_EQ(runIn(folder, "mwpack", "data/self.qxa data").exitCode, 0);
   const ToolRun again = runIn(folder, "mwpack", "./data/../data/self.qxa data");
   EXPECT_EQ(again.exitCode, 0) << again.err;
   EXPECT_NE(again.out.find("mwpack: 1 files"), std::string::npos) << again.out;

   fs::create_directories(folder.path() / "scripts.cs");
   const ToolRun folderInput = runIn(folder, "mwscriptc", "scripts.cs");
   EXPECT_EQ(folderInput.exitCode, 1);
   EXPECT_EQ(folderInput.err, "mwscriptc: scripts.cs: Is a directory\n");
   EXPECT_FALSE(fs::exists(folder.path() / "scripts.cs.dso"));
}
