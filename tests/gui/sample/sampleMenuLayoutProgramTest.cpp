// The main menu's layout containers in the real program on the test's X display: the framed
// panel around the one-column grid of buttons (corner, edge and middle of the frame, a grid
// cell's rim), the chapter strip whose right arrow pans the cards under a real click, and the
// credits, whose scroll control moves its column under a real wheel turn and reports it;
// "Back" returns to the menu.
#include "sampleWindow.h"
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace SampleWindow;

// mwguiart's colours and the layout of mainMenu.cs and credits.cs.
constexpr Rgb kFrameCorner{200, 170, 90};
constexpr Rgb kFrameEdge{150, 120, 70};
constexpr Rgb kFrameMiddle{35, 42, 60};
constexpr Rgb kGridCell{60, 50, 40};
constexpr Rgb kButtonNormal{50, 80, 120};
constexpr Rgb kCardA{150, 60, 50};
constexpr Rgb kCardB{60, 130, 80};
constexpr Rgb kMarkerA{170, 60, 50};
constexpr Rgb kMarkerB{60, 90, 170};

void moveToGui(SampleScreen& screen, const Capture& c, float gx, float gy)
{
   const WindowPoint at = Layout(c).fromGui(gx, gy);
   screen.xdotool("mousemove --window " + screen.window() + " " + std::to_string(at.x) + " " + std::to_string(at.y));
}

void clickGui(SampleScreen& screen, const Capture& c, float gx, float gy)
{
   moveToGui(screen, c, gx, gy);
   screen.xdotool("click 1");
}

void driveLayout(SampleScreen& screen, const fs::path& folder)
{
   ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";
   screen.xdotool("windowfocus --sync " + screen.window());
   const NamedPoint corner{"frame corner", 471, 281, kFrameCorner};
   const std::optional<Capture> menu = screen.waitFor(corner, "frame", std::chrono::seconds(20));
   ASSERT_TRUE(menu) << "the menu's frame never showed";
   const NamedPoint cardBefore{"first card", 490, 766, kCardA};
   screen.check(*menu,
                {corner,
                 {"frame top edge", 640, 285, kFrameEdge},
                 {"frame left edge", 474, 500, kFrameEdge},
                 {"frame middle between two cells", 640, 368, kFrameMiddle},
                 {"grid cell beside Options", 487, 488, kGridCell},
                 {"Options in its cell", 505, 472, kButtonNormal},
                 cardBefore},
                "frame");

   // The strip's right arrow pans the cards by one step: the first card's right part shows the
   // second card.
   clickGui(screen, *menu, 960, 752);
   const NamedPoint cardAfter{"first card after a step", 490, 766, kCardB};
   EXPECT_TRUE(screen.waitFor(cardAfter, "panned", std::chrono::seconds(10))) << "the strip did not pan";

   // Credits: a wheel turn over the column moves it by one line height.
   clickGui(screen, *menu, 760, 580);
   ASSERT_TRUE(waitForLog(folder, "mainmenu: Credits", std::chrono::seconds(10)));
   const NamedPoint marker{"first credit marker", 363, 133, kMarkerA};
   const std::optional<Capture> credits = screen.waitFor(marker, "credits", std::chrono::seconds(10));
   ASSERT_TRUE(credits) << "the credits never showed";
   moveToGui(screen, *credits, 640, 400);
   screen.xdotool("click 5");
   EXPECT_TRUE(waitForLog(folder, "credits: scrolledTo 0 30", std::chrono::seconds(10)));
   const NamedPoint scrolled{"the marker under it after a wheel turn", 363, 133, kMarkerB};
   EXPECT_TRUE(screen.waitFor(scrolled, "scrolled", std::chrono::seconds(10))) << "the column did not move";

   clickGui(screen, *credits, 640, 702);
   ASSERT_TRUE(waitForLog(folder, "credits: Back", std::chrono::seconds(10)));
   EXPECT_TRUE(screen.waitFor(corner, "back", std::chrono::seconds(10))) << "Back did not return to the menu";

   screen.xdotool("key Escape");
   screen.markQuitSent();
}

} // namespace

TEST(SampleMenuLayoutProgram, TheFrameGridStripAndCreditsScrollAnswerRealInput)
{
   const char* display = std::getenv("DISPLAY");
   if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "import"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";
   SampleScreen screen("sampleMenuLayout");
   const ProgramRun run = runSampleWindow(
       screen, "mainmenu: shown", [&screen](const fs::path& folder) { driveLayout(screen, folder); }, {}, {"-notitle"});
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("credits: scrolledTo 0 30")) << run.consoleLog;
   EXPECT_EQ(run.find("Unknown method"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("couldn't find event"), std::string::npos) << run.consoleLog;
}
