// The combat presentations on the fixture GUI at set frame times: the entry and exit that frame
// a fight (their states, captions, script hand-overs and what they switch off and back on).
#include "presentationFixture.h"

#include "game/screens/guiUnveilChildCtrl.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/core/guiCanvas.h"
#include "math/mRandom.h"

namespace {

using namespace presentationtest;
using States = std::vector<std::uint32_t>;

// Starts the combat entry and exit through their script functions, then steps frames and records
// the states passed until the presentation ends. Script stubs append to $log, and comparing that
// string checks which hand-overs ran and in what order. SetUp shows the controls, binds them to
// the manager and empties the log, so each test starts from a bound, quiet manager. The tests
// cover the full run, an entry whose script object and encounter are absent, and an entry held by
// the pause menu.
class CombatPresentationTest : public PresentationTest {
protected:
   void SetUp() override
   {
      PresentationTest::SetUp();
      // Each stub ends its entry with a semicolon. FightScript::start writes a 1 for each argument
      // that matches, so "start 11" means that group and target both arrived in their places.
      // FightGroup lists another object before its Encounter, so taking the first member would not
      // find the music.
      eval("function combatEndPresentationDone(%flag) { $log = $log @ \"combatEndPresentationDone \" @ %flag @ \";\"; }"
           "function PlayGUI::enableCombatGui() { $log = $log @ \"enableCombatGui;\"; }"
           "new ScriptObject(CombatMap) {};"
           "function CombatMap::push(%this) { $log = $log @ \"CombatMap.push;\"; }"
           "new ScriptObject(FightScript) {};"
           "function FightScript::start(%this, %group, %target) {"
           "  $log = $log @ \"start \" @ (%group == FightGroup.getId()) @ (%target == FightTarget.getId()) @ \";\"; }"
           "new SimGroup(FightGroup) { new ScriptObject(NotAnEncounter) {};"
           "  new Encounter(FightEncounter) { encounterMusic = \"korub_ep2/music/fight\"; }; };"
           "new ScriptObject(FightTarget) {};"
           "new SimGroup(EmptyGroup) {};");
      show("new GuiFadeinAlphaBitmapCtrl(CombatEntryGloomOverlay) { bitmap = \"ui/card\"; waitTime = 0;"
           "  fadeinTime = 100; visible = false; };"
           "new GuiUnveilChildCtrl(CombatEntryUnveilCtrl) { extent = \"400 100\"; timeToUnveil = 0.1;"
           "  wipeTime = 0.1; visible = false;"
           "  new GuiBitmapCtrl(CombatEntryCaption) { extent = \"400 100\"; }; };");
      // Binding follows show() so that the controls it looks for exist by then.
      mgr().bindLevelObjects();
      takeLog();
   }
};

TEST_F(CombatPresentationTest, EntryAndExitRunTheirStatesAndHandOverToScriptInOrder)
{
   struct Case {
      bool entry;
      const char* beginLog;
      const char* endLog;
      const char* captionFormat;
      int captions;
   };
   // The entry has to come first: the exit call names no group, yet the loop expects the fight's
   // music for both cases, which is what the entry left behind.
   const Case cases[] = {
      {true, "ClearPopups;", "start 11;enableCombatGui;CombatMap.push;", "korub/data/ui/hud/combat_text_%d", 10},
      {false, "", "combatEndPresentationDone 2;enableMainGUI;", "korub/data/ui/hud/combat_text_exit_%d", 7},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.entry ? "entry" : "exit");
      // The shared generator and a private one get the same seed, so the test's own draw from 1 to
      // 10, or 1 to 7 for the exit, foretells the caption. This holds only while the caption is
      // the first number drawn from the shared generator after seeding.
      MRandomLCG::shared().setSeed(77);
      MRandomLCG expected(77);
      const int caption = expected.randI(1, c.captions);
      if (c.entry)
         eval("PresentationManager_BeginCombatEncounterTransition(FightScript, FightGroup, FightTarget);");
      else
         eval("PresentationManager_EndOfCombatEncounterTransition(2);");
      EXPECT_EQ(takeLog(), c.beginLog);
      EXPECT_EQ(mgr().getState(), 27u);
      EXPECT_FALSE(gCanvas->isCursorEnabled());
      EXPECT_TRUE(mgr().isDoingPresentation());
      EXPECT_EQ(mgr().getEncounterMusic(), "korub_ep2/music/fight");

      // One frame is stepped alone to see the world paused before the run continues; the recorded
      // states therefore begin at 28, not 27.
      frame(0.02f);
      EXPECT_TRUE(areProcessListsPaused());
      const States seen = runStates(0.02f);
      // The gloom fades in, the border closes, the caption unveils, the world runs on under
      // the frozen screenshot from 38 and the wipe ends it.
      const States order{28, 29, 30, 31, 32, 33, 34, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 0};
      EXPECT_EQ(seen, order);
      EXPECT_EQ(takeLog(), c.endLog);

      // A draw of 4 gives "korub/data/ui/hud/combat_text_4" on entry. The longest path, with
      // "exit_" in it, is 36 characters and fits the buffer.
      char path[64];
      std::snprintf(path, sizeof path, c.captionFormat, caption);
      EXPECT_STREQ(named<GuiBitmapCtrl>("CombatEntryCaption")->getBitmapName(), path);
      EXPECT_FALSE(areProcessListsPaused());
      EXPECT_TRUE(gCanvas->isCursorEnabled());
      for (const char* hidden : {"CombatEntryGloomOverlay", "CombatEntryUnveilCtrl", "ScreenShotGui", "CombatBorderGui"})
         EXPECT_FALSE(named(hidden)->isVisible()) << hidden;
   }
}


TEST_F(CombatPresentationTest, EntryWithoutEncounterOrObjectWarnsAndStillEnds)
{
   // The object is deleted before the hand-over; the group holds no Encounter.
   eval("new ScriptObject(DoomedScript) {};"
        "PresentationManager_BeginCombatEncounterTransition(DoomedScript, EmptyGroup, FightTarget);"
        "DoomedScript.delete();");
   EXPECT_EQ(mgr().getEncounterMusic(), "");
   EXPECT_EQ(runStates(0.02f).back(), 0u);
   // The log was not taken after the start, so this covers the whole run: the normal entry without
   // its "start" item. A missing script object does not hold back the other hand-overs.
   EXPECT_EQ(takeLog(), "ClearPopups;enableCombatGui;CombatMap.push;");
   EXPECT_TRUE(mConsole.contains("no Encounter in the combat group"));
   EXPECT_TRUE(mConsole.contains("\"start\" is not called"));
}

TEST_F(CombatPresentationTest, PauseMenuHoldsTheEntry)
{
   eval("PresentationManager_BeginCombatEncounterTransition(FightScript, FightGroup, FightTarget);");
   Con::setVariable("pauseMenu", "1");
   // The variable is set after the transition began, so these frames show that a presentation
   // already under way is held in its first state and can still run to its end later.
   for (int i = 0; i < 5; ++i)
      frame(0.02f);
   EXPECT_EQ(mgr().getState(), 27u);
   Con::setVariable("pauseMenu", "");
   EXPECT_EQ(runStates(0.02f).back(), 0u);
}

} // namespace
