// The appearance view on bodies the shape tool makes: loading and its errors, imported
// sequence slots, the walk-in and its lights, part animations, the orbit camera and the face
// set that faces the camera.
#include "appearanceFixture.h"

#include "math/mRandom.h"
#include "support/consoleCapture.h"
#include "ts/tsShapeInstance.h"

#include <cmath>

using namespace appearancetest;

namespace {

// Drives a GuiCrapTSCtrl through the script object Crap, the mouse and drawn frames, and reads the
// results back from its CrapSetup, shape instance, lights and camera. startView comes first and
// takes extra field settings and, for the import case, files. The model is not animated until
// beginWalkIn. frameAt takes a time in milliseconds that counts up through a test, so the gaps
// between calls are what move sequences and countdowns. A variant index of -1 stands for a part
// that shows nothing.
class GuiCrapTSCtrlTest : public AppearanceTest {};

TEST_F(GuiCrapTSCtrlTest, WakingLoadsTheFirstBodyRandomisedAndHidesTheFirstFaceSet)
{
   startView();
   ASSERT_NE(view->getShapeInstance(), nullptr);
   EXPECT_EQ(Con::getIntVariable("$randomized"), 1);
   const CrapSetup& setup = view->getCrapSetup();
   EXPECT_EQ(setup.getPartCount(), 14);
   // The pivot node is handed to the callback, which shows one face set as the model animates.
   const std::int32_t pivot = view->getShapeInstance()->getShape()->findNode("hairPivot");
   EXPECT_EQ(view->getShapeInstance()->getNodeHandling(pivot), std::uint32_t(TSShapeInstance::NodeCallback));
   EXPECT_NE(setup.getSelectedVariantIndex("hair"), -1);
   for (int f = 0; f < 4; ++f)
      EXPECT_STRNE(view->getFaceName(f), "") << f;
   EXPECT_FALSE(view->isAnimating());
   frameAt(16); // not animating: nothing drawn, the face untouched
   eval("Crap.beginWalkIn();");
   frameAt(32);
   // Comparing the two hidden flags with NE is an exclusive or: it fails when both sets of a
   // feature show and also when both are hidden. Which set shows depends on where the camera
   // stands, so that is left to the face set test below.
   for (int f = 0; f < 4; ++f) {
      const bool firstHidden = setup.getSelectedVariantIndex(GuiCrapTSCtrl::kFaceParts[f]) == -1;
      const bool secondHidden = setup.getSelectedVariantIndex(GuiCrapTSCtrl::kSecondFaceParts[f]) == -1;
      EXPECT_NE(firstHidden, secondHidden) << f;
   }
}

TEST_F(GuiCrapTSCtrlTest, AMissingBodyKeepsThePreviousModel)
{
   startView();
   TSShapeInstance* before = view->getShapeInstance();
   TestSupport::ConsoleCapture capture;
   eval("Crap.bodyType = \"female1\"; Crap.newCrapBodyType();");
   EXPECT_TRUE(capture.containsLine(Con::ConsoleLogLevel::Error, "Can not create CRaP shape!"));
   EXPECT_EQ(view->getShapeInstance(), before);
   eval("Crap.releaseModels();");
   EXPECT_EQ(view->getShapeInstance(), nullptr);
   frameAt(100); // draws nothing, and does not fail
   eval("Crap.bodyType = \"male1\"; Crap.newCrapBodyType();");
   ASSERT_NE(view->getShapeInstance(), nullptr);
   // Without randomising the remembered look comes back: no script call.
   EXPECT_EQ(Con::getIntVariable("$randomized"), 1);
}

TEST_F(GuiCrapTSCtrlTest, SequencesMissingFromTheModelAreImportedPerSlot)
{
   const std::unique_ptr<TSShape> sequences = buildShape(
       "node root -\nnode hairPivot root\nsequence waveHands 2 0.5\nkey root 0 rot 0 0 1 0\nkey root 1 rot 0 0 1 5\n");
   const std::vector<std::uint8_t> image = sequences->write(TSShape::kCurrentVersion, true);
   // A slot's animation name is the end of a file name: _wave.dsq is found as maleSkinny_wave.dsq
   // in the body's folder. Slot 3 gets such a file, while slot 4 names one that is not there.
   startView("animationNames[3] = \"_wave.dsq\"; "
             "animationSequenceNames[3] = \"waveHands\"; animationNames[4] = \"_missing.dsq\"; "
             "animationSequenceNames[4] = \"kick\";",
             {{"art/crapImport/maleSkinnyCrAP/maleSkinny_wave.dsq", Bytes(image.begin(), image.end())}},
             "art/crapImport");
   const TSShape& shape = *view->getShapeInstance()->getShape();
   EXPECT_GE(shape.findSequence("waveHands"), 0);
   EXPECT_LT(shape.findSequence("kick"), 0); // a file that does not open is skipped
}

TEST_F(GuiCrapTSCtrlTest, TheWalkInFadesTheLightsUpThenTheDefaultAnimationFollows)
{
   startView();
   frameAt(0);
   EXPECT_EQ(sequenceName(), "idle");
   eval("Crap.beginWalkIn();");
   EXPECT_TRUE(view->isAnimating());
   EXPECT_EQ(sequenceName(), "walkin");
   struct Step {
      std::uint32_t ms;
      float k;
   };
   // The brightness is sin(π/2 × position) over a walk-in of 1000 ms. At 500 ms the position is
   // 0.5 and sin(π/4) is about 0.707, so the key light's blue is 0.85 × 0.707 = 0.601. The ends
   // give 0 and 1.
   for (const Step& s : {Step{0, 0.0f}, Step{500, std::sin(0.25f * 3.14159265f)}, Step{1000, 1.0f}}) {
      // The colours follow the position the previous frame left: draw twice.
      frameAt(s.ms);
      frameAt(s.ms);
      const ColorF& key = view->getKeyLight().color;
      const ColorF& fill = view->getFillLight().color;
      EXPECT_NEAR(key.red, s.k, 1e-3f) << s.ms;
      EXPECT_NEAR(key.blue, 0.85f * s.k, 1e-3f) << s.ms;
      EXPECT_NEAR(fill.green, 0.8f * s.k, 1e-3f) << s.ms;
      EXPECT_NEAR(fill.alpha, 0.68f * s.k, 1e-3f) << s.ms;
   }
   // The one-shot walk-in reached its end: the default slot plays at the next frame, lit fully.
   frameAt(1016);
   EXPECT_EQ(sequenceName(), "idle");
   EXPECT_NEAR(view->getKeyLight().color.red, 1.0f, 1e-6f);
}

TEST_F(GuiCrapTSCtrlTest, AMissingWalkInSaysSoAndStillAnimates)
{
   startView("animationSequenceNames[7] = \"strut\";");
   TestSupport::ConsoleCapture capture;
   eval("Crap.beginWalkIn();");
   EXPECT_TRUE(capture.containsLine(Con::ConsoleLogLevel::Error, "Unable to find Walkin animation sequence"));
   EXPECT_TRUE(view->isAnimating());
   frameAt(16);
   EXPECT_EQ(sequenceName(), "idle");
}

struct ChanceCase {
   // The cases use 1 and 0, which settle the outcome whatever the random generator gives.
   float prob;
   bool plays;
};

class PartAnimationTest : public AppearanceTest, public ::testing::WithParamInterface<ChanceCase> {};

// The times form one line: the walk-in has ended by 1100, the part changes before the frame at
// 1132, and a scheduled animation is due 300 ms after that. At 1332 there are 100 ms left, and by
// 1632 the countdown has run out.
TEST_P(PartAnimationTest, ChangingThePartSchedulesItsAnimationByChance)
{
   const ChanceCase c = GetParam();
   startView("animationDelay = 300; animationProb = " + std::to_string(c.prob) + "; minCameraZoom = -5;");
   eval("Crap.beginWalkIn();");
   frameAt(0);
   frameAt(1100); // the walk-in ends
   frameAt(1116);
   ASSERT_EQ(sequenceName(), "idle");
   eval("Crap.cameraZoom = -1; Crap.currentPart = \"hair\";");
   frameAt(1132);
   // The change zooms back to 0; the walk-in's hold stays when nothing is scheduled.
   EXPECT_EQ(view->getCameraZoom(), 0.0f);
   // A scheduled part replaces the countdown with the delay of 300, not yet reduced by this frame.
   // Otherwise the large hold value goes on falling and has lost the 1132 ms drawn since the frame
   // at 0.
   EXPECT_EQ(view->getIdleCountdown(), c.plays ? 300 : 268435455 - 1132);
   frameAt(1332); // 200 ms: not yet
   EXPECT_EQ(sequenceName(), "idle");
   frameAt(1632); // 300 ms more: due
   EXPECT_EQ(sequenceName(), c.plays ? "hairTwirl" : "idle");
   if (c.plays) {
      EXPECT_EQ(view->getIdleCountdown(), -1);
      frameAt(2300); // the one-shot ended: back to the default slot
      frameAt(2316);
      EXPECT_EQ(sequenceName(), "idle");
   }
}

INSTANTIATE_TEST_SUITE_P(Chances, PartAnimationTest, ::testing::Values(ChanceCase{1.0f, true}, ChanceCase{0.0f, false}));

TEST_F(GuiCrapTSCtrlTest, DragsTurnAndZoomWithinTheBoundsAndSpeedsApplyEveryFrame)
{
   startView("minCameraZoom = -2; maxCameraZoom = 1.5;");
   const float yaw0 = view->getCameraYaw();
   moveTo(300, 300);
   mouseButton(true);
   moveTo(350, 300);
   EXPECT_NEAR(view->getCameraYaw() - yaw0, 1.0f, 1e-5f);
   moveTo(350, 350);
   // Turning and zooming both go by 0.02 a pixel, so 50 pixels give 1.0. The 100 pixels down that
   // follow would lead to 3.0 without the bound of 1.5.
   EXPECT_NEAR(view->getCameraZoom(), 1.0f, 1e-5f);
   moveTo(350, 450); // two more units: held at the bound
   EXPECT_NEAR(view->getCameraZoom(), 1.5f, 1e-5f);
   mouseButton(false);
   moveTo(400, 450); // no button: no drag
   EXPECT_NEAR(view->getCameraYaw() - yaw0, 1.0f, 1e-5f);

   eval("Crap.cameraZoom = 0; Crap.setZoom(-1); Crap.setRotation(2);");
   EXPECT_NEAR(view->getRotationSpeed(), 0.6f * 8.0f * 0.15f, 1e-6f);
   const float yaw1 = view->getCameraYaw();
   // Sets the speed directly, in place of what setZoom(-1) gave. The three frames then move the
   // zoom by -0.12 each, which gives -0.36 and stays inside the bound of -2.
   view->setZoomSpeed(-1.0f);
   for (std::uint32_t f = 1; f <= 3; ++f)
      frameAt(f * 16);
   EXPECT_NEAR(view->getCameraZoom(), -0.36f, 1e-5f);
   EXPECT_NEAR(view->getCameraYaw() - yaw1, 3 * 0.72f, 1e-4f);
}

TEST_F(GuiCrapTSCtrlTest, MouseMovesReachTheScriptWithoutArguments)
{
   startView();
   // Beside covers x from 700 to 800, which gives the mouse a place to go when it leaves the view.
   // The callbacks print their first argument, so empty brackets show that none came.
   eval("new GuiControl(Beside) { position = \"700 0\"; extent = \"100 100\"; }; Screen.add(Beside);"
        "$calls = \"\";"
        "function Crap::onMouseEnter(%this, %a) { $calls = $calls @ \"enter(\" @ %a @ \") \"; }"
        "function Crap::onMouseMove(%this, %a) { $calls = $calls @ \"move(\" @ %a @ \") \"; }"
        "function Crap::onMouseLeave(%this, %a) { $calls = $calls @ \"leave(\" @ %a @ \") \"; }");
   moveTo(750, 50);
   eval("$calls = \"\";");
   moveTo(100, 100);
   moveTo(120, 100);
   moveTo(750, 50);
   // Entering yields both an enter and a move for the one mouse event.
   EXPECT_EQ(evalText("return $calls;"), "enter() move() move() leave() ");
}

TEST_F(GuiCrapTSCtrlTest, WithBothZoomBoundsZeroDraggingOnlyTurns)
{
   startView();
   moveTo(100, 100);
   mouseButton(true);
   moveTo(150, 200);
   mouseButton(false);
   EXPECT_EQ(view->getCameraZoom(), 0.0f);
}

TEST_F(GuiCrapTSCtrlTest, TheFaceSetFacingTheCameraShowsTheRememberedFeatures)
{
   startView("targetOffsets[6] = 0; cameraOffsets[6] = \"0 3 1.5\"; pivotAngle = 30;");
   eval("Crap.beginWalkIn();");
   bool seen[2][2] = {};
   std::uint32_t ms = 0;
   // One yaw from each quarter turn: π/2, π and 3π/2 lie between them. With the target offset at 0
   // the camera circles the origin, so the signs of x and y tell the quarter.
   for (float yaw : {0.5f, 2.0f, 3.6f, 5.3f}) {
      SCOPED_TRACE(yaw);
      // A body load starts the camera from the field's yaw.
      eval("Crap.cameraRotationZ = " + std::to_string(yaw) + "; Crap.newCrapBodyType(); Crap.setNextEyeType();");
      const std::string eyes = view->getFaceName(1);
      ASSERT_FALSE(eyes.empty());
      frameAt(ms += 16);
      const Point3F& p = view->getCameraPosition();
      seen[p.x >= 0.0f][p.y >= 0.0f] = true;
      // The first set shows where x and y have the same sign, (+, +) or (-, -), and the second set
      // in the other two quarters.
      const bool first = (p.x >= 0.0f) == (p.y >= 0.0f);
      const CrapSetup& setup = view->getCrapSetup();
      const char* showing = first ? "eyes" : "eyes1";
      const char* hidden = first ? "eyes1" : "eyes";
      // The name can be null when nothing is selected, and a std::string must not be built from
      // null.
      const char* selected = setup.getSelectedVariantName(showing);
      EXPECT_EQ(std::string(selected ? selected : "(none)"), eyes);
      EXPECT_EQ(setup.getSelectedVariantIndex(hidden), -1);
      EXPECT_TRUE(shown((std::string(showing) + "_" + eyes).c_str()));
   }
   for (auto& row : seen)
      for (bool quadrant : row)
         EXPECT_TRUE(quadrant);
}

TEST_F(GuiCrapTSCtrlTest, ThePivotTurnsByTheAngleOneWayOrTheOther)
{
   startView("targetOffsets[6] = 0; cameraOffsets[6] = \"0 3 1.5\"; pivotAngle = 30;");
   eval("Crap.beginWalkIn();");
   // The walk-in keys only the root: the pivot's own turn is the callback's.
   float turn[2] = {};
   int side[2] = {};
   std::uint32_t ms = 0;
   for (int i = 0; i < 2; ++i) {
      // 0.5 and 2.0 lie in neighbouring quarters, so they fall on different sides of the rule for
      // the face sets.
      eval(std::string("Crap.cameraRotationZ = ") + (i == 0 ? "0.5" : "2.0") + "; Crap.newCrapBodyType();");
      frameAt(ms += 16);
      const std::int32_t pivot = view->getShapeInstance()->getShape()->findNode("hairPivot");
      MatrixF m;
      ASSERT_TRUE(view->getShapeInstance()->getNodeTransform(m, pivot));
      const Point3F x = m.getColumn(0);
      turn[i] = std::atan2(x.y, x.x);
      const Point3F& p = view->getCameraPosition();
      side[i] = (p.x >= 0.0f) == (p.y >= 0.0f) ? -1 : 1;
   }
   ASSERT_NE(side[0], side[1]);
   // 30° is about 0.5236 radians. Which side turns which way is left open: the next check asks
   // just for opposite turns.
   EXPECT_NEAR(std::fabs(turn[0]), 30.0f * 3.14159265f / 180.0f, 1e-3f);
   EXPECT_NEAR(turn[0], -turn[1], 1e-4f);
}

} // namespace
