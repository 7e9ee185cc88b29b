// The movement zone by the fixed game clock (bounce, wrap, the three-point path, the automatic
// slide, seeded turbulence, restarts, parent-resize scaling, clipped drawing with culling
// off, a zero-size fold) and the shake control on the camera shake (within its amplitude,
// back at rest, its defaults).
#include "screensFixture.h"

#include "dgl/device/gfxDevice.h"
#include "game/screens/guiMovementZoneCtrl.h"
#include "game/screens/guiShakeCtrl.h"
#include "math/mRandom.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace screenstest;

class GuiMovementZoneCtrlTest : public ScreensTest {
protected:
   void SetUp() override { startScreens(); }
   // The first child's offset at game time ms after the zone's start.
   static Point2F offsetAt(GuiMovementZoneCtrl* zone, std::uint32_t ms)
   {
      at(ms);
      zone->updateOffset();
      return zone->foldOffset(zone->getZoneOffset(), *static_cast<GuiControl*>(zone->at(0)));
   }
};

TEST_F(GuiMovementZoneCtrlTest, DriftBouncesBetweenTheEdgesOrWrapsRound)
{
   show("new GuiMovementZoneCtrl(Bounce) { position = \"0 0\"; extent = \"200 50\"; direction = \"40 0\";"
        "  new GuiControl() { extent = \"100 50\"; }; };"
        "new GuiMovementZoneCtrl(Wrap) { position = \"0 100\"; extent = \"200 50\"; direction = \"40 0\"; wrap = 1;"
        "  new GuiControl() { extent = \"100 50\"; }; };");
   auto* bounce = named<GuiMovementZoneCtrl>("Bounce");
   auto* wrap = named<GuiMovementZoneCtrl>("Wrap");
   struct Case {
      std::uint32_t ms;
      float bounceX, wrapX;
   };
   for (const Case c : {Case{0, 0, -100},
                        {1250, 50, -50},
                        {2500, 100, 0},
                        {3750, 50, 50},
                        {5000, 0, 100},
                        {6250, 50, 150},
                        {7500, 100, -100},
                        {7525, 99, -99}}) {
      EXPECT_TRUE(near2(offsetAt(bounce, c.ms), c.bounceX, 0)) << c.ms;
      EXPECT_TRUE(near2(offsetAt(wrap, c.ms), c.wrapX, -50)) << c.ms;
   }
   // A child wider than the zone is not folded.
   eval("Bounce.getObject(0).extent = \"300 50\";");
   EXPECT_TRUE(near2(offsetAt(bounce, 6250), 250, 0));
}

TEST_F(GuiMovementZoneCtrlTest, PathPointsAutoSlideAndSetSlidePctClampAndStop)
{
   show("new GuiMovementZoneCtrl(Path) { extent = \"400 400\"; specificPoint0 = \"0 0\";"
        "  specificMidPoint = \"100 50\"; specificPoint1 = \"200 0\"; new GuiControl() { extent = \"10 10\"; }; };");
   auto* path = named<GuiMovementZoneCtrl>("Path");
   struct Case {
      const char* pct;
      float x, y;
   };
   for (const Case c : {Case{"0.25", 50, 25}, {"0.5", 100, 50}, {"0.75", 150, 25}, {"1.5", 200, 0}, {"-1", 0, 0}}) {
      eval(std::string("Path.setSlidePCT(") + c.pct + ");");
      EXPECT_TRUE(near2(offsetAt(path, 0), c.x, c.y)) << c.pct;
   }
   at(0);
   eval("Path.startAutoSlideTo(1000, 1);");
   EXPECT_TRUE(near2(offsetAt(path, 500), 100, 50));
   EXPECT_FLOAT_EQ(path->getPathPosition(), 0.5f);
   EXPECT_TRUE(near2(offsetAt(path, 3000), 200, 0));
   eval("Path.startAutoSlideTo(1000, 0);"); // from 1 at 3000
   EXPECT_TRUE(near2(offsetAt(path, 3250), 150, 25));
   eval("Path.setSlidePCT(0.5);");
   EXPECT_TRUE(near2(offsetAt(path, 3900), 100, 50));
}

TEST_F(GuiMovementZoneCtrlTest, TurbulenceComesFromTheSharedGeneratorInItsOrder)
{
   show("new GuiMovementZoneCtrl(Rough) { extent = \"400 400\"; turbulence = 1; turbulenceFreq = 100;"
        "  turbulenceFactor = \"10 20\"; new GuiControl() { extent = \"10 10\"; }; };");
   auto* rough = named<GuiMovementZoneCtrl>("Rough");
   MRandomLCG::shared().setSeed(77);
   MRandomLCG copy(77);
   // Not yet: the check fires only after more than 100 ms.
   EXPECT_TRUE(near2(offsetAt(rough, 100), 0, 0));
   const float r = float(copy.randI()) / 2147483648.0f;
   ASSERT_GE(r, 0.0f); // a probability of 0 always changes
   const float u1 = copy.randF(), u2 = copy.randF();
   const Point2F expected(10 * (2 * u1 - 1), 20 * (2 * u2 - 1));
   EXPECT_TRUE(near2(offsetAt(rough, 101), std::trunc(expected.x), std::trunc(expected.y)));
   EXPECT_TRUE(near2(rough->getTurbulenceOffset(), expected.x, expected.y, 1e-5f));
   // Kept on the frames between changes; a probability of 1 never changes it.
   eval("Rough.turbulenceProb = 1;");
   EXPECT_TRUE(near2(offsetAt(rough, 150), std::trunc(expected.x), std::trunc(expected.y)));
   EXPECT_TRUE(near2(offsetAt(rough, 900), std::trunc(expected.x), std::trunc(expected.y)));
}

TEST_F(GuiMovementZoneCtrlTest, RestartsScalesWithItsParentAndDrawsChildrenClippedWithCullingOff)
{
   show("new GuiControl(Holder) { extent = \"1280 800\";"
        "  new GuiMovementZoneCtrl(Zone) { position = \"100 100\"; extent = \"200 50\"; direction = \"40 0\";"
        "    horizSizing = \"width\"; specificPoint1 = \"0 0\";"
        "    new GuiControl(Piece) { profile = FillProfile; position = \"5 0\"; extent = \"100 50\"; }; }; };");
   auto* zone = named<GuiMovementZoneCtrl>("Zone");
   EXPECT_TRUE(near2(offsetAt(zone, 1250), 50, 0));
   at(1250);
   zone->setBounds(Point2F(100, 100), Point2F(200, 50));
   EXPECT_TRUE(near2(offsetAt(zone, 1250), 0, 0));
   EXPECT_TRUE(near2(offsetAt(zone, 2500), 50, 0));
   at(2500);
   eval("Zone.add(new GuiControl() { extent = \"10 10\"; visible = 0; });");
   EXPECT_TRUE(near2(offsetAt(zone, 2500), 0, 0));

   // Drawing: the child at the zone offset, clipped, culling off, the old mode back after.
   at(2500 + 1250);
   gfxSetCullMode(2);
   render(zone);
   ASSERT_FALSE(draws().empty());
   const Draw& fill = draws().back();
   float minX = 1e9f;
   for (const auto& v : fill.vertices)
      minX = std::min(minX, v.x);
   EXPECT_FLOAT_EQ(minX, 100 + 50 + 5);
   EXPECT_EQ(fill.state.cullMode, 0);
   EXPECT_EQ(gfxSetCullMode(0), 2);

   // The parent halves: speed and path x halve with "width" sizing.
   eval("Holder.resize(0, 0, 640, 800);");
   EXPECT_EQ(text("return Zone.direction;"), "20 0");
}

TEST_F(GuiMovementZoneCtrlTest, AZoneAndChildOfNoSizeLeaveTheOffsetUnfolded)
{
   show("new GuiMovementZoneCtrl(Flat) { minExtent = \"0 0\"; extent = \"0 0\"; direction = \"40 30\"; wrap = 1;"
        "  new GuiControl() { minExtent = \"0 0\"; extent = \"0 0\"; }; };");
   auto* flat = named<GuiMovementZoneCtrl>("Flat");
   ASSERT_TRUE(near2(flat->getExtent(), 0, 0));
   const Point2F o = offsetAt(flat, 1000);
   EXPECT_TRUE(std::isfinite(o.x) && std::isfinite(o.y));
   EXPECT_TRUE(near2(o, 40, 30));
   eval("Flat.wrap = 0;");
   EXPECT_TRUE(near2(offsetAt(flat, 1000), 40, 30));
   render(flat);
}

class GuiShakeCtrlTest : public ScreensTest {
protected:
   void SetUp() override { startScreens(); }
};

TEST_F(GuiShakeCtrlTest, ShakesWithinItsAmplitudeAndComesBackToRest)
{
   show("new GuiShakeCtrl(Shaker) { position = \"200 100\"; extent = \"50 50\"; shakeDuration = 1;"
        "  shakeAmplitude = 10; shakeFrequency = 3; shakeFalloff = 0; };"
        "new GuiShakeCtrl(Plain) { position = \"10 10\"; };");
   auto* shaker = named<GuiShakeCtrl>("Shaker");
   eval("Shaker.shake();");
   EXPECT_EQ(text("return Shaker.isShaking();"), "1");
   float largest = 0;
   int frames = 0;
   while (shaker->isShaking() && frames < 200) {
      shaker->advanceTime(1.0f / 64.0f);
      ++frames;
      const Point2F d = shaker->getPosition() - Point2F(200, 100);
      EXPECT_LE(std::fabs(d.x), 10.0f);
      EXPECT_LE(std::fabs(d.y), 10.0f);
      EXPECT_EQ(d.x, std::trunc(d.x));
      largest = std::max({largest, std::fabs(d.x), std::fabs(d.y)});
      if (frames == 32) {
         eval("Shaker.shake();"); // ignored while it runs
         EXPECT_TRUE(near2(shaker->getRestPosition(), 200, 100));
         EXPECT_EQ(text("return Shaker.shakeTimer();"), "0.5");
      }
   }
   EXPECT_EQ(frames, 64);
   EXPECT_GE(largest, 9.0f); // no falloff: the full amplitude is reached
   EXPECT_TRUE(near2(shaker->getPosition(), 200, 100));
   EXPECT_EQ(text("return Shaker.getDuration();"), "1");

   // Unset fields: the shake model's own values, so it shakes by nothing and ends in 1 s.
   EXPECT_EQ(
       text("return Plain.shakeDuration SPC Plain.shakeAmplitude SPC Plain.shakeFrequency SPC Plain.shakeFalloff;"),
       "1 0 0 10");
   auto* plain = named<GuiShakeCtrl>("Plain");
   eval("Plain.shake();");
   for (int i = 0; i < 64; ++i) {
      plain->advanceTime(1.0f / 64.0f);
      EXPECT_TRUE(near2(plain->getPosition(), 10, 10));
   }
   EXPECT_FALSE(plain->isShaking());
}

} // namespace
