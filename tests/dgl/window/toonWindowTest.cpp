// The toon shaders' start-up on the real OpenGL driver of the test display: the report lines
// in order, shading mode 1 offered and chosen by the preference, and a program text that
// fails to compile leaving mode 0.
#include "console/console.h"
#include "dgl/shader/arbProgramToonShader.h"
#include "dgl/shader/shaderSystem.h"
#include "dgl/shader/toonPrograms.h"
#include "support/consoleCall.h"
#include "support/videoTestSupport.h"

#include <regex>
#include <string>
#include <vector>

namespace {

// Opens a window on the real driver with the shading preference set to 1 and checks both the
// console report and the resulting mode. toonLines takes the captured console text and replaces
// the driver's numbers with a fixed pattern, so whole reports can be compared. The second test
// swaps in a program text that cannot compile before opening the window, because the programs are
// built during start-up. The program source and the preference are global, so TearDown resets both
// for the next test.
class ToonWindow : public videotest::WindowTest {
protected:
   void TearDown() override
   {
      // The window goes first, so the source and the preference change only after the base has
      // finished with it.
      WindowTest::TearDown();
      ToonPrograms::useSource(nullptr);
      Con::setVariable("$pref::Video::shading", "");
   }
   // The lines from "Initializing toon shader:" on, counts reduced to their names.
   static std::vector<std::string> toonLines()
   {
      const auto lines = videotest::ConsoleCapture::lines();
      std::vector<std::string> out;
      bool in = false;
      // Turns a line such as "     alu instructions: 12/96" into "     alu instructions: n/m";
      // lines without such a pair pass through unchanged.
      static const std::regex count(R"((     [a-z ]+): \d+/\d+)");
      for (const std::string& l : lines) {
         in = in || l == "Initializing toon shader:";
         // Once the heading has been seen, every later line is kept, so an unexpected message
         // shows up in the comparison.
         if (in)
            out.push_back(std::regex_replace(l, count, "$1: n/m"));
      }
      return out;
   }
};

TEST_F(ToonWindow, StartUpPrintsTheToonLinesAndOffersModeOne)
{
   Con::setVariable("$pref::Video::shading", "1");
   ASSERT_TRUE(open(800, 600));
   std::vector<std::string> expected = {"Initializing toon shader:", "  > Initializing fixed-function toon shader.",
                                        "  > Initializing ARB program toon shader.", "  > Vertex program counts:"};
   for (const char* r : {"instructions", "temporaries", "parameters", "attribs", "address registers"})
      expected.push_back(std::string("     ") + r + ": n/m");
   for (int f = 0; f < 6; ++f) {
      expected.push_back("  > Fragment program counts:");
      for (const char* r : {"instructions", "temporaries", "parameters", "attribs", "alu instructions",
                            "tex instructions", "tex indirections"})
         expected.push_back(std::string("     ") + r + ": n/m");
   }
   // Compares the entire list: 4 opening lines, 5 vertex counts and 6 blocks of 8 make 57, and one
   // line too many fails as well.
   EXPECT_EQ(toonLines(), expected);
   EXPECT_EQ(TestSupport::callScript({"isShadingModeSupported", "1"}), "1");
   EXPECT_EQ(getShadingMode(), 1);
   // GL does not hand out 0 as a program name, so a nonzero name shows that the slot was filled.
   for (int slot = 0; slot < ToonPrograms::kProgramCount; ++slot)
      EXPECT_NE(ARBProgramToonShader::programName(slot), 0u) << ToonPrograms::fileName(slot);
}

TEST_F(ToonWindow, AFailingProgramTextLeavesModeZero)
{
   // Replaces one 13-character instruction in slot 3 with an unknown opcode. The text must contain
   // that instruction, since replace throws on a position of npos. Being static, the string
   // outlives the pointer handed out below and can be used by a lambda without captures.
   static const std::string broken = std::string(ToonPrograms::builtInText(3)).replace(
       std::string(ToonPrograms::builtInText(3)).find("MOV_SAT L, L;"), 13, "FROB L, L;");
   ToonPrograms::useSource([](int slot) { return slot == 3 ? broken.c_str() : ToonPrograms::builtInText(slot); });
   Con::setVariable("$pref::Video::shading", "1");
   ASSERT_TRUE(open(800, 600)); // the fixed-function toon shader still starts
   const auto lines = toonLines();
   ASSERT_GE(lines.size(), 4u);
   const auto failed = std::find(lines.begin(), lines.end(), "  ! Failed to create fragment program, error message:");
   ASSERT_NE(failed, lines.end()) << ::testing::PrintToString(lines);
   ASSERT_NE(failed + 1, lines.end());
   // rfind with position 0 can match only at the start of the line, so this is a prefix test.
   EXPECT_EQ((failed + 1)->rfind("  ! (", 0), 0u) << *(failed + 1);
   EXPECT_EQ(std::count(lines.begin(), failed, "  > Fragment program counts:"), 2); // toon_0 and toon_1 went in
   EXPECT_EQ(*(failed + 2), "  > Terminating ARB program toon shader.");
   // The preference still asks for mode 1, but a single failing program is enough to withdraw it.
   EXPECT_EQ(TestSupport::callScript({"isShadingModeSupported", "1"}), "0");
   EXPECT_EQ(getShadingMode(), 0);
}

} // namespace
