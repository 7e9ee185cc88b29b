// Static shapes in the physics world (categories from materials, rays, hiding, scale, the
// ghost update) and the physics test object (capsule size, falling, the upright pull,
// resting on a static floor, the ghost's pose, "spawnOdeTestObjs").
#include "game/shapeBase/shapeBaseFixture.h"

#include "support/consoleCapture.h"
#include "game/collisionFloor.h"
#include "game/recordingQueue.h"
#include "game/world/odeTestObj.h"
#include "game/world/tsStatic.h"
#include "physics/physicsMath.h"
#include "physics/physicsOwner.h"
#include "physics/physicsWorld.h"
#include "sim/sceneGraphSeam.h"

#include <vector>

#include <cmath>
#include <string>

using namespace ShapeBaseFixtures;
using collisionfloor::installFloor;

namespace {

// A shape without meshes at a path, standing in for the test object's art.
void installEmptyShape(const char* path)
{
   // A path the manager already holds is left alone, so repeated set-ups do not add a second shape
   // under the same path.
   if (ResourceMgr::getShared()->find(path))
      return;
   auto* shape = new TSShape;
   TSShape::Node root;
   root.nameIndex = shape->addName("root");
   shape->nodes.push_back(root);
   // With no meshes to measure, the bounds are given by hand: a 2 x 2 x 1 box centred on the
   // origin.
   shape->bounds = Box3F(-1, -1, -0.5f, 1, 1, 0.5f);
   shape->setPath(path);
   ResourceMgr::getShared()->addResource(shape);
   // The local reference is given up only after addResource, so the shape is still alive when the
   // manager receives it.
   RefCountedObj::release(shape);
}

class StaticShapeTest : public ShapeBaseTest {
protected:
   void SetUp() override
   {
      ShapeBaseTest::SetUp();
      installFloor("art/test/floor.dts", "floor_terrain_wood", 20.0f);
   }
   // Builds the floor through script and finds it again by name. A floor that fails to register
   // comes back as null, so callers assert on the result before using it.
   static TSStatic* makeFloor(const char* name, const char* shape = "art/test/floor.dts")
   {
      run(std::string("new TSStatic(") + name + ") { shapeName = \"" + shape + "\"; };");
      TSStatic* floor = nullptr;
      Sim::findObject(name, floor);
      return floor;
   }
   // True only if the ray hits something and that something is the expected object. A false result
   // can therefore mean a miss or a hit on another object.
   static bool rayHits(const Point3F& from, const Point3F& to, PhysicsOwner* expect)
   {
      Physics::PhysicsRayHit hit;
      return Physics::odeCastRay(hit, from, to, 0xffffffff, nullptr) && hit.object == expect;
   }
   static void stepSeconds(float seconds)
   {
      // Runs whole fixed steps until the time is used up, so a span that is not a multiple of the
      // step overruns by part of one.
      for (float t = 0; t < seconds; t += Physics::kStepSeconds)
         Physics::stepPhysicsWorld(Physics::kStepSeconds);
   }
};

TEST_F(StaticShapeTest, RegistrationNeedsALoadableShape)
{
   // The capture has to exist before the scripts run, or their error lines would be missed.
   TestSupport::ConsoleCapture capture;
   EXPECT_EQ(eval("return isObject(new TSStatic() {});"), "0");
   EXPECT_EQ(eval("return isObject(new TSStatic() { shapeName = \"art/none.dts\"; });"), "0");
   EXPECT_TRUE(capture.containsLine(Con::ConsoleLogLevel::Error, "TSStatic::onAdd: no shape name!"));
   EXPECT_TRUE(
       capture.containsLine(Con::ConsoleLogLevel::Error, "TSStatic::onAdd: unable to load shape: art/none.dts"));
   TSStatic* floor = makeFloor("Floor");
   ASSERT_NE(floor, nullptr);
   EXPECT_EQ(floor->getType(), 0x15000001u);
   EXPECT_TRUE(floor->isGhostable() && floor->isScopeAlways());
   EXPECT_TRUE(floor->isPhysicsCreated());
}

TEST_F(StaticShapeTest, MaterialsGiveTheCategories)
{
   // The categories are compared as whole values, so one extra bit fails a case. Both "terrain"
   // names share 0x200 and differ in the rest: 0x208 for grass, 0x220 for wood.
   const struct {
      const char* material;
      std::uint32_t category;
   } cases[] = {
       {"ground_terrain_grass", 0x208}, {"floor_terrain_wood", 0x220}, {"plain", 0x1},
       {"metal_decal", 0x140},          {"concrete_dirt", 0x2},
   };
   int n = 0;
   for (const auto& c : cases) {
      // Each case gets its own path, so it cannot pick up another case's material. The counter
      // rises here, so mat0.dts belongs to the object Mat1.
      const std::string path = std::string("art/test/mat") + std::to_string(n++) + ".dts";
      installFloor(path.c_str(), c.material, 1.0f);
      TSStatic* floor = makeFloor(("Mat" + std::to_string(n)).c_str(), path.c_str());
      ASSERT_NE(floor, nullptr) << c.material;
      EXPECT_EQ(floor->getCollisionCategory(), c.category) << c.material;
      floor->deleteObject();
   }
}

TEST_F(StaticShapeTest, RaysHideAndShowAndScale)
{
   TSStatic* floor = makeFloor("Floor");
   ASSERT_NE(floor, nullptr);
   // The move is made twice, as a script field with its change callback and then as a transform,
   // both to the same place.
   run("Floor.position = \"100 50 3\"; Floor.onStaticModified(\"position\");");
   floor->setWorldTransform(MatrixF::fromTranslation(Point3F(100, 50, 3)));
   // The ray runs down 4 and -3 units off the new centre and crosses the floor's height of 3 on
   // its way from 20 to -20.
   EXPECT_TRUE(rayHits({104, 47, 20}, {104, 47, -20}, floor)) << "the mesh follows the move";
   EXPECT_FALSE(rayHits({4, 4, 20}, {4, 4, -20}, floor)) << "nothing left where it was";
   EXPECT_EQ(eval("return containerRayCast(\"104 47 20\", \"104 47 -20\", -1);"), "0")
       << "the container never reports a static shape";

   floor->applyHidden(true);
   EXPECT_FALSE(floor->isPhysicsCreated());
   EXPECT_FALSE(rayHits({104, 47, 20}, {104, 47, -20}, floor));
   floor->applyHidden(false);
   EXPECT_TRUE(rayHits({104, 47, 20}, {104, 47, -20}, floor));
   // Hiding removed the physics side and showing made it again, so the category is checked once
   // more on the new one.
   EXPECT_EQ(floor->getCollisionCategory(), 0x220u);

   TestSupport::ConsoleCapture capture;
   run("Floor.setScale(\"1 2 3\");");
   EXPECT_TRUE(capture.containsLine(Con::ConsoleLogLevel::Error,
                                    "Floor had scale changed, ode collision shape doesn't support scale change."));
   EXPECT_EQ(eval("return Floor.getScale();"), "1 2 3");
   // This ray is 30 units from the floor's centre in y (80 - 50). It misses although the object
   // now reports a y scale of 2.
   EXPECT_FALSE(rayHits({104, 80, 20}, {104, 80, -20}, floor)) << "the mesh keeps its size";
}

TEST_F(StaticShapeTest, GhostsCarryPlacementLightingAndTheHiddenFlag)
{
   connectClient();
   mServer->activateGhosting();
   TSStatic* floor = makeFloor("Floor");
   ASSERT_NE(floor, nullptr);
   floor->setWorldTransform(MatrixF(EulerF(0, 0, 0.5f), Point3F(1, 2, 3)));
   floor->mReceiveSunLight = false;
   floor->mUseCustomAmbientLighting = true;
   floor->mCustomAmbientLighting = ColorF(1.0f, 0.5f, 0.0f, 1.0f);
   floor->onInspectApplied();
   pump(4);
   // The server's index for the floor is looked up on the client's end of the connection. The cast
   // gives null for a missing ghost as well as for one of another class.
   auto* ghost = dynamic_cast<TSStatic*>(mClient->getGhostObject(mServer->findGhostIndex(floor)));
   ASSERT_NE(ghost, nullptr);
   EXPECT_TRUE(ghost->getTransform().equal(floor->getTransform()));
   EXPECT_TRUE(ghost->getRenderTransform().equal(floor->getTransform()));
   EXPECT_STREQ(ghost->getShapeName(), "art/test/floor.dts");
   EXPECT_FALSE(ghost->mReceiveSunLight);
   EXPECT_TRUE(ghost->mUseCustomAmbientLighting);
   // The colour arrives with byte precision: 0.5 * 255 is 127.5, cut to 127, so the ghost holds
   // about 0.498 and not 0.5.
   EXPECT_NEAR(ghost->mCustomAmbientLighting.green, 127.0f / 255.0f, 1e-6f);
   EXPECT_EQ(ghost->getCollisionCategory(), 0x220u) << "copied from the server object";
   EXPECT_FALSE(ghost->isPhysicsCreated());

   floor->applyHidden(true);
   // Each change gets its own pump, so the ghost is seen in both states and not just the last one.
   pump(4);
   EXPECT_TRUE(ghost->isHidden());
   floor->applyHidden(false);
   pump(4);
   EXPECT_FALSE(ghost->isHidden());
}

// Records the images an object queues.
TEST_F(StaticShapeTest, TheDebugViewQueuesOneOpaqueImage)
{
   TSStatic* floor = makeFloor("Floor");
   ASSERT_NE(floor, nullptr);
   RecordingQueue queue;
   // Clears the queue first, so the count belongs to this call alone. The key stands for the scene
   // state, and a repeated key queues nothing.
   const auto imagesFor = [&](std::uint32_t key) {
      queue.images.clear();
      floor->prepRenderImage(queue, key);
      return queue.images.size();
   };
   Physics::toggleCollisionRender();
   ASSERT_TRUE(Physics::isCollisionRenderEnabled());
   EXPECT_EQ(imagesFor(2), 1u);
   EXPECT_FALSE(queue.images[0].isTranslucent);
   EXPECT_EQ(imagesFor(2), 0u) << "once per scene state";
   floor->applyHidden(true);
   // Key 3 has not been used yet, so the zero comes from hiding and not from the once-per-state
   // rule.
   EXPECT_EQ(imagesFor(3), 0u) << "nothing while hidden";
   // The switch is global and outlives the test, so it is flipped back for the tests that follow.
   Physics::toggleCollisionRender();
}

//------------------------------------------------------------------------------ test object

class TestObjectTest : public StaticShapeTest {
protected:
   void SetUp() override
   {
      // The base set-up runs first. The shapes must be in place before a test object registers,
      // since registration fails without the cylinder.
      StaticShapeTest::SetUp();
      installEmptyShape(ODETestObj::kCylinderShape);
      installEmptyShape(ODETestObj::kSphereShape);
   }
   static ODETestObj* makeCapsule(const Point3F& at, const Point3F& scale)
   {
      auto* object = new ODETestObj;
      // This helper returns a value, so it cannot use ASSERT_TRUE: a failed registration is
      // reported and the helper carries on.
      EXPECT_TRUE(object->registerObject());
      Sim::getRootGroup()->addObject(object);
      object->setWorldTransform(MatrixF::fromTranslation(at));
      object->setObjectScale(scale);
      return object;
   }
   // Reads the pose from ODE itself, not from the object's own transform. The result is a copy,
   // because ODE's pointer refers to live body data. The object must have a body, which a ghost
   // does not.
   static Point3F bodyPosition(const ODETestObj* object)
   {
      const dReal* p = dBodyGetPosition(object->getBody());
      return {float(p[0]), float(p[1]), float(p[2])};
   }
};

TEST_F(TestObjectTest, ScaleMakesTheCapsule)
{
   ODETestObj* object = makeCapsule({0, 0, 10}, {1, 2, 3});
   // The y scale is replaced by x, so 1 2 3 reads back as 1 1 3. Below, x is the radius and z the
   // length, which in ODE leaves out the round caps: this capsule is 3 + 2 * 1 = 5 long overall.
   EXPECT_EQ(eval("return " + std::string(object->getIdString()) + ".getScale();"), "1 1 3");
   dReal radius = 0, length = 0;
   dGeomCapsuleGetParams(object->getPhysicsGeom(), &radius, &length);
   EXPECT_EQ(radius, 1.0);
   EXPECT_EQ(length, 3.0);
   EXPECT_EQ(object->getCollisionCategory(), 0x400u);
   EXPECT_EQ(object->getCollisionMask(), 31999u);
   EXPECT_TRUE(object->getType() & 0x2);
   EXPECT_TRUE(object->isPhysicsRegistered());

   // Bit changes reach the capsule itself.
   object->addCollisionCategory(0x20000);
   // Adding a category keeps the old bits (0x400 | 0x20000 = 0x20400), while setting the mask
   // replaces the old value.
   object->setCollisionMask(0x4800);
   EXPECT_EQ(dGeomGetCategoryBits(object->getPhysicsGeom()), 0x20400u);
   EXPECT_EQ(dGeomGetCollideBits(object->getPhysicsGeom()), 0x4800u);

   // A zero scale still gives ODE a capsule it can weigh.
   object->setObjectScale({0, 0, 0});
   dGeomCapsuleGetParams(object->getPhysicsGeom(), &radius, &length);
   EXPECT_GT(radius, 0.0);
   EXPECT_GT(length, 0.0);
}

TEST_F(TestObjectTest, FallsIsPulledUprightAndStopsWhenPlaced)
{
   ODETestObj* object = makeCapsule({0, 0, 100}, {0.5f, 0.5f, 1});
   stepSeconds(0.5f);
   const float fallen = 100.0f - bodyPosition(object).z;
   // Half of 19.62 times 0.5 squared is about 2.45 units. The margin of 0.4 allows for fixed steps
   // in place of the exact curve.
   EXPECT_NEAR(fallen, 0.5f * 19.62f * 0.25f, 0.4f) << "free fall";

   // Tilted, it turns back toward the world's axes.
   object->setWorldTransform(MatrixF(EulerF(0.6f, 0, 0), Point3F(0, 0, 100)));
   const auto tilt = [&] {
      Point3F x, y, z;
      Physics::odeAxesFromRotation(x, y, z, dBodyGetRotation(object->getBody()));
      // z.z is the cosine of the angle between the body's axis and world up. Rounding can push it
      // just past 1, where acos would give NaN, hence the clamp.
      return std::acos(std::clamp(z.z, -1.0f, 1.0f));
   };
   EXPECT_NEAR(tilt(), 0.6f, 1e-4f);
   stepSeconds(0.5f);
   EXPECT_LT(tilt(), 0.3f);

   // Repositioning stops it.
   object->setWorldTransform(MatrixF::fromTranslation(Point3F(5, 5, 50)));
   const dReal* v = dBodyGetLinearVel(object->getBody());
   const dReal* w = dBodyGetAngularVel(object->getBody());
   // The body was falling and turning before the move. The zero is exact because placing resets
   // the speeds and does not merely damp them.
   EXPECT_EQ(v[0] + v[1] + v[2] + w[0] + w[1] + w[2], 0.0);

   // A transform that is not finite leaves the body where it was.
   MatrixF bad = MatrixF::fromTranslation(Point3F(5, 5, 50));
   // One NaN in the rotation part is enough for the transform to be refused, even though its
   // translation is finite.
   bad[0] = std::nanf("");
   object->setWorldTransform(bad);
   EXPECT_EQ(bodyPosition(object), Point3F(5, 5, 50));
   // Stepping on shows that no NaN got into the simulation, where it would spread to the position.
   stepSeconds(0.1f);
   EXPECT_TRUE(std::isfinite(bodyPosition(object).z));
}

TEST_F(TestObjectTest, RestsOnAStaticFloorUntilItIsHidden)
{
   TSStatic* floor = makeFloor("Floor");
   ASSERT_NE(floor, nullptr);
   ODETestObj* object = makeCapsule({0, 0, 5}, {0.5f, 0.5f, 1});
   // Falling 4 units takes about 0.64 s, so three seconds leave time to settle. Standing upright,
   // the centre is 0.5 + 0.5 = 1 above the floor, inside the limits below.
   stepSeconds(3.0f);
   object->advanceTime(0.016f);
   EXPECT_GT(object->getWorldPosition().z, 0.3f) << "on the floor";
   EXPECT_LT(object->getWorldPosition().z, 1.5f) << "fell onto it";
   floor->applyHidden(true);
   // A second of free fall covers about 9.8 units, far past the limit of -1, and shows that a body
   // at rest starts moving again.
   stepSeconds(1.0f);
   object->advanceTime(0.016f);
   EXPECT_LT(object->getWorldPosition().z, -1.0f) << "falls through once the floor is hidden";
}

TEST_F(TestObjectTest, GhostsShowTheBodysPoseWithoutUpdates)
{
   connectClient();
   mServer->activateGhosting();
   ODETestObj* object = makeCapsule({1, 2, 30}, {0.5f, 0.5f, 2});
   // A static floor is always in scope by itself; the test object is set so here, before the pump
   // that brings its ghost.
   object->setScopeAlways(true);
   pump(4);
   auto* ghost = dynamic_cast<ODETestObj*>(mClient->getGhostObject(mServer->findGhostIndex(object)));
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(ghost->getBody(), nullptr) << "no body on the client";
   stepSeconds(0.3f);
   // Nothing is pumped after the steps, so the new pose cannot have come over the connection.
   ghost->advanceTime(0.016f);
   EXPECT_EQ(ghost->getWorldPosition(), bodyPosition(object));
   EXPECT_EQ(ghost->getScale(), Point3F(0.5f, 0.5f, 2));
   object->deleteObject();
   const Point3F last = ghost->getWorldPosition();
   // Again without a pump, the ghost outlives the server object here and must keep its last pose.
   ghost->advanceTime(0.016f);
   EXPECT_EQ(ghost->getWorldPosition(), last) << "nothing once the server object is gone";
}

TEST_F(TestObjectTest, MissingArtAndSpawningWithoutAControlObject)
{
   ResourceMgr::getShared()->purge();
   TestSupport::ConsoleCapture capture;
   auto* object = new ODETestObj;
   EXPECT_FALSE(object->registerObject());
   // An object that failed to register still belongs to the caller, which has to delete it.
   delete object;
   EXPECT_TRUE(capture.containsLine(Con::ConsoleLogLevel::Error, "Failed to load cylinder shape."));

   // A spawned object would be expected to raise this count, so an equal size afterwards means
   // nothing was added.
   const std::uint32_t before = Sim::getRootGroup()->size();
   run("spawnOdeTestObjs();");
   EXPECT_EQ(Sim::getRootGroup()->size(), before) << "no connection, no control object";
}

} // namespace
