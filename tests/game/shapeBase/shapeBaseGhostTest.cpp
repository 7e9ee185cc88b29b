// Shape objects over a real loopback connection: the ghost format, what the client copy does
// with it, the field of view and the connection's view queries.
#include "shapeBaseFixture.h"

#include "game/world/contextDatablock.h"
#include "net/bitStream.h"
#include "sim/sceneContainer.h"

using namespace ShapeBaseFixtures;

namespace {

// Runs a server shape and its client ghost in one process over a loopback connection, and compares
// the two after changes on either side. A test changes the server object, calls pump to let
// packets travel, then reads the ghost; without pump the ghost keeps its old values. Writing to
// the ghost directly serves to show what the client refuses, keeps or does silently. The field of
// view and camera tests use the same pair, but mostly query the server object or its connection.
class ShapeGhosts : public ShapeBaseTest {
protected:
   void SetUp() override
   {
      ShapeBaseTest::SetUp();
      connectClient();
      mServer->activateGhosting();
      mBox = makeGhosted("Crate", "Box");
      // The ghost exists only after the connection has exchanged packets, so the lookup must come
      // after this.
      pump(4);
      mGhost = ghostOf(mBox);
      ASSERT_NE(mGhost, nullptr);
   }
   static ShapeBase* makeGhosted(const char* dataBlock, const char* name)
   {
      auto* object = new ShapeBase;
      object->writeField(StringTable::insert("dataBlock"), nullptr, dataBlock);
      // Keeps the object in scope for the connection wherever it stands. It is set before
      // registration, which is why make() isn't used here.
      object->setScopeAlways(true);
      EXPECT_TRUE(object->registerObjectWithName(name));
      Sim::getRootGroup()->addObject(object);
      return object;
   }
   ShapeBase* ghostOf(ShapeBase* server)
   {
      // Server and client know the object by the same ghost index, so the server's index finds the
      // client's copy. The cast gives null if there is no ShapeBase under it.
      return dynamic_cast<ShapeBase*>(mClient->getGhostObject(mServer->findGhostIndex(server)));
   }
   ShapeBase* mBox = nullptr;
   ShapeBase* mGhost = nullptr;
};

TEST_F(ShapeGhosts, EveryPartReachesTheGhostWithFullWidthValues)
{
   // Sizes are chosen to show a field packed too narrow: 2000, 1500 and 1100 need 11 bits, 123456
   // needs 17, and 200 doesn't fit in a signed byte.
   mBox->mBaseHitPoints = 2000;
   mBox->changeHitPoints(1500, false);
   mBox->mHPMaxBonus = 1100;
   mBox->mXP = 123456;
   mBox->mLevel = 200;
   // Negative, so the sign has to survive the trip as well.
   mBox->setPendingDamage(-7, 0, 0);
   mBox->mCriticalHitTaken = true;
   mBox->mRangedAttackProtected = true;
   // "open" is sequence 0 and lasts 0.1 s. The fade runs for 500 ms without delay, toward
   // invisible.
   run("Box.playThread(1, \"open\"); Box.setShapeName(\"Lid\"); Box.setSkinName(\"oak\"); Box.toggleRenderSkeleton();"
       "Box.startFade(500, 0, true);");
   pump(4);
   EXPECT_EQ(mGhost->getHitPoints(), 1500);
   EXPECT_EQ(mGhost->mBaseHitPoints, 2000);
   EXPECT_EQ(mGhost->mHPMaxBonus, 1100);
   EXPECT_EQ(mGhost->mXP, 123456);
   EXPECT_EQ(mGhost->mLevel, 200);
   EXPECT_EQ(mGhost->mPendingDamage, -7);
   EXPECT_TRUE(mGhost->mCriticalHitTaken);
   EXPECT_FALSE(mGhost->mMeleeAttackProtected);
   EXPECT_TRUE(mGhost->mRangedAttackProtected);
   EXPECT_EQ(mGhost->getScriptThread(1).sequence, 0);
   EXPECT_EQ(mGhost->getScriptThread(1).state, std::uint32_t(ShapeBase::Play));
   ASSERT_NE(mGhost->getShapeInstance(), nullptr);
   EXPECT_NE(mGhost->getScriptThread(1).thread, ShapeBaseInstance::kNoThread);
   // A thread that was never played must arrive as -1, since 0 is a valid sequence.
   EXPECT_EQ(mGhost->getScriptThread(0).sequence, -1);
   EXPECT_STREQ(mGhost->getShapeName(), "Lid");
   EXPECT_STREQ(mGhost->getSkinName(), "oak");
   EXPECT_TRUE(mGhost->getRenderSkeleton());
   EXPECT_TRUE(mGhost->isFading());
   // Packets alone don't move the fade; it still stands at its start until advanceTime is called.
   EXPECT_EQ(mGhost->getFadeVal(), 1.0f);

   // The client steps its own fade by frames; it raises no callbacks.
   logCallbacks("Crate", {"onEndSequence"});
   // A quarter of a second is half of the 500 ms fade. It also runs past the end of the 0.1 s
   // "open" sequence, which the last two checks rely on.
   mGhost->advanceTime(0.25f);
   EXPECT_NEAR(mGhost->getFadeVal(), 0.5f, 1e-5f);
   // 0.25 + 0.3 = 0.55 s passes the end of the fade, so the value must stop at 0.
   mGhost->advanceTime(0.3f);
   EXPECT_FALSE(mGhost->isFading());
   EXPECT_EQ(mGhost->getFadeVal(), 0.0f);
   EXPECT_EQ(mGhost->getLastFrameTime(), 0.3f);
   EXPECT_EQ(takeLog(), "") << "the thread ended on the client quietly";
   EXPECT_TRUE(mGhost->getScriptThread(1).atEnd);
}

TEST_F(ShapeGhosts, OnlyChangesAreSentAndTheClientCopyChangesQuietly)
{
   logCallbacks("Crate", {"onDamage", "onKilled"});
   mGhost->changeHitPoints(0, true);
   EXPECT_EQ(takeLog(), "") << "client objects raise nothing";
   // Plants a value the server doesn't have. Had the server sent its hit points again, the 3 would
   // be overwritten.
   mGhost->mHitPoints = 3;
   // Sets the value the object already has, which must not mark it for sending.
   mBox->changeHitPoints(mBox->getHitPoints(), true);
   auto* talk = new ContextDatablock;
   talk->assignName("Talk");
   talk->assignDataBlockId();
   ASSERT_TRUE(talk->registerObject());
   Sim::getRootGroup()->addObject(talk);
   mBox->writeField(StringTable::insert("Contexts"), "0", "Talk");
   EXPECT_EQ(mBox->getContextSlots().get(0), talk);
   pump(4);
   EXPECT_EQ(mGhost->getHitPoints(), 3) << "an unchanged value sends nothing";
   EXPECT_EQ(mGhost->getContextSlots().count(), 0u) << "Contexts on a shape sets no mask bit";
   // The counterpart to the checks above: a real change does arrive and replaces the planted 3.
   mBox->mBaseHitPoints = 9;
   mBox->changeHitPoints(8, false);
   pump(4);
   EXPECT_EQ(mGhost->getHitPoints(), 8);
}

// Values are bounded to 5 through 90, whether they come from the method, the script field or the
// connection.
TEST_F(ShapeGhosts, FieldOfViewClampsTheHookAndTheViewQueries)
{
   EXPECT_EQ(eval("return Box.getCameraFov();"), "64") << "the data block's default";
   run("Box.setCameraFov(200);");
   EXPECT_EQ(eval("return Box.getCameraFov();"), "90");
   run("Box.setCameraFov(1);");
   EXPECT_EQ(eval("return Box.getCameraFov();"), "5");
   // Set to 0 so that the 90 read below can only come from the field write.
   Con::setFloatVariable("cameraFov", 0);
   // Writing the field goes through the same bounds as the method and copies the result to the
   // console variable.
   run("Box.cameraFov = 300;");
   EXPECT_EQ(mBox->getCurrentFov(), 90.0f);
   EXPECT_EQ(Con::getFloatVariable("cameraFov"), 90.0f) << "the game's field of view follows at once";
   EXPECT_EQ(eval("return " + std::string(mGhost->getIdString()) + ".getCameraFov();"), "0") << "client objects";
   run(std::string(mGhost->getIdString()) + ".setCameraFov(50);");
   // Still the data block's default: the ghost ignored 50, and no pump has brought the server's
   // value over.
   EXPECT_EQ(mGhost->getCurrentFov(), 64.0f) << "server objects only";

   // The connection answers view queries through its control object, so one must be set first.
   mServer->setControlObject(mBox);
   float fov = 0.0f;
   ASSERT_TRUE(mServer->getViewFov(&fov));
   EXPECT_EQ(fov, 90.0f);
   EXPECT_TRUE(mServer->isValidCameraFov(45.0f));
   EXPECT_FALSE(mServer->isValidCameraFov(95.0f));
   // A value out of range is accepted and bounded, although isValidCameraFov would reject it.
   EXPECT_TRUE(mServer->setCameraFov(120.0f));
   EXPECT_EQ(mBox->getCurrentFov(), 90.0f);
   MatrixF view;
   ASSERT_TRUE(mServer->getViewTransform(0.032f, &view));
   MatrixF eye;
   mBox->computeRenderEyeTransform(&eye);
   // The connection's view is the control object's render eye itself, with no distance added.
   EXPECT_TRUE(view.equal(eye));
   mServer->setControlObject(nullptr);
}

TEST_F(ShapeGhosts, ServerOnlyMethodsTellClientObjectsApart)
{
   // The method calls this script function with the object's id; storing the id shows that the
   // call was made and for which object.
   run("function dumpClientID(%id) { $dumped = %id; }");
   lines();
   run(std::string(mGhost->getIdString()) + ".dumpClientID();");
   EXPECT_EQ(lines(), std::vector<std::string>{"Object is not a server object"});
   run("Box.dumpClientID();");
   EXPECT_STREQ(Con::getVariable("dumped"), mBox->getIdString());
   run(std::string(mGhost->getIdString()) + ".setShapeName(\"x\");");
   // The ghost was named directly and must ignore it.
   EXPECT_STREQ(mGhost->getShapeName(), "");
   // One argument is accepted and gives no answer; the call without arguments prints two lines
   // instead.
   EXPECT_EQ(eval("return setShadowDetailLevel(3);"), "");
   lines();
   run("setShadowDetailLevel();");
   EXPECT_EQ(lines().size(), 2u) << "the wrong-count warning and its usage";
}

// A wall across the y axis at y = 0 of its own space, as thin as a plane.
class Wall : public SceneObject {
public:
   Wall()
   {
      addTypeMask(1);
      // One unit thick along y, although castRay treats the wall as the plane y = 0.
      setObjectBox(Box3F(-50, -0.5f, -50, 50, 0.5f, 50));
   }
   bool castRay(const Point3F& start, const Point3F& end, SceneRayHit* hit) override
   {
      // Both ends on the same side means no crossing; y = 0 counts as the negative side. Past this
      // test the two y values always differ, so the division below can't be by zero.
      if ((start.y > 0) == (end.y > 0))
         return false;
      // The crossing as a share of the way from start to end: from y = 1.4 to -1.4 it is 1.4 / 2.8
      // = 0.5. The normal points back to the side the ray came from.
      hit->t = start.y / (start.y - end.y);
      hit->normal = Point3F(0, start.y > 0 ? 1.0f : -1.0f, 0);
      return true;
   }
};

TEST_F(ShapeGhosts, TheThirdPersonCameraStopsInFrontOfAWall)
{
   MatrixF at;
   at.setPosition(Point3F(0, 0, 0));
   mBox->setWorldTransform(at);
   // The eye is computed from the render transform, so setting only the world transform could
   // leave the camera elsewhere.
   mBox->setRenderTransform(at);
   mBox->enterScene();
   float position = 0.0f;
   MatrixF eye;
   mBox->computeRenderEyeTransform(&eye);
   MatrixF camera;
   mBox->getCameraTransform(&position, &camera);
   EXPECT_TRUE(camera.equal(eye)) << "position 0 is the render eye";

   // Full distance: cameraMaxDist 3 − cameraMinDist 0.2 behind the eye.
   position = 1.0f;
   mBox->getCameraTransform(&position, &camera);
   EXPECT_LT((camera.getPosition() - Point3F(0, -2.8f, 1.5f)).len(), 0.001f);

   auto* wall = new Wall;
   ASSERT_TRUE(wall->registerObject());
   Sim::getRootGroup()->addObject(wall);
   MatrixF wallAt;
   // Halfway along the 2.8 units between the eye and the unblocked camera.
   wallAt.setPosition(Point3F(0, -1.4f, 0));
   wall->setWorldTransform(wallAt);
   wall->enterScene();
   // The camera stops at 0.5 - 0.1 = 0.4 of the way, and 0.4 x 2.8 = 1.12.
   mBox->getCameraTransform(&position, &camera);
   // Hit at t = 0.5; pulled in by 0.1 of the distance.
   EXPECT_LT((camera.getPosition() - Point3F(0, -1.12f, 1.5f)).len(), 0.001f) << camera.getPosition().y;
   // A camera query must leave the shape's own collision switched on.
   EXPECT_TRUE(mBox->isCollisionEnabled());
}

} // namespace
