// The time event's rules: the elapsed clamp, timeScale / timeAdvance, frameSkip and the
// frame-rate publication; then one real DemoGame pass over the simulation and the lists.
#include "game/core/demoGame.h"
#include "game/core/frameTiming.h"
#include "game/core/processList.h"
#include "services/subsystems.h"

#include "console/console.h"
#include "console/sim/simBase.h"
#include "platformSDL/platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace {

// One pass: `elapsed` is the raw time before the clamp, `delta` the whole milliseconds the
// simulation should advance.
struct DeltaCase {
   std::uint32_t elapsed;
   float timeScale;
   std::int32_t timeAdvance;
   std::uint32_t delta;
};

class DeltaTest : public ::testing::TestWithParam<DeltaCase> {};

} // namespace

TEST_P(DeltaTest, GivesTheSimulationStep)
{
   const DeltaCase& c = GetParam();
   // Starts at zero for each row, so a row shows a single pass with no fraction left over from an
   // earlier one.
   double carried = 0.0;
   // The clamp comes before the scale: 5000 ms at 0.5 becomes 1024, then 512. Scaling first would
   // give 2500, which the clamp would cut to 1024.
   EXPECT_EQ(FrameTiming::computeDelta(FrameTiming::clampElapsed(c.elapsed), c.timeScale, c.timeAdvance, carried),
             c.delta);
}

// Fractions are cut, not rounded: 10 ms at 0.25 is 2.5 and gives 2. The minimum step of 1 ms
// belongs to a scale that is zero, negative or not a number; a small positive scale may give 0 for
// a pass.
INSTANTIATE_TEST_SUITE_P(Rules, DeltaTest,
                         ::testing::Values(DeltaCase{16, 1.0f, 0, 16}, DeltaCase{5000, 1.0f, 0, 1024},
                                           DeltaCase{5000, 0.5f, 0, 512}, DeltaCase{10, 0.25f, 0, 2},
                                           DeltaCase{3, 0.1f, 0, 0},    // 0.3 ms: carried to the next pass
                                           DeltaCase{0, 1.0f, 0, 0},    // a pass shorter than 1 ms
                                           DeltaCase{100, 0.0f, 0, 1},  // scale 0 still moves
                                           DeltaCase{100, -3.0f, 0, 1}, // negative scale counts as 0
                                           DeltaCase{100, std::numeric_limits<float>::quiet_NaN(), 0, 1},
                                           DeltaCase{100, 1e9f, 0, FrameTiming::kMaxDeltaMs},
                                           DeltaCase{5000, 1.0f, 16, 16}, // timeAdvance wins
                                           DeltaCase{40, 1.0f, -50, 40},  // negative advance is unused
                                           DeltaCase{40, 1.0f, 2000000000, FrameTiming::kMaxDeltaMs}));

struct PassesCase {
   const char* label;
   std::vector<std::uint32_t> elapsed; // real milliseconds of each pass
   float timeScale;
   std::uint64_t simulated; // milliseconds of simulation time after them
};

class DeltaOverPasses : public ::testing::TestWithParam<PassesCase> {};

TEST_P(DeltaOverPasses, FollowsRealTimeScaled)
{
   const PassesCase& c = GetParam();
   // One remainder runs through all passes of a case. Without it, ten passes of 3 ms at scale 0.1
   // would each cut 0.3 to 0 and the total would stay 0 instead of 3.
   double carried = 0.0;
   std::uint64_t total = 0;
   for (std::uint32_t ms : c.elapsed)
      total += FrameTiming::computeDelta(FrameTiming::clampElapsed(ms), c.timeScale, 0, carried);
   EXPECT_EQ(total, c.simulated);
}

std::vector<std::uint32_t> repeated(std::size_t count, std::uint32_t ms)
{
   return std::vector<std::uint32_t>(count, ms);
}

std::vector<std::uint32_t> fastLoop()
{
   // 1000 passes over 100 ms of real time: most of them under a millisecond.
   std::vector<std::uint32_t> passes(1000, 0);
   // One pass in ten reports 1 ms and the others 0, so the 1000 passes add up to 100 ms.
   for (std::size_t i = 0; i < passes.size(); i += 10)
      passes[i] = 1;
   return passes;
}

// At half speed, seven passes of 1 ms make 3.5 ms: 3 are simulated and 0.5 is still carried. At
// scale 0 the minimum step applies even when no real time has passed, so five passes give 5 ms.
INSTANTIATE_TEST_SUITE_P(Rules, DeltaOverPasses,
                         ::testing::Values(PassesCase{"fastLoopAtScale1", fastLoop(), 1.0f, 100},
                                           PassesCase{"fractionsAddUp", repeated(10, 3), 0.1f, 3},
                                           PassesCase{"halfSpeed", repeated(7, 1), 0.5f, 3},
                                           PassesCase{"zeroScaleFloor", repeated(5, 0), 0.0f, 5}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FrameSkip, RendersEveryNthFrameFully)
{
   std::string pattern;
   // With a skip of 3, frames 0, 3 and 6 are whole and the two after each are pre-render only.
   for (std::uint32_t f = 0; f < 7; ++f)
      pattern += FrameTiming::isPreRenderOnly(f, 3) ? 'p' : 'F';
   EXPECT_EQ(pattern, "FppFppF");
   // Zero and negative values switch skipping off. Frames 1 and 5 matter here, since a skip of 3
   // would leave both at pre-render.
   for (std::int32_t off : {0, -1, -7})
      for (std::uint32_t f : {0u, 1u, 5u})
         EXPECT_FALSE(FrameTiming::isPreRenderOnly(f, off)) << off << " " << f;
}

TEST(FpsCounter, PublishesAboutEveryThreeQuartersOfASecond)
{
   FpsCounter fps;
   std::vector<std::uint32_t> published;
   // 100 frames a second of real time, 50 of game time.
   for (std::uint32_t t = 1000; t <= 3000; t += 10)
      if (fps.update(t, t / 2))
         published.push_back(t);
   ASSERT_GE(published.size(), 2u);
   // The step at 1750 lands exactly on the limit and does not count as past it, so the next one,
   // 1760, publishes.
   EXPECT_EQ(published[0], 1760u); // first mark 1.25 s, published once 0.5 s past it
   // The tolerance is one 10 ms step, as a publication can fall only on a step.
   EXPECT_NEAR(double(published[1] - published[0]), 760.0, 10.0);
   EXPECT_TRUE(std::regex_match(fps.realText(), std::regex(R"( ?\d+\.\d)"))) << fps.realText();
   EXPECT_NEAR(std::atof(fps.realText()), 100.0, 1.0);
   // The virtual clock moves 5 ms per frame, half the real 10 ms, so the same frames count as 200
   // a second.
   EXPECT_NEAR(std::atof(fps.virtualText()), 200.0, 2.0);
}

namespace {

// A canvas that exists and records each render: 'p' pre-render only, 'F' a whole frame.
class RecordingCanvas : public NullCanvasSystem {
public:
   // Keeps a reference to the caller's string, which must outlive the canvas. The fixture meets
   // this by dropping the game, and the canvas it owns, in TearDown.
   explicit RecordingCanvas(std::string& renders) : mRenders(renders) {}
   bool canvasExists() override { return true; }
   void renderFrame(bool preRenderOnly, bool) override { mRenders += preRenderOnly ? 'p' : 'F'; }

private:
   std::string& mRenders;
};

class DemoGameStepTest : public ::testing::Test {
protected:
   // The game is created after the console and the simulation are up. bindVariables() connects
   // script variables such as $timeScale to it, which is how the tests change its settings.
   void SetUp() override
   {
      Con::init();
      Sim::init();
      game = std::make_unique<DemoGame>();
      game->bindVariables();
      game->subsystems().install(std::make_unique<RecordingCanvas>(renders));
   }
   void TearDown() override
   {
      // The game goes while the console and simulation still exist. The pause state is not part of
      // the game object, so it is undone here or the next test would start paused.
      game.reset();
      resumeProcessLists();
      Sim::shutdown();
      Con::shutdown();
   }
   // Hands the time event straight to the game, with no queue between, so the effects are there on
   // return.
   void pass(std::uint32_t ms)
   {
      TimeEvent e;
      e.elapsedTime = ms;
      game->processTimeEvent(&e);
   }
   std::unique_ptr<DemoGame> game;
   std::string renders;
};

} // namespace

TEST_F(DemoGameStepTest, LongPassIsClampedAndScaled)
{
   Con::setVariable("$timeScale", "0.5");
   // Both clocks are compared with their starting values, so the test does not depend on where
   // they start.
   const std::uint32_t game0 = Platform::getGameTimeMs();
   const SimTime sim0 = Sim::getCurrentTime();
   pass(5000);
   // Game time takes the clamped 1024 ms unscaled, while simulation time takes half of it.
   EXPECT_EQ(Platform::getGameTimeMs() - game0, 1024u);
   EXPECT_EQ(Sim::getCurrentTime() - sim0, 512u);
   EXPECT_FLOAT_EQ(Con::getFloatVariable("Sim::Time"), float(Platform::getGameTimeMs()) / 1000.0f);

   Con::setVariable("$timeScale", "-2");
   pass(100);
   // A negative scale counts as 0 and still moves 1 ms: 512 + 1.
   EXPECT_EQ(Sim::getCurrentTime() - sim0, 513u);
   Con::setVariable("$timeScale", "1");
   Con::setVariable("$timeAdvance", "16");
   pass(900);
   // The advance of 16 replaces the 900 ms that passed: 513 + 16.
   EXPECT_EQ(Sim::getCurrentTime() - sim0, 529u);
}

TEST_F(DemoGameStepTest, PauseHoldsSimulationTimeUnlessKept)
{
   const SimTime sim0 = Sim::getCurrentTime();
   pauseProcessLists(false);
   pass(100);
   EXPECT_EQ(Sim::getCurrentTime(), sim0);
   // Called while already paused, this changes just the flag: with true the lists stay paused but
   // simulation time runs on.
   pauseProcessLists(true);
   pass(100);
   EXPECT_EQ(Sim::getCurrentTime(), sim0 + 100);
}

TEST_F(DemoGameStepTest, FrameSkipLeavesFramesAtPreRender)
{
   Con::setVariable("$frameSkip", "3");
   for (int i = 0; i < 7; ++i)
      pass(10);
   EXPECT_EQ(renders, "FppFppF");
   // Frames that stop at pre-render are counted too.
   EXPECT_EQ(game->getFrameCount(), 7u);
   Con::setVariable("$frameSkip", "-4");
   pass(10);
   pass(10);
   // Frames 7 and 8 would both be pre-render only under the earlier skip of 3, so two whole frames
   // show that skipping is off.
   EXPECT_EQ(renders.substr(7), "FF");
}
