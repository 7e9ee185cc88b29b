// The splat and unveil controls frame by frame: the splat's jump and settling with one
// "onDoneSplat", a move during a splat, the unveil widening without touching the children,
// the accelerating wipe and its reset, and the non-positive times that complete on the first
// frame (and dt 0) with every geometry finite.
#include "screensFixture.h"

#include "game/screens/guiSplatCtrl.h"
#include "game/screens/guiUnveilChildCtrl.h"

#include <cmath>

namespace {

using namespace screenstest;

bool finite(const GuiControl* c)
{
   return std::isfinite(c->getPosition().x) && std::isfinite(c->getPosition().y) && std::isfinite(c->getExtent().x) &&
          std::isfinite(c->getExtent().y);
}

class GuiSplatUnveilTest : public ScreensTest {
protected:
   void SetUp() override
   {
      startScreens();
      eval("$splats = 0; function GuiSplatCtrl::onDoneSplat(%this) { $splats++; }");
   }
};

struct Geometry {
   float x, y, w, h;
};

void expectGeometry(const GuiControl* c, const Geometry& g, const std::string& label)
{
   EXPECT_TRUE(near2(c->getPosition(), g.x, g.y)) << label;
   EXPECT_TRUE(near2(c->getExtent(), g.w, g.h)) << label;
}

TEST_F(GuiSplatUnveilTest, SplatJumpsAboutItsCentreAndSettlesBackOnce)
{
   show("new GuiSplatCtrl(Big) { position = \"100 100\"; extent = \"100 100\"; scaleFactor = 2; };"
        "new GuiSplatCtrl(Small) { position = \"400 100\"; extent = \"100 100\"; scaleFactor = 0.5; };");
   auto* big = named<GuiSplatCtrl>("Big");
   auto* small = named<GuiSplatCtrl>("Small");
   big->advanceTime(0.1f); // following: the base is the control's geometry
   small->advanceTime(0.1f);
   eval("Big.splat(); Small.splat();");
   EXPECT_EQ(text("return Big.isSplatting();"), "1");
   expectGeometry(big, {50, 50, 200, 200}, "big start");
   expectGeometry(small, {425, 125, 50, 50}, "small start");
   const Geometry bigFrames[] = {
       {62.5f, 62.5f, 175, 175}, {75, 75, 150, 150}, {87.5f, 87.5f, 125, 125}, {100, 100, 100, 100}};
   for (int i = 0; i < 4; ++i) {
      big->advanceTime(0.125f);
      expectGeometry(big, bigFrames[i], "big frame " + std::to_string(i));
   }
   EXPECT_FALSE(big->isSplatting());
   EXPECT_EQ(text("return $splats;"), "1");
   // 0.5 grows by 0.5 per second: settled after one second.
   for (int i = 0; i < 3; ++i)
      small->advanceTime(0.25f);
   expectGeometry(small, {406.5f, 106.5f, 87, 87}, "small at 0.75 s"); // scale 0.875, whole units
   small->advanceTime(0.25f);
   expectGeometry(small, {400, 100, 100, 100}, "small settled");
   EXPECT_EQ(text("return $splats;"), "2");
   big->advanceTime(0.125f);
   EXPECT_EQ(text("return $splats;"), "2");

   // A move during a splat moves the point it settles on.
   eval("Big.splat();");
   big->moveTo(Point2F(300, 300));
   for (int i = 0; i < 4; ++i)
      big->advanceTime(0.125f);
   expectGeometry(big, {300, 300, 100, 100}, "moved");
}

TEST_F(GuiSplatUnveilTest, UnveilWidensWithoutTouchingItsChildrenAndWipeAccelerates)
{
   show("new GuiUnveilChildCtrl(Veil) { position = \"100 100\"; extent = \"200 100\"; wipeScale = 2;"
        "  new GuiControl(VeilChild) { position = \"10 10\"; extent = \"180 80\"; horizSizing = \"width\"; }; };");
   auto* veil = named<GuiUnveilChildCtrl>("Veil");
   auto* child = named("VeilChild");
   veil->advanceTime(0.1f);
   eval("Veil.prepareToUnveil();");
   expectGeometry(veil, {100, 100, 0, 100}, "prepared");
   veil->advanceTime(0.5f); // prepared: nothing
   expectGeometry(veil, {100, 100, 0, 100}, "still prepared");
   eval("Veil.unveil();");
   for (int i = 1; i <= 4; ++i) {
      veil->advanceTime(0.25f);
      expectGeometry(veil, {100, 100, 50.0f * float(i), 100}, "unveil " + std::to_string(i));
      expectGeometry(child, {10, 10, 180, 80}, "child " + std::to_string(i));
   }
   EXPECT_FALSE(veil->isUnveiling());

   // Wipe: 400 x 200 about the centre, speed up 30 % per frame, well within a second.
   eval("Veil.doWipe();");
   int frames = 0;
   while (veil->isWiping() && frames < 120) {
      veil->advanceTime(1.0f / 60.0f);
      ++frames;
   }
   EXPECT_TRUE(veil->isWipeDone());
   EXPECT_LT(frames, 20);
   EXPECT_GT(frames, 5);
   expectGeometry(veil, {0, 50, 400, 200}, "wiped");
   veil->advanceTime(0.1f); // wiped: the base stays frozen
   EXPECT_TRUE(near2(veil->getBaseExtent(), 200, 100));
   eval("Veil.resetAfterWipe();");
   expectGeometry(veil, {100, 100, 200, 100}, "reset");
   EXPECT_FALSE(veil->isWipeDone());
   // Following again.
   veil->setBounds(Point2F(50, 50), Point2F(300, 100));
   veil->advanceTime(0.1f);
   EXPECT_TRUE(near2(veil->getBaseExtent(), 300, 100));
}

TEST_F(GuiSplatUnveilTest, UnveilWithoutPreparationAndWipesDuringAnUnveilOrWithScaleOne)
{
   show("new GuiUnveilChildCtrl(Raw) { position = \"0 0\"; extent = \"200 100\"; };");
   auto* raw = named<GuiUnveilChildCtrl>("Raw");
   raw->advanceTime(0.1f);
   // The last rate, 1 unit a second before any preparation, from width 0.
   eval("Raw.unveil(); Raw.doWipe();");
   EXPECT_FALSE(raw->isWiping());
   raw->advanceTime(0.5f);
   expectGeometry(raw, {0, 0, 0.5f, 100}, "raw unveil");
   eval("Raw.prepareToUnveil(); Raw.unveil();"); // back to 200 per second from 0
   for (int i = 0; i < 4; ++i)
      raw->advanceTime(0.25f);
   expectGeometry(raw, {0, 0, 200, 100}, "unveiled");
   // Scale 1: the wipe ends on its first frame, at the base geometry.
   eval("Raw.doWipe();");
   raw->advanceTime(1.0f / 60.0f);
   EXPECT_TRUE(raw->isWipeDone());
   expectGeometry(raw, {0, 0, 200, 100}, "scale 1 wipe");
}

TEST_F(GuiSplatUnveilTest, NoTimeCompletesOnTheFirstFrameAndNoFrameTimeKeepsGeometryFinite)
{
   show("new GuiSplatCtrl(Snap) { position = \"100 100\"; extent = \"100 100\"; scaleFactor = 2; timeToSplat = 0; };"
        "new GuiSplatCtrl(Flat) { position = \"100 100\"; extent = \"100 100\"; scaleFactor = 0; };"
        "new GuiUnveilChildCtrl(Quick) { position = \"0 0\"; extent = \"200 100\"; timeToUnveil = 0; wipeTime = -1;"
        "  wipeScale = 2; };");
   auto* snap = named<GuiSplatCtrl>("Snap");
   auto* flat = named<GuiSplatCtrl>("Flat");
   auto* quick = named<GuiUnveilChildCtrl>("Quick");
   for (GuiControl* c : {static_cast<GuiControl*>(snap), static_cast<GuiControl*>(flat)})
      dynamic_cast<ITickable*>(c)->advanceTime(0.1f);
   quick->advanceTime(0.1f);
   eval("Snap.splat(); Flat.splat(); Quick.prepareToUnveil(); Quick.unveil();");
   // dt 0 first: still finite everywhere.
   snap->advanceTime(0.0f);
   flat->advanceTime(0.0f);
   quick->advanceTime(0.0f);
   for (const GuiControl* c :
        {static_cast<GuiControl*>(snap), static_cast<GuiControl*>(flat), static_cast<GuiControl*>(quick)})
      EXPECT_TRUE(finite(c)) << c->getName();
   EXPECT_FALSE(snap->isSplatting());
   EXPECT_FALSE(flat->isSplatting());
   EXPECT_EQ(text("return $splats;"), "2");
   expectGeometry(snap, {100, 100, 100, 100}, "snap");
   EXPECT_FALSE(quick->isUnveiling());
   expectGeometry(quick, {0, 0, 200, 100}, "quick unveil");
   quick->advanceTime(0.1f);
   eval("Quick.doWipe();");
   quick->advanceTime(1.0f / 60.0f);
   EXPECT_TRUE(quick->isWipeDone());
   EXPECT_TRUE(finite(quick));
   expectGeometry(quick, {-100, -50, 400, 200}, "quick wipe");

   // A splat frame of dt 0 with a real time changes nothing and stays finite.
   eval("Snap.timeToSplat = 1; Snap.splat();");
   snap->advanceTime(0.0f);
   EXPECT_TRUE(snap->isSplatting());
   expectGeometry(snap, {50, 50, 200, 200}, "dt 0");
}

} // namespace
