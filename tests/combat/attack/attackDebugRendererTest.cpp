// The attack debug renderer: the outlines the arc and area attacks build, the renderer shown by
// a trigger and ghosted over the loopback connection (points, colour, box, scene entry), one
// render image a traversal and one triangle list through the GL recorder.
#include "combat/combatFixture.h"

#include "combat/attack/attackDebugRenderer.h"
#include "combat/attack/attackKinds.h"
#include "core/frameAllocator.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "game/recordingQueue.h"

#include <cmath>

using namespace CombatFixtures;

namespace {

// Places the striker at (2, 3, 1) and the orc at (5, 7), so the orc lies at (3, 4) in the
// renderer's frame; the expected outline points build on that offset.
class DebugOutline : public CombatTest {
protected:
   void SetUp() override
   {
      CombatTest::SetUp();
      mGL = std::make_unique<GfxGLRecorder>();
      gfxResetDevice();
      gfxResetResources();
      FrameAllocator::init();
      mStriker = fighter("Striker", 2, 3);
      MatrixF at;
      at.setPosition(Point3F(2, 3, 1));
      mStriker->setWorldTransform(at);
      mOrc = fighter("Orc", 5, 7);
      mOrc->mHitPoints = 10;
      // The fighters must exist by now, because the script adds them to the parties by name.
      run("new Party(Heroes); new Party(Foes); new CombatDirector(Director); Director.setParties(Heroes, Foes);"
          "Heroes.addMember(Striker); Foes.addMember(Orc);"
          "new ArcAttack(Sweep); new AreaAttack(Blast) { radius = 4; }; new PartyAttack(Storm);");
      Sim::findObject("Sweep", mSweep);
      Sim::findObject("Blast", mBlast);
   }
   // The base fixture goes first, while the graphics state and frame allocator still exist; the
   // recorder goes last, so it outlives the resource and device resets.
   void TearDown() override
   {
      CombatTest::TearDown();
      gfxResetResources();
      gfxResetDevice();
      FrameAllocator::destroy();
      mGL.reset();
   }
   static void expectNear(const Point3F& got, const Point3F& want, const std::string& what)
   {
      EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
      EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
      EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
   }
   std::unique_ptr<GfxGLRecorder> mGL;
   // The fixture does not delete the objects behind these raw pointers; of its own members it owns
   // just the recorder.
   Player* mStriker = nullptr;
   Player* mOrc = nullptr;
   ArcAttack* mSweep = nullptr;
   AreaAttack* mBlast = nullptr;
};

TEST_F(DebugOutline, ArcAndAreaOutlinesInTheRenderersFrame)
{
   std::vector<Point3F> points;
   mSweep->buildDebugShape(points, mStriker);
   EXPECT_TRUE(points.empty()) << "an arc needs a targeted character";
   run("Sweep.setTargetPosition(Orc);");
   mSweep->buildDebugShape(points, mStriker);
   // Ten triangles of three points each.
   ASSERT_EQ(points.size(), 30u);
   // Swapping the usual atan2 arguments measures the heading from +Y towards +X, which is why x
   // takes the sine and y the cosine below. Ten steps of 0.2 cover two radians, one on each side
   // of the heading.
   const float start = std::atan2(3.0f, 4.0f) - 1.0f; // heading to the orc, less the half-angle
   for (int k = 0; k < 10; ++k) {
      const float a = start + 0.2f * float(k);
      const float b = a + 0.2f;
      const std::string tri = "arc triangle " + std::to_string(k);
      expectNear(points[3 * k], Point3F(0, 0, 0.5f), tri);
      // The far edge is listed before the near one, so the check fixes the winding as well as the
      // shape.
      expectNear(points[3 * k + 1], Point3F(20 * std::sin(b), 20 * std::cos(b), 0.5f), tri);
      expectNear(points[3 * k + 2], Point3F(20 * std::sin(a), 20 * std::cos(a), 0.5f), tri);
   }

   // The arc's 30 points must go first, or the emptiness check could fail on leftovers.
   points.clear();
   mBlast->buildDebugShape(points, mStriker);
   EXPECT_TRUE(points.empty()) << "an area needs a character target";
   // Setting the position alone is not enough: the trigger gathers the targets, here the orc
   // standing at the centre of the blast.
   run("Blast.setTargetPositionWithPosition(\"5 7 0\"); Blast.attackTrigger(Striker, Foes, 0);");
   ASSERT_EQ(mBlast->getTargetCount(), 1u);
   mBlast->buildDebugShape(points, mStriker);
   ASSERT_EQ(points.size(), 54u);
   for (int k = 0; k < 18; ++k) {
      // The step is 2 * pi / 18, or 20 degrees, so 18 triangles close the circle and give 54
      // points. Unlike the arc, these angles start at +X.
      const float a = float(k) * 0.34906587f;
      const float b = float(k + 1) * 0.34906587f;
      const std::string tri = "area triangle " + std::to_string(k);
      expectNear(points[3 * k], Point3F(3, 4, 0.5f), tri);
      expectNear(points[3 * k + 1], Point3F(4 * std::cos(a) + 3, 4 * std::sin(a) + 4, 0.5f), tri);
      expectNear(points[3 * k + 2], Point3F(4 * std::cos(b) + 3, 4 * std::sin(b) + 4, 0.5f), tri);
   }
   points.clear();
   Attack* storm = nullptr;
   ASSERT_TRUE(Sim::findObject("Storm", storm));
   run("Storm.attackTrigger(Striker, Foes, 0);");
   storm->buildDebugShape(points, mStriker);
   EXPECT_TRUE(points.empty()) << "other kinds draw nothing";
}

TEST_F(DebugOutline, TheTriggerShowsItAndTheGhostDrawsIt)
{
   // The connection must be ghosting before pump can carry the renderer to the client.
   connectClient();
   mServer->activateGhosting();
   run("new AttackDebugRenderer(Outline);");
   AttackDebugRenderer* server = nullptr;
   ASSERT_TRUE(Sim::findObject("Outline", server));
   // The mask keeps three required bits, so further type bits do not fail the check.
   EXPECT_EQ(server->getType() & 0x5000001u, 0x5000001u);
   EXPECT_TRUE(server->isScopeAlways() && server->isGhostable());
   EXPECT_EQ(eval("return Outline.ObjColor;"), "255 0 0 255");
   pump(4);
   auto* ghost = dynamic_cast<AttackDebugRenderer*>(mClient->getGhostObject(mServer->findGhostIndex(server)));
   ASSERT_NE(ghost, nullptr);
   // The ghost already exists on the client but stays out of the scene until a trigger shows the
   // server object.
   EXPECT_FALSE(ghost->isVisible());
   EXPECT_FALSE(ghost->isInScene());

   // The attack's switch can stop the outline; without a party the trigger still shows one
   // (empty here: the area has no target yet).
   run("Blast.debugRenderingOn = false; Blast.setTargetPositionWithPosition(\"5 7 0\");"
       "Blast.attackTrigger(Striker, Foes, 0, 0, Outline);");
   EXPECT_FALSE(server->isVisible());
   run("Blast.debugRenderingOn = true; Blast.setTargetPositionWithPosition(\"5 7 0\");"
       "Blast.attackTrigger(Striker, NoParty, 0, 0, Outline);");
   EXPECT_TRUE(server->isVisible());
   EXPECT_TRUE(server->getPoints().empty());
   run("Blast.attackTrigger(Striker, Foes, 0, 0, Outline);");
   EXPECT_TRUE(server->isVisible());
   EXPECT_EQ(server->getPoints().size(), 54u);
   // The renderer takes the striker's position, which makes the points relative to the striker.
   EXPECT_EQ(server->getTransform().getPosition(), Point3F(2, 3, 1));
   pump(4);
   EXPECT_TRUE(ghost->isVisible());
   EXPECT_TRUE(ghost->isInScene());
   EXPECT_EQ(ghost->getPoints(), server->getPoints());
   EXPECT_EQ(ghost->getTransform().getPosition(), Point3F(2, 3, 1));
   EXPECT_NEAR(ghost->getObjBox().minExtents.x, 3 - 4, 1e-4f);
   // The box fits the vertices, not the ideal circle. None falls at 90 degrees; the highest are at
   // 80 and 100, so the top is about 7.94 rather than 8. The left edge does have a vertex, at 180
   // degrees.
   EXPECT_NEAR(ghost->getObjBox().maxExtents.y, 4 + 4 * std::sin(0.34906587f * 4), 1e-3f);
   EXPECT_EQ(ghost->getObjBox().minExtents.z, 0.5f);

   // An inspector edit sends the colour.
   run("Outline.ObjColor = \"0 255 0 128\";");
   server->onInspectApplied();
   pump(4);
   // Green and alpha both differ from the default 255 0 0 255, so a stale colour cannot pass.
   EXPECT_EQ(ghost->mColor.green, 255);
   EXPECT_EQ(ghost->mColor.alpha, 128);

   // One image of sort kind 2 a traversal; one triangle list in the colour, alpha 255.
   RecordingQueue queue;
   queue.key = 7;
   ghost->prepRenderImage(queue, 7);
   // The repeated key 7 marks the same traversal, so this call must add no second image.
   ghost->prepRenderImage(queue, 7);
   ASSERT_EQ(queue.images.size(), 1u);
   EXPECT_EQ(queue.images[0].sortKind, 2);
   // Taken by value, since a reference would follow any change made by the draw and the later
   // comparison would always succeed.
   const MatrixF worldBefore = *gfxGetMatrixRef(kGfxWorld);
   // Earlier GL calls are dropped so that the count covers this draw alone.
   mGL->clear();
   ghost->renderObject(queue.images[0]);
   const std::vector<GfxGLCall> draws = mGL->named("glDrawArrays");
   ASSERT_EQ(draws.size(), 1u) << mGL->dump();
   EXPECT_EQ(draws[0].args, (std::vector<double>{4, 0, 54})); // GL_TRIANGLES
   EXPECT_EQ(*gfxGetMatrixRef(kGfxWorld), worldBefore) << "the matrices are popped";

   // A renderer shown before its ghost exists: the ghost enters the scene once added.
   run("new AttackDebugRenderer(Early); Blast.attackTrigger(Striker, Foes, 0, 0, Early);");
   AttackDebugRenderer* early = nullptr;
   ASSERT_TRUE(Sim::findObject("Early", early));
   pump(4);
   auto* earlyGhost = dynamic_cast<AttackDebugRenderer*>(mClient->getGhostObject(mServer->findGhostIndex(early)));
   ASSERT_NE(earlyGhost, nullptr);
   EXPECT_TRUE(earlyGhost->isVisible());
   EXPECT_TRUE(earlyGhost->isInScene());

   // Removal hides it on both sides.
   SimObjectPtr<SimObject> ghostRef(ghost);
   // The raw ghost and server pointers must not be used once the deletion has gone through. The
   // SimObjectPtr taken beforehand is cleared when its object dies, so it can still be tested.
   run("Outline.delete();");
   pump(4);
   EXPECT_TRUE(ghostRef.isNull()) << "the ghost went with its server object";
}

} // namespace
