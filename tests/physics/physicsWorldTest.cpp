// The world's fixed steps, registration, space filing, contact offers and vetoes, and the
// space edits that contact callbacks ask for.
#include "physicsFixture.h"

#include "physics/odeCollisionShape.h"
#include "physics/odeGeomShape.h"
#include "physics/physicsMath.h"

#include <cmath>
#include <limits>

using Physics::CollisionSpace;

namespace {

// Drives the physics world frame by frame and checks what its registered owners were told. A
// frame's time goes into an accumulator that pays out fixed steps; in each step contacts are
// offered before the owners' step calls, and one post-step call follows at the end of the frame.
// Owners log these calls, and a shared journal shows their order across owners. Callbacks that
// refile, resize or destroy shapes run while the collision pass is walking the spaces, so those
// tests compare the state during the call with the state after the step.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A static box of 10 × 10 × 1 centred at the origin (top at z = 0.5).
struct Ground {
   // Never registered, and without collide bits by default, so it is only ever the passive side of
   // a contact.
   TestOwner owner{0x2, 0};
   OdeGeomShape shape;
   explicit Ground(std::uint32_t category = 0x2)
   {
      owner.category = category;
      owner.scale.set(10.0f, 10.0f, 1.0f);
      // The scale was set directly, so the world box must be brought up to date before the shape
      // is created.
      owner.updateWorldBox();
      shape.create(&owner, OdeGeomShape::Box);
   }
};

// A registered sphere body of radius 0.5 at (x, y, z) that collides with surfaces and actors.
struct Ball {
   // 0x4ff is 0xff for surfaces plus 0x400, the category of the balls themselves, so two balls
   // also collide with each other.
   TestOwner owner{0x400, 0x4ff};
   OdeCollisionShape shape;
   Ball(const Point3F& at, const char* name = "ball")
   {
      owner.name = name;
      // The place is set before the shape is created so that the body starts there. Registration
      // comes last, when owner and shape are both ready.
      owner.place(at);
      shape.create(&owner, OdeCollisionShape::Sphere, 1.0f);
      Physics::registerPhysicsObject(&owner);
   }
   // The destructor body runs before the members are destroyed, so the world forgets the owner
   // while it still exists.
   ~Ball() { Physics::unregisterPhysicsObject(&owner); }
   float z() const { return float(dBodyGetPosition(shape.getBody())[2]); }
};

// The default frame of 0.05 is three steps. A frame longer than five steps would lose time, so the
// world would run for less than the seconds asked for.
void runSeconds(float seconds, float frame = 0.05f)
{
   for (float t = 0.0f; t < seconds; t += frame)
      Physics::stepPhysicsWorld(frame);
}

} // namespace

TEST_F(PhysicsWorldTest, StartsWithGravityAndTheSolverSettingsOfTheSingleBuild)
{
   dVector3 gravity;
   dWorldGetGravity(Physics::getPhysicsWorld(), gravity);
   // Gravity is set from a float, so the expected value is widened from the same float; a plain
   // -19.62 would differ in the later digits.
   EXPECT_DOUBLE_EQ(gravity[2], double(-19.62f));
   // This is ODE's default for single precision, while a double build defaults to 1e-10, so the
   // value has to be set explicitly.
   EXPECT_DOUBLE_EQ(dWorldGetCFM(Physics::getPhysicsWorld()), 1e-5);
   EXPECT_DOUBLE_EQ(dWorldGetERP(Physics::getPhysicsWorld()), 0.2);
   for (int s = 0; s < int(CollisionSpace::Count); ++s)
      EXPECT_EQ(dSpaceGetNumGeoms(space(CollisionSpace(s))), 0);
   Physics::initPhysicsWorld(); // a second world is never made
   EXPECT_DOUBLE_EQ(dWorldGetCFM(Physics::getPhysicsWorld()), 1e-5);
}

struct StepCase {
   const char* name;
   std::vector<float> frames;
   std::vector<int> stepsAfterEach; // owner's step count after each frame
   // One entry for each frame that took at least one step, holding the time of all its steps
   // together.
   std::vector<float> postSteps;
   // The time left over after the last frame.
   float accumulator;
};

TEST_F(PhysicsWorldTest, TakesFixedStepsFromTheAccumulator)
{
   const float step = Physics::kStepSeconds;
   // At most five steps run in a frame. Up to that limit the remainder is kept: 0.02 takes one
   // step and leaves 0.02 - 1/60, about 0.0033. Beyond it everything left is dropped, so six steps
   // and 0.001 end at 0 and not at 0.001. A frame of bad time adds nothing and harms nothing
   // stored: after -1, a frame of 0.02 still yields its step.
   const StepCase cases[] = {
       {"half a second: five steps, the rest dropped", {0.5f}, {5}, {5.0f / 60.0f}, 0.0f},
       {"two hundredths: one step on the second", {0.01f, 0.01f}, {0, 1}, {1.0f / 60.0f}, 0.02f - 1.0f / 60.0f},
       {"exactly one step", {step}, {1}, {1.0f / 60.0f}, 0.0f},
       {"five and a half steps keep the half", {5.5f / 60.0f}, {5}, {5.0f / 60.0f}, 0.5f / 60.0f},
       {"six steps lose the sixth", {6.0f / 60.0f + 0.001f}, {5}, {5.0f / 60.0f}, 0.0f},
       {"a huge frame cannot overflow the count", {1e30f}, {5}, {5.0f / 60.0f}, 0.0f},
       {"NaN is no time", {kNaN, 0.01f}, {0, 0}, {}, 0.01f},
       {"infinity is no time", {kInf}, {0}, {}, 0.0f},
       {"negative time is no time", {-1.0f, 0.02f}, {0, 1}, {1.0f / 60.0f}, 0.02f - 1.0f / 60.0f},
   };
   for (const StepCase& c : cases) {
      SCOPED_TRACE(c.name);
      // A new world starts with an empty accumulator, so no time is carried over from the case
      // before.
      Physics::shutdownPhysicsWorld();
      Physics::initPhysicsWorld();
      TestOwner owner;
      Physics::registerPhysicsObject(&owner);
      for (std::size_t i = 0; i < c.frames.size(); ++i) {
         Physics::stepPhysicsWorld(c.frames[i]);
         // The count runs over all frames so far, so {0, 1} means that the second frame took the
         // first step.
         EXPECT_EQ(int(owner.steps.size()), c.stepsAfterEach[i]) << "after frame " << i;
      }
      for (float s : owner.steps)
         EXPECT_FLOAT_EQ(s, step);
      // Has to stop the test on a mismatch, because the loop below indexes both lists by the same
      // number.
      ASSERT_EQ(owner.postSteps.size(), c.postSteps.size());
      for (std::size_t i = 0; i < c.postSteps.size(); ++i)
         EXPECT_FLOAT_EQ(owner.postSteps[i], c.postSteps[i]);
      // An absolute tolerance is used because the expected values are zero or small differences of
      // floats.
      EXPECT_NEAR(Physics::getStepAccumulator(), c.accumulator, 1e-6);
      Physics::unregisterPhysicsObject(&owner);
   }
}

TEST_F(PhysicsWorldTest, CallsRegisteredEnabledOwnersInOrderOncePerStep)
{
   std::vector<std::string> journal;
   TestOwner a, b, disabled;
   a.name = "a";
   b.name = "b";
   disabled.name = "off";
   disabled.enabled = false;
   for (TestOwner* o : {&a, &b, &disabled}) {
      o->journal = &journal;
      Physics::registerPhysicsObject(o);
   }
   Physics::registerPhysicsObject(&a); // no second entry
   EXPECT_TRUE(a.registered);

   // Two and a half steps give two rounds of step calls and a single round of post calls. The
   // disabled owner is registered but does not appear, and the second registration of a adds no
   // extra call.
   Physics::stepPhysicsWorld(2.5f / 60.0f);
   EXPECT_EQ(journal, (std::vector<std::string>{"a.step", "b.step", "a.step", "b.step", "a.post", "b.post"}));

   Physics::unregisterPhysicsObject(&a);
   EXPECT_FALSE(a.registered);
   // Unregistering an absent owner changes nothing, its flag included.
   TestOwner stranger;
   stranger.registered = true;
   Physics::unregisterPhysicsObject(&stranger);
   EXPECT_TRUE(stranger.registered);
   Physics::unregisterPhysicsObject(&b);
   Physics::unregisterPhysicsObject(&disabled);
}

TEST_F(PhysicsWorldTest, AnOwnerMayUnregisterItselfFromItsStep)
{
   TestOwner leaving, staying;
   leaving.onStep = [&](float) { Physics::unregisterPhysicsObject(&leaving); };
   Physics::registerPhysicsObject(&leaving);
   Physics::registerPhysicsObject(&staying);
   // Three steps, with a little extra so that rounding cannot lose the last one. In the first, the
   // leaving owner removes itself at index 0, the other moves there, and the walk goes on to index
   // 1, past the end. The staying owner therefore gets steps two and three.
   Physics::stepPhysicsWorld(3.0f / 60.0f + 0.001f);
   EXPECT_EQ(leaving.steps.size(), 1u);
   EXPECT_TRUE(leaving.postSteps.empty());
   EXPECT_FALSE(leaving.registered);
   // The owner after it moves into its place and misses that one round only.
   EXPECT_EQ(staying.steps.size(), 2u);
   EXPECT_EQ(staying.postSteps.size(), 1u);
   Physics::unregisterPhysicsObject(&staying);
}

struct FilingCase {
   std::uint32_t category;
   std::uint32_t collide;
   CollisionSpace space;
};

TEST_F(PhysicsWorldTest, FilesEveryGeometryByItsBits)
{
   // With any collide bit the geometry goes to the colliders, whatever its category. Without one
   // the category decides, and a second bit can change the answer: 0x20000 is a context, 0x20001 a
   // hard collidee and 0x420000 a soft one. Likewise 0x100 is soft, but 0x80100 is ignored, while
   // 0x80001 stays hard.
   const FilingCase cases[] = {
       {0x0, 0x1, CollisionSpace::Colliders},        {0x20000, 0x400, CollisionSpace::Colliders},
       {0x20000, 0, CollisionSpace::Contexts},       {0x30000, 0, CollisionSpace::Contexts},
       {0x10000, 0, CollisionSpace::Contexts},       {0x20001, 0, CollisionSpace::HardCollidees},
       {0x200000, 0, CollisionSpace::HardCollidees}, {0x80001, 0, CollisionSpace::HardCollidees},
       {0x100, 0, CollisionSpace::SoftCollidees},    {0x420000, 0, CollisionSpace::SoftCollidees},
       {0x80100, 0, CollisionSpace::Ignored},        {0x80000, 0, CollisionSpace::Ignored},
       {0x0, 0, CollisionSpace::Ignored},
   };
   for (const FilingCase& c : cases) {
      SCOPED_TRACE(testing::Message() << std::hex << "category 0x" << c.category << " collide 0x" << c.collide);
      // The choice is checked on its own first and then through a real shape, so a failure tells a
      // wrong rule from a wrong filing.
      EXPECT_EQ(Physics::chooseCollisionSpace(c.category, c.collide), c.space);
      TestOwner owner(c.category, c.collide);
      OdeGeomShape shape;
      shape.create(&owner, OdeGeomShape::Box);
      EXPECT_EQ(Physics::findCollisionSpace(shape.getGeom()), c.space);
   }
}

TEST_F(PhysicsWorldTest, CategoryChangesMoveTheGeometryOnlyWhenTheMaskIsApplied)
{
   TestOwner owner(0x20000, 0);
   OdeGeomShape shape;
   shape.create(&owner, OdeGeomShape::Box);
   ASSERT_EQ(Physics::findCollisionSpace(shape.getGeom()), CollisionSpace::Contexts);
   owner.category = 0x400;
   // Passes on the new category bits but leaves the geometry in its space. Filing depends on both
   // sets of bits and waits for applyMask.
   shape.applyCategory();
   EXPECT_EQ(Physics::findCollisionSpace(shape.getGeom()), CollisionSpace::Contexts);
   shape.applyMask();
   EXPECT_EQ(Physics::findCollisionSpace(shape.getGeom()), CollisionSpace::HardCollidees);
   owner.mask = 0xff;
   shape.applyMask();
   EXPECT_EQ(Physics::findCollisionSpace(shape.getGeom()), CollisionSpace::Colliders);
   // Both former spaces are empty, so the geometry was moved and not added a second time.
   EXPECT_EQ(dSpaceGetNumGeoms(space(CollisionSpace::Contexts)) + dSpaceGetNumGeoms(space(CollisionSpace::HardCollidees)),
             0);
}

TEST_F(PhysicsWorldTest, ASphereRestsOnABoxAndFallsThroughWhenItRefusesContacts)
{
   for (const bool refuse : {false, true}) {
      SCOPED_TRACE(refuse ? "refusing" : "accepting");
      Ground ground;
      Ball ball({1.0f, 2.0f, 2.0f});
      // Refusing drops only the contact it is asked about, so the ball is asked again for each
      // later one while it sinks through.
      if (refuse)
         ball.owner.onContact = [](dContact&, dGeomID, bool) { return false; };
      runSeconds(1.5f);
      // Holds in both rounds: a refusal comes after the offer, so the ball is asked even when it
      // falls through.
      EXPECT_FALSE(ball.owner.contacts.empty());
      if (refuse)
         EXPECT_LT(ball.z(), -1.0f);
      else
         EXPECT_NEAR(ball.z(), 1.0f, 0.05f);
      // The static box is no registered owner: it was never asked.
      EXPECT_TRUE(ground.owner.contacts.empty());
   }
}

TEST_F(PhysicsWorldTest, ARefusalByTheFirstOwnerIsNotOfferedToTheSecond)
{
   for (const bool refuse : {false, true}) {
      SCOPED_TRACE(refuse ? "both refuse" : "both accept");
      std::vector<std::string> journal;
      Ball a({0.0f, 0.0f, 0.0f}, "a");
      // The centres are 0.6 apart and the radii add up to 1, so the balls overlap by 0.4 from the
      // start.
      Ball b({0.6f, 0.0f, 0.0f}, "b");
      for (Ball* ball : {&a, &b}) {
         ball->owner.journal = &journal;
         if (refuse)
            ball->owner.onContact = [](dContact&, dGeomID, bool) { return false; };
      }
      Physics::stepPhysicsWorld(Physics::kStepSeconds);
      const std::size_t offers = a.owner.contacts.size() + b.owner.contacts.size();
      // Without at least one offer the loops below would pass without checking anything.
      ASSERT_GT(offers, 0u);
      if (refuse) {
         // Only the first geometry's owner is asked, once per contact.
         for (const TestOwner* o : {&a.owner, &b.owner})
            for (const auto& c : o->contacts)
               EXPECT_TRUE(c.isFirst);
      }
      else {
         // Each contact goes to the first owner, then the second.
         ASSERT_EQ(a.owner.contacts.size(), b.owner.contacts.size());
         // Contacts are logged before the step calls, so the walk stops at the first "a.step". The
         // entries before it come in pairs, one pair for each contact, and the two names in a pair
         // must differ.
         for (std::size_t i = 0; i + 1 < journal.size() && journal[i] != "a.step"; i += 2)
            EXPECT_NE(journal[i], journal[i + 1]);
         EXPECT_NE(a.owner.contacts.front().isFirst, b.owner.contacts.front().isFirst);
      }
   }
}

TEST_F(PhysicsWorldTest, OnlyOwnersWhoseMaskMeetsTheOtherCategoryAreAsked)
{
   Ball hunter({0.0f, 0.0f, 0.0f}, "hunter");
   Ball prey({0.6f, 0.0f, 0.0f}, "prey");
   // The hunter's mask 0x400 meets the prey's category 0x400, but the prey's mask 0x2 misses
   // 0x800. One match is enough for a contact, and only the side that matches is asked.
   hunter.owner.category = 0x800;
   hunter.owner.mask = 0x400;
   prey.owner.mask = 0x2; // not 0x800
   // The constructor already created the shapes with the old bits, so the changed ones have to be
   // applied. The prey keeps its category and needs only its mask.
   hunter.shape.applyCategory();
   hunter.shape.applyMask();
   prey.shape.applyMask();
   Physics::stepPhysicsWorld(Physics::kStepSeconds);
   EXPECT_FALSE(hunter.owner.contacts.empty());
   EXPECT_TRUE(prey.owner.contacts.empty());
}

TEST_F(PhysicsWorldTest, BodiesJoinedByAJointNeverTouch)
{
   for (const bool joined : {false, true}) {
      SCOPED_TRACE(joined ? "joined" : "apart");
      Ball a({0.0f, 0.0f, 0.0f}, "a");
      Ball b({0.6f, 0.0f, 0.0f}, "b");
      dJointID joint = nullptr;
      if (joined) {
         // Made without a joint group, so it is not freed with one and has to be destroyed by hand
         // below.
         joint = dJointCreateBall(Physics::getPhysicsWorld(), nullptr);
         dJointAttach(joint, a.shape.getBody(), b.shape.getBody());
      }
      Physics::stepPhysicsWorld(Physics::kStepSeconds);
      // Covers both rounds: contacts are expected exactly when there is no joint.
      EXPECT_EQ(a.owner.contacts.empty(), joined);
      if (joint)
         dJointDestroy(joint);
   }
}

TEST_F(PhysicsWorldTest, SoftCollideesTouchOnlyOnTheFirstStepOfACall)
{
   std::vector<std::string> journal;
   Ground soft(0x100);
   ASSERT_EQ(Physics::findCollisionSpace(soft.shape.getGeom()), CollisionSpace::SoftCollidees);
   // The sphere's lowest point is at 0.45 and the box's top at 0.5, so they already overlap when
   // the first step begins.
   Ball ball({0.0f, 0.0f, 0.95f});
   ball.owner.mask = 0x100;
   ball.shape.applyMask();
   ball.owner.journal = &journal;
   // Three steps in one call. Contacts of the first are logged before the first "ball.step", so an
   // entry after that point would belong to the second or third.
   Physics::stepPhysicsWorld(3.0f / 60.0f + 0.001f);
   const auto firstStep = std::find(journal.begin(), journal.end(), "ball.step");
   ASSERT_NE(firstStep, journal.end());
   // The search ends at firstStep and returns it when nothing is found, so a different result
   // means a contact came earlier.
   EXPECT_NE(std::find(journal.begin(), firstStep, "ball.contact"), firstStep);
   EXPECT_EQ(std::find(firstStep, journal.end(), "ball.contact"), journal.end());
}

TEST_F(PhysicsWorldTest, AnOwnerReFilingItselfInsideAContactEndsAmongTheHardCollidees)
{
   Ground ground;
   Ball ball({0.0f, 0.0f, 0.95f});
   // Count is not a real space, so the check after the step fails if the callback never ran.
   CollisionSpace during = CollisionSpace::Count;
   ball.owner.onContact = [&](dContact&, dGeomID, bool) {
      ball.owner.mask = 0;
      ball.shape.applyMask(); // recorded; the pass is still walking the space
      ball.shape.applyMask(); // the last request wins
      // Still the old space at this point, since the refiling has only been requested.
      during = Physics::findCollisionSpace(ball.shape.getGeom());
      // Moving and resizing wait for the pass as well: ODE aborts on either in a locked space.
      ball.owner.scale.set(2, 2, 2);
      ball.owner.place({4, 0, 3});
      ball.shape.applyScale(1.0f);
      ball.shape.syncTransform();
      ball.shape.applyCategory();
      return true;
   };
   Physics::stepPhysicsWorld(Physics::kStepSeconds);
   EXPECT_EQ(during, CollisionSpace::Colliders);
   EXPECT_EQ(Physics::findCollisionSpace(ball.shape.getGeom()), CollisionSpace::HardCollidees);
   EXPECT_EQ(dSpaceGetNumGeoms(space(CollisionSpace::Colliders)), 0);
   // The radius of 0.5 times the new scale of 2, so the resize asked for during the pass was
   // carried out after it and not lost.
   EXPECT_DOUBLE_EQ(dGeomSphereGetRadius(ball.shape.getGeom()), 1.0);
   // The tolerance leaves room for the body's movement in the rest of the step.
   EXPECT_NEAR(dGeomGetPosition(ball.shape.getGeom())[0], 4.0, 0.05);
}

TEST_F(PhysicsWorldTest, AnOwnerDestroyingItsShapeInsideAContactIsAskedNoMore)
{
   Ground ground;
   Ball ball({0.0f, 0.0f, 0.9f});
   ball.owner.onContact = [&](dContact&, dGeomID, bool) {
      // The shape gives up its geometry at once, so no later contact can be offered for it,
      // although three steps run.
      ball.shape.destroy();
      return true;
   };
   Physics::stepPhysicsWorld(3.0f / 60.0f + 0.001f);
   EXPECT_EQ(ball.owner.contacts.size(), 1u);
   EXPECT_EQ(ball.shape.getGeom(), nullptr);
   EXPECT_EQ(dSpaceGetNumGeoms(space(CollisionSpace::Colliders)), 0);
   // A shape made during a pass and destroyed in it never reaches a space.
   TestOwner late(0x2, 0xff);
   OdeGeomShape lateShape;
   ball.owner.onContact = nullptr;
   // Still above the ground, which reaches 5 units each way, but far enough from the first ball's
   // place to act alone.
   Ball other({3.0f, 0.0f, 0.9f}, "other");
   other.owner.onContact = [&](dContact&, dGeomID, bool) {
      lateShape.create(&late, OdeGeomShape::Box);
      lateShape.destroy();
      return true;
   };
   Physics::stepPhysicsWorld(Physics::kStepSeconds);
   EXPECT_FALSE(other.owner.contacts.empty());
   // This one is the other ball's sphere. The first ball's was destroyed earlier and the late box
   // never arrived.
   EXPECT_EQ(dSpaceGetNumGeoms(space(CollisionSpace::Colliders)), 1);
}

TEST_F(PhysicsWorldTest, MatrixConversionsRoundTripAndStripScale)
{
   MatrixF rotation = MatrixF::fromEuler(EulerF(0.3f, -0.2f, 1.1f));
   rotation.setPosition(Point3F(1.0f, -2.0f, 3.0f));
   dVector3 position;
   dMatrix3 r;
   Physics::matrixToOde(position, r, rotation, false);
   // ODE's 3 × 3 matrix is stored in rows of four, and the fourth value of each row must be zero.
   EXPECT_EQ(r[3], 0.0);
   EXPECT_EQ(r[7], 0.0);
   EXPECT_EQ(r[11], 0.0);
   MatrixF back;
   Physics::matrixFromOde(back, position, r);
   EXPECT_TRUE(back.equal(rotation, 1e-6f));

   // Multiplying by the scale on the right stretches the columns to lengths 2, 3 and 4. The true
   // flag below brings them back to unit length, so that ODE gets a pure rotation.
   const MatrixF scaled = rotation * MatrixF::fromScale(Point3F(2.0f, 3.0f, 4.0f));
   Physics::matrixToOde(position, r, scaled, true);
   Physics::matrixFromOde(back, position, r);
   EXPECT_TRUE(back.equal(rotation, 1e-5f));

   Point3F x, y, z;
   Physics::odeAxesFromRotation(x, y, z, r);
   dMatrix3 rebuilt;
   Physics::odeRotationFromAxes(rebuilt, x, y, z);
   // Runs over all 12 values, so rebuilding from axes must fill in the unused fourth column as
   // well.
   for (int i = 0; i < 12; ++i)
      EXPECT_NEAR(rebuilt[i], r[i], 1e-7) << i;
}

TEST_F(PhysicsWorldTest, ForceHelpersClampToTheirMaximum)
{
   // The length is 5. A maximum of 10 changes nothing, and 2.5 halves the vector but keeps its
   // direction.
   Point3F v(3.0f, 4.0f, 0.0f);
   Physics::clampVectorLength(v, 0.0f); // no maximum
   EXPECT_EQ(v, Point3F(3.0f, 4.0f, 0.0f));
   Physics::clampVectorLength(v, 10.0f);
   EXPECT_EQ(v, Point3F(3.0f, 4.0f, 0.0f));
   Physics::clampVectorLength(v, 2.5f);
   EXPECT_TRUE(v.equal(Point3F(1.5f, 2.0f, 0.0f)));

   // Mass times change of speed over time: 2 × 1 / 0.5 = 4. The same formula gives 40 for the next
   // call, which its maximum cuts to 3.
   const Point3F force = Physics::forceToReachVelocity({1, 0, 0}, {0, 0, 0}, 2.0f, 0.5f, 0.0f);
   EXPECT_TRUE(force.equal(Point3F(4.0f, 0.0f, 0.0f)));
   EXPECT_NEAR(Physics::forceToReachVelocity({10, 0, 0}, {0, 0, 0}, 2.0f, 0.5f, 3.0f).len(), 3.0f, 1e-5f);
   // The speed changes by 1, so the torque is 3 × 1 / 1 = 3, with no maximum.
   EXPECT_TRUE(Physics::torqueToReachAngularVelocity({0, 0, 2}, {0, 0, 1}, 3.0f, 1.0f, 0.0f).equal(Point3F(0, 0, 3)));

   // A quarter turn about z from x to y, over one second.
   const Point3F align = Physics::angularVelocityToAlign({0, 1, 0}, {1, 0, 0}, 1.0f, 0.0f);
   EXPECT_TRUE(align.equal(Point3F(0.0f, 0.0f, float(M_PI / 2)), 1e-5f));
   EXPECT_TRUE(Physics::angularVelocityToAlign({1, 0, 0}, {1, 0, 0}, 1.0f, 0.0f).isZero());
   // Opposite directions have a zero cross product and so no axis to turn about; the result is
   // zero and not a half turn.
   EXPECT_TRUE(Physics::angularVelocityToAlign({-1, 0, 0}, {1, 0, 0}, 1.0f, 0.0f).isZero());
}

TEST_F(PhysicsWorldTest, ODEMessagesReachTheConsole)
{
   // Called through ODE's own function, so this checks that its messages are formatted and sent on
   // to the console as warnings.
   dMessage(7, "odd value %d", 42);
   EXPECT_TRUE(console.containsLine(Con::Warning, "ODE message 7: odd value 42"));
}

TEST(PhysicsWithoutWorld, EveryCallIsHarmless)
{
   // This test uses no fixture, so no world has been made. If one were left over from another
   // test, the calls below would prove nothing.
   ASSERT_FALSE(Physics::isPhysicsWorldActive());
   Physics::stepPhysicsWorld(1.0f);
   Physics::PhysicsRayHit hit;
   EXPECT_FALSE(Physics::odeCastRay(hit, {0, 0, 0}, {0, 0, 1}, ~0u, nullptr));
   TestOwner owner(0x2, 0xff);
   OdeCollisionShape body;
   body.create(&owner, OdeCollisionShape::Sphere, 1.0f);
   // Without a world, create makes nothing and leaves the shape empty.
   EXPECT_EQ(body.getGeom(), nullptr);
   Physics::dumpCollisionSpaces();
}
