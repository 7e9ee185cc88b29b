// The rocker switch and the letterbox inside a real canvas: arrow firing by mouse and by
// navigation, dragging off, the hidden arrows, resizing, the outline without a background;
// the letterbox's three modes in setBounds and on parent resizes.
#include "controlsFixture.h"

#include "gui/controls/guiLetterboxCtrl.h"
#include "gui/controls/guiRockerCtrl.h"

namespace {

using namespace controlstest;

// Puts the phase into the modifier field, as the navigation tests need: 0x100 acts as the press
// and 0x400 as the release. The other fields keep their defaults.
GuiEvent navigation(std::uint16_t code, std::uint16_t phase)
{
   GuiEvent e;
   e.navigationCode = code;
   e.modifier = phase;
   return e;
}

class GuiRockerCtrlTest : public ControlsTest {
protected:
   // The left arrow covers screen x 100 to 140 and the right one 260 to 300, with pads of 0 and
   // 160 and arrows 40 wide in a control placed at x 100. The tests therefore aim at 120 and 280
   // for the arrows and at 200 for the space between. The extra fields go in just before the
   // closing brace, so each needs its own semicolon.
   GuiRockerCtrl* rocker(const std::string& fields = "")
   {
      show("new GuiRockerCtrl(R) { position = \"100 100\"; extent = \"200 40\"; bitmap = \"ui/back\";"
           " arrowbitmap = \"ui/arrow\"; arrowHighlight = \"ui/arrowH\"; arrowDepressed = \"ui/arrowD\";"
           " arrowLeftPad = \"0 0\"; arrowRightPad = \"160 0\"; arrowextent = \"40 40\"; text = \"Size\"; CanHaveFocus = true; " +
           fields + " };");
      return named<GuiRockerCtrl>("R");
   }
   // Each arrow look gets a separate image, so a test can tell a hovered arrow from an idle one by
   // comparing texture pointers.
   void startWithImages()
   {
      startCanvas({{"ui/back.png", flatPng(20, 4, {40, 40, 40, 255})},
                   {"ui/arrow.png", flatPng(8, 8, {255, 255, 255, 255})},
                   {"ui/arrowH.png", flatPng(8, 8, {255, 255, 0, 255})},
                   {"ui/arrowD.png", flatPng(8, 8, {255, 0, 0, 255})}});
   }
};

// The expected states are sums of bits. 4 is there only while the arrow is held down; 2 comes with
// the first hover and stays when the pointer goes on to the other arrow, which is why left still
// reads 3 with the pointer at 280. An arrow not yet touched reads 1.
TEST_F(GuiRockerCtrlTest, ArrowsFireOnReleaseOverThemAndDraggingOffFiresNothing)
{
   startWithImages();
   auto* r = rocker("arrowLeftCommand = \"$left++;\";");
   eval("$left = 0; $actions = 0; function R::onAction(%this) { $actions++; }");
   struct Step {
      float x;
      int button; // 1 press, 0 release, -1 move
      std::uint8_t left, right;
   };
   // Left: move, press, release (fires). Right (empty command: onAction): the same. Left again:
   // press, drag off (pressed cleared), release outside (nothing).
   const Step steps[] = {{120, -1, 3, 1}, {120, 1, 7, 1}, {120, 0, 3, 1},  {280, -1, 3, 3}, {280, 1, 3, 7},
                         {280, 0, 3, 3},  {120, -1, 3, 3}, {120, 1, 7, 3}, {200, -1, 3, 3}, {200, 0, 3, 3}};
   int i = 0;
   for (const Step& s : steps) {
      moveTo(s.x, 120);
      // A button of -1 only moves the pointer, so the drag from 120 to 200 happens with the button
      // still down.
      if (s.button >= 0)
         mouseButton(s.button == 1);
      EXPECT_EQ(r->getState(GuiRockerCtrl::Left), s.left) << "step " << i;
      EXPECT_EQ(r->getState(GuiRockerCtrl::Right), s.right) << "step " << i;
      ++i;
   }
   // Two presses on the left arrow give one count, because the second was dragged off before its
   // release.
   EXPECT_EQ(Con::getIntVariable("$left"), 1);
   // Only the right arrow gets here: its command is empty, while the left one has a command that
   // runs in place of onAction.
   EXPECT_EQ(Con::getIntVariable("$actions"), 1);
   EXPECT_TRUE(r->isFocused()); // the mouse entering took the focus
   EXPECT_EQ(r->hitArrow(Point2F(0, 10)), GuiRockerCtrl::None); // edges are outside
}

// Code 1025 works the right arrow and 1028 runs the control's own command. The counters are read
// between the phases, to show that a press changes the state without firing.
TEST_F(GuiRockerCtrlTest, NavigationPressesOnPressAndFiresOnRelease)
{
   startWithImages();
   auto* r = rocker("arrowRightCommand = \"$right++;\"; command = \"$clicks++;\";");
   eval("$right = 0; $clicks = 0;");
   r->onNavigationInput(navigation(1025, 0x100));
   EXPECT_EQ(r->getState(GuiRockerCtrl::Right), 7);
   EXPECT_EQ(Con::getIntVariable("$right"), 0);
   r->onNavigationInput(navigation(1025, 0x400));
   // Back to 1, not the 3 a mouse release leaves: navigation does not keep the hover bit.
   EXPECT_EQ(r->getState(GuiRockerCtrl::Right), 1);
   EXPECT_EQ(Con::getIntVariable("$right"), 1);
   r->onNavigationInput(navigation(1028, 0x400));
   // 0x500 holds the bits of both press and release. The count staying at 1 shows that the phase
   // must equal 0x400 as a whole; testing for that bit alone would fire again.
   r->onNavigationInput(navigation(1028, 0x500)); // not the release alone
   EXPECT_EQ(Con::getIntVariable("$clicks"), 1);
}

TEST_F(GuiRockerCtrlTest, HiddenArrowsShowOnlyWithFocusAndResizingScalesTheLayout)
{
   startWithImages();
   auto* r = rocker("hideArrowsWhenUnFocussed = true; textoffset = \"10 4\";");
   gCanvas->changeFocus(nullptr, true); // the new content took the default focus
   EXPECT_EQ(r->getArrowLook(GuiRockerCtrl::Left).tint.alpha, 0);
   // The middle of the rocker gives it the focus without touching an arrow, so the texture taken
   // next is the idle one.
   moveTo(200, 120);
   EXPECT_EQ(r->getArrowLook(GuiRockerCtrl::Left).tint.alpha, 255);
   const TextureRef* idle = r->getArrowLook(GuiRockerCtrl::Left).texture;
   moveTo(120, 120);
   EXPECT_NE(r->getArrowLook(GuiRockerCtrl::Left).texture, idle); // hovered

   // The width doubles and the height stays, so only x values scale: pad 160 to 320, arrow 40 to
   // 80, text offset 10 to 20. A pad of 0 stays 0.
   r->resizeTo(Point2F(400, 40));
   EXPECT_EQ(r->getArrowRightPad().x, 320.0f);
   EXPECT_EQ(r->getArrowExtent().x, 80.0f);
   EXPECT_EQ(r->getArrowExtent().y, 40.0f);
   EXPECT_EQ(r->getTextOffset().x, 20.0f);
   EXPECT_EQ(r->getTextOffset().y, 4.0f);
   EXPECT_EQ(r->getArrowLeftPad().x, 0.0f);

   // Without a background: one white outline and nothing else.
   eval("Screen.delete();");
   show("new GuiRockerCtrl(Bare) { extent = \"100 20\"; };");
   // Cleared right before the direct onRender call, so that the count below covers this one
   // control alone.
   draws().clear();
   named<GuiRockerCtrl>("Bare")->onRender(Point2F(0, 0), RectF(0, 0, 1280, 800));
   ASSERT_EQ(draws().size(), 1u);
   EXPECT_EQ(draws()[0].vertices[0].color.red, 255);
   EXPECT_STREQ(named<GuiRockerCtrl>("Bare")->getText(), "RockerSwitch");
   EXPECT_EQ(named<GuiRockerCtrl>("Bare")->getArrowExtent().x, 0.0f);
}

class GuiLetterboxCtrlTest : public ControlsTest {};

// The parent starts at parentFrom and is then resized. The box's sizing flags react to that change
// first, and the aspect then shapes the result. In the second case the width grows from 800 to
// 1000, the height becomes 1000 / 1.6 = 625, and the box is centred at y (800 - 625) / 2 = 87.5.
TEST_F(GuiLetterboxCtrlTest, ModesShapeTheBoxOnParentResizes)
{
   startCanvas();
   struct Case {
      const char* fields;
      Point2F parentFrom, parentTo;
      RectF expected;
   };
   const Case cases[] = {
      {"mode = \"height\"; aspect = 1.6; vertSizing = \"height\"; position = \"0 0\"; extent = \"960 600\";",
       {1280, 600},
       {1280, 800},
       {0, 0, 1280, 800}},
      {"mode = \"either\"; aspect = 1.6; position = \"0 0\"; extent = \"800 500\"; horizSizing = \"width\";",
       {800, 500},
       {1000, 800},
       {0, (800 - 625) * 0.5f, 1000, 625}},
      {"mode = \"either\"; aspect = 1.6; position = \"0 0\"; extent = \"800 500\"; vertSizing = \"height\";",
       {800, 500},
       {1600, 800},
       {(1600 - 1280) * 0.5f, 0, 1280, 800}},
      {"mode = \"width\"; aspect = 2; position = \"0 0\"; extent = \"400 200\"; horizSizing = \"width\";"
       " vertSizing = \"center\";",
       {400, 400},
       {800, 600},
       {0, 100, 800, 400}},
      // An aspect of 0 never reshapes.
      {"mode = \"either\"; aspect = 0; position = \"5 6\"; extent = \"300 200\";", {800, 500}, {1000, 800}, {5, 6, 300, 200}},
   };
   for (const Case& c : cases) {
      // The frame has its starting size before the box is added, since the box follows the
      // difference between the old and new parent size.
      eval("new GuiControl(Frame) { extent = \"" + std::to_string(int(c.parentFrom.x)) + " " +
           std::to_string(int(c.parentFrom.y)) + "\"; new GuiLetterboxCtrl(Box) { " + c.fields + " }; };");
      auto* frame = named<GuiControl>("Frame");
      auto* box = named<GuiLetterboxCtrl>("Box");
      frame->resizeTo(c.parentTo);
      EXPECT_EQ(box->getBounds().point.x, c.expected.point.x) << c.fields;
      EXPECT_EQ(box->getBounds().point.y, c.expected.point.y) << c.fields;
      EXPECT_EQ(box->getExtent().x, c.expected.extent.x) << c.fields;
      EXPECT_EQ(box->getExtent().y, c.expected.extent.y) << c.fields;
      // Each pass uses the names Frame and Box again, so the old frame must be gone before they
      // are looked up.
      frame->deleteObject();
   }
}

TEST_F(GuiLetterboxCtrlTest, SetBoundsKeepsTheAspectExceptForAnEmptyBox)
{
   startCanvas();
   eval("new GuiLetterboxCtrl(Box) { mode = \"either\"; aspect = 1.6; extent = \"0 0\"; };");
   auto* box = named<GuiLetterboxCtrl>("Box");
   box->setBounds(Point2F(0, 0), Point2F(1000, 800));
   EXPECT_EQ(box->getExtent().x, 1000.0f); // still 0 x 0 before: taken unchanged
   // The same call as before, but the box now has a size and is shaped: 1000 / 1.6 = 625 high,
   // centred at y 87.5.
   box->setBounds(Point2F(0, 0), Point2F(1000, 800));
   EXPECT_EQ(box->getExtent().y, 625.0f);
   EXPECT_EQ(box->getPosition().y, 87.5f);
   // Here the height is the limit: 1600 / 1.6 = 1000 would not fit in 800, so the width becomes
   // 800 * 1.6 = 1280, centred at x 160.
   box->setBounds(Point2F(0, 0), Point2F(1600, 800));
   EXPECT_EQ(box->getExtent().x, 1280.0f);
   EXPECT_EQ(box->getPosition().x, 160.0f);
   // With an aspect of 0 there is no ratio to apply, so even width mode keeps the height it is
   // given.
   eval("Box.mode = \"width\"; Box.aspect = 0;");
   box->setBounds(Point2F(0, 0), Point2F(300, 300));
   EXPECT_EQ(box->getExtent().y, 300.0f);
   eval("Box.delete();");
}

} // namespace

namespace {

TEST_F(GuiRockerCtrlTest, TextFromTheLanguageTableAndASizeFromTheImage)
{
   const std::string lang = "7 Bigger words\n";
   auto image = flatPng(20, 4, {40, 40, 40, 255});
   // The language file is served as bytes next to the image, hence the conversion to the image's
   // container type.
   startCanvas({{"ui/back.png", image}, {"lang/default.lang", decltype(image)(lang.begin(), lang.end())}});
   // Must come before show(), because the rockers look up their text when they wake.
   eval("loadLanguageTable(\"default\", \"lang/default.lang\");");
   // The text id names a variable holding the string's number, read when the rocker wakes:
   // no number, -1 or a number the table lacks keep the text.
   struct Case {
      const char* value;
      const char* text;
   };
   const Case cases[] = {{"7", "Bigger words"}, {"", "Size"}, {"-1", "Size"}, {"99", "Size"}};
   std::string declared;
   for (std::size_t i = 0; i < std::size(cases); ++i) {
      // textID takes the name of a variable, not the number itself, so each rocker gets a variable
      // of its own, set before the rocker is created.
      Con::setVariable(("$sizeTextId" + std::to_string(i)).c_str(), cases[i].value);
      declared += "new GuiRockerCtrl(R" + std::to_string(i) + ") { extent = \"200 40\"; text = \"Size\";"
                  " textID = \"$sizeTextId" + std::to_string(i) + "\"; };";
   }
   // A rocker of no size takes its image's when its fields are applied; one with a size keeps it.
   show(declared + "new GuiRockerCtrl(Bare) { extent = \"0 0\"; bitmap = \"ui/back\"; };"
                   "new GuiRockerCtrl(Sized) { extent = \"50 10\"; bitmap = \"ui/back\"; };");
   for (std::size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].value);
      auto* r = named<GuiRockerCtrl>(("R" + std::to_string(i)).c_str());
      ASSERT_NE(r, nullptr);
      EXPECT_STREQ(r->getText(), cases[i].text);
   }
   auto* bare = named<GuiRockerCtrl>("Bare");
   auto* sized = named<GuiRockerCtrl>("Sized");
   ASSERT_TRUE(bare && sized);
   // Called directly to apply the fields: the 0 x 0 rocker takes the 20 x 4 of the image, while
   // the other keeps its 50 x 10.
   bare->onInspectApplied();
   sized->onInspectApplied();
   EXPECT_EQ(bare->getExtent(), Point2F(20, 4));
   EXPECT_EQ(sized->getExtent(), Point2F(50, 10));
}

} // namespace
