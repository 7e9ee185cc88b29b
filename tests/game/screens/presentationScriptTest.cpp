// The presentation manager as scripts see it, through the real console: each function's
// argument counts and result, the booleans it reads, the binding line and the refused transform.
#include "presentationFixture.h"

namespace {

using namespace presentationtest;

// Calls each function with one argument too few and one too many. The console has to refuse the
// call before the manager is reached, so the state stays 0 and $log stays empty throughout.
TEST_F(PresentationTest, EveryFunctionTakesItsArgumentCounts)
{
   struct Case {
      const char* name;
      int minArgs, maxArgs; // as the console counts them, the name included
   };
   const Case cases[] = {
       {"PauseAnimation", 1, 1},
       {"UnPauseAnimation", 1, 1},
       {"SetConversationCamera", 2, 3},
       {"ConversationCamInPosition", 1, 1},
       {"ConversationDoneRestoreCamera", 1, 1},
       {"inConversationDoneRestoreCamera", 1, 1},
       {"MoveCharactersIntoDialogPosition", 3, 7},
       {"PresentationManager_Reset", 1, 1},
       {"PresentationManager_SkipFlashCutScene", 1, 1},
       {"PresentationManager_BeginYourHoodIntro", 4, 4},
       {"PresentationManager_BeginLevelIntro", 1, 3},
       {"PresentationManager_BeginFirstTimeLevelIntro", 5, 5},
       {"PresentationManager_SetEndOfCombatEncounterNIS", 2, 3},
       {"PresentationManager_InGameItemPresentationClick", 1, 1},
       {"PresentationManager_DisableClicking", 2, 2},
       {"PresentationManager_TriggerInGameItemPresentation", 2, 3},
       {"PresentationManager_AdventureItemPopupClicked", 1, 1},
       {"PresentationManager_BeginFlashSlideTransition", 3, 5},
       {"PresentationManager_MapTransition", 4, 4},
       {"PresentationManager_RestoreMap", 1, 1},
       {"PresentationManager_UponLevelEntryInitObjects", 1, 1},
       {"PresentationManager_isMiniGame", 1, 1},
       {"PresentationManager_PauseByPauseMenu", 1, 1},
       {"PresentationManager_UnpauseByPauseMenu", 1, 1},
       {"TriggerCellTransition", 4, 5},
       {"DoingSplashScreens", 1, 1},
       {"SkipSplashScreens", 1, 1},
       {"SetRenderWorld", 2, 2},
       {"PresentationManager_ControllerUnpluggedDuringLoading", 1, 1},
       {"PresentationManager_DoingPresentation", 1, 1},
   };
   // argc includes the function name, so the loop starts at 1: an argc of 3 gives name("x", "x").
   auto callWith = [](const char* name, int argc) {
      std::string args;
      for (int i = 1; i < argc; ++i)
         args += std::string(i > 1 ? ", " : "") + "\"x\"";
      return std::string(name) + "(" + args + ");";
   };
   for (const Case& c : cases) {
      for (const int argc : {c.minArgs - 1, c.maxArgs + 1}) {
         // A function with a minimum of 1 cannot be called with fewer, since the name itself
         // counts. For PauseAnimation that leaves just the call with argc 2.
         if (argc < 1)
            continue;
         // Cleared for each call, so that a warning from the previous count cannot satisfy the
         // check.
         mConsole.clear();
         eval(callWith(c.name, argc));
         EXPECT_TRUE(mConsole.containsLine(Con::ConsoleLogLevel::Warning,
                                           std::string("::") + c.name + " - wrong number of arguments."))
             << c.name << " with " << argc;
         EXPECT_EQ(mgr().getState(), 0u) << c.name;
      }
   }
   EXPECT_EQ(takeLog(), "") << "no refused call reached the manager";
   // The three that do nothing accept their counts.
   eval("PresentationManager_MapTransition(1, 2, 3); PresentationManager_RestoreMap();"
        "PresentationManager_ControllerUnpluggedDuringLoading();");
   // None of the three starts a sequence, so the manager is still idle after them.
   EXPECT_EQ(mgr().getState(), 0u);
}

// Covers what the query functions return, how script text is read as a boolean, and the freeze by
// the pause menu. Each started sequence is reset before the next check, as a running one would
// change the answers.
TEST_F(PresentationTest, ResultsAndTheBooleansScriptGives)
{
   struct Case {
      const char* start;
      const char* doing;
   };
   // The first two cases leave the manager alone and must answer "0"; the other two start a
   // sequence and must answer "1" at once, before a frame has run.
   for (const Case c : {Case{"", "0"},
                        {"Ruvi.dummy = 1;", "0"},
                        {"PresentationManager_BeginLevelIntro();", "1"},
                        {"TriggerCellTransition(\"1 2 3 0 0 1 0\", up, x);", "1"}}) {
      eval(c.start);
      EXPECT_EQ(evalText("return PresentationManager_DoingPresentation();"), c.doing) << c.start;
      eval("PresentationManager_Reset();");
   }
   // Arming the hover border puts the manager in state 1, yet the answer stays "0". A state other
   // than 0 is therefore not enough to count as a presentation.
   mgr().armCellTransition();
   EXPECT_EQ(evalText("return PresentationManager_DoingPresentation();"), "0") << "the hover border";
   eval("PresentationManager_Reset();");

   struct Flag {
      const char* text;
      bool on;
   };
   // "true" counts in upper or lower case, and so does a number other than zero, such as 2.5.
   // "yes" is neither, so it reads as off.
   for (const Flag f : {Flag{"true", true},
                        {"TRUE", true},
                        {"1", true},
                        {"2.5", true},
                        {"0", false},
                        {"false", false},
                        {"yes", false}}) {
      eval(std::string("PresentationManager_DisableClicking(\"") + f.text + "\");");
      EXPECT_EQ(mgr().isClickingDisabled(), f.on) << f.text;
      eval(std::string("SetRenderWorld(\"") + f.text + "\");");
      EXPECT_EQ(mgr().isRenderWorldEnabled(), f.on) << f.text;
   }
   // The last case of the loop, "yes", left world drawing off, so it is switched on again before
   // the next checks.
   eval("SetRenderWorld(1); PresentationManager_AdventureItemPopupClicked();");
   EXPECT_FALSE(mgr().isClickingDisabled());
   EXPECT_EQ(evalText("return PresentationManager_isMiniGame();"), "0");
   // The third argument marks the movie as a mini game, and the flag can be read before a frame
   // has run.
   eval("PresentationManager_BeginFlashSlideTransition(none, \"\", true);");
   EXPECT_EQ(evalText("return PresentationManager_isMiniGame();"), "1");
   eval("PresentationManager_Reset();");

   // Frozen by the pause menu: the state stays.
   eval("PresentationManager_BeginLevelIntro(); PresentationManager_PauseByPauseMenu();");
   // One frame of 0.5 s is enough to go from 94 to 95, as the last check shows. Three frames
   // without a change therefore prove the freeze.
   for (int i = 0; i < 3; ++i)
      frame(0.5f);
   EXPECT_EQ(mgr().getState(), 94u);
   eval("PresentationManager_UnpauseByPauseMenu();");
   frame(0.5f);
   EXPECT_EQ(mgr().getState(), 95u);
}

// Binding may be repeated, and each time it looks the objects up afresh. That lets the test delete
// or replace a control and bind again to see how the manager reports it.
TEST_F(PresentationTest, BindingNamesTheMissingClickPromptAndRefusesOtherClasses)
{
   // SetUp has already bound once and then cleared the console, so an empty list means that
   // binding again with everything present prints nothing.
   eval("PresentationManager_UponLevelEntryInitObjects();");
   EXPECT_TRUE(mConsole.texts(Con::ConsoleLogLevel::Normal).empty());
   eval("InGameItemPresentationClickToContinue.delete(); PresentationManager_UponLevelEntryInitObjects();");
   EXPECT_EQ(mConsole.texts(Con::ConsoleLogLevel::Normal),
             std::vector<std::string>{"Couldn't Find InGameItemPresentationClickToContinue\n"});
   // An object of another class under a bound name binds as null: its step warns.
   eval("RegularBorderGui.delete(); new GuiControl(RegularBorderGui) {};"
        "PresentationManager_UponLevelEntryInitObjects();");
   // Drops what the binding itself printed, so the warning checked below must come from arming the
   // border.
   mConsole.clear();
   mgr().armCellTransition();
   EXPECT_TRUE(
       mConsole.containsLine(Con::ConsoleLogLevel::Warning, "PresentationManager: no border panel (RegularBorderGui)"));
}

TEST_F(PresentationTest, ACellTransformOfFewerThanSevenNumbersIsRefused)
{
   // The inputs are empty text, three numbers, six numbers (the angle is missing) and seven words
   // that are not numbers. The last shows that counting the words is not enough.
   for (const char* text : {"", "1 2 3", "1 2 3 0 0 1", "a b c d e f g"}) {
      mConsole.clear();
      eval(std::string("TriggerCellTransition(\"") + text + "\", up, x);");
      EXPECT_EQ(mgr().getState(), 0u) << text;
      // The whole list is compared, so a second warning would fail the test as well.
      EXPECT_EQ(mConsole.texts(Con::ConsoleLogLevel::Warning),
                std::vector<std::string>{std::string("TriggerCellTransition: \"") + text +
                                         "\" is not seven numbers; nothing happens"})
          << text;
   }
   // An accepted call logs "ClearPopups;" before anything else, so an empty log shows that the
   // text is checked before the first effect.
   EXPECT_EQ(takeLog(), "") << "not even the popups are cleared";
}

} // namespace
