// The effect controls as scripts see them, through the real console: declared as a GUI file
// declares them, their fields' defaults read back, each method's result, and the error lines.
#include "screensFixture.h"

namespace {

using namespace screenstest;

// Creates one control of each effect type from script and checks what scripts get back from it.
// The first test reads fields that nothing has touched, and the second calls methods in a fixed
// sequence on the same controls, so state left by one row is there for the next. The clock is held
// fixed and neither test advances it, so results show what a call does at once and not where an
// effect ends up. Refused calls are checked by their console lines.
class ScreensScriptTest : public ScreensTest {
protected:
   void SetUp() override
   {
      startScreens();
      // Apart from the bitmaps and the extent of Slide, no fields are set, so that the first test
      // sees true defaults.
      show("new GuiFadeinBitmapCtrl(FadeIn) { bitmap = \"ui/card\"; };"
           "new GuiFadeinAlphaBitmapCtrl(FadeAlpha) { bitmap = \"ui/card\"; };"
           "new GuiFadeoutBitmapCtrl(FadeOut) { bitmap = \"ui/card\"; };"
           "new GuiExpandAndFadeoutBitmapCtrl(Expand) { bitmap = \"ui/card\"; };"
           "new GuiDriftCtrl(Drift) {};"
           "new GuiSlideInCtrl(Slide) { extent = \"100 50\"; };"
           "new GuiMovementZoneCtrl(Zone) {};"
           "new GuiShakeCtrl(Shake) {};"
           "new GuiSplatCtrl(Splat) {};"
           "new GuiUnveilChildCtrl(Unveil) {};");
   }
};

TEST_F(ScreensScriptTest, FieldsReadBackTheirDefaults)
{
   struct Case {
      const char* expression;
      const char* value;
   };
   // SPC joins values with a space, so one string checks several fields. A point prints as two
   // words: the three specific points and the percentage after them give seven zeros.
   for (const Case c : {
            Case{"FadeIn.fadeinTime SPC FadeIn.waitTime SPC FadeIn.fadeoutTime SPC FadeIn.done", "1000 2000 1000 0"},
            {"FadeAlpha.waitTime SPC FadeAlpha.fadeinTime SPC FadeAlpha.holdTime SPC FadeAlpha.fadeOutTime",
             "2000 2000 0 0"},
            {"FadeOut.waitTime SPC FadeOut.fadeoutTime SPC FadeOut.done", "2000 2000 0"},
            {"Expand.expansionMultiple SPC Expand.waitTime", "1.5 2000"},
            {"Drift.driftVector", "0 0"},
            {"Slide.slideInFrom SPC Slide.manualStartAngle", "Left 0"},
            {"Zone.constrain SPC Zone.direction SPC Zone.wrap SPC Zone.turbulence", "None 0 0 0 0"},
            {"Zone.turbulenceFreq SPC Zone.turbulenceProb SPC Zone.turbulenceFactor", "0 0 0 0"},
            {"Zone.specificPoint0 SPC Zone.specificMidPoint SPC Zone.specificPoint1 SPC Zone.specificPointPCT",
             "0 0 0 0 0 0 0"},
            {"Shake.shakeDuration SPC Shake.shakeAmplitude SPC Shake.shakeFrequency SPC Shake.shakeFalloff",
             "1 0 0 10"},
            {"Splat.scaleFactor SPC Splat.timeToSplat", "1 1"},
            {"Unveil.timeToUnveil SPC Unveil.wipeTime SPC Unveil.wipeScale", "1 1 1"},
        })
      EXPECT_EQ(text(std::string("return ") + c.expression + ";"), c.value) << c.expression;
}

TEST_F(ScreensScriptTest, MethodsAnswerAndRefuseWithTheirErrorLines)
{
   struct Case {
      const char* script;
      const char* result;
   };
   // Row order matters. Slide is set to Bottom before the unknown direction makes it fall back to
   // Left, and isSlidIn is 0 until a later row starts a slide, after which it is 1 at once. That
   // slide has to be aborted before the refusals below. setSlidePCT(2) reads back as 1, so the
   // fraction is limited at the top.
   for (const Case c : {
            Case{"FadeIn.resetWakeTime(); return FadeIn.done;", "0"},
            {"FadeAlpha.resetWakeTime(); return FadeAlpha.done;", "0"},
            {"FadeOut.setPaused(\"true\"); FadeOut.resetWakeTime(); return FadeOut.done;", "0"},
            {"Expand.positionReset(); Expand.setPaused(1); return Expand.done;", "0"},
            {"Drift.setDriftVector(\"2.5 -4\"); return Drift.driftVector;", "2.5 -4"},
            {"Slide.setSlideFrom(\"Bottom\"); return Slide.slideInFrom;", "Bottom"},
            {"Slide.setSlideFrom(\"nowhere\"); return Slide.slideInFrom;", "Left"},
            {"return Slide.isSlidIn();", "0"},
            {"Slide.slideIn(1000); return Slide.isSlidIn();", "1"},
            {"Slide.pause(); Slide.unpause(); Slide.setCallbackPosition(0.5); Slide.cancelPositionCallback();"
             " Slide.changeSlideTime(500); Slide.abortSlide(); return Slide.getPosition();",
             "0 0"},
            {"Zone.specificPoint1 = \"10 0\"; Zone.setSlidePCT(2); return Zone.specificPointPCT;", "1"},
            {"Zone.startAutoSlideTo(\"250.9\", 0); return Zone.specificPointPCT;", "1"},
            {"return Shake.isShaking() SPC Shake.shakeTimer() SPC Shake.getDuration();", "0 0 1"},
            {"Shake.shake(); return Shake.isShaking();", "1"},
            {"return Splat.isSplatting();", "0"},
            {"Splat.splat(); return Splat.isSplatting();", "1"},
            {"Unveil.prepareToUnveil(); Unveil.unveil(); Unveil.doWipe(); Unveil.resetAfterWipe(); return "
             "Unveil.getExtent();",
             "100 100"},
        })
      EXPECT_EQ(text(c.script), c.result) << c.script;

   // Clears earlier lines, so that the errors found below can only come from the next eval.
   mConsole.clear();
   // The first slide engages the control and, with the clock still, cannot finish. Both following
   // calls are therefore refused, each with its own line.
   eval("Slide.slideOut(1000); Slide.slideIn(10); Slide.setSlideFrom(top);");
   EXPECT_TRUE(
       mConsole.containsLine(Con::Error, "Can not start a new GuiSlideInCtrl transition while one is engaged."));
   EXPECT_TRUE(mConsole.containsLine(Con::Error, "Can not set the slide from direction while transitioning."));
   // Wrong argument counts are refused by the console, not run.
   mConsole.clear();
   // One call lacks its time and the other has an argument too many, which covers both directions
   // of a wrong count.
   eval("Slide.slideIn(); Shake.shake(1);");
   // Passes if the console wrote a warning or an error, so the test does not depend on which level
   // is used for the refusal.
   EXPECT_FALSE(mConsole.texts(Con::Warning).empty() && mConsole.texts(Con::Error).empty());
}

} // namespace
