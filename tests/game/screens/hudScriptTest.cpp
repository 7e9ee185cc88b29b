// The combat HUD's controls, the scaling and pulsing controls and the particle effect as
// scripts see them, through the real console: declared as a GUI file declares them, their
// fields' defaults read back, each method's result, and the error lines.
#include "hudFixture.h"

#include "game/screens/guiHealthBar.h"

namespace {

using namespace screenstest;

// Declares one control of each kind on a single screen and drives them almost wholly through
// evaluated script, comparing the returned text. SetUp builds the physics world, the GUI and the
// named objects anew for each test, so what one test assigns does not reach the other. The first
// test only reads fields. The second runs a table of calls in order on the same controls, where
// state left by one row is carried into the next, and then looks at the console's error lines.
class HudScriptTest : public HudTest {
protected:
   void SetUp() override
   {
      // The flat image is served from memory under ui/icon.png, so the row that assigns "ui/icon"
      // without its extension has a file behind the name.
      startHud({{"ui/icon.png", flatPng(8, 8, {200, 40, 40, 255})}});
      eval("new SimSet(InitiativeTimerGroup);"
           "new InitiativeTimerBank(Bank); Bank.activate();"
           "datablock NewParticleEmitterDataBlock(Puff) {};");
      // The controls are declared with empty bodies because any field set here would no longer
      // show its default. Only Gauge gets a child, since its scaling is observed through the size
      // of GaugeChild.
      show("new GuiHealthBar(Bar) {};"
           "new GuiInitiativeButtonCtrl(Init) {};"
           "new GuiTeamUpButtonCtrl(TeamUp) {};"
           "new GuiTimerCtrl(Countdown) {};"
           "new GuiScalingCtrl(Gauge) { new GuiControl(GaugeChild) {}; };"
           "new GuiScalingBitmapButtonCtrl(Swell) {};"
           "new GuiPulsingScalingBitmapButtonCtrl(Prompt) {};"
           "new GuiPulsingCtrl(Breath) {};"
           "new GuiParticleEffect(Spark) {};");
   }
};

TEST_F(HudScriptTest, FieldsReadBackTheirDefaults)
{
   // The expression is a bare script expression; the loop adds "return" and the semicolon, and
   // uses the same text to label a failure.
   struct Case {
      const char* expression;
      const char* value;
   };
   // SPC joins with one space, so a row checks several fields at once and a field of several
   // components takes several places. In the first row "0.5 0.5 1 1" is drawCentre's two numbers
   // followed by the two flags. The comparison is textual, so how the console prints a number
   // counts too. No row assigns anything, so these rows may be reordered.
   for (const Case c : {
            Case{"Bar.drawCentre SPC Bar.drawTextLabel SPC Bar.drawStatusIcons", "0.5 0.5 1 1"},
            {"Bar.meterAdjustRate SPC Bar.meterHeight SPC Bar.meterBorder SPC Bar.meterLengthMin SPC Bar.meterLengthExp",
             "10000 16 0 0 1"},
            {"Bar.backgroundColor SPC Bar.borderColor", "0 0 0 255 255 255 255 255"},
            {"Bar.minHealthColor SPC Bar.medHealthColor SPC Bar.maxHealthColor",
             "255 0 0 255 255 255 0 255 0 255 0 255"},
            {"Bar.addHealthColor SPC Bar.subHealthColor", "0 255 0 255 255 0 0 255"},
            {"Bar.statusIconSize SPC Bar.statusIconSpacing SPC Bar.posAttackIcon @ Bar.mustardGassedIcon", "32 32 0 "},
            {"Init.reverseOffset SPC Init.clampPCT SPC Init.getHandle()", "0 0 0"},
            {"Countdown.time", "0"},
            {"Gauge.scaleFromBottom SPC Gauge.targetScale SPC Gauge.scaleTime", "0 1 1"},
            {"Swell.scaleTime SPC Swell.scaleFactor SPC Swell.alwaysOverrideClip", "100 1.1 0"},
            {"Prompt.minAlpha SPC Prompt.pulseRateMS SPC Prompt.scaleTime", "153 1000 100"},
            {"Breath.maxPlusePctX SPC Breath.minPlusePctX SPC Breath.pulseFreqMSX", "1 1 500"},
            {"Breath.maxPlusePctY SPC Breath.minPlusePctY SPC Breath.pulseFreqMSY SPC Breath.pulsing", "1 1 500 0"},
            {"Breath.initialPos SPC Breath.initialExtents", "0 0 64 64"},
            {"Spark.emitterData SPC Spark.direction", " 0 0 0"},
            // The bar, the initiative button and the timer wait to be made active; the buttons'
            // base makes them active, and the pulsing control makes itself active on waking.
            {"Bar.isActive() @ Init.isActive() @ TeamUp.isActive() @ Countdown.isActive() @ Swell.isActive() @"
             " Prompt.isActive() @ Breath.isActive()",
             "0010111"},
        })
      EXPECT_EQ(text(std::string("return ") + c.expression + ";"), c.value) << c.expression;
}

TEST_F(HudScriptTest, MethodsAnswerAndRefuseWithTheirErrorLines)
{
   character("Hero", 100, 100);
   // This object is registered and its name resolves, so when it is passed as a character or as a
   // timer bank, it is its class that gets it refused.
   eval("new ScriptObject(NotAPlayer);");
   struct Case {
      const char* script;
      const char* result;
   };
   // Order matters here: the Init rows set a timer, try a refused bank and then clear, and the
   // second Countdown row expects the 2.5 that the row before it set. With Gauge at 0.5 the child
   // reads "64 32": its height is halved and its width stays, so the scaling works on height
   // alone.
   for (const Case c : {
            Case{"Bar.posAttackIcon = \"ui/icon\"; return Bar.posAttackIcon;", "ui/icon"},
            {"Bar.setControlObject(Hero); Bar.startBlockingPulse(); return Bar.meterHeight;", "16"},
            {"Bar.setControlObject(NotAPlayer); return Bar.drawCentre;", "0.5 0.5"},
            {"%h = Bank.createButtonTimer(3, 1); Init.setTimer(Bank, %h); return Init.getHandle() == %h;", "1"},
            {"Init.setTimer(NotAPlayer, 7); return Init.getHandle() == 7;", "0"},
            {"Init.clearTimer(); return Init.getHandle();", "0"},
            {"Init.addOtherControl(Swell); Init.clearOtherControls(); Init.addDependancyControl(Init);"
             " Init.clearDependancyControls(); return Init.getHandle();",
             "0"},
            {"TeamUp.addTimer(Bank); TeamUp.clearTimers(); return TeamUp.getExpiredBankString();", ""},
            {"Countdown.setTime(2.5); return Countdown.time;", "2.5"},
            {"Countdown.addOtherControl(Swell); Countdown.clearOtherControls(); Countdown.pause(); Countdown.unpause();"
             " return Countdown.time;",
             "2.5"},
            {"Gauge.setCurrentScalePercentage(0.5); return GaugeChild.getExtent();", "64 32"},
            {"Gauge.targetScale = 1; Gauge.startScaling(); Gauge.setPaused(\"true\"); Gauge.stopScaling();"
             " return Gauge.targetScale;",
             "1"},
            {"Spark.restart(); Spark.emitterData = Puff; Spark.restart(); return Spark.emitterData.getName();", "Puff"},
        })
      EXPECT_EQ(text(c.script), c.result) << c.script;
   // The row that passed NotAPlayer returned drawCentre, which only proves that the script went
   // on. The lost binding to Hero has to be read from the control itself.
   EXPECT_EQ(named<GuiHealthBar>("Bar")->getControlObject(), nullptr) << "a non-character clears the binding";

   // Emptied so that lines logged by the table above cannot satisfy the checks below.
   mConsole.clear();
   // Three kinds of refusal: a name with no object, a control that addOtherControl accepts but the
   // dependency list does not, and an object that is no control. All three give the same wording.
   eval("Init.addOtherControl(Nowhere); Init.addDependancyControl(Swell); Countdown.addOtherControl(Bank);");
   EXPECT_TRUE(mConsole.containsLine(Con::Error, "Can't find GuiControl: Nowhere"));
   EXPECT_TRUE(mConsole.containsLine(Con::Error, "Can't find GuiControl: Swell"));
   EXPECT_TRUE(mConsole.containsLine(Con::Error, "Can't find GuiControl: Bank"));
   // Wrong argument counts are refused by the console, not run.
   mConsole.clear();
   eval("Bar.startBlockingPulse(1); Init.setTimer(Bank); Countdown.setTime();");
   // Warnings and errors are added together, so the test does not fix the level of the message,
   // only that three bad calls leave at least three lines.
   EXPECT_GE(mConsole.texts(Con::Warning).size() + mConsole.texts(Con::Error).size(), 3u);
}

} // namespace
