// The health bar bound to real characters on the recorder with the game clock fixed: the
// meter's quads and colours at chosen maxima and fractions, the clamp and the cases that draw
// no meter, the settling of drops and rises, the icons in order, the pulse frames, the hit area,
// the resize scaling, and the callbacks and cursor through the canvas.
#include "hudFixture.h"

#include "game/screens/guiHealthBar.h"
#include "gui/core/guiTypes.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using namespace screenstest;

// A 400 x 60 bar at (100, 200) starting a quarter in: the meter begins at (200, 230), 20 high
// with a border of 2, and the room for its length is 0.75 x 400 - 20 = 280.
constexpr const char* kBar = "new GuiHealthBar(Bar) { position = \"100 200\"; extent = \"400 60\";"
                             " drawCentre = \"0.25 0.5\"; meterHeight = 20; meterBorder = 2; meterLengthMin = 50;"
                             " drawTextLabel = 0; drawStatusIcons = 0; profile = LabelProfile;";

class GuiHealthBarTest : public HudTest {
protected:
   void SetUp() override
   {
      startHud({{"ui/buff.png", flatPng(8, 8, {20, 40, 200, 255})}});
   }
   GuiHealthBar* bar(const std::string& extra = "", const std::string& children = "")
   {
      show(std::string(kBar) + extra + children + "};");
      return named<GuiHealthBar>("Bar");
   }
   // One frame: the animation step, then the drawing.
   static void frame(GuiHealthBar* b)
   {
      b->onPreRender();
      render(b);
   }
};

::testing::AssertionResult corner(const Draw& d, std::size_t i, float x, float y)
{
   const auto& v = d.vertices[i];
   if (std::fabs(v.x - x) <= 1e-3f && std::fabs(v.y - y) <= 1e-3f)
      return ::testing::AssertionSuccess();
   return ::testing::AssertionFailure() << "corner " << i << " at (" << v.x << ", " << v.y << ") not (" << x << ", "
                                        << y << ")";
}

bool sameColor(const ColorI& a, const ColorI& b)
{
   return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

TEST_F(GuiHealthBarTest, MeterQuadsAndFillColourFollowTheMaximumAndTheFraction)
{
   struct Case {
      std::int32_t max, hitPoints;
      float exponent;
      float length;
      ColorI fill;
   };
   const float l100 = 50 + 230 * std::log(100.0f) / std::log(100000.0f);
   for (const Case c : {Case{100000, 100000, 1, 280, {0, 255, 0, 255}},
                        {100, 100, 1, l100, {0, 255, 0, 255}},
                        {100, 50, 1, l100, {255, 255, 0, 255}},
                        {100, 25, 1, l100, {255, 128, 0, 255}},
                        {100, 75, 1, l100, {128, 255, 0, 255}},
                        {1000, 1, 1, 50 + 230 * 0.6f, {255, 1, 0, 255}},
                        {100, 100, 2, 50 + 230 * 0.16f, {0, 255, 0, 255}}}) {
      SCOPED_TRACE(std::to_string(c.max) + " " + std::to_string(c.hitPoints) + " ^" + std::to_string(c.exponent));
      character("Hero", c.max, c.hitPoints);
      GuiHealthBar* b = bar("meterLengthExp = " + std::to_string(c.exponent) + ";");
      eval("Bar.setControlObject(Hero);");
      frame(b);
      ASSERT_EQ(draws().size(), 4u);
      for (const Draw& d : draws()) {
         EXPECT_EQ(d.state.blendMode, 1);
         EXPECT_EQ(d.state.textureMode, 2);
      }
      const ColorI white(255, 255, 255, 255), faded(255, 255, 255, 0), black(0, 0, 0, 255);
      const Draw &cap = draws()[0], &outline = draws()[1], &back = draws()[2], &fill = draws()[3];
      EXPECT_TRUE(corner(cap, 0, 200, 230) && corner(cap, 1, 200, 250) && corner(cap, 2, 180, 250) &&
                  corner(cap, 3, 180, 230));
      EXPECT_TRUE(sameColor(cap.vertices[0].color, white) && sameColor(cap.vertices[2].color, faded) &&
                  sameColor(cap.vertices[3].color, faded));
      const float len = c.length, inner = len - 4;
      EXPECT_TRUE(corner(outline, 0, 200, 230) && corner(outline, 1, 200, 250) && corner(outline, 2, 200 + len, 250) &&
                  corner(outline, 3, 220 + len, 230));
      EXPECT_TRUE(corner(back, 0, 218, 232) && corner(back, 1, 202, 248) && corner(back, 2, 202 + inner, 248) &&
                  corner(back, 3, 218 + inner, 232));
      EXPECT_TRUE(sameColor(back.vertices[0].color, black));
      const float w = inner * float(c.hitPoints) / float(c.max);
      EXPECT_TRUE(corner(fill, 0, 218, 232) && corner(fill, 1, 202, 248) && corner(fill, 2, 202 + w, 248) &&
                  corner(fill, 3, 218 + w, 232));
      for (const auto& v : fill.vertices)
         EXPECT_TRUE(sameColor(v.color, c.fill)) << int(v.color.red) << " " << int(v.color.green);
      EXPECT_NEAR(b->meterLength(c.max), len, 1e-3f);
      eval("Screen.delete(); Hero.delete();");
   }
}

TEST_F(GuiHealthBarTest, FillIsClampedAndSomeCharactersDrawNoMeterOrNothing)
{
   const std::string child = "new GuiControl(BarChild) { profile = FillProfile; extent = \"10 10\"; };";
   Player* hero = character("Hero", 100, 100);
   GuiHealthBar* b = bar("", child);
   eval("Bar.setControlObject(Hero);");
   frame(b);
   // A lowered maximum below the hit points: the fill stops at the outline's inside, green.
   hero->mBaseHitPoints = 50;
   frame(b);
   ASSERT_EQ(draws().size(), 5u); // four quads, then the child
   const float inner = b->meterLength(50) - 4;
   EXPECT_TRUE(corner(draws()[3], 3, 218 + inner, 232));
   EXPECT_TRUE(sameColor(draws()[3].vertices[0].color, ColorI(0, 255, 0, 255)));

   struct Case {
      const char* what;
      std::function<void()> set;
      std::size_t draws;
   };
   for (const Case& c : {Case{"a maximum below 1: no meter, the child still", [&] { hero->mBaseHitPoints = 0; }, 1u},
                         {"protected by script: the child only",
                          [&] {
                             hero->mBaseHitPoints = 100;
                             eval("Hero.setProtectionByScript(1);");
                          },
                          1u},
                         {"no hit point left: nothing, not the child",
                          [&] {
                             eval("Hero.setProtectionByScript(0);");
                             hero->mHitPoints = 0;
                          },
                          0u},
                         {"the character deleted: the child only", [&] { eval("Hero.delete();"); }, 1u}}) {
      c.set();
      frame(b);
      EXPECT_EQ(draws().size(), c.draws) << c.what;
   }
   EXPECT_EQ(b->getControlObject(), nullptr);
}

TEST_F(GuiHealthBarTest, ShownHitPointsSettleOverGameTimeFromTheFrameAfterAChange)
{
   Player* hero = character("Hero", 100, 80);
   GuiHealthBar* b = bar("meterAdjustRate = 1000;");
   eval("Bar.setControlObject(Hero);");
   at(0);
   b->onPreRender();
   EXPECT_FLOAT_EQ(b->getShownHealth(), 80) << "the first frame adopts the value";
   hero->changeHitPoints(40, false);
   at(16);
   b->onPreRender();
   EXPECT_FLOAT_EQ(b->getShownHealth(), 80) << "the frame that sees the change keeps the old value";
   // From the next frame the gap is multiplied by (1 - time left / rate) each frame.
   at(116);
   b->onPreRender();
   EXPECT_NEAR(b->getShownHealth(), 40 + 40 * 0.1f, 1e-3f);
   at(216);
   b->onPreRender();
   EXPECT_NEAR(b->getShownHealth(), 40 + 4 * 0.2f, 1e-3f);
   // Once the time is out the gap left stays (the settle is near-instant only frame by frame).
   at(5000);
   b->onPreRender();
   EXPECT_NEAR(b->getShownHealth(), 40.8f, 1e-3f);
   // A rise with the default rate is within a few thousandths of the gap one frame later.
   eval("Bar.meterAdjustRate = 10000;");
   hero->changeHitPoints(90, false);
   at(5016);
   b->onPreRender();
   at(5032);
   b->onPreRender();
   EXPECT_NEAR(b->getShownHealth(), 90 - 49.2f * 0.0016f, 1e-3f);
   // A rate of 0 follows at once instead of dividing by zero.
   eval("Bar.meterAdjustRate = 0;");
   hero->changeHitPoints(10, false);
   at(5048);
   b->onPreRender();
   at(5064);
   b->onPreRender();
   EXPECT_FLOAT_EQ(b->getShownHealth(), 10);
}

TEST_F(GuiHealthBarTest, IconsDrawInOrderFromTheMeterStartAndTheLabelWritesTheShownValue)
{
   character("Hero", 100, 64);
   GuiHealthBar* b = bar("drawStatusIcons = 1; statusIconSize = \"16 12\"; statusIconSpacing = 4;"
                         " negDefenseIcon = \"ui/buff\"; bleedingIcon = \"ui/buff\";");
   eval("Bar.setControlObject(Hero); Hero.addDefenseBuff(-3, 10); Hero.setStunned(1); Hero.numBleedEffects = 2;");
   frame(b);
   // Four quads, then negative defence (textured), stunned (no texture: white), bleeding.
   ASSERT_EQ(draws().size(), 7u);
   const float y = 230 - 0.75f * 12;
   struct Icon {
      float x;
      bool textured;
   };
   const Icon icons[] = {{200, true}, {220, false}, {240, true}};
   for (std::size_t i = 0; i < 3; ++i) {
      const Draw& d = draws()[4 + i];
      float left = 1e9f, top = 1e9f;
      for (const auto& v : d.vertices) {
         left = std::min(left, v.x);
         top = std::min(top, v.y);
      }
      EXPECT_FLOAT_EQ(left, icons[i].x) << i;
      EXPECT_FLOAT_EQ(top, y) << i;
      EXPECT_EQ(d.state.texture0 != 0, icons[i].textured) << i;
      if (!icons[i].textured) {
         EXPECT_TRUE(sameColor(d.vertices[0].color, ColorI(255, 255, 255, 255)));
      }
   }
   EXPECT_EQ(text("return Bar.negDefenseIcon;"), "ui/buff");
   eval("Bar.bleedingIcon = \"\";");
   EXPECT_FALSE(b->getIcon(7));

   // The label: "64" in the profile's font, left of the meter.
   eval("Bar.drawStatusIcons = 0; Bar.drawTextLabel = 1;");
   frame(b);
   ASSERT_EQ(draws().size(), 5u); // the two glyphs after the quads
   EXPECT_EQ(draws()[4].vertices.size(), 8u);
   EXPECT_LT(draws()[4].vertices[0].x, 200.0f);
   EXPECT_GE(draws()[4].vertices[0].x, 102.0f);
}

TEST_F(GuiHealthBarTest, BlockingPulseShowsForFourFramesAndRestartsAtStepOne)
{
   character("Hero", 100000, 100000);
   GuiHealthBar* b = bar();
   eval("Bar.setControlObject(Hero); Bar.startBlockingPulse();");
   struct Step {
      float s;
      int alpha;
   };
   for (const Step st : {Step{0.25f, 63}, {0.5f, 127}, {1.0f, 255}, {0.5f, 127}}) {
      frame(b);
      ASSERT_EQ(draws().size(), 5u) << st.s;
      const Draw& p = draws()[4];
      EXPECT_EQ(p.state.blendMode, 2) << st.s;
      EXPECT_EQ(int(p.vertices[0].color.alpha), st.alpha);
      EXPECT_TRUE(corner(p, 0, 200 - 2 * st.s, 230 - st.s) && corner(p, 1, 200 - 2 * st.s, 250 + st.s) &&
                  corner(p, 2, 480 + 2 * st.s, 250 + st.s) && corner(p, 3, 500 + 2 * st.s, 230 - st.s));
   }
   frame(b);
   EXPECT_EQ(draws().size(), 4u) << "the pulse ends after four frames";
   EXPECT_EQ(b->getPulseStep(), 0);
   eval("Bar.startBlockingPulse();");
   frame(b);
   eval("Bar.startBlockingPulse();");
   frame(b);
   EXPECT_EQ(int(draws()[4].vertices[0].color.alpha), 63) << "a second call restarts at step 1";
}

TEST_F(GuiHealthBarTest, HitAreaEndsAfterTheMeterAndTheLabelAndResizeScalesTheMeter)
{
   Player* hero = character("Hero", 100, 100);
   GuiHealthBar* b = bar("drawTextLabel = 1;");
   eval("Bar.setControlObject(Hero);");
   // In the parent's space: the meter starts 100 in, is l100 long, then the label "100".
   const GFont* font = b->getControlProfile()->getFont();
   ASSERT_NE(font, nullptr);
   const float end = 100 + 100 + b->meterLength(100) + float(font->getTextWidth("100"));
   struct Case {
      float x, y;
      bool in;
   };
   for (const Case c : {Case{100, 200, true},
                        {99.5f, 220, false},
                        {end - 0.5f, 230, true},
                        {end + 0.5f, 230, false},
                        {150, 199, false},
                        {150, 259.5f, true},
                        {150, 260, false}})
      EXPECT_EQ(b->containsPoint(Point2F(c.x, c.y)), c.in) << c.x << " " << c.y;
   // The label counts the current hit points, not the shown ones.
   hero->changeHitPoints(5, false);
   const float five = end - float(font->getTextWidth("100")) + float(font->getTextWidth("5"));
   EXPECT_FALSE(b->containsPoint(Point2F(five + 0.5f, 230)));
   EXPECT_TRUE(b->containsPoint(Point2F(five - 0.5f, 230)));
   eval("Bar.drawTextLabel = 0;");
   EXPECT_FALSE(b->containsPoint(Point2F(five - 0.5f, 230)));

   // Twice as wide, half as high.
   eval("Bar.drawStatusIcons = 1; Bar.statusIconSpacing = 3; Bar.resize(100, 200, 800, 30);");
   EXPECT_EQ(text("return Bar.meterHeight SPC Bar.meterBorder SPC Bar.meterLengthMin;"), "10 4 100");
   EXPECT_EQ(text("return Bar.statusIconSize SPC Bar.statusIconSpacing;"), "64 16 6");
   // A negative exponent at a maximum of 1 would be infinitely long: the minimum.
   eval("Bar.meterLengthExp = -1;");
   EXPECT_FLOAT_EQ(b->meterLength(1), 100);
}

TEST_F(GuiHealthBarTest, MouseCallbacksAndTheAttackCursorThroughTheCanvas)
{
   character("Hero", 100, 100);
   bar();
   eval("Bar.setControlObject(Hero);"
        "new GuiCursor(HudAttackCursor) { hotSpot = \"1 1\"; };"
        "new GuiControl(PlayGui);"
        "function PlayGui::setAttackCursor(%this) { $cursorAsked++; return \"HudAttackCursor\"; }"
        "$log = \"\";"
        "function Bar::onMouseEnter(%this) { $log = $log @ \"enter \"; }"
        "function Bar::onMouseLeave(%this) { $log = $log @ \"leave \"; }"
        "function Bar::onMouseUp(%this) { $log = $log @ \"up \"; }");
   moveTo(150, 230);
   mouseButton(true);
   mouseButton(false);
   moveTo(900, 700);
   EXPECT_EQ(text("return $log;"), "enter up leave ");

   GuiCursor* cursor = nullptr;
   bool visible = false;
   named<GuiHealthBar>("Bar")->getCursor(cursor, visible, GuiEvent{});
   EXPECT_EQ(cursor, named<GuiCursor>("HudAttackCursor"));
   EXPECT_TRUE(visible);
   eval("function PlayGui::setAttackCursor(%this) { return \"NoSuchCursor\"; }");
   named<GuiHealthBar>("Bar")->getCursor(cursor, visible, GuiEvent{});
   EXPECT_EQ(cursor, nullptr);
}

} // namespace
