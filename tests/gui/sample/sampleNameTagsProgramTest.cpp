// The party's name tags in the sample's played view: the leader's tag stands over the leader
// (its dark fill at the reported place in the capture) before and after a walk.
#include "sampleWindow.h"
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace SampleWindow;

constexpr Rgb kTagFill{30, 25, 20}; // nameTags.cs

std::string consoleLog(const fs::path& folder)
{
   std::ifstream in(folder / "console.log", std::ios::binary);
   std::stringstream s;
   s << in.rdbuf();
   return s.str();
}

struct Tag {
   float x, y;
};
std::optional<Tag> lastTag(const std::string& log, std::size_t from = 0)
{
   const std::size_t at = log.rfind("nametag: ");
   if (at == std::string::npos || at < from)
      return std::nullopt;
   std::istringstream in(log.substr(at + 9));
   Tag t{};
   if (!(in >> t.x >> t.y))
      return std::nullopt;
   return t;
}

std::optional<Tag> waitForTag(const fs::path& folder, std::size_t after, std::chrono::seconds limit)
{
   const auto deadline = std::chrono::steady_clock::now() + limit;
   while (std::chrono::steady_clock::now() < deadline) {
      if (auto t = lastTag(consoleLog(folder), after))
         return t;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
   }
   return std::nullopt;
}

void checkTag(SampleScreen& screen, const Tag& tag, const char* stage)
{
   // Left of the centred name, inside the one-unit border.
   const NamedPoint fill{"the leader's tag", tag.x + 5, tag.y + 12, kTagFill};
   const std::optional<Capture> shown = screen.waitFor(fill, stage, std::chrono::seconds(10));
   EXPECT_TRUE(shown) << stage << ": no tag at " << tag.x << " " << tag.y;
}

void drive(SampleScreen& screen, const fs::path& folder)
{
   ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";
   screen.xdotool("windowfocus --sync " + screen.window());
   const std::optional<Tag> before = waitForTag(folder, 0, std::chrono::seconds(20));
   ASSERT_TRUE(before) << "the leader's tag was never placed";
   // Above the leader, who stands in the lower middle of the view.
   EXPECT_GT(before->x, 300);
   EXPECT_LT(before->x, 900);
   checkTag(screen, *before, "before");

   // Walk to the floor ahead and to the left; the tag follows.
   const std::optional<Capture> c = captureWindow(screen.window());
   ASSERT_TRUE(c);
   const WindowPoint at = Layout(*c).fromGui(300, 420);
   screen.xdotool("mousemove --window " + screen.window() + " " + std::to_string(at.x) + " " + std::to_string(at.y));
   std::this_thread::sleep_for(std::chrono::milliseconds(200));
   screen.xdotool("click 1");
   const WindowPoint sky = Layout(*c).fromGui(1100, 60);
   screen.xdotool("mousemove --window " + screen.window() + " " + std::to_string(sky.x) + " " + std::to_string(sky.y));
   ASSERT_TRUE(waitForLog(folder, "arrived Ruvi ", std::chrono::seconds(30))) << "the leader never arrived";
   std::this_thread::sleep_for(std::chrono::milliseconds(600));
   // The view walks with the leader, so its tag keeps about its place on the screen.
   const std::optional<Tag> after = lastTag(consoleLog(folder));
   ASSERT_TRUE(after);
   checkTag(screen, *after, "after");

   screen.xdotool("key Escape");
   screen.markQuitSent();
}

} // namespace

TEST(SampleNameTagsProgram, TheLeadersTagStandsOverItBeforeAndAfterAWalk)
{
   const char* display = std::getenv("DISPLAY");
   if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "import"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";
   SampleScreen screen("sampleNameTags");
   const ProgramRun run = runSampleWindow(screen, "Mirewatch sample: the game view is live",
                                          [&screen](const fs::path& folder) { drive(screen, folder); });
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_EQ(run.find("Unknown command"), std::string::npos) << run.consoleLog;
}
