// Buttons and check boxes inside a real canvas: presses, drags and releases, keys and
// accelerators, radio groups, the bound variable, language ids, interface sounds, the blink
// of a focused caption, the themed frame and the three-state box.
#include "controlsFixture.h"

#include "gui/controls/guiButtonCtrl.h"
#include "platformSDL/inputCodes.h"

namespace {

using namespace controlstest;

// Drives buttons and check boxes through the canvas, through direct calls and through script, then
// compares their state, click counts, sounds and draws. Mouse steps go through the canvas, which
// decides what the pointer is over, while the key events are handed straight to the control.
// Script functions defined on a button's name count its callbacks in global variables. The blink
// test replaces the buttons' clock with one that reads this variable, so time there moves only
// when the test assigns it.
std::uint32_t gClockMs = 0;
std::uint32_t testClock()
{
   return gClockMs;
}

class GuiButtonCtrlTest : public ControlsTest {
protected:
   // The clock is set on the class and not on one button, so it is cleared after each test.
   // Otherwise a later test would still read gClockMs.
   void TearDown() override
   {
      GuiButtonBaseCtrl::setClock(nullptr);
      ControlsTest::TearDown();
   }
};

TEST_F(GuiButtonCtrlTest, APressClicksOnReleaseButDraggingOffAndReleasingClicksNothing)
{
   startCanvas();
   show("new GuiButtonCtrl(Push) { position = \"100 100\"; extent = \"140 30\"; text = \"Go\"; };");
   eval("$clicks = 0; $enters = 0; function Push::onClick(%this) { $clicks++; }"
        "function Push::onMouseEnter(%this) { $enters++; }");
   auto* push = named<GuiButtonCtrl>("Push");
   struct Step {
      float x, y;
      int button; // 1 press, 0 release, -1 move only
      bool depressed;
      int clicks;
   };
   // Press and release in place; press, leave (the press ends), come back (it resumes), release;
   // press, leave, release outside.
   const Step steps[] = {{150, 110, -1, false, 0}, {150, 110, 1, true, 0},   {150, 110, 0, false, 1},
                         {150, 110, 1, true, 1},   {400, 400, -1, false, 1}, {150, 110, -1, true, 1},
                         {150, 110, 0, false, 2},  {150, 110, 1, true, 2},   {400, 400, -1, false, 2},
                         {400, 400, 0, false, 2}};
   int i = 0;
   for (const Step& s : steps) {
      // The pointer moves before the button changes, so a press or release lands at the step's own
      // position.
      moveTo(s.x, s.y);
      if (s.button >= 0)
         mouseButton(s.button == 1);
      EXPECT_EQ(push->isDepressed(), s.depressed) << "step " << i;
      EXPECT_EQ(Con::getIntVariable("$clicks"), s.clicks) << "step " << i;
      ++i;
   }
   // The pointer enters on the first step and again when it comes back during the held press. A
   // lower bound is enough here, as the exact number is not what the test is about.
   EXPECT_GE(Con::getIntVariable("$enters"), 2);

   // An inactive button ignores the press but still reports enter and leave.
   eval("Push.setActive(false); $enters = 0;");
   // Starting from outside makes the next move count as an enter. The click total must then stay
   // at the 2 reached above.
   moveTo(600, 600);
   moveTo(150, 110);
   mouseButton(true);
   mouseButton(false);
   EXPECT_EQ(Con::getIntVariable("$clicks"), 2);
   EXPECT_EQ(Con::getIntVariable("$enters"), 1);
}

TEST_F(GuiButtonCtrlTest, ReturnSpaceAndAcceleratorsPressAndReleaseTheButton)
{
   startCanvas();
   show("new GuiButtonCtrl(Push) { position = \"100 100\"; text = \"Go\"; };");
   eval("$clicks = 0; function Push::onClick(%this) { $clicks++; }");
   auto* push = named<GuiButtonCtrl>("Push");
   struct Case {
      std::uint8_t code;
      std::uint16_t modifier;
      bool presses;
   };
   int expected = 0;
   // Return and Space press the button when no modifier is set. The same Space with a modifier
   // does not, and neither does another key.
   for (const Case c : {Case{InputEventCodes::KEY_RETURN, 0, true}, Case{InputEventCodes::KEY_SPACE, 0, true},
                        Case{InputEventCodes::KEY_SPACE, 0x01, false}, Case{InputEventCodes::KEY_A, 0, false}}) {
      GuiEvent e;
      e.keyCode = c.code;
      e.modifier = c.modifier;
      push->onKeyDown(e);
      EXPECT_EQ(push->isDepressed(), c.presses) << int(c.code);
      // The release is sent after refused presses too, which shows that a key up without an
      // accepted key down does not click.
      push->onKeyUp(e);
      expected += c.presses ? 1 : 0;
      EXPECT_EQ(Con::getIntVariable("$clicks"), expected) << int(c.code);
      EXPECT_FALSE(push->isDepressed());
   }
   push->onAcceleratorKeyPress(0);
   EXPECT_TRUE(push->isDepressed());
   // An accelerator behaves like a key: the press only holds the button down, and the click comes
   // with the release.
   push->onAcceleratorKeyRelease(0);
   EXPECT_EQ(Con::getIntVariable("$clicks"), expected + 1);
   // Inactive: keys are swallowed, nothing clicks.
   push->setActiveState(false);
   GuiEvent enter;
   enter.keyCode = InputEventCodes::KEY_RETURN;
   EXPECT_TRUE(push->onKeyDown(enter));
   EXPECT_TRUE(push->onKeyUp(enter));
   push->onAcceleratorKeyPress(0);
   push->onAcceleratorKeyRelease(0);
   EXPECT_EQ(Con::getIntVariable("$clicks"), expected + 1);
}

TEST_F(GuiButtonCtrlTest, RadioGroupsToggleVariablesAndTextIdsThroughScript)
{
   // The table's one line gives id 5 the text "Five", which the label looks up at the end of the
   // test.
   startCanvas({{"lang/default.lang", surfacetest::bytesOf("5 Five\n")}});
   show("new GuiButtonCtrl(A1) { buttonType = \"RadioButton\"; groupNum = 1; };"
        "new GuiButtonCtrl(A2) { buttonType = \"RadioButton\"; groupNum = 1; };"
        "new GuiButtonCtrl(B1) { buttonType = \"RadioButton\"; groupNum = 2; };"
        "new GuiButtonCtrl(T) { buttonType = \"ToggleButton\"; variable = \"$toggled\"; };"
        "new GuiButtonCtrl(Label) { text = \"plain\"; };");
   // B1 is clicked first and belongs to group 2, so it must still be on after A1 is clicked in
   // group 1. The digits below read A1, A2, B1.
   eval("B1.performClick(); A1.performClick();");
   auto on = [](const char* name) { return evalText(std::string("return ") + name + ".getValue();"); };
   EXPECT_EQ(on("A1") + on("A2") + on("B1"), "101");
   eval("A2.performClick();");
   EXPECT_EQ(on("A1") + on("A2") + on("B1"), "011");
   // Setting the state from script clears the rest of the group just as a click does, so A2 goes
   // off again.
   eval("A1.setStateOn(true);");
   EXPECT_EQ(on("A1") + on("A2") + on("B1"), "101");

   eval("T.performClick();");
   EXPECT_EQ(evalText("return $toggled;"), "1");
   eval("T.performClick();");
   EXPECT_EQ(evalText("return $toggled;"), "0");
   // The variable is read back at wake.
   eval("$toggled = 1; Canvas.setContent(new GuiControl()); Canvas.setContent(Screen);");
   EXPECT_EQ(on("T"), "1");

   eval("loadLanguageTable(\"default\", \"lang/default.lang\"); $five = 5;");
   // The argument is the name of a variable that holds the id, not the id itself. A variable that
   // was never set leaves both the caption and the textID field as they were.
   eval("Label.setTextID(\"$neverSet\");");
   EXPECT_EQ(evalText("return Label.getText();"), "plain");
   EXPECT_EQ(evalText("return Label.textID;"), "");
   eval("Label.setTextID(\"$five\");");
   EXPECT_EQ(evalText("return Label.getText();"), "Five");
}

TEST_F(GuiButtonCtrlTest, TheProfileSoundsPlayByEventNameAndUnknownNamesAreSkipped)
{
   startCanvas();
   // The events must exist before the pointer moves, since the first move over the button already
   // plays a sound.
   startAudio({"korub_ep2/ui/down", "korub_ep2/ui/over", "korub_ep2/ui/activate"});
   eval("new GuiControlProfile(SoundProfile : GuiDefaultProfile) { soundButtonDown = \"korub_ep2/ui/down\";"
        "  soundButtonOver = \"korub_ep2/ui/over\"; soundOnActivate = \"korub_ep2/ui/activate\"; };"
        "new GuiControlProfile(MissingProfile : GuiDefaultProfile) { soundButtonDown = \"korub_ep2/ui/none\"; };");
   show("new GuiButtonCtrl(Push) { profile = SoundProfile; position = \"100 100\"; };"
        "new GuiButtonCtrl(Other) { profile = MissingProfile; position = \"400 100\"; };");
   eval("$otherClicks = 0; function Other::onClick(%this) { $otherClicks++; }");
   moveTo(150, 110);
   // The whole map is compared, so an extra sound or a second instance would fail as well. Earlier
   // sounds are still active at each later check, which is why the expected maps grow.
   EXPECT_EQ(playing(), (std::map<std::string, std::uint32_t>{{"over", 1}}));
   mouseButton(true);
   EXPECT_EQ(playing(), (std::map<std::string, std::uint32_t>{{"down", 1}, {"over", 1}}));
   mouseButton(false);
   // Activation is called directly. The map that follows also covers the release just before it,
   // which must not have added a sound of its own.
   named<GuiButtonCtrl>("Push")->activate();
   EXPECT_EQ(playing(), (std::map<std::string, std::uint32_t>{{"activate", 1}, {"down", 1}, {"over", 1}}));
   // No event of that name: the button still clicks.
   moveTo(450, 110);
   mouseButton(true);
   mouseButton(false);
   EXPECT_EQ(Con::getIntVariable("$otherClicks"), 1);
}

TEST_F(GuiButtonCtrlTest, AFocusedBlinkingCaptionRunsBetweenItsColoursFromHalfWay)
{
   startCanvas();
   // The clock is replaced and set to 10000 before the button exists, so the whole blink is
   // measured from a known start.
   GuiButtonBaseCtrl::setClock(&testClock);
   gClockMs = 10000;
   show("new GuiButtonCtrl(Push) { text = \"A\"; blink = 2; };");
   auto* push = named<GuiButtonCtrl>("Push");
   push->onGotFocus(false);
   // Keyboard focus alone lights the button as hovering would. The pointer has not been moved in
   // this test.
   ASSERT_TRUE(push->isMouseOver());
   const ColorI normal(10, 20, 30, 255), lit(200, 210, 220, 255);
   struct Case {
      std::uint32_t after;
      ColorI color;
   };
   // blink 2: one cycle per 250 ms, starting half-way (the factor's sine at 0).
   const ColorI half(105, 115, 125, 255);
   // With 250 ms a cycle, 62 ms is about a quarter, where the sine peaks at the lit colour, and
   // 187 ms is about three quarters, where it bottoms at the normal one. Half-way red is (10 +
   // 200) / 2 = 105. The tolerance of 1 covers the quarters not being whole milliseconds.
   for (const Case c : {Case{0, half}, Case{62, lit}, Case{125, half}, Case{187, normal}, Case{250, half}}) {
      gClockMs = 10000 + c.after;
      const ColorI got = push->textColor();
      EXPECT_NEAR(got.red, c.color.red, 1) << c.after;
      EXPECT_NEAR(got.blue, c.color.blue, 1) << c.after;
   }
   // An inactive button takes the profile's inactive colour, even though it still has the focus
   // and a blink rate.
   push->setActiveState(false);
   EXPECT_EQ(push->textColor(), ColorI(90, 90, 90, 255));

   // A script that defines "onGotFocus" sees it twice per focus gain.
   eval("$focused = 0; function Push::onGotFocus(%this) { $focused++; }");
   push->onGotFocus(true);
   EXPECT_EQ(Con::getIntVariable("$focused"), 2);
}

TEST_F(GuiButtonCtrlTest, AThemedButtonDrawsTheNinePiecesOfItsState)
{
   // Four states of nine 4 x 4 pieces; each state one colour.
   const ColorI colours[4] = {{10, 0, 0, 255}, {20, 0, 0, 255}, {30, 0, 0, 255}, {40, 0, 0, 255}};
   // Each row holds the nine pieces of one state, in the order the button is expected to pick
   // them.
   std::vector<std::vector<Piece>> rows;
   for (const ColorI& c : colours)
      rows.push_back(std::vector<Piece>(9, Piece{4, 4, c}));
   startCanvas({{"ui/theme.png", bitmapArrayPng(rows)}});
   eval("new GuiControlProfile(ThemeProfile : GuiDefaultProfile) { bitmap = \"ui/theme\"; };");
   show("new GuiButtonCtrl(Push) { profile = ThemeProfile; text = \"\"; position = \"100 100\"; };");
   auto* push = named<GuiButtonCtrl>("Push");
   ASSERT_TRUE(push->hasTheme());
   // Renders the button once and returns the texture row its first piece came from. The caption is
   // empty, so exactly nine draws are expected, and all must be white despite the tint set
   // beforehand. With no draws it returns -1 instead of indexing an empty list.
   auto vOf = [&]() {
      GSurface::setBitmapTint(ColorF(0.5f, 0.2f, 0.1f, 1.0f)); // a label's colour left behind
      draws().clear();
      push->onRender(Point2F(0, 0), RectF(0, 0, 140, 30));
      EXPECT_EQ(draws().size(), 9u);
      for (const Draw& d : draws())
         EXPECT_EQ(d.vertices[0].color, ColorI(255, 255, 255, 255));
      return draws().empty() ? -1.0f : draws()[0].vertices[0].v;
   };
   std::vector<float> v;
   v.push_back(vOf()); // active: piece 1
   eval("Push.buttonType = \"ToggleButton\"; Push.setStateOn(1);");
   v.push_back(vOf());
   // The button is still on here, so reaching the third row shows that the highlight wins over the
   // on state.
   eval("Push.setHighlight(1);");
   v.push_back(vOf());
   // Highlight and on state are both cleared first, which leaves being inactive as the one reason
   // for the fourth row.
   eval("Push.setHighlight(0); Push.setStateOn(0); Push.setActive(0);");
   v.push_back(vOf());
   // Pieces of state n lie on texture row 1 + 5 (n - 1): each state comes from a lower row.
   ASSERT_EQ(v.size(), 4u);
   for (std::size_t i = 1; i < v.size(); ++i)
      EXPECT_GT(v[i], v[i - 1]) << "state " << i + 1 << " comes from a lower row";
}

TEST_F(GuiButtonCtrlTest, AThreeStateCheckBoxCyclesOnOffInactiveAndDrawsItsPiece)
{
   std::vector<std::vector<Piece>> rows{{Piece{8, 8, {1, 0, 0, 255}}, Piece{8, 8, {2, 0, 0, 255}},
                                         Piece{8, 8, {3, 0, 0, 255}}, Piece{8, 8, {4, 0, 0, 255}}}};
   startCanvas({{"ui/box.png", bitmapArrayPng(rows)}});
   eval("new GuiControlProfile(BoxProfile : GuiDefaultProfile) { bitmap = \"ui/box\"; };");
   // Plain lies 200 pixels further down, so the clicks aimed at Box do not reach it, and it leaves
   // useInactiveState unset.
   show("new GuiCheckBoxCtrl(Box) { profile = BoxProfile; position = \"100 100\"; useInactiveState = true;"
        "  variable = \"$boxed\"; text = \"\"; };"
        "new GuiCheckBoxCtrl(Plain) { text = \"\"; position = \"100 300\"; };");
   eval("Box.setStateOn(-1);");
   auto value = [] { return evalText("return Box.getValue();"); };
   EXPECT_EQ(value(), "-1");
   std::vector<std::string> seen;
   // Each pass is a full click inside the box. Starting from -1 the value becomes 1, then 0, then
   // -1 again, so three clicks close the cycle.
   for (int i = 0; i < 3; ++i) {
      moveTo(110, 110);
      mouseButton(true);
      mouseButton(false);
      seen.push_back(value());
   }
   EXPECT_EQ(seen, (std::vector<std::string>{"1", "0", "-1"}));
   // The variable carries just on or off: it reads 0 while the box itself reports -1.
   EXPECT_EQ(evalText("return $boxed;"), "0");
   // "-1" keeps the on state; the script forms of true and false.
   eval("Box.setStateOn(true); Box.setStateOn(\"-1\");");
   // The inactive state is kept beside the on state, so getStateOn is true although getValue
   // answers -1.
   EXPECT_TRUE(named<GuiCheckBoxCtrl>("Box")->getStateOn());
   EXPECT_EQ(value(), "-1");
   // The word is accepted in capitals here and in small letters below.
   eval("Plain.setStateOn(\"TRUE\");");
   EXPECT_EQ(evalText("return Plain.getValue();"), "1");
   eval("Plain.setStateOn(\"false\");");
   EXPECT_EQ(evalText("return Plain.getValue();"), "0");

   // The box is drawn unscaled, centred vertically.
   auto* box = named<GuiCheckBoxCtrl>("Box");
   // Returns the top edge of the single draw, the smallest y of its vertices, and not a texture
   // coordinate. If nothing was drawn it returns 1e9, so the comparison below fails without
   // reading an empty list.
   auto pieceU = [&]() {
      draws().clear();
      box->onRender(Point2F(0, 0), RectF(0, 0, 140, 30));
      EXPECT_EQ(draws().size(), 1u);
      float top = 1e9f;
      for (const auto& v : draws().empty() ? std::vector<surfacetest::Vertex>{} : draws()[0].vertices)
         top = std::min(top, v.y);
      return top;
   };
   EXPECT_FLOAT_EQ(pieceU(), 11.0f); // trunc((30 - 8) / 2)
}

} // namespace
