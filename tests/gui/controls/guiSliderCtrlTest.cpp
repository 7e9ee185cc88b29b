// The slider and the level control inside a real canvas: Shift snapping, the value text's
// height test, navigation steps, clamping, empty divisors; the level's fills, margins, one
// navigation step per game-time tick and the release sound at the value as volume.
#include "controlsFixture.h"

#include "gui/controls/guiLevelCtrl.h"
#include "gui/controls/guiSliderCtrl.h"
#include "dgl/font/gFont.h"
#include "platformSDL/platform.h"

namespace {

using namespace controlstest;

// Exercises the slider and the level control, partly through the canvas with injected mouse events
// and partly by calling their handlers directly. Each test starts the canvas first, builds its
// controls from script text and fetches them by name before comparing values, thumb geometry,
// recorded draws and script counters. The recorded draws are shared and keep growing, so a test
// clears them right before the render it wants to count. Navigation events skip the canvas: the
// helper here packs a code and a phase, carried in the modifier field, into an event for
// onNavigationInput.
GuiEvent navigation(std::uint16_t code, std::uint16_t phase)
{
   GuiEvent e;
   e.navigationCode = code;
   e.modifier = phase;
   return e;
}

class GuiSliderCtrlTest : public ControlsTest {};

TEST_F(GuiSliderCtrlTest, ShiftDragsSnapToTheTicksAboveTwo)
{
   startCanvas();
   show("new GuiSliderCtrl(S) { position = \"100 100\"; extent = \"210 20\"; ticks = 3; };");
   auto* s = named<GuiSliderCtrl>("S");
   // The track runs from x 105 (inset 5) over 200 units (shrink 10).
   moveTo(105, 110);
   // The button stays down through the whole loop, so each move below is handled as a drag of the
   // thumb.
   mouseButton(true);
   struct Step {
      float x;
      std::uint16_t modifier;
      float value;
   };
   // With ticks = 3 the snapped values are multiples of 1/4, one more interval than there are
   // ticks. An offset of 60 gives 60 / 200 = 0.3, which snaps to 0.25, and 90 gives 0.45, which
   // snaps to 0.5. Modifier bits 0x01 and 0x02 both snap; with 0 the raw 0.3 stays. x = 400 lies
   // past the track's end at 305 and is held at 1.
   for (const Step st : {Step{105 + 60, 0x01, 0.25f}, Step{105 + 90, 0x01, 0.5f}, Step{105 + 140, 0x01, 0.75f},
                         Step{105 + 190, 0x02, 1.0f}, Step{105 + 10, 0x01, 0.0f}, Step{105 + 60, 0, 0.3f},
                         Step{400, 0x01, 1.0f}}) {
      // The move is built by hand because it has to carry the modifier along with the position.
      MouseMoveEvent e;
      e.xPos = std::int32_t(st.x);
      e.yPos = 110;
      e.modifier = st.modifier;
      gCanvas->processMouseMoveEvent(e);
      EXPECT_NEAR(s->getValue(), st.value, 1e-4) << st.x << " " << st.modifier;
   }
   mouseButton(false);

   // Two ticks never snap.
   eval("S.ticks = 2;");
   mouseButton(true);
   MouseMoveEvent e;
   e.xPos = 105 + 60;
   e.yPos = 110;
   e.modifier = 0x01;
   gCanvas->processMouseMoveEvent(e);
   // The same offset with the same modifier gave 0.25 above; here it keeps its raw 60 / 200.
   EXPECT_NEAR(s->getValue(), 0.3f, 1e-4);
   mouseButton(false);
}

TEST_F(GuiSliderCtrlTest, ValueTextShowsFromThirtyUnitsAndNeverWhenVertical)
{
   startCanvas();
   // The threshold is font height + thumb height (20) - 4: 30 for a 14-unit font.
   show("new GuiSliderCtrl(S) { extent = \"200 30\"; };");
   // The height comes from the font of a live control, so the threshold follows the font that was
   // really loaded.
   const int fontHeight = int(named<GuiSliderCtrl>("S")->getControlProfile()->getFont()->getHeight());
   eval("Screen.delete();");
   // 16 is the thumb height of 20 less 4. The first two cases sit on the threshold and one unit
   // below it; the third is 200 high, far above it, and fails only because it is taller than wide.
   const int at = fontHeight + 16;
   struct Case {
      std::string extent;
      bool shown;
   };
   for (const Case& c : {Case{"200 " + std::to_string(at), true}, Case{"200 " + std::to_string(at - 1), false},
                         Case{"30 200", false}}) {
      show("new GuiSliderCtrl(S) { extent = \"" + c.extent + "\"; };");
      auto* s = named<GuiSliderCtrl>("S");
      s->onRender(Point2F(0, 0), RectF(0, 0, 1280, 800));
      EXPECT_EQ(s->showsValueText(), c.shown) << c.extent;
      eval("Screen.delete();");
   }
   EXPECT_EQ(GuiSliderCtrl::valueText(0.5f), "0.500");
   // Written out with three decimals, 3.0e30 would need 35 characters: 31 digits, the point and
   // three more. The limit of 19 therefore proves that the text is cut.
   EXPECT_LE(GuiSliderCtrl::valueText(3.0e30f).size(), 19u); // bounded, never overruns
}

TEST_F(GuiSliderCtrlTest, NavigationStepsByFiveHundredthsAndScriptValuesClamp)
{
   startCanvas();
   show("new GuiSliderCtrl(S) { extent = \"200 20\"; range = \"0 1\"; value = 0.5; AltCommand = \"$alt++;\"; };");
   eval("$alt = 0; $dragged = 0; function S::onMouseDragged(%this) { $dragged++; }");
   auto* s = named<GuiSliderCtrl>("S");
   EXPECT_EQ(Con::getIntVariable("$alt"), 0); // waking runs no AltCommand
   struct Step {
      std::uint16_t code, phase;
      float value;
   };
   // Code 1025 adds 0.05 and 1027 takes it away, for phases 0x100 and 0x200. Phase 0x400 leaves
   // 0.6 as it is, and so do codes 1024 and 1026 with 0.55.
   for (const Step st : {Step{1025, 0x100, 0.55f}, Step{1025, 0x200, 0.6f}, Step{1025, 0x400, 0.6f},
                         Step{1027, 0x100, 0.55f}, Step{1024, 0x100, 0.55f}, Step{1026, 0x100, 0.55f}})
   {
      s->onNavigationInput(navigation(st.code, st.phase));
      EXPECT_NEAR(s->getValue(), st.value, 1e-4) << st.code << " " << st.phase;
   }
   // Both counters reach 6 although only three of the events moved the value: the callback and
   // AltCommand run for every event in the table, so script must not take them as proof of a
   // change.
   EXPECT_EQ(Con::getIntVariable("$dragged"), 6);
   EXPECT_EQ(Con::getIntVariable("$alt"), 6);

   eval("S.setValue(5);");
   EXPECT_FLOAT_EQ(s->getValue(), 1.0f);
   EXPECT_EQ(evalText("return S.getValue();"), "1");
   eval("S.setValue(-3);");
   EXPECT_FLOAT_EQ(s->getValue(), 0.0f);

   // An empty range and a thumb as wide as the track give the fraction 0, never a NaN.
   eval("Screen.delete();");
   // The track is the extent less 10, so a width of 10 leaves it 0 long, while the range 0 to 0
   // empties the other divisor as well.
   show("new GuiSliderCtrl(Z) { extent = \"10 20\"; range = \"0 0\"; };");
   auto* z = named<GuiSliderCtrl>("Z");
   moveTo(5, 10);
   mouseButton(true);
   moveTo(8, 10);
   mouseButton(false);
   EXPECT_FLOAT_EQ(z->getValue(), 0.0f);
   // For a thumb 8 wide, -4 puts its middle at x 0. A NaN fraction would fail this comparison.
   EXPECT_EQ(z->getThumbRect().point.x, -4.0f);
}

TEST_F(GuiSliderCtrlTest, ShortBitmapArraysKeepThePlainSizesAndBitmapSlidersDrawNoRaisedBox)
{
   // Four pieces: not a skin.
   const Bytes four = bitmapArrayPng({{{6, 10, {255, 0, 0, 255}}, {4, 10, {0, 255, 0, 255}},
                                       {6, 10, {0, 0, 255, 255}}, {12, 24, {255, 255, 0, 255}}}});
   // The fifth piece is what turns the array into a skin. The last two are 12 by 24, the thumb
   // size B must report, while A falls back to the plain 8 by 20.
   const Bytes five = bitmapArrayPng({{{6, 10, {255, 0, 0, 255}}, {4, 10, {0, 255, 0, 255}},
                                       {6, 10, {0, 0, 255, 255}}, {12, 24, {255, 255, 0, 255}},
                                       {12, 24, {0, 255, 255, 255}}}});
   startCanvas({{"ui/four.png", four}, {"ui/five.png", five}});
   eval("new GuiControlProfile(FourProfile : GuiDefaultProfile) { bitmap = \"ui/four\"; };"
        "new GuiControlProfile(FiveProfile : GuiDefaultProfile) { bitmap = \"ui/five\"; };");
   show("new GuiSliderCtrl(A) { profile = FourProfile; extent = \"200 20\"; };"
        "new GuiSliderCtrl(B) { profile = FiveProfile; extent = \"200 20\"; };");
   auto* a = named<GuiSliderCtrl>("A");
   auto* b = named<GuiSliderCtrl>("B");
   EXPECT_FALSE(a->hasBitmaps());
   EXPECT_EQ(a->getThumbSize().x, 8.0f);
   EXPECT_EQ(a->getThumbSize().y, 20.0f);
   EXPECT_TRUE(b->hasBitmaps());
   EXPECT_EQ(b->getThumbSize().x, 12.0f);
   EXPECT_EQ(b->getThumbSize().y, 24.0f);
   draws().clear();
   b->onRender(Point2F(0, 0), RectF(0, 0, 1280, 800));
   for (const Draw& d : draws())
      EXPECT_NE(d.mode, GLenum(GL_LINES)); // caps, middle and thumb only: no bevel lines
   EXPECT_EQ(draws().size(), 4u);
}

class GuiLevelCtrlTest : public ControlsTest {};

TEST_F(GuiLevelCtrlTest, FillsMarginsAndOneNavigationStepPerTick)
{
   startCanvas();
   eval("new GuiControlProfile(LevelProfile : GuiDefaultProfile) { fillColor = \"0 0 255 255\";"
        " fillColorHL = \"255 0 0 255\"; };");
   show("new GuiLevelCtrl(L) { profile = LevelProfile; position = \"0 0\"; extent = \"200 100\"; range = \"2 4\";"
        " value = 3; };");
   auto* l = named<GuiLevelCtrl>("L");
   // (3 - 2) / (4 - 2) = 0.5: the fraction is measured from the low end of the range, not from
   // zero.
   EXPECT_FLOAT_EQ(l->fillFraction(), 0.5f);
   draws().clear();
   l->onRender(Point2F(0, 0), RectF(0, 0, 200, 100));
   ASSERT_EQ(draws().size(), 2u);
   // The order matters: the first draw has the highlight fill, red in this profile, and the second
   // the ordinary blue one.
   EXPECT_EQ(draws()[0].vertices[0].color.red, 255);
   EXPECT_EQ(draws()[1].vertices[0].color.blue, 255);

   struct Case {
      bool horizontal;
      Point2F at;
      float value;
   };
   // Near an edge the value jumps to the end of the range: x = 1 would give 2.01 by plain
   // proportion but must give 2, and 199 gives 4 instead of 3.99. Further in, the margin does not
   // shift the scale: 50 / 200 of a range of 2 adds 0.5 to 2. When vertical, the level grows with
   // y, so 25 / 100 also gives 2.5.
   for (const Case c : {Case{true, {1, 50}, 2.0f}, Case{true, {199, 50}, 4.0f}, Case{true, {50, 50}, 2.5f},
                        Case{false, {50, 0.5f}, 2.0f}, Case{false, {50, 99.5f}, 4.0f}, Case{false, {50, 25}, 2.5f}}) {
      l->setFieldFromString("horizontal", c.horizontal ? "1" : "0");
      EXPECT_FLOAT_EQ(l->pointToLevel(c.at), c.value) << c.at.x << " " << c.at.y;
   }

   eval("$rights = 0; function L::onRight(%this, %x) { $rights++; }");
   l->setLevel(3.0f);
   Platform::advanceGameTime(32);
   // The clock moved 32 ms just before, so this event falls in a fresh tick and counts. The next
   // one finds the clock unchanged and neither moves the level nor calls onRight.
   l->onNavigationInput(navigation(1025, 0x100));
   l->onNavigationInput(navigation(1025, 0x100)); // the same tick
   EXPECT_NEAR(l->getValue(), 3.01f, 1e-4);
   EXPECT_EQ(Con::getIntVariable("$rights"), 1);
   Platform::advanceGameTime(32);
   // The clock has to advance again or this step would be dropped too. Phase 0x400, which leaves
   // the slider still, does move the level.
   l->onNavigationInput(navigation(1027, 0x400)); // phase bits are not examined
   EXPECT_NEAR(l->getValue(), 3.0f, 1e-4);
}

TEST_F(GuiLevelCtrlTest, ReleasePlaysThePressSoundAtTheValueAsVolumeAndRunsTheCommand)
{
   startCanvas();
   startAudio({"korub_ep2/ui/click"});
   eval("new GuiControlProfile(LoudProfile : GuiDefaultProfile) { soundButtonDown = \"korub_ep2/ui/click\"; };"
        "$cmd = 0;");
   // L and Q differ in profile and in height on the screen, so y 110 reaches L with its sound and
   // y 210 reaches Q without one.
   show("new GuiLevelCtrl(L) { profile = LoudProfile; position = \"100 100\"; extent = \"200 20\";"
        " command = \"$cmd++;\"; };"
        "new GuiLevelCtrl(Q) { position = \"100 200\"; extent = \"200 20\"; command = \"$cmd++;\"; };");
   moveTo(100 + 60, 110);
   mouseButton(true);
   EXPECT_TRUE(playing().empty()); // the press plays nothing
   mouseButton(false);
   EXPECT_EQ(playing()["click"], 1u);
   EXPECT_NEAR(named<GuiLevelCtrl>("L")->getValue(), 0.3f, 1e-4);
   Audio::EventSystem* system = gFMODEventManager.getSystem();
   // The press at offset 60 of 200 set the value to 0.3, and the release passes that same number
   // on as the volume of the sound.
   EXPECT_NEAR(system->volume(named<GuiLevelCtrl>("L")->getReleaseSound()), 0.3f, 1e-3);
   EXPECT_EQ(Con::getIntVariable("$cmd"), 2); // press and release

   // Without a named sound the release still runs the command.
   moveTo(100 + 60, 210);
   mouseButton(true);
   mouseButton(false);
   EXPECT_EQ(playing()["click"], 1u);
   EXPECT_EQ(Con::getIntVariable("$cmd"), 4);
}

} // namespace
