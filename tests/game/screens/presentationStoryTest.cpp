// The story sequences on the fixture GUI at set frame times: the border, the cell transition
// with its slides and formation, the splash screens, the Flash slide transition, the level
// intros and the home-area intro; each sequence's states, waits and script calls in order, and
// the forced returns to idle.
#include "presentationFixture.h"

#include "game/screens/guiSlideInCtrl.h"
#include "gui/containers/guiPanelCtrl.h"
#include "gui/core/guiCanvas.h"

#include <cmath>

namespace {

using namespace presentationtest;
using States = std::vector<std::uint32_t>;

// Reads the side through script, which gives its name, while slideFromForDirection gives a number.
// For "up" the numbers 3 and 0 show here as "Bottom" and "Top".
std::string slideFrom(const char* slider)
{
   return Con::evaluate((std::string("return ") + slider + ".slideInFrom;").c_str());
}

// The hover border must be armed again for each frame in which the cursor is over the exit. The
// test arms it after each frame, then stops, and follows the size both ways in steps of 0.05 s.
TEST_F(PresentationTest, HoverBorderClosesInAQuarterSecondAndOpensWhenTheCursorLeaves)
{
   auto* border = named<GuiPanelCtrl>("RegularBorderGui");
   mgr().armCellTransition();
   EXPECT_EQ(mgr().getState(), 1u);
   EXPECT_TRUE(border->isVisible());
   EXPECT_FALSE(mgr().isDoingPresentation()) << "the hover border is no presentation";
   // Armed every frame: the border grows 16 × (1 − 4 × timer) and stays closed.
   for (const float expected : {3.2f, 6.4f, 9.6f, 12.8f, 16.0f, 16.0f}) {
      // The timer runs down from 0.25 s. After one frame it is 0.2, so the size is 16 × (1 − 0.8)
      // = 3.2; after five it is 0 and the size 16, and the sixth frame changes nothing.
      frame(0.05f);
      EXPECT_NEAR(mgr().getBorderSize(), expected, 1e-4f);
      EXPECT_NEAR(border->getEdgeSize().x, expected, 1e-4f);
      EXPECT_NEAR(border->getCornerSize().y, expected, 1e-4f);
      mgr().armCellTransition();
      EXPECT_EQ(mgr().getState(), 1u);
   }
   // The cursor left: the border opens again and hides.
   frame(0.05f);
   // One arming lasts for one frame: the loop armed the border last, and the next frame already
   // leaves state 1. The size starts to fall in the frame after that, and the fifth frame of
   // opening ends in idle.
   EXPECT_EQ(mgr().getState(), 2u);
   for (const float expected : {12.8f, 9.6f, 6.4f, 3.2f}) {
      frame(0.05f);
      EXPECT_NEAR(mgr().getBorderSize(), expected, 1e-4f);
   }
   frame(0.05f);
   EXPECT_EQ(mgr().getState(), 0u);
   EXPECT_FALSE(border->isVisible());
}

TEST_F(PresentationTest, CellTransitionSlidesMovesThePartyAndReportsItsEnd)
{
   // The text holds a position, an axis and an angle in radians: the point (10, 20, 0) and half a
   // turn about the vertical axis.
   eval("TriggerCellTransition(\"10 20 0 0 0 1 3.14159265\", \"up\", \"korub_ep2/cell/whoosh\");");
   EXPECT_EQ(takeLog(), "ClearPopups;");
   EXPECT_EQ(mgr().getState(), 3u);
   EXPECT_FALSE(gCanvas->isCursorEnabled());
   frame(0.15f);
   // Unlike the hover border, which takes a quarter of a second, a triggered transition has its
   // border at full size after the first frame.
   EXPECT_FLOAT_EQ(mgr().getBorderSize(), 16.0f) << "the border is closed at once";
   EXPECT_TRUE(areProcessListsPaused());
   EXPECT_TRUE(mgr().isDoingPresentation());

   std::vector<std::pair<std::uint32_t, int>> frames; // state, frames spent in it
   while (mgr().getState() != 0 && frames.size() < 50) {
      // The state is read before the frame runs, so the frame is counted for the state it started
      // in, even if it ends in another.
      const std::uint32_t state = mgr().getState();
      // "up" gives the old view's screenshot the bottom side and the new view the top, the same
      // pair as in the direction table below.
      if (state == 6) {
         EXPECT_EQ(slideFrom("ScreenShotGuiSlider"), "Bottom");
         EXPECT_EQ(slideFrom("PlayGuiSlider"), "Top");
         EXPECT_TRUE(named("ScreenShotGui")->isVisible());
      }
      frame(0.15f);
      if (frames.empty() || frames.back().first != state)
         frames.emplace_back(state, 1);
      else
         ++frames.back().second;
   }
   States seen;
   for (const auto& f : frames)
      seen.push_back(f.first);
   EXPECT_EQ(seen, (States{4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
   for (const auto& [state, count] : frames)
      if (state == 8 || state == 11) {
         // One frame of 0.15 s falls short of the 0.3 s wait and the second reaches it, so each of
         // the two slides takes exactly two frames.
         EXPECT_EQ(count, 2) << "at least 0.3 s in state " << state;
      }
   // "ClearPopups;" was taken from the log right after the start, so this shows that the end
   // function is the one logged call made while the frames ran.
   EXPECT_EQ(takeLog(), "DoneCellTransition;");
   EXPECT_TRUE(gCanvas->isCursorEnabled());
   EXPECT_FALSE(areProcessListsPaused());
   EXPECT_FALSE(named("RegularBorderGui")->isVisible());

   // Turned half round: the leader on the point, the others behind it; the fourth three units
   // further back than the second.
   struct Where {
      Player* who;
      Point3F at;
   };
   // Bram's offset (-2.598, -1.5) becomes (2.598, 1.5) after half a turn; added to (10, 20) it
   // gives (12.598, 21.5). Orrin's offset mirrors his in x, and Fourth's has y = -4.5, which puts
   // him at 24.5.
   for (const Where w : {Where{mRuvi, {10, 20, 0}}, Where{mBram, {12.598f, 21.5f, 0}},
                         Where{mOrrin, {7.402f, 21.5f, 0}}, Where{mFourth, {12.598f, 24.5f, 0}}}) {
      const Point3F p = w.who->getWorldPosition();
      EXPECT_NEAR(p.x, w.at.x, 1e-2f) << w.who->getName();
      EXPECT_NEAR(p.y, w.at.y, 1e-2f) << w.who->getName();
      // The recovery position is the target point for all four, not each one's own place in the
      // formation.
      EXPECT_EQ(w.who->mFallResetPosition, Point3F(10, 20, 0)) << w.who->getName();
   }
}

TEST_F(PresentationTest, DirectionWordsPickTheSlideSides)
{
   struct Case {
      const char* word;
      std::int32_t oldView, newView;
   };
   // The two sides are always opposites: 3 with 0 and 2 with 1. Case is ignored, and a word that
   // is not a direction, such as "map" or the empty text, gets the pair of "right".
   for (const Case c : {Case{"up", 3, 0}, {"DOWN", 0, 3}, {"Left", 2, 1}, {"right", 1, 2}, {"", 1, 2}, {"map", 1, 2}}) {
      std::int32_t o = -1, n = -1;
      GuiPresentationManager::slideFromForDirection(c.word, o, n);
      EXPECT_EQ(o, c.oldView) << c.word;
      EXPECT_EQ(n, c.newView) << c.word;
   }
   for (const std::uint32_t member : {1u, 2u, 3u, 4u}) {
      const Point3F o = GuiPresentationManager::formationOffset(member);
      // Members count from 1, as the leader stands on the point itself. Odd ones go to negative x
      // and even ones to positive x, each 3 units from the leader in the first row (2.598 across,
      // 1.5 back); members 3 and 4 stand 3 units further back.
      const float back = member > 2 ? 3.0f : 0.0f;
      EXPECT_NEAR(o.x, member % 2 ? -2.598f : 2.598f, 1e-3f) << member;
      EXPECT_NEAR(o.y, -1.5f - back, 1e-3f) << member;
   }
   // A zero axis is no rotation.
   const float values[7] = {1, 2, 3, 0, 0, 0, 2.0f};
   // An axis of length zero cannot be normalised, so the angle of 2 must be ignored. The first
   // column stays (1, 0, 0) instead of being turned or filled with invalid numbers.
   const MatrixF m = GuiPresentationManager::cellTransform(values);
   EXPECT_EQ(m.getColumn(0), Point3F(1, 0, 0));
   EXPECT_EQ(m.getPosition(), Point3F(1, 2, 3));
}

// The second request is dropped, not queued: it clears the popups but leaves the running
// transition and its target as they were.
TEST_F(PresentationTest, ACellTransitionDuringAnotherOnlyClearsPopups)
{
   eval("TriggerCellTransition(\"1 1 0 0 0 1 0\", \"left\", \"\");");
   // Five frames bring the first transition well into its run, so the second request arrives while
   // it is busy.
   for (int i = 0; i < 5; ++i)
      frame(0.15f);
   const std::uint32_t state = mgr().getState();
   eval("TriggerCellTransition(\"50 50 0 0 0 1 0\", \"down\", \"\");");
   EXPECT_EQ(takeLog(), "ClearPopups;ClearPopups;");
   EXPECT_EQ(mgr().getState(), state);
   runStates(0.15f);
   // The leader ends at x = 1 from the first call. Had the second call replaced the target, he
   // would stand at 50.
   EXPECT_NEAR(mRuvi->getWorldPosition().x, 1.0f, 1e-3f);
   mgr().reset();
}

TEST_F(PresentationTest, TextsAreCutToTheirBuffersNeverOverrun)
{
   // 600 characters are more than each of the checked texts may keep. The limits differ, so each
   // one is checked by itself: 7 for the direction, 127 for the sound, 255 for the intro text and
   // 129 for the end command.
   const std::string big(600, 'e');
   mgr().triggerCellTransition(MatrixF(), "leftwardly", big.c_str());
   EXPECT_EQ(mgr().getCellDirection(), "leftwar");
   EXPECT_EQ(mgr().getCellSound(), big.substr(0, 127));
   mgr().reset();
   mgr().beginFirstTimeLevelIntro(big.c_str(), big.c_str(), nullptr, nullptr);
   EXPECT_EQ(mgr().getIntroText().size(), 255u);
   mgr().reset();
   eval("PresentationManager_SetEndOfCombatEncounterNIS(\"m\", \"" + big + "\");");
   EXPECT_EQ(mgr().getEndNisCommand().size(), 129u);
   // The queued movie is taken by the next slide transition.
   mgr().beginFlashSlideTransition("none.swf", "", false, "");
   runStates(0.1f);
}

TEST_F(PresentationTest, TheControlPlayerIgnoresMovementWhileTheCursorIsHiddenOrOff)
{
   // The cursor switches act on the control player, so Ruvi has to be made that player first.
   eval("Ruvi.setAsPC();");
   ASSERT_EQ(getControlPlayer(), mRuvi);
   struct Step {
      const char* script;
      bool ignores;
   };
   // Both ways of switching the cursor are tried, off and then on, and each step starts from the
   // opposite setting so that the flag has to change.
   for (const Step s : {Step{"Canvas.cursorOff();", true},
                        {"Canvas.cursorOn();", false},
                        {"Canvas.showCursorAndEnableMovement(false);", true},
                        {"Canvas.showCursorAndEnableMovement(true);", false}}) {
      eval(s.script);
      EXPECT_EQ(mRuvi->mIgnoreMovement, s.ignores) << s.script;
   }
   // The presentations switch the cursor off and on again at their ends.
   eval("PresentationManager_BeginLevelIntro();");
   // The flag is set by the call itself, before a frame runs, which leaves no frame in which the
   // player could still walk.
   EXPECT_TRUE(mRuvi->mIgnoreMovement);
   runStates(0.25f);
   EXPECT_FALSE(mRuvi->mIgnoreMovement);
}

TEST_F(PresentationTest, MissingObjectsAreSkippedWithAWarningAndTheSequenceStillEnds)
{
   // The objects are deleted after SetUp has bound them, and nothing binds again. The manager has
   // to notice by itself that they are gone.
   named("ScreenShotGuiSlider")->deleteObject();
   named<SimObject>("PlayerParty")->deleteObject();
   eval("TriggerCellTransition(\"5 5 0 0 0 1 0\", \"up\", \"\");");
   EXPECT_EQ(runStates(0.15f).back(), 0u);
   EXPECT_EQ(takeLog(), "ClearPopups;DoneCellTransition;");
   EXPECT_TRUE(
       mConsole.containsLine(Con::ConsoleLogLevel::Warning, "PresentationManager: ScreenShotGuiSlider is missing"));
   EXPECT_TRUE(mConsole.containsLine(Con::ConsoleLogLevel::Warning, "PresentationManager: PlayerParty is missing"));
   // Without the party there is no formation to place: Ruvi goes to the target at x = 5, while
   // Bram keeps the x = 2 that SetUp gave him.
   EXPECT_NEAR(mRuvi->getWorldPosition().x, 5.0f, 1e-3f) << "the leader still moves";
   EXPECT_NEAR(mBram->getWorldPosition().x, 2.0f, 1e-3f);
}

TEST_F(PresentationTest, WithoutTheViewBaseAPresentationStopsAndUndoesWhatItSwitchedOn)
{
   // A cell transition in its paused part, then the view base goes.
   eval("TriggerCellTransition(\"5 5 0 0 0 1 0\", \"up\", \"\");");
   frame(0.15f);
   // Checked first, because the later check that the process lists run again would mean nothing if
   // they had never been paused.
   ASSERT_TRUE(areProcessListsPaused());
   named("PlayGuiBase")->deleteObject();
   frame(0.15f);
   EXPECT_EQ(mgr().getState(), 0u);
   EXPECT_FALSE(areProcessListsPaused());
   // A sequence stopped this way is broken off, not finished, so DoneCellTransition is not called.
   EXPECT_EQ(takeLog(), "ClearPopups;") << "no end function";

   // A reset inside a Flash slide transition draws the world again.
   mgr().beginFlashSlideTransition("none.swf", "", false, "");
   // Switches drawing off by hand, as the slide itself does by state 21, so the reset has
   // something to undo without running up to that state.
   mgr().setRenderWorld(false);
   eval("PresentationManager_Reset();");
   EXPECT_EQ(mgr().getState(), 0u);
   EXPECT_TRUE(mgr().isRenderWorldEnabled());
   EXPECT_FALSE(mgr().isClickingDisabled());
}

TEST_F(PresentationTest, SplashScreensEndOnTheirFadesAndLeaveTheCursorOff)
{
   // Both splash screens need their own fade control, found by name. Each fade lasts 300 ms in
   // total (in, wait and out at 100 ms each), which is several frames of 0.05 s.
   for (const char* splash : {"QX", "ZV"})
      eval(std::string("new GuiBitmapCtrl(") + splash +
           "SplashScreenGui) { extent = \"1280 800\";"
           "  new GuiFadeinBitmapCtrl(" +
           splash +
           "SplashScreenFadeIn) { bitmap = \"ui/card\"; fadeinTime = 100;"
           "    waitTime = 100; fadeoutTime = 100; }; };");
   eval("Canvas.setContent(QXSplashScreenGui);");
   eval("DoingSplashScreens();");
   EXPECT_EQ(mgr().getState(), 14u);
   EXPECT_FALSE(gCanvas->isCursorEnabled());
   // States 14 and 15 each wait for one screen's fade, and the end function is called once, after
   // the second.
   EXPECT_EQ(runStates(0.05f), (States{14, 15, 0}));
   EXPECT_EQ(takeLog(), "SplashScreensDone;");
   EXPECT_FALSE(gCanvas->isCursorEnabled()) << "script turns the cursor on";
   EXPECT_FALSE(named("ZVSplashScreenGui")->isVisible());

   // Skipped: both hidden, the cursor on, the end called at once.
   eval("Canvas.setContent(QXSplashScreenGui); DoingSplashScreens(); SkipSplashScreens();");
   // Skipping needs no frame: the state, the end call and the hidden screens are checked straight
   // after the script line. It also turns the cursor on, which the normal end above does not.
   EXPECT_EQ(mgr().getState(), 0u);
   EXPECT_EQ(takeLog(), "SplashScreensDone;");
   EXPECT_TRUE(gCanvas->isCursorEnabled());
   EXPECT_FALSE(named("QXSplashScreenGui")->isVisible());
   EXPECT_FALSE(named("QXSplashScreenGui")->isActive());
}

TEST_F(PresentationTest, FlashSlideTransitionRunsItsCommandsAndWaitsForThePauseMenu)
{
   struct Case {
      bool miniGame;
      const char* log;
   };
   // A cut-scene and a mini game make the same script calls in the same order. What differs here
   // is the mini-game flag and the cursor, which a mini game keeps.
   for (const Case c : {Case{false, "ClearPopups;slide;end;"}, Case{true, "ClearPopups;slide;end;"}}) {
      Con::setVariable("pauseMenu", "1");
      // The two commands are script text inside a script string, so their quotes are escaped
      // twice, once for C++ and once for the script.
      eval(std::string("PresentationManager_BeginFlashSlideTransition(\"movies/none.swf\","
                       "\"$log = $log @ \\\"slide;\\\";\", ") +
           (c.miniGame ? "true" : "false") + ", \"$log = $log @ \\\"end;\\\";\");");
      EXPECT_EQ(mgr().isMiniGame(), c.miniGame);
      EXPECT_EQ(gCanvas->isCursorEnabled(), c.miniGame) << "a cut-scene hides the mouse";
      // The limit of 40 frames keeps a stuck sequence from looping for ever; the assertion after
      // it then reports the state.
      for (int i = 0; i < 40 && mgr().getState() != 21; ++i)
         frame(0.1f);
      ASSERT_EQ(mgr().getState(), 21u);
      EXPECT_FALSE(mgr().isRenderWorldEnabled());
      for (int i = 0; i < 5; ++i)
         frame(0.1f);
      EXPECT_EQ(mgr().getState(), 21u) << "waits while the pause menu is up";
      Con::setVariable("pauseMenu", "0");
      // The list starts with the state at the call, so its first entry is still 21, and the
      // sequence moves on by itself once the pause menu is down.
      const States seen = runStates(0.1f);
      EXPECT_EQ(seen.front(), 21u);
      EXPECT_EQ(seen.back(), 0u);
      EXPECT_EQ(takeLog(), c.log) << c.miniGame;
      EXPECT_TRUE(mgr().isRenderWorldEnabled());
      EXPECT_TRUE(gCanvas->isCursorEnabled());
      EXPECT_FALSE(mgr().isMiniGame());
   }
   // A queued end-of-fight movie turns the main GUI on at the end.
   eval("PresentationManager_SetEndOfCombatEncounterNIS(\"movies/end.swf\");"
        "PresentationManager_BeginFlashSlideTransition(\"movies/none.swf\", \"\");");
   runStates(0.1f);
   // Neither command was given, so the log holds just the popup call and enableMainGUI, which
   // comes from the queued movie.
   EXPECT_EQ(takeLog(), "ClearPopups;enableMainGUI;");
}

TEST_F(PresentationTest, LevelIntroHoldsBlackFadesInAndGlidesTheCamera)
{
   auto* camera = named<Camera>("levelIntroCam");
   eval("PresentationManager_BeginLevelIntro(IntroMarker, IntroEnd);");
   EXPECT_EQ(mgr().getState(), 94u);
   EXPECT_FALSE(gCanvas->isCursorEnabled());
   frame(0.25f);
   EXPECT_TRUE(named("FullScreenFadeoutBitmap")->isVisible());
   int waitFrames = 0;
   while (mgr().getState() == 95) {
      frame(0.25f);
      ++waitFrames;
   }
   // Three frames of 0.25 s make exactly 0.75 s, which is not yet more than the wait, so a fourth
   // is needed.
   EXPECT_EQ(waitFrames, 4) << "more than 0.75 s";
   frame(0.25f);
   EXPECT_TRUE(mConsole.containsLine(Con::ConsoleLogLevel::Normal, "\nmarker: 10.000000 \t-20.000000 \t5.000000\n"));
   EXPECT_TRUE(mConsole.containsLine(Con::ConsoleLogLevel::Normal, "\nregcam: 1.000000 \t2.000000 \t3.000000\n"));
   EXPECT_EQ(camera->getPathMode(), Camera::PathFollowMode);
   // The glide is set to last 2000 ms, which is eight frames at this step. Its end points are the
   // marker and the end object printed above.
   EXPECT_EQ(evalText("return levelStartInterpolationPath_m0.msToNext;"), "2000");
   const States seen = runStates(0.25f);
   EXPECT_EQ(seen, (States{97, 98, 99, 100, 101, 102, 103, 104, 0}));
   EXPECT_EQ(takeLog(), "moveMap.push;StopLoadingGuiFlash;TestForNarratorCommentsOnLevelReEntry;TestToTurnOnTutorial;"
                        "setNormalGameplayCamera;DoneLevelIntro;");
   EXPECT_TRUE(camera->hasReachedEndOfPath());
   // The camera ends on IntroEnd, which stands at x = 1.
   EXPECT_NEAR(camera->getWorldPosition().x, 1.0f, 1e-3f);
   EXPECT_EQ(gCanvas->getContentControl(), named("PlayGuiBase"));
   EXPECT_FALSE(named("FullScreenFadeoutBitmap")->isVisible());
   EXPECT_TRUE(gCanvas->isCursorEnabled());

   // Without a marker: fade and end (94 to 100 to 104); one argument does nothing; a marker
   // without an end object makes no glide.
   eval("PresentationManager_BeginLevelIntro(IntroMarker);");
   EXPECT_EQ(mgr().getState(), 0u);
   for (const char* call :
        {"PresentationManager_BeginLevelIntro();", "PresentationManager_BeginLevelIntro(IntroMarker, NoSuchThing);"}) {
      eval(call);
      // Without a glide the states 97 and 101 to 103 drop out, and setNormalGameplayCamera is not
      // called, as the camera was never taken from the player.
      EXPECT_EQ(runStates(0.25f), (States{94, 95, 96, 98, 99, 100, 104, 0})) << call;
      EXPECT_EQ(takeLog(), "moveMap.push;StopLoadingGuiFlash;TestForNarratorCommentsOnLevelReEntry;"
                           "TestToTurnOnTutorial;DoneLevelIntro;")
          << call;
   }
   EXPECT_TRUE(
       mConsole.containsLine(Con::ConsoleLogLevel::Warning,
                             "PresentationManager: the level intro has a start marker but no end object; no glide"));
}

TEST_F(PresentationTest, FirstTimeIntroShowsItsTextForTheSplashTime)
{
   eval("PresentationManager_BeginFirstTimeLevelIntro(\"The mire wakes.\", \"korub_ep2/intro\", IntroMarker, "
        "IntroEnd);");
   const States seen = runStates(0.25f);
   // The list is exact, so a change in the order or number of states fails here. 118 is not among
   // the states seen with a full glide.
   EXPECT_EQ(seen, (States{111, 112, 113, 114, 115, 116, 117, 119, 120, 121, 122, 123, 124, 0}));
   // The text stays in its control after the intro has hidden it, so it can still be read at the
   // end.
   EXPECT_EQ(evalText("return LevelIntroText.getText();"), "The mire wakes.");
   EXPECT_EQ(takeLog(), "moveMap.push;setNormalGameplayCamera;DoneLevelIntro;");
   for (const char* hidden : {"FullScreenFadeoutBitmap", "LevelIntroText", "LevelIntroSplash"})
      EXPECT_FALSE(named(hidden)->isVisible()) << hidden;
}

TEST_F(PresentationTest, HomeAreaIntroFollowsItsPathThenGlidesToTheEnd)
{
   auto* path = named<Path>("levelStartInterpolationPath");
   eval("levelStartInterpolationPath_m0.position = \"0 0 5\"; levelStartInterpolationPath_m1.position = \"0 10 5\";");
   // The markers were moved after they joined the path, so it is rebuilt to take up the new
   // positions.
   path->rebuildFromMarkers();
   // The path is passed by its object id as text, while the end object is passed by name.
   eval("PresentationManager_BeginYourHoodIntro(0, " + std::string(path->getIdString()) + ", IntroEnd);");
   EXPECT_EQ(mgr().getState(), 83u);
   // Nothing plays in the front-end movie: on at once.
   const States seen = runStates(0.25f);
   EXPECT_EQ(seen, (States{83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 0}));
   EXPECT_EQ(takeLog(), "YourHoodIntro_DeleteMainMenu;TestToTurnOnTutorial;setNormalGameplayCamera;DoneLevelIntro;");
   // The path runs at height 5 and IntroEnd stands at 3, so this height shows that the second
   // glide really ran to its end.
   EXPECT_NEAR(named<Camera>("levelIntroCam")->getWorldPosition().z, 3.0f, 1e-3f);
   // Skipping outside its two states changes nothing.
   eval("PresentationManager_SkipFlashCutScene();");
   EXPECT_EQ(mgr().getState(), 0u);

   // Without an end object the second glide is left out, with a warning.
   takeLog();
   eval("PresentationManager_BeginYourHoodIntro(0, " + std::string(path->getIdString()) + ", NoSuchThing);");
   // Only state 92, the second glide, is missing compared with the run above; the script calls
   // stay the same, so the intro still hands control back.
   EXPECT_EQ(runStates(0.25f), (States{83, 84, 85, 86, 87, 88, 89, 90, 91, 93, 0}));
   EXPECT_EQ(takeLog(), "YourHoodIntro_DeleteMainMenu;TestToTurnOnTutorial;setNormalGameplayCamera;DoneLevelIntro;");
   EXPECT_TRUE(mConsole.containsLine(Con::ConsoleLogLevel::Warning,
                                     "PresentationManager: the home-area intro has no end object; no glide"));
}

} // namespace
