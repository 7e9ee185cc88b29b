// The movie tool end to end: reproducible output, compressed movies and caches, description
// and movie errors, and a parser not ours (python3-yaswfp) reading what --dump prints.

#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;
using TestSupport::TempFolder;

namespace {

// -1 stays when the pipe cannot be opened or the command dies by a signal, so it differs from the
// exit codes 0, 1 and 2 used below.
struct RunResult {
   int exitCode = -1;
   std::string output;
};

// Takes a complete shell command, because the parser comparison starts Python as well as the tool.
RunResult run(const std::string& cmd)
{
   RunResult r;
   FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
   if (!p)
      return r;
   char buf[4096];
   for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
      r.output.append(buf, n);
   const int status = ::pclose(p);
   r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
   return r;
}

RunResult runTool(const std::string& args) { return run(std::string(MW_BINARY_DIR) + "/mwswf " + args); }

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<std::uint8_t> readBytes(const std::string& path)
{
   std::ifstream f(path, std::ios::binary);
   return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Two frames that use a font, text, a shape, a button, a script and a label. Ids are defined
// before they are used: text 2 needs font 1, and button 4 needs shape 3. The label comes after the
// first frame line, so it belongs to the second frame, which the dump numbers 1.
const char* kMovie = R"(movie 640 480 24
background 16 16 24
font 1 DejaVuSans.ttf
text 2 1 32 255 255 255 "Loading"
shape 3
  fill 90 120 160
  line 40 255 255 255
  rect 10 10 110 30
end
button 4
  up 3
  hit 3
  on release fscommand script "go();"
end
place 1 3
place 2 2 at 20 100
place 3 4 at 0 200
frame
label idle
do stop
frame
)";

// Builds the same movie under different output names and compares bytes, so neither the name nor
// the moment of a run may leave a trace in the movie or the cache.
TEST(Mwswf, SameBytesTwiceCompressedAndCached)
{
   TempFolder dir("mw_mwswf");
   writeText(dir / "m.txt", kMovie);
   // The slash binds tighter than the plus, so this joins two full paths; the space at the end of
   // the first name is what separates the two arguments.
   ASSERT_EQ(runTool(dir / "m.txt " + dir / "a.swf").exitCode, 0);
   ASSERT_EQ(runTool(dir / "m.txt " + dir / "b.swf").exitCode, 0);
   const auto a = readBytes(dir / "a.swf");
   // Also makes sure that the three signature bytes read below exist.
   ASSERT_GT(a.size(), 100u);
   EXPECT_EQ(a, readBytes(dir / "b.swf"));
   // FWS marks an uncompressed movie and CWS one whose body is packed with zlib.
   EXPECT_EQ(std::string(a.begin(), a.begin() + 3), "FWS");

   const RunResult packed = runTool("--compress --cache " + dir / "c.csh " + dir / "m.txt " + dir / "c.swf");
   ASSERT_EQ(packed.exitCode, 0) << packed.output;
   const auto c = readBytes(dir / "c.swf");
   EXPECT_EQ(std::string(c.begin(), c.begin() + 3), "CWS");
   const auto cache = readBytes(dir / "c.csh");
   ASSERT_GT(cache.size(), 16u);
   EXPECT_EQ(cache[3], 8);
   EXPECT_EQ(runTool("--compress --cache " + dir / "d.csh " + dir / "m.txt " + dir / "d.swf").exitCode, 0);
   EXPECT_EQ(cache, readBytes(dir / "d.csh"));

   // Both forms dump the same.
   const RunResult dumpA = runTool("--dump " + dir / "a.swf");
   const RunResult dumpC = runTool("--dump " + dir / "c.swf");
   ASSERT_EQ(dumpA.exitCode, 0);
   EXPECT_EQ(dumpA.output, dumpC.output);
   // The first line gives version, width, height, frame rate and frame count, here 2 for the two
   // frame lines of the description.
   EXPECT_EQ(dumpA.output.rfind("movie 8 640 480 24 2\n", 0), 0u) << dumpA.output;
   EXPECT_NE(dumpA.output.find("label 1 idle\n"), std::string::npos);
}

TEST(Mwswf, ErrorLinesWriteNothing)
{
   TempFolder dir("mw_mwswf");
   struct Case {
      const char* text;
      const char* message;
   };
   const Case cases[] = {
      {"shape 1\nend\n", ":1: the description must begin with \"movie WIDTH HEIGHT FPS\""},
      {"movie 100 100 12\nplace 1 7\n", ":2: character id 7 is not defined"},
      {"movie 100 100 12\nshape 1\n  fill 300 0 0\n", ":3: red 300 out of range (0 to 255)"},
      {"movie 100 100 12\nshape 1\n  fill 1 2 3\n  rect 0 0 1 1\n", ":4: shape without \"end\""},
      {"movie 100 100 12\ndo jump nowhere\n", ":2: jump to the unknown label \"nowhere\""},
      {"movie 100 100 12\nbitmap 1 missing.png\n", ":2: cannot find the file \"missing.png\""},
      {"movie 100 100 12\nwobble\n", ":2: unknown word \"wobble\""},
   };
   for (const Case& c : cases) {
      writeText(dir / "bad.txt", c.text);
      const RunResult r = runTool(dir / "bad.txt " + dir / "out.swf");
      EXPECT_EQ(r.exitCode, 1) << c.text;
      EXPECT_EQ(r.output, "mwswf: " + dir / "bad.txt" + c.message + "\n");
      EXPECT_FALSE(fs::exists(dir / "out.swf"));
   }
   // Eight bytes: signature, version 8, and "junk" where the length belongs. Read as a
   // little-endian number, those letters are 0x6B6E756A, the 1802401130 of the message.
   writeText(dir / "junk.swf", "FWS\x08junk");
   const RunResult damaged = runTool("--dump " + dir / "junk.swf");
   EXPECT_EQ(damaged.exitCode, 1);
   EXPECT_EQ(damaged.output, "mwswf: " + dir / "junk.swf" + ": header length 1802401130 out of range\n");
   // Bad usage ends with 2, while a bad description or movie ends with 1.
   EXPECT_EQ(runTool("").exitCode, 2);
   EXPECT_EQ(runTool("--bogus a b").exitCode, 2);
}

// Both listings are brought to one form and compared as whole texts, so a tag lost, added or moved
// by either reader fails.
TEST(Mwswf, AnotherParserReadsTheTagsAndLabelsDumpPrints)
{
   // The same interpreter path is used here and for the real run, so the check speaks for the
   // Python that will do the parsing.
   if (run("/usr/bin/python3 -c 'import yaswfp'").exitCode != 0)
      GTEST_SKIP() << "python3-yaswfp is not installed (scripts/deps.sh installs it)";
   TempFolder dir("mw_mwswf");
   writeText(dir / "m.txt", kMovie);
   ASSERT_EQ(runTool("--compress " + dir / "m.txt " + dir / "m.swf").exitCode, 0);
   // Prints version and frame count, then each tag's name. A label is printed after its tag with
   // the number of ShowFrame tags seen so far, so one in the second frame gets 1.
   writeText(dir / "read.py", R"(import sys
from yaswfp import swfparser
p = swfparser.parsefile(sys.argv[1])
h = p.header
print("movie %d %d" % (h.Version, h.FrameCount))
frame = 0
for t in p.tags:
    print(t.name)
    if t.name == "ShowFrame":
        frame += 1
    if t.name == "FrameLabel":
        print("label %d %s" % (frame, t.Name))
)");
   const RunResult theirs = run("/usr/bin/python3 " + dir / "read.py " + dir / "m.swf");
   ASSERT_EQ(theirs.exitCode, 0) << theirs.output;
   const RunResult ours = runTool("--dump " + dir / "m.swf");
   // Our dump, reduced to what the other parser prints.
   std::istringstream in(ours.output);
   std::string line, expected;
   std::vector<std::string> labels;
   int frame = 0;
   // A tag line of the dump starts with the tag's number and name. In the movie line the second
   // word is the version, so "movie 8 640 480 24 2" becomes "movie 8 2".
   while (std::getline(in, line)) {
      std::istringstream f(line);
      std::string first, name;
      f >> first >> name;
      if (first == "movie") {
         std::string w, h, fps, frames;
         f >> w >> h >> fps >> frames;
         expected += "movie " + name + " " + frames + "\n";
      } else if (first == "label") {
         // Label lines are dropped here and put back in the second pass, directly after their
         // FrameLabel tag.
         continue;
      } else if (first != "0") { // yaswfp leaves out the End tag
         expected += name + "\n";
         if (name == "ShowFrame")
            ++frame;
      }
   }
   // Labels follow their tag in yaswfp's listing; put ours there too.
   std::string withLabels;
   std::istringstream e(expected);
   // Counting starts again for the second pass.
   frame = 0;
   while (std::getline(e, line)) {
      withLabels += line + "\n";
      if (line == "ShowFrame")
         ++frame;
      // The name can be written out because the movie has a single label.
      if (line == "FrameLabel")
         withLabels += "label " + std::to_string(frame) + " idle\n";
   }
   EXPECT_EQ(theirs.output, withLabels);
   // The label in the compared text was filled in by the loop above, so the dump's own label line
   // needs this separate check.
   EXPECT_NE(ours.output.find("label 1 idle"), std::string::npos);
}

} // namespace
