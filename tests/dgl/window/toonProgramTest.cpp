// The real program on the test display: the canvas's video start-up reports the toon shaders
// in order, offers shading mode 1 and starts in it when the preference asks; without ARB
// fragment programs on the driver it says so and stays in mode 0. The shaders end with the
// program.
#include "support/programRunner.h"
#include "support/videoTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs the whole program as a separate process with a short script and judges it by its exit code
// and console log. The script asks for shading mode 1, creates the canvas, echoes what mode it got
// and quits. runOnDisplay supplies the display environment, and expectInOrder walks through the
// log. One test expects the full start-up and shutdown report; the other hides the fragment
// program extension from the driver and expects mode 0 with an otherwise normal run.
constexpr const char* kScript = "setLogMode(6);\n"
                                "function onExit() {}\n"
                                "$pref::Video::shading = \"1\";\n"
                                "echo(\"canvas=\" @ createCanvas(\"Toon\"));\n"
                                "echo(\"supported=\" @ isShadingModeSupported(1));\n"
                                "echo(\"mode=\" @ getShadingModeHint());\n"
                                "echo(\"quitting\");\n"
                                "quit();\n";

// Callers check for a display first, because DISPLAY is read with getenv and a null result cannot
// be turned into a string.
ProgramRun runOnDisplay(std::vector<std::pair<std::string, std::string>> environment = {})
{
   ProgramOptions options;
   options.script = kScript;
   options.windowed = true;
   environment.insert(environment.begin(), {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", std::getenv("DISPLAY")}});
   options.environment = std::move(environment);
   return runProgram(options);
}

// Every text found in console.log after the one before it.
void expectInOrder(const ProgramRun& run, const std::vector<std::string>& texts)
{
   // Each search starts where the last match ended, so a text listed six times needs six separate
   // occurrences, while other lines may stand between matches. A failed assertion leaves only this
   // helper; the caller's later checks still run.
   std::size_t at = 0;
   for (const std::string& text : texts) {
      const std::size_t found = run.consoleLog.find(text, at);
      ASSERT_NE(found, std::string::npos) << "\"" << text << "\" missing or out of order\n"
                                          << run.consoleLog << run.errorText;
      at = found + text.size();
   }
}

TEST(ToonProgram, CanvasStartsTheToonShadersInModeOne)
{
   if (!videotest::haveDisplay())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   const ProgramRun run = runOnDisplay();
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText << run.consoleLog;
   std::vector<std::string> lines = {"Initializing toon shader:", "  > Initializing fixed-function toon shader.",
                                     "  > Initializing ARB program toon shader.", "  > Vertex program counts:"};
   // Only the names are matched, since the numbers after them depend on the driver.
   for (const char* r : {"instructions: ", "temporaries: ", "parameters: ", "attribs: ", "address registers: "})
      lines.push_back(std::string("     ") + r);
   // Six blocks of one heading and seven counts add 48 texts in a fixed order.
   for (int f = 0; f < 6; ++f) {
      lines.push_back("  > Fragment program counts:");
      for (const char* r : {"instructions: ", "temporaries: ", "parameters: ", "attribs: ", "alu instructions: ",
                            "tex instructions: ", "tex indirections: "})
         lines.push_back(std::string("     ") + r);
   }
   // The termination lines must follow "quitting", which ties the end of the shaders to the end of
   // the program rather than to a failed start.
   for (const char* l : {"canvas=1", "supported=1", "mode=1", "quitting",
                         "Terminating toon shader:", "  > Terminating fixed-function toon shader.",
                         "  > Terminating ARB program toon shader.", "  Done."})
      lines.push_back(l);
   expectInOrder(run, lines);
   // The ordered search tolerates extra lines, so failure reports have to be ruled out separately.
   EXPECT_EQ(run.find("Failed to create"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("  ! "), std::string::npos) << run.consoleLog;
}

TEST(ToonProgram, WithoutFragmentProgramsTheProgramStaysInModeZero)
{
   if (!videotest::haveDisplay())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   // The leading minus makes Mesa leave the extension out of the list it reports.
   const ProgramRun run = runOnDisplay({{"MESA_EXTENSION_OVERRIDE", "-GL_ARB_fragment_program"}});
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText << run.consoleLog;
   // Here the ARB shader's termination comes before "canvas=1": it is withdrawn during start-up,
   // and the canvas is created all the same.
   expectInOrder(run, {"Initializing toon shader:", "  > Initializing fixed-function toon shader.",
                       "  > Initializing ARB program toon shader.", "  ! Missing required extension(s).",
                       "  > Terminating ARB program toon shader.", "  Done.", "canvas=1", "supported=0", "mode=0"});
   EXPECT_EQ(run.find("program counts:"), std::string::npos) << run.consoleLog;
}

} // namespace
