// Encounters, the dialog manager and boss health through the real console: the outcome kept
// in the game state, the script reference, the music defaults, the shake's draws and the
// health slide with both controls.
#include "combat/gameState/gameStateFixture.h"

#include "combat/encounter/bossHealth.h"
#include "combat/encounter/dialogManager.h"
#include "combat/encounter/encounter.h"
#include "game/camera/cameraFX.h"
#include "gui/controls/guiSmallBitmapCtrls.h"
#include "math/mRandom.h"
#include "support/consoleCapture.h"

#include <string>

using namespace GameStateFixtures;

namespace {

// Creates encounters, a dialog manager and a boss health object from script, then checks them
// through console fields and through the C++ objects found by name. An encounter looks up its
// outcome when it registers, in a game state field called Encounter_ plus its own name, so most
// encounter tests call makeState() before creating one. The shake test works on the shared camera
// effects and the shared random generator, which outlive the script objects. Boss health is moved
// by calling advanceTime by hand, so each step has an exact expected value.
class EncounterScript : public GameStateTest {
protected:
   // A shake queued by a test would stay in the shared manager and reach the next one, so the
   // effects are cleared before the base fixture goes down.
   void TearDown() override
   {
      CameraFXManager::shared().clear();
      GameStateTest::TearDown();
   }
};

TEST_F(EncounterScript, OutcomeInTheGameStateDecidesWhetherACopyStartsActive)
{
   makeState();
   run("new Encounter(Ambush1) { active = 1; };");
   EXPECT_EQ(eval("return Story.Encounter_Ambush1;"), "0") << "created on first registration";
   EXPECT_EQ(eval("return Ambush1.getActive();"), "1") << "stays as authored";

   struct Case {
      const char* value;
      bool respawn;
      const char* active;
   };
   // A value starting with 1 means the encounter is done and the copy starts inactive, unless
   // respawn is set. Other values leave the authored active flag alone.
   const Case cases[] = {
       {"1", false, "0"}, {"1", true, "1"}, {"10", false, "0"}, // 10 begins with 1: done
       {"0", false, "1"}, {"2", false, "1"},
   };
   for (const Case& c : cases) {
      // The order matters: the old copy frees the name, the outcome is written, and only then is
      // the new copy registered, which is when it reads the outcome.
      run(std::string("Ambush1.delete(); Story.Encounter_Ambush1 = \"") + c.value + "\";" +
          "new Encounter(Ambush1) { active = 1; respawn = " + (c.respawn ? "1" : "0") + "; };");
      EXPECT_EQ(eval("return Ambush1.getActive();"), c.active) << c.value << " respawn " << c.respawn;
      EXPECT_EQ(eval("return Ambush1.getRespawn();"), c.respawn ? "1" : "0");
      EXPECT_EQ(eval("return Story.Encounter_Ambush1;"), c.value) << "an existing value is kept";
   }
}

TEST_F(EncounterScript, LongNamesAreKeptWhole)
{
   makeState();
   // With the prefix of ten characters the field name has 310. If it were cut short anywhere, the
   // lookup would come back empty instead of 0.
   const std::string name(300, 'k');
   run("new Encounter(" + name + ");");
   EXPECT_EQ(eval("return Story.Encounter_" + name + ";"), "0");
}

TEST_F(EncounterScript, MissingNameOrGameStateSkipsTheOutcomeWithAnError)
{
   TestSupport::ConsoleCapture capture;
   // Has to run before makeState(), since this case is about registering without a game state.
   run("new Encounter(NoState) { active = 1; };");
   EXPECT_TRUE(capture.contains("no game state")) << "registered before any game state";
   EXPECT_EQ(eval("return NoState.getActive();"), "1");
   makeState();
   capture.clear();
   // Without a name the object can only be reached through the variable. It too keeps its authored
   // active flag.
   run("$e = new Encounter() { active = 1; };");
   EXPECT_TRUE(capture.contains("no name"));
   EXPECT_EQ(eval("return $e.getActive();"), "1");
}

TEST_F(EncounterScript, ScriptIsAReferenceThatClearsItselfAndComplainsWhenEmptied)
{
   makeState();
   run("new ScriptObject(Fight); new Encounter(Ambush);"
       "Ambush.setScript(Fight);");
   auto* encounter = dynamic_cast<Encounter*>(Sim::findObjectByPath("Ambush"));
   ASSERT_NE(encounter, nullptr);
   // Script reads the reference as the object's name, while C++ gets the object itself.
   EXPECT_EQ(eval("return Ambush.script;"), "Fight");
   EXPECT_EQ(encounter->getScript(), Sim::findObjectByPath("Fight"));
   run("Fight.delete();");
   EXPECT_EQ(encounter->getScript(), nullptr);
   EXPECT_EQ(eval("return Ambush.script;"), "") << "never the deleted object's name";

   TestSupport::ConsoleCapture capture;
   run("new ScriptObject(Other); Ambush.script = Other;");
   EXPECT_FALSE(capture.contains("invalid script"));
   // Field names ignore case, so this sets the same field as above, and a name that finds no
   // object is reported.
   run("Ambush.SCRIPT = NoSuchObject;");
   EXPECT_TRUE(capture.containsLine(Con::Error, "Encounter - invalid script!"));
   // Other is set first so that the null below proves the second call cleared a filled reference.
   run("Ambush.setScript(Other); Ambush.setScript(NoSuchObject);");
   EXPECT_EQ(encounter->getScript(), nullptr) << "a name that finds nothing clears it";
}

TEST_F(EncounterScript, MusicDefaultsAndDialogFlags)
{
   makeState();
   run("new Encounter(Quiet); new DialogManager(Talk);");
   EXPECT_EQ(eval("return Quiet.encounterMusic;"), Encounter::kDefaultMusic);
   EXPECT_EQ(eval("return Quiet.encounterSuccessMusic;"), Encounter::kDefaultSuccessMusic);
   EXPECT_EQ(eval("return Quiet.encounterFailMusic;"), Encounter::kDefaultFailMusic);
   // Four flags joined without blanks, all off by default.
   EXPECT_EQ(eval("return Quiet.active @ Quiet.respawn @ Talk.inDialog @ Talk.waiting;"), "0000");
   run("Talk.inDialog = 1; Talk.waiting = true;");
   EXPECT_EQ(eval("return Talk.inDialog @ Talk.waiting;"), "11");
}

TEST_F(EncounterScript, ShakeTakesItsDrawsLastAxisFirstAndIsQueued)
{
   run("new DialogManager(Talk);");
   MRandomLCG& random = MRandomLCG::shared();
   random.setSeed(77);
   // A second generator with the same seed replays the numbers the shake will take, without
   // touching the shared one.
   MRandomLCG copy(77);
   copy.randF(); // the shake's own two phase draws
   copy.randF();
   float draws[6];
   // Kept in the order they are drawn: amplitude z, y, x, then frequency z, y, x.
   for (float& d : draws)
      d = copy.randF();

   const std::size_t before = CameraFXManager::shared().getCount();
   run("Talk.shake(2.5, 4, 10, 3);");
   EXPECT_EQ(CameraFXManager::shared().getCount(), before + 1);
   // Equal seeds mean both generators advanced equally: two phase draws plus six for the axes.
   EXPECT_EQ(random.getSeed(), copy.getSeed()) << "eight draws in all";

   // The shake() call used up the sequence, so the seed is set again before makeShake, which
   // returns the effect and lets its values be checked.
   random.setSeed(77);
   // The arguments are duration, amplitude, frequency and falloff. Each axis gets its own draw
   // times the amplitude or frequency, such as 4 * draws[0] for amplitude z.
   const std::unique_ptr<CameraShake> shake = DialogManager::makeShake(2.5f, 4.0f, 10.0f, 3.0f);
   EXPECT_FLOAT_EQ(shake->duration, 2.5f);
   EXPECT_FLOAT_EQ(shake->falloff, 3.0f);
   EXPECT_FLOAT_EQ(shake->amplitudeBase.z, 4.0f * draws[0]);
   EXPECT_FLOAT_EQ(shake->amplitudeBase.y, 4.0f * draws[1]);
   EXPECT_FLOAT_EQ(shake->amplitudeBase.x, 4.0f * draws[2]);
   EXPECT_FLOAT_EQ(shake->frequency.z, 10.0f * draws[3]);
   EXPECT_FLOAT_EQ(shake->frequency.y, 10.0f * draws[4]);
   EXPECT_FLOAT_EQ(shake->frequency.x, 10.0f * draws[5]);
   EXPECT_FLOAT_EQ(shake->elapsed, 0.0f);
}

TEST_F(EncounterScript, BossHealthSlidesAtHalfPerSecondAndFeedsBothControls)
{
   run("new BossHealth(Boss) { desiredHealth = 0.25; };"
       "new GuiCircleBitmapCtrl(Slide); new GuiCircleBitmapCtrl(Pop);"
       "Boss.assignSlideControl(Slide); Boss.assignPopControl(Pop);");
   auto* boss = dynamic_cast<BossHealth*>(Sim::findObjectByPath("Boss"));
   auto* slide = dynamic_cast<GuiCircleBitmapCtrl*>(Sim::findObjectByPath("Slide"));
   auto* pop = dynamic_cast<GuiCircleBitmapCtrl*>(Sim::findObjectByPath("Pop"));
   ASSERT_TRUE(boss && slide && pop);
   // The circle shows 1 - the fraction it is given.
   struct Step {
      float seconds;
      float shown;
   };
   // Shown health starts at 1 and falls by 0.5 in the first second. The second step would reach 0
   // but stops at the desired 0.25, and the third stays there. The pop control jumps to 0.25 at
   // once.
   for (const Step s : {Step{1.0f, 0.5f}, Step{1.0f, 0.25f}, Step{1.0f, 0.25f}}) {
      boss->advanceTime(s.seconds);
      EXPECT_FLOAT_EQ(boss->getShownHealth(), s.shown);
      EXPECT_FLOAT_EQ(slide->getArcPCT(), s.shown) << "slide got 1 - shown";
      EXPECT_FLOAT_EQ(pop->getArcPCT(), 0.25f) << "pop got 1 - desired";
   }
   // Rising from 0.25, half a second adds 0.25 and gives 0.5. A full second more would reach 1 but
   // stops at 0.75.
   run("Boss.desiredHealth = 0.75;");
   boss->advanceTime(0.5f);
   EXPECT_FLOAT_EQ(boss->getShownHealth(), 0.5f) << "climbs at the same rate";
   boss->advanceTime(1.0f);
   EXPECT_FLOAT_EQ(boss->getShownHealth(), 0.75f);

   // The local slide pointer is dead from here on, so only the pop control is checked.
   run("Slide.delete();");
   boss->advanceTime(0.1f); // the reference cleared itself
   EXPECT_FLOAT_EQ(pop->getArcPCT(), 0.75f);
}

TEST_F(EncounterScript, ControlsThatAreNoGuiControlsAreRefusedByName)
{
   // Pop is connected first, so that the failed assignment below has something it could wrongly
   // replace.
   run("new BossHealth(Boss); new GuiCircleBitmapCtrl(Pop); new ScriptObject(NotAControl);"
       "Boss.assignPopControl(Pop);");
   TestSupport::ConsoleCapture capture;
   run("Boss.assignSlideControl(NotAControl); Boss.assignPopControl(Missing);");
   // NotAControl exists but has the wrong type and Missing finds nothing, yet both get the same
   // kind of message with the name as given. Comparing the whole list also rules out further
   // errors.
   EXPECT_EQ(capture.texts(Con::Error),
             (std::vector<std::string>{"Failed to connect slide control NotAControl to boss health!",
                                       "Failed to connect pop control Missing to boss health!"}));
   auto* boss = dynamic_cast<BossHealth*>(Sim::findObjectByPath("Boss"));
   auto* pop = dynamic_cast<GuiCircleBitmapCtrl*>(Sim::findObjectByPath("Pop"));
   ASSERT_TRUE(boss && pop);
   boss->advanceTime(0.1f);
   // Desired health is still 1, so the control is given 1 - 1 = 0 and shows 1.
   EXPECT_FLOAT_EQ(pop->getArcPCT(), 1.0f) << "the pop control keeps its value: full health";
}

} // namespace
