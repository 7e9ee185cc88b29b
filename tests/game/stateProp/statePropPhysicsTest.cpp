// State props in the ODE world: a floor prop whose shape has a collision detail becomes static
// triangle meshes, rigid props (a sphere of radius 0.25 unless a case says otherwise) fall on
// it, roll, bounce, make impact sounds and decals and switch state on collision; mounted props
// sleep and follow their owner. Frames of 32 ms: the world steps, then each prop advances.
#include "statePropFixture.h"

#include "../collisionFloor.h"

#include "game/stateProp/statePropInstance.h"
#include "game/stateProp/statePropMountOwner.h"
#include "physics/physicsWorld.h"
#include "platformSDL/platform.h"
#include "sceneGraph/decalData.h"
#include "sceneGraph/decalManager.h"

#include <cmath>

using namespace propstest;

namespace {

// One frame in seconds; frames() moves the game clock by the same amount as 32 ms, so the two
// numbers have to change together.
constexpr float kFrame = 0.032f;
constexpr const char* kFloorShape = "art/test/propfloor.dts";
// The floor's surface is at z = 0, so a ball of this size at rest has its centre at z = 0.25,
// which is what the height checks compare with.
constexpr float kRadius = 0.25f;

// An owner that records nothing but its placement; it keeps no list of its own.
class TestMountOwner : public SimObject, public StatePropMountOwner {
public:
   SimObject* getMountOwnerObject() override { return this; }
   // The node number is added to x, so the resulting position tells which node was asked for: node
   // 3 of an owner at (0, 0, 5) gives (3, 0, 5).
   void getPropMountTransform(std::int32_t node, MatrixF* out) const override
   {
      *out = MatrixF::fromTranslation(position + Point3F(float(node), 0, 0));
   }
   Point3F getPropMountOwnerScale() const override { return scale; }
   Point3F getPropMountOwnerRenderPosition() const override { return position; }
   std::uint32_t getPropMountOwnerCategory() const override { return category; }
   // Keeps the pointer for comparison and does nothing to the prop. The length of the list is the
   // number of unmount notices.
   void removeMountedProp(StatePropInstance* prop) override { removed.push_back(prop); }

   Point3F position{0, 0, 5};
   Point3F scale{2, 2, 2};
   std::uint32_t category = 0x800;
   std::vector<StatePropInstance*> removed;
};

class PropPhysics : public PropTest {
protected:
   // The floor shape has to be installed before a prop names it. The global decal manager is
   // swapped for the fixture's own, so the decal counts of a test start at zero.
   void SetUp() override
   {
      PropTest::SetUp();
      collisionfloor::installFloor(kFloorShape, "floor", 20.0f);
      mSavedDecals = gDecalManager;
      gDecalManager = &mDecals;
      auto* scorch = dataBlock<DecalData>("Scorch");
      scorch->sizeX = scorch->sizeY = 0.5f;
   }
   // The global pointer goes back before the local manager is emptied, so nothing reaches mDecals
   // through it afterwards. The decals go while the base fixture, which holds the data blocks, is
   // still up.
   void TearDown() override
   {
      gDecalManager = mSavedDecals;
      mDecals.clear();
      PropTest::TearDown();
   }
   StatePropState* state(const char* name)
   {
      auto* s = new StatePropState;
      s->name = StringTable::insert(name);
      EXPECT_TRUE(s->assignDataBlockId());
      EXPECT_TRUE(adopt(s));
      return s;
   }
   // A prop with the states given (a "rest" state when none).
   StateProp* prop(const char* shape, std::initializer_list<StatePropState*> states = {})
   {
      // A null shape leaves shapeName at its default. Tests change further fields of the returned
      // prop after preload; that works because they do so before making an instance, and the
      // instance builds its physics from the values it finds then.
      auto* p = new StateProp;
      if (shape)
         p->shapeName = StringTable::insert(shape);
      int i = 0;
      for (StatePropState* s : states)
         p->states[i++] = s;
      if (i == 0)
         p->states[0] = state("rest");
      EXPECT_TRUE(p->assignDataBlockId());
      EXPECT_TRUE(adopt(p));
      char error[256] = {};
      EXPECT_TRUE(p->preload(true, error)) << error;
      return p;
   }
   StateProp* ball(std::initializer_list<StatePropState*> states = {})
   {
      // No shape is involved: the collision sphere gets its size from the override radius alone.
      // The decal name matches the data block made in SetUp.
      StateProp* p = prop(nullptr, states);
      p->hasRigidBody = true;
      p->geometryType = StringTable::insert("Sphere");
      p->overrideCollisionRadius = kRadius;
      p->collisionDecal = StringTable::insert("Scorch");
      return p;
   }
   StatePropInstance* instance(StateProp* p, const Point3F& at, const char* stateName = "rest")
   {
      // The prop and the place are set before the object is registered, the state after it. The
      // pointer kept in mMoving is not an owning one: a test that deletes an instance must also
      // take it out of the list, or the next frames() call would advance a deleted object.
      auto* inst = new StatePropInstance;
      inst->setProp(p);
      inst->setWorldTransform(MatrixF::fromTranslation(at));
      EXPECT_TRUE(adopt(inst));
      inst->setStateName(stateName);
      mMoving.push_back(inst);
      return inst;
   }
   StatePropInstance* floor() { return instance(prop(kFloorShape), Point3F(0, 0, 0)); }
   void frames(int count, bool gameTimeRuns = true)
   {
      // Without gameTimeRuns the bodies still move and touch, but the game clock stands still.
      // This lets a test separate what depends on physics steps from what depends on game time.
      for (int i = 0; i < count; ++i) {
         if (gameTimeRuns)
            Platform::advanceGameTime(32);
         // The world steps first, so that advanceTime works with the positions and contacts of
         // this step and not with those of the previous one.
         Physics::stepPhysicsWorld(kFrame);
         for (StatePropInstance* inst : mMoving)
            inst->advanceTime(kFrame);
      }
   }
   // Puts the ball just above the floor moving down at speed.
   static void throwDown(StatePropInstance* ball, float speed)
   {
      // The gap of 0.02 is crossed within one frame: at speed 3 the ball covers 0.096 units in
      // 0.032 s, at 1.5 still 0.048. Clearing the spin keeps what is left of an earlier throw out
      // of the next one.
      ball->setWorldTransform(MatrixF::fromTranslation(Point3F(0, 0, kRadius + 0.02f)));
      ball->setLinearVelocity(Point3F(0, 0, -speed));
      ball->setAngularVelocity(Point3F(0, 0, 0));
   }
   // Reads the object's transform, not the ODE body, so the height checks also show that the
   // object was moved along with its body.
   static float height(const StatePropInstance* inst) { return inst->getTransform().getPosition().z; }
   std::size_t decals() const { return mDecals.getDecals().size(); }

   DecalManager mDecals;
   DecalManager* mSavedDecals = nullptr;
   std::vector<StatePropInstance*> mMoving;
};

TEST_F(PropPhysics, ACollisionDetailMakesStaticMeshesForEveryInstanceOfTheProp)
{
   StateProp* p = prop(kFloorShape);
   // Asks for a rigid sphere on purpose: the collision detail of the shape has to win over both
   // fields.
   p->hasRigidBody = true;
   p->geometryType = StringTable::insert("sphere");
   StatePropInstance* first = instance(p, Point3F(0, 0, 0));
   EXPECT_TRUE(first->isStaticMesh());
   EXPECT_FALSE(p->hasRigidBody) << "the prop's data changes with it";
   EXPECT_FALSE(first->getMeshShape().getNodes().empty());
   EXPECT_EQ(first->getServerBody(), nullptr);
   first->setLinearVelocity(Point3F(1, 2, 3));
   EXPECT_TRUE(first->getLinearVelocity().isZero());
   EXPECT_TRUE(first->getAngularVelocity().isZero());

   // By now the shared data has hasRigidBody cleared by the first instance, so this one starts
   // from changed data and must still become a static mesh.
   StatePropInstance* second = instance(p, Point3F(50, 0, 0));
   EXPECT_TRUE(second->isStaticMesh());
   EXPECT_TRUE(second->getLinearVelocity().isZero());

   // Discards the lines captured so far, so that the check below can only be met by a message from
   // setObjectScale.
   ConsoleCapture::get().take();
   first->assignName("Slab");
   first->setObjectScale(Point3F(2, 2, 2));
   EXPECT_TRUE(hasLine(ConsoleCapture::get().take(), Con::Error,
                       "Slab had scale changed, ode collision shape doesn't support scale change."));

   first->destroyPhysics();
   EXPECT_EQ(first->getPhysicsKind(), StatePropInstance::PhysicsKind::None);
   EXPECT_TRUE(first->getMeshShape().getNodes().empty());
   first->destroyPhysics(); // nothing left to destroy
}

TEST_F(PropPhysics, TheKindFollowsThePropsData)
{
   struct Case {
      const char* name;
      bool rigid;
      bool noCollision;
      const char* geometry;
      StatePropInstance::PhysicsKind kind;
      StatePropInstance::GeometryType type;
   };
   using K = StatePropInstance::PhysicsKind;
   using G = StatePropInstance;
   // The geometry name is matched without regard to case and unknown names fall back to a box. The
   // last two rows show what takes precedence: without a body the name is ignored, and noCollision
   // beats hasRigidBody.
   const Case cases[] = {
       {"sphere", true, false, "SPHERE", K::RigidBody, G::SphereGeometry},
       {"capsule", true, false, "capsule", K::RigidBody, G::CapsuleGeometry},
       {"anything else is a box", true, false, "cone", K::RigidBody, G::BoxGeometry},
       {"no body", false, false, "sphere", K::BaseGeometry, G::NoGeometry},
       {"no collision", true, true, "sphere", K::None, G::NoGeometry},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      StateProp* p = prop(nullptr);
      p->hasRigidBody = c.rigid;
      p->noCollision = c.noCollision;
      p->geometryType = StringTable::insert(c.geometry);
      StatePropInstance* inst = instance(p, Point3F(0, 0, 10));
      EXPECT_EQ(inst->getPhysicsKind(), c.kind);
      EXPECT_EQ(inst->getGeometryType(), c.type);
      // A server body and a registration with the physics world go together with the rigid kind;
      // base geometry has neither.
      EXPECT_EQ(inst->getServerBody() != nullptr, c.kind == K::RigidBody);
      EXPECT_EQ(Physics::isPhysicsObjectRegistered(inst), c.kind == K::RigidBody);
      if (c.kind == K::RigidBody) {
         dMass mass;
         dBodyGetMass(inst->getServerBody(), &mass);
         EXPECT_NEAR(mass.mass, 1.0, 1e-6);
         EXPECT_EQ(inst->getCollisionMask(), StatePropInstance::kStateCollideBits) << "the state's bits";
         // No step runs between setting and reading, so the value must come back exactly, without
         // gravity or damping in it.
         inst->setLinearVelocity(Point3F(1, 2, 3));
         EXPECT_EQ(inst->getLinearVelocity(), Point3F(1, 2, 3));
      }
      // The next case places its prop at the same spot, so this one is deleted first and its
      // pointer, the last in the list, is dropped with it.
      inst->deleteObject();
      mMoving.pop_back();
   }
}

TEST_F(PropPhysics, ABallFallsOnTheFloorAndComesToRest)
{
   floor();
   StatePropInstance* b = instance(ball(), Point3F(3, 0, 2));
   EXPECT_EQ(dGeomSphereGetRadius(b->getPhysicsGeom()), dReal(kRadius)) << "the override radius";
   // The ball has 1.75 units to fall. At the 0.39 units in 0.2 s noted in the contact grace test
   // that takes about 0.42 s, so after 10 frames (0.32 s) it is still in the air and moving down.
   frames(10);
   EXPECT_LT(height(b), 2.0f) << "the object follows its body";
   EXPECT_LT(b->getLinearVelocity().z, 0.0f);
   frames(100);
   EXPECT_NEAR(height(b), kRadius, 0.03f);
   EXPECT_LT(b->getLinearVelocity().len(), 0.05f);
   EXPECT_NEAR(b->getTransform().getPosition().x, 3.0f, 0.01f);
}

TEST_F(PropPhysics, ARollingBallSlowsDown)
{
   floor();
   StatePropInstance* b = instance(ball(), Point3F(0, 0, kRadius));
   // Lets the ball settle on the floor first, so that the speed set next is not mixed with a fall.
   frames(10);
   const float speed = 2.0f;
   b->setLinearVelocity(Point3F(speed, 0, 0));
   // Rolling without slipping needs a spin of speed / radius, here 2 / 0.25 = 8 rad/s. About +y
   // this moves the lowest point at -2 along x, which cancels the ball's own +2 at the contact.
   b->setAngularVelocity(Point3F(0, speed / kRadius, 0));
   frames(1);
   const float early = b->getLinearVelocity().len();
   EXPECT_NEAR(b->getAngularVelocity().len() * kRadius, early, 0.01f) << "rolling, not sliding";
   // About a second of rolling must take away over 40 percent of the speed, yet not stop the ball.
   frames(30);
   const float later = b->getLinearVelocity().len();
   EXPECT_GT(later, 0.0f);
   EXPECT_LT(later, 0.6f * early);
}

TEST_F(PropPhysics, OnlySubstantialImpactsSoundAndLeaveADecal)
{
   startAudio();
   floor();
   StateProp* p = ball();
   p->substantialImpactThreshold = 2.0f;
   p->collisionSound = StringTable::insert(kEvent);
   StatePropInstance* b = instance(p, Point3F(0, 0, kRadius));
   // The ball touches the floor throughout these frames, so contacts alone must not count as
   // impacts.
   frames(10);
   ASSERT_EQ(decals(), 0u) << "lying still is no impact";

   throwDown(b, 1.5f);
   frames(3);
   EXPECT_EQ(decals(), 0u) << "1.5 is below the threshold";
   EXPECT_EQ(soundsPlaying(), 0u);

   // Lets the ball settle after the weak hit before the strong one.
   frames(20);
   throwDown(b, 3.0f);
   frames(3);
   ASSERT_EQ(decals(), 1u);
   EXPECT_EQ(soundsPlaying(), 1u);
   const DecalInstance& decal = *mDecals.getDecals().front();
   // Points 0 and 2 are opposite corners of the decal's quad, so their midpoint is its centre.
   const Point3F centre = (decal.point[0] + decal.point[2]) * 0.5f;
   EXPECT_NEAR(centre.z, 0.1f, 0.05f) << "lifted off the floor along the normal";
   EXPECT_NEAR(centre.x, 0.0f, 0.05f);
   EXPECT_EQ(decal.red, p->collisionDecalColor.red);

   frames(6); // 0.2 s after the impact, the next hit comes 0.3 s after it
   throwDown(b, 3.0f);
   frames(3);
   EXPECT_EQ(decals(), 1u) << "too soon after the last impact";
   // The first sound is ended by hand, and update lets the stop take effect, so that a sound
   // counted later can only come from the next impact.
   gFMODEventManager.stopEventByName(kEvent);
   gFMODEventManager.update();
   ASSERT_EQ(soundsPlaying(), 0u);
   // The third throw comes 22 frames, about 0.7 s, after the impact that counted. The minimum
   // interval therefore lies between the 0.3 s refused above and this.
   frames(10);
   throwDown(b, 3.0f);
   frames(3);
   EXPECT_EQ(decals(), 2u);
   EXPECT_EQ(soundsPlaying(), 1u);
}

TEST_F(PropPhysics, AThresholdOfZeroCountsOneImpactPerGameMillisecond)
{
   floor();
   StateProp* p = ball();
   p->substantialImpactThreshold = 0.0f;
   StatePropInstance* b = instance(p, Point3F(0, 0, kRadius));
   // Ten steps with contacts fall into one game millisecond and yield a single impact.
   frames(10, false);
   EXPECT_EQ(decals(), 1u) << "game time stood still: one impact";
   // Each frame now has its own millisecond, so at most ten impacts join the first one, which
   // gives the upper bound of 11. The lower bound leaves room for frames without an impact that
   // counts.
   frames(10);
   EXPECT_GE(decals(), 5u);
   EXPECT_LE(decals(), 11u) << "one per frame at most";
   (void)b;
}

TEST_F(PropPhysics, BounceValuesMakeTheBallJumpBack)
{
   struct Case {
      float threshold;
      bool bounces;
   };
   // Both cases have the same bouncyness; a threshold of 0 turns the bounce off. The ball reaches
   // the floor at more than 5 units per second, and 0.8 of that is well above the limit of 3
   // tested below.
   for (const Case c : {Case{0.0f, false}, Case{0.5f, true}}) {
      SCOPED_TRACE(c.threshold);
      floor();
      StateProp* p = ball();
      p->bouncyThreshold = c.threshold;
      p->bouncyness = 0.8f;
      StatePropInstance* b = instance(p, Point3F(0, 0, kRadius + 0.5f));
      b->setLinearVelocity(Point3F(0, 0, -5));
      float highest = -1.0f;
      for (int i = 0; i < 10; ++i) {
         frames(1);
         // The peak is kept frame by frame because gravity slows the ball again right after the
         // bounce, and a single reading at the end could miss it.
         highest = std::max(highest, b->getLinearVelocity().z);
      }
      // Pushing a ball back out of the floor lifts it a little even without bounce values.
      EXPECT_EQ(highest > 3.0f, c.bounces) << highest;
      // The floor goes as well as the ball, since the next case lays a new one in the same place.
      for (StatePropInstance* inst : mMoving)
         inst->deleteObject();
      mMoving.clear();
   }
}

TEST_F(PropPhysics, TheContactGraceLetsANewPropThroughAndDelaysTheCollisionState)
{
   floor();
   StatePropState* fly = state("fly");
   fly->nextStateOnCollision = StringTable::insert("landed");
   StatePropState* landed = state("landed");
   StateProp* p = ball({fly, landed});
   // Big enough not to fall right through in 0.2 s (0.39 units).
   constexpr float radius = 0.5f;
   p->overrideCollisionRadius = radius;

   StatePropInstance* graced = instance(p, Point3F(5, 0, radius + 0.01f), "fly");
   graced->setContactGrace(0.2f);
   // Six frames are 0.192 s, just inside the grace of 0.2 s. The ball falls about 0.36 units from
   // 0.51, to roughly 0.15, well under the limit of 0.3.
   frames(6);
   EXPECT_LT(height(graced), radius - 0.2f) << "it sank into the floor";
   EXPECT_STREQ(graced->getState()->name, "fly");
   frames(20);
   EXPECT_STREQ(graced->getState()->name, "landed") << "contacts count after the grace";

   StatePropInstance* dropped = instance(p, Point3F(-5, 0, radius + 0.3f), "fly");
   int frame = 0;
   // The bound of 30 frames ends the loop if the state never changes; the check after it then
   // fails instead of the test hanging.
   while (frame < 30 && std::string(dropped->getState()->name) == "fly") {
      frames(1);
      ++frame;
   }
   EXPECT_STREQ(dropped->getState()->name, "landed");
   EXPECT_GT(frame, 1) << "not before it reached the floor";
   EXPECT_LT(height(dropped), radius + 0.05f);
   EXPECT_FALSE(dropped->isCollisionPending());
}

TEST_F(PropPhysics, ABallThatStopsDeadOnTheFloorSleepsWhenAskedTo)
{
   floor();
   for (bool atRest : {false, true}) {
      SCOPED_TRACE(atRest);
      StateProp* p = ball();
      p->disableBodyAtRest = atRest;
      // The centre starts 0.01 too low and without speed, so there is a contact in the very first
      // step and no fall before it. The two balls lie four units apart and cannot touch.
      StatePropInstance* b = instance(p, Point3F(atRest ? 2.0f : -2.0f, 0, kRadius - 0.01f));
      b->setLinearVelocity(Point3F(0, 0, 0));
      frames(1);
      EXPECT_EQ(dBodyIsEnabled(b->getServerBody()) == 0, atRest);
   }
}

TEST_F(PropPhysics, AMountedBodySleepsAndWakesWhenUnmounted)
{
   floor();
   StatePropInstance* b = instance(ball(), Point3F(0, 0, 3));
   auto* owner = new TestMountOwner;
   ASSERT_TRUE(adopt(owner));
   b->mountTo(owner, 2);
   EXPECT_EQ(b->getMountOwner(), owner);
   EXPECT_EQ(b->getMountNode(), 2);
   EXPECT_EQ(dBodyIsEnabled(b->getServerBody()), 0);
   // In 0.32 s an awake body would drop about one unit, so an unchanged height shows that it
   // sleeps.
   frames(10);
   EXPECT_NEAR(height(b), 3.0f, 1e-4f) << "asleep; without a ghost the server does not follow the mount";

   b->unmount();
   ASSERT_EQ(owner->removed.size(), 1u);
   EXPECT_EQ(owner->removed[0], b);
   EXPECT_EQ(b->getMountOwner(), nullptr);
   EXPECT_EQ(b->getMountNode(), -1);
   EXPECT_NE(dBodyIsEnabled(b->getServerBody()), 0);
   frames(10);
   EXPECT_LT(height(b), 2.8f) << "it falls";
   b->unmount(); // not mounted: nothing
   EXPECT_EQ(owner->removed.size(), 1u);

   // Mounted a second time to test the other way out. After deleteObject the owner must not be
   // read any more, so the checks look at the ball alone.
   b->mountTo(owner, 1);
   owner->deleteObject();
   EXPECT_EQ(b->getMountOwner(), nullptr) << "a deleted owner unmounts its props";
   EXPECT_NE(dBodyIsEnabled(b->getServerBody()), 0);
}

TEST_F(PropPhysics, AMountedPropWithAGhostFollowsTheOwnersNode)
{
   connect();
   StatePropInstance* b = instance(ball(), Point3F(0, 0, 3));
   b->getProp()->mountScale = Point3F(0.5f, 1.0f, 2.0f);
   pump(4);
   auto* ghost = ghostOf<StatePropInstance>(b);
   ASSERT_NE(ghost, nullptr);
   auto* owner = new TestMountOwner;
   ASSERT_TRUE(adopt(owner));
   b->mountTo(owner, 3);
   // Called directly and not through frames(): the world does not step, so any movement comes from
   // following the mount.
   b->advanceTime(kFrame);
   const Point3F expected = owner->position + Point3F(3, 0, 0);
   EXPECT_EQ(b->getTransform().getPosition(), expected);
   EXPECT_EQ(ghost->getTransform().getPosition(), expected);
   // Worked per axis: 2 * (0.5, 1, 2) = (1, 2, 4).
   EXPECT_EQ(b->getScale(), Point3F(1, 2, 4)) << "owner scale times mountScale";
   EXPECT_EQ(ghost->getScale(), Point3F(1, 2, 4));
   EXPECT_EQ(ghost->getLinearVelocity(), b->getLinearVelocity()) << "the ghost reads the server's body";

   owner->position = Point3F(1, 1, 1);
   // Called on the ghost, yet the server's prop has to move with it: both are compared with the
   // new place (1 + 3, 1, 1).
   ghost->followMount(); // as its drawing does each frame
   EXPECT_EQ(b->getTransform().getPosition(), Point3F(4, 1, 1));
   EXPECT_EQ(ghost->getTransform().getPosition(), Point3F(4, 1, 1));
}

} // namespace
