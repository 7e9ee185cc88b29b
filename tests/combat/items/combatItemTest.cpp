// Combat items on a floor: the arcs of both throws, the toss, the contact filter with the
// thrown-at character, other characters and the world, the slide to a stop with its one
// callback, the fall below -1000, mass and radius, the effect and the ghost's pose.
#include "itemFixture.h"

#include "game/particles/particleEmitter.h"
#include "support/consoleCapture.h"

#include <cmath>

using namespace ItemFixtures;

namespace {

// Exercises CombatItem at three depths. The arc tests need no physics: they rebuild the flight
// from the returned velocity and the gravity kG and compare where it comes down. The contact test
// calls onPhysicsContact by hand, and the remaining motion tests step the physics world, usually
// through simulate, which also runs the item's frame step. A throw sets its own velocity, so tests
// that want a chosen path call throwArcTo first and overwrite the velocity afterwards. Stops are
// observed through the script variable $stops, to which the callback appends, so a repeated
// callback shows as a repeated name and looping tests clear it per case.
constexpr float kG = 19.62f;

class CombatItemTest : public ItemTest {};

TEST(CombatItemArc, LandsOnTheAimPointShortOfTheTargetUnlessSticky)
{
   struct Case {
      const char* name;
      Point3F start, target;
      bool sticky;
      Point3F landing; // where the arc's path meets the aim point's height again
      // A negative value leaves both the apex and the landing column unchecked for that row; its
      // path is still compared with the computed aim point.
      float apexAboveStart;
   };
   const Case cases[] = {
       {"sticky, level, 10 away", {0, 0, 0}, {10, 0, 0}, true, {10, 0, 0}, 3.3f},
       {"short of the target toward the thrower", {0, 0, 0}, {10, 0, 0}, false, {9.5f, 0, 0}, 3.135f},
       {"diagonal and downhill", {1, 1, 4}, {-5, 9, 0}, false, {0, 0, 0}, -1.0f},
       {"uphill sticky", {0, 0, 0}, {0, 6, 3}, true, {0, 6, 3}, -1.0f},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const Point3F v = CombatItem::computeArcVelocity(c.start, c.target, c.sticky, kG);
      Point3F aim = c.target;
      if (!c.sticky) {
         // The pull-back of 0.5 runs along the straight line to the start, in all three
         // dimensions. From the origin to (10, 0, 0), d is (-10, 0, 0) and the aim becomes (9.5,
         // 0, 0); on a downhill throw the aim point also rises a little.
         Point3F d = c.start - c.target;
         aim = c.target + d * (0.5f / d.len());
      }
      const float t1 = v.z / kG;
      const float apex = c.start.z + v.z * t1 - 0.5f * kG * t1 * t1;
      // The flight is split at the apex because start and aim may differ in height: t1 lasts until
      // gravity has used up v.z, t2 is the drop from the apex to the aim's height. An apex below
      // the aim would make this root NaN, so an uphill arc has to clear its target.
      const float t2 = std::sqrt(2.0f * (apex - aim.z) / kG);
      const Point3F landed = c.start + Point3F(v.x, v.y, 0) * (t1 + t2);
      EXPECT_NEAR(landed.x, aim.x, 1e-3f);
      EXPECT_NEAR(landed.y, aim.y, 1e-3f);
      if (c.apexAboveStart >= 0) {
         EXPECT_NEAR(apex - c.start.z, c.apexAboveStart, 1e-3f);
         EXPECT_NEAR(landed.x, c.landing.x, 1e-3f);
      }
   }
   // The sticky level throw of 10 takes 2 sqrt(6.6 / g).
   const Point3F v = CombatItem::computeArcVelocity(Point3F(0, 0, 0), Point3F(10, 0, 0), true, kG);
   // Horizontal speed is constant, so 10 / v.x is the whole flight time. With the apex 3.3 above a
   // level throw, rise and fall each take sqrt(2 x 3.3 / g), about 0.58 s.
   EXPECT_NEAR(10.0f / v.x, 2.0f * std::sqrt(6.6f / kG), 1e-4f);
}

TEST(CombatItemArc, AnAimOnTheItemGivesNoVelocityInsteadOfNaN)
{
   for (const bool sticky : {false, true}) {
      // The first target is the item's own position, where normalizing the direction would divide
      // by zero. The second is 0.00005 away, far less than the 0.5 pull-back, so a plain
      // shortening would put the aim about 0.5 behind the item.
      for (const Point3F target : {Point3F(2, 3, 4), Point3F(2.00005f, 3, 4)}) {
         const Point3F v = CombatItem::computeArcVelocity(Point3F(2, 3, 4), target, sticky, kG);
         EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
         if (target == Point3F(2, 3, 4))
            EXPECT_EQ(v, Point3F(0, 0, 0)) << "sticky " << sticky;
         else
            EXPECT_LT(v.len(), 0.1f) << "a hair away: a hop, not a throw the other way";
      }
   }
}

TEST_F(CombatItemTest, MassAndRadiusFollowTheScaledBox)
{
   struct Case {
      Point3F scale;
      float size, radius;
   };
   // Size is 0.5 times the longest axis by absolute value, m is 4 times the size but no less than
   // 1.5, and the radius is m / 2. For a scale of 0.2 that gives size 0.1, m raised from 0.4 to
   // 1.5, and radius 0.75.
   const Case cases[] = {
       {{1, 1, 1}, 0.5f, 1.0f},  // m = 4 x 0.5
       {{4, 1, 1}, 2.0f, 4.0f},  // the largest axis counts
       {{0.2f, 0.2f, 0.2f}, 0.1f, 0.75f}, // m is at least 1.5
       {{1, -6, 1}, 3.0f, 6.0f}, // a mirrored axis counts by its length
   };
   for (const Case& c : cases) {
      CombatItem* it = item("Scaled", Point3F(0, 0, 5));
      it->setObjectScale(c.scale);
      EXPECT_FLOAT_EQ(it->getSize(), c.size) << c.scale.x;
      EXPECT_FLOAT_EQ(it->getSphereRadius(), c.radius);
      dMass mass;
      dBodyGetMass(it->getBody(), &mass);
      // The mass is that of a solid sphere of density 1, so it must be recomputed together with
      // the radius: radius 1 gives about 4.19, radius 4 about 268.
      EXPECT_NEAR(mass.mass, 4.0 / 3.0 * M_PI * std::pow(c.radius, 3), 1e-3 * mass.mass);
      it->deleteObject();
   }
   CombatItem* it = item("Plain", Point3F(0, 0, 5));
   EXPECT_EQ(it->getCollisionCategory(), CombatItem::kCategory);
   EXPECT_EQ(it->getCollisionMask(), CombatItem::kCollideMask);
   run("datablock CombatItemData(Heavy : Pebble) { collideWithProps = true; };");
   // The data block option only adds the two prop bits, 0x2000 and 0x4000, to the default mask;
   // nothing is taken away.
   EXPECT_EQ(item("Props", Point3F(0, 0, 5), "Heavy")->getCollisionMask(), CombatItem::kCollideMask | 0x6000u);
}

TEST_F(CombatItemTest, ContactFilterSparesTheTargetAndStopsOnOtherCharacters)
{
   run("datablock CombatItemData(Unbothered : Pebble) { collideWithActors = false; };");
   // This character is handed to throwArcTo as the one aimed at, which is what makes the filter
   // spare it.
   Player* thrower = fighter("Thrower", 0, 30);
   Player* other = fighter("Other", 0, -30);
   struct Case {
      const char* name;
      const char* dataBlock;
      // A function rather than a value, so the geometry is looked up or created when the case
      // runs; bare() makes a fresh one on both calls, and the fixture destroys them at teardown.
      std::function<dGeomID()> geom;
      Point3F velocity;
      bool contact;
      bool stops;
      bool landed;
   };
   const Point3F falling(4, 0, -1);
   // The velocity decides the world cases. Rising at 1 ignores the ground, while 0.2 still counts
   // as a touch, so an item being pushed out of the floor can land. With sideways speed the item
   // lands and slides; with none it stops at once. A stop made directly in the contact leaves
   // hasLanded() false, as the sticky and at-rest rows show.
   const Case cases[] = {
       {"the thrown-at character", "Pebble", [&] { return thrower->getPhysicsGeom(); }, falling, false, false, false},
       {"another character", "Pebble", [&] { return other->getPhysicsGeom(); }, falling, true, true, false},
       {"another character, not told to", "Unbothered", [&] { return other->getPhysicsGeom(); }, falling, false, false, false},
       {"a dead character", "Pebble", [&] { return bare(0x1000); }, falling, false, false, false},
       {"world while rising", "Pebble", [&] { return bare(0x1); }, Point3F(4, 0, 1), false, false, false},
       {"world while pushed out of the ground", "Pebble", [&] { return bare(0x1); }, Point3F(4, 0, 0.2f), true, false, true},
       {"world, sticky", "Glue", [&] { return bare(0x2); }, falling, true, true, false},
       {"world, sliding", "Pebble", [&] { return bare(0x80); }, falling, true, false, true},
       {"world, at rest", "Pebble", [&] { return bare(0x1); }, Point3F(0, 0, -1), true, true, false},
       {"a prop", "Pebble", [&] { return bare(0x4000); }, falling, true, false, false},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Con::setVariable("stops", "");
      CombatItem* it = item("Filtered", Point3F(0, 0, 50), c.dataBlock);
      // The throw is made only to record whom to spare; its velocity is replaced on the next line,
      // because the filter judges the body's current motion.
      it->throwArcTo(Point3F(0, 10, 0), thrower);
      setVelocity(it, c.velocity);
      dContact contact{};
      EXPECT_EQ(it->onPhysicsContact(contact, c.geom(), true), c.contact);
      EXPECT_EQ(stops(), c.stops ? "Filtered;" : "");
      EXPECT_EQ(it->hasLanded(), c.landed);
      // Every case starts with a nonzero velocity, so a zero here can only come from the stop
      // itself.
      EXPECT_EQ(velocityOf(it) == Point3F(0, 0, 0), c.stops);
      // A body can touch the same geometry step after step; the second contact must not raise the
      // callback again.
      it->onPhysicsContact(contact, c.geom(), true);
      EXPECT_EQ(stops(), c.stops ? "Filtered;" : "") << "once";
      it->deleteObject();
   }
}

TEST_F(CombatItemTest, FliesThroughTheCharacterItWasThrownAt)
{
   // The character stands with its feet at 0; the item flies at chest height.
   Player* target = fighter("Target", 3, 0);
   // There is no floor in this test, so gravity would drop the character out of the item's path.
   dBodySetGravityMode(dGeomGetBody(target->getPhysicsGeom()), 0);
   CombatItem* spared = item("Spared", Point3F(0, 0, 1.2f));
   spared->throwArcTo(Point3F(30, 0, 0), target);
   dBodySetGravityMode(spared->getBody(), 0);
   // Sinking at 0.1 per second costs only 0.05 of height in the half second, so the item stays
   // level with the character.
   setVelocity(spared, Point3F(20, 0, -0.1f));
   simulate(0.5f, {spared});
   // Unhindered, 20 per second for 0.5 s covers about 10 units. Passing 6 proves the item went
   // through the character at 3 rather than halting in front of it.
   EXPECT_GT(spared->getWorldPosition().x, 6.0f);
   EXPECT_EQ(stops(), "");
}

// Which geometry comes first in a pair follows the order they entered the collision space:
// the bystander stops the item either way.
TEST_F(CombatItemTest, ABystanderStopsTheItemInARealStepWhicheverComesFirst)
{
   // Placed well off the x axis along which the item flies, so the bystander is the only character
   // it can meet.
   Player* target = fighter("Aimed", 30, 20);
   for (const bool itemFirst : {true, false}) {
      SCOPED_TRACE(itemFirst ? "item made first" : "bystander made first");
      Con::setVariable("stops", "");
      // Creation order decides the order of entry into the collision space, so the item is made
      // either here or after the bystander.
      CombatItem* flying = itemFirst ? item("Flying", Point3F(0, 0, 1.2f)) : nullptr;
      Player* bystander = fighter("Bystander", 3, 0);
      if (!flying)
         flying = item("Flying", Point3F(0, 0, 1.2f));
      dBodySetGravityMode(dGeomGetBody(bystander->getPhysicsGeom()), 0);
      flying->throwArcTo(Point3F(30, 20, 0), target);
      dBodySetGravityMode(flying->getBody(), 0);
      setVelocity(flying, Point3F(20, 0, -0.1f));
      simulate(0.5f, {flying});
      EXPECT_EQ(stops(), "Flying;");
      EXPECT_LT(flying->getWorldPosition().x, 3.0f);
      flying->deleteObject();
      bystander->deleteObject();
   }
}

TEST_F(CombatItemTest, ASlideStopsInAboutItsStopTimeWithOneCallback)
{
   floor();
   CombatItem* it = item("Slider", Point3F(0, 0, 1.0f)); // radius 1 until it lands
   setVelocity(it, Point3F(4, 0, 0));
   // Landing shrinks the sphere to size / 2: the slide proper starts at the second touch.
   simulate(Physics::kStepSeconds, {it});
   ASSERT_TRUE(it->hasLanded());
   // The smaller sphere has radius 0.25, so a centre at or below 0.26 means it has dropped onto
   // the floor again; timing from the landing instead would include that short fall.
   while (it->getWorldPosition().z > 0.26f)
      simulate(Physics::kStepSeconds, {it});
   float stoppedAt = -1.0f;
   // The loop runs its full two seconds even after the stop, so that contacts of the resting item
   // get their chance to raise a second callback.
   for (float t = 0; t < 2.0f; t += Physics::kStepSeconds) {
      simulate(Physics::kStepSeconds, {it});
      if (stoppedAt < 0 && !stops().empty())
         stoppedAt = t + Physics::kStepSeconds;
   }
   EXPECT_TRUE(it->hasLanded());
   EXPECT_GE(stoppedAt, 0.4f);
   EXPECT_LE(stoppedAt, 0.7f);
   EXPECT_EQ(stops(), "Slider;") << "later contacts raise nothing";
   EXPECT_LT(velocityOf(it).len(), 0.05f);
   EXPECT_FLOAT_EQ(it->getSphereRadius(), 0.25f) << "landed: size / 2";
}

TEST_F(CombatItemTest, AFallBelowMinusThousandStopsOnce)
{
   // One unit above the limit: at kG the drop takes about 0.32 s, so most of the simulated second
   // is spent below it, where a repeated callback would be logged.
   CombatItem* it = item("Faller", Point3F(0, 0, -999.0f));
   simulate(1.0f, {it});
   EXPECT_LT(it->getWorldPosition().z, -1000.0f);
   EXPECT_EQ(stops(), "Faller;");
}

TEST_F(CombatItemTest, StopCallbackMayDeleteTheItemInsideTheStep)
{
   floor();
   // Being sticky, this item stops on first touching the floor, so its script deletes it while the
   // physics step is still handling that contact. Its own handler replaces the logging one, hence
   // "gone;" in place of a name.
   run("datablock CombatItemData(Fragile : Glue) {};"
       "function Fragile::onCombatItemStop(%db, %item) { $stops = $stops @ \"gone;\"; %item.schedule(0, delete); %item.delete(); }");
   CombatItem* it = item("Shard", Point3F(0, 0, 3.0f), "Fragile");
   // This pointer becomes null when the item is deleted; the raw one would dangle, so the loop and
   // the final check use only the pointer that notices.
   SimObjectPtr<CombatItem> watch = it;
   // The world is stepped directly because simulate would call the frame step on the item after
   // its deletion. The sphere has 2 units to fall, about 27 of the 60 steps at kG.
   for (int i = 0; i < 60 && watch; ++i)
      Physics::stepPhysicsWorld(Physics::kStepSeconds);
   EXPECT_EQ(stops(), "gone;");
   EXPECT_EQ(watch.get(), nullptr);
}

TEST_F(CombatItemTest, TossNeedsABodyAndSetsItsVelocity)
{
   CombatItem* it = item("Tossed", Point3F(0, 0, 5));
   it->tossInDirection(Point3F(0.6f, 0.8f, 0.9f), nullptr);
   // The horizontal part (0.6, 0.8) has length 1 and comes out three times as long, as 1.8 and
   // 2.4; the upward speed is 5, not 2.7.
   EXPECT_NEAR((velocityOf(it) - Point3F(1.8f, 2.4f, 5.0f)).len(), 0.0f, 1e-5f);
   it->destroyPhysics();
   it->tossInDirection(Point3F(1, 0, 0), nullptr); // no body: nothing, no crash
   it->throwArcTo(Point3F(5, 0, 0), nullptr);
   EXPECT_EQ(it->getBody(), nullptr);
}

TEST_F(CombatItemTest, DisableCollisionStopsTheBodyAndDetachesTheSphere)
{
   CombatItem* it = item("Still", Point3F(0, 0, 5));
   setVelocity(it, Point3F(3, 0, 2));
   run("Still.disableCollision();");
   EXPECT_TRUE(it->isCollisionOff());
   EXPECT_EQ(velocityOf(it), Point3F(0, 0, 0));
   EXPECT_EQ(dBodyGetGravityMode(it->getBody()), 0);
   EXPECT_EQ(dGeomGetBody(it->getPhysicsGeom()), nullptr);
   // With the velocity zeroed and gravity off, stepping the world must leave the body exactly in
   // place.
   simulate(0.5f, {it});
   EXPECT_EQ(it->getWorldPosition(), Point3F(0, 0, 5)) << "it stays where it was";
}

TEST_F(CombatItemTest, CanLureAsksTheDataBlock)
{
   // The data block's name is the script namespace asked. "1 yes" checks that an answer is read by
   // its leading number, and the empty Glue function that no answer means no.
   run("function Pebble::canLureCharacterType(%db, %type) { return %type $= \"hero\" ? \"1 yes\" : \"0\"; }"
       "function Glue::canLureCharacterType(%db, %type) {}");
   CombatItem* pebble = item("Lure", Point3F(0, 0, 5));
   CombatItem* glue = item("Sticky", Point3F(0, 0, 5), "Glue");
   EXPECT_TRUE(pebble->canLureCharacterType("hero"));
   EXPECT_FALSE(pebble->canLureCharacterType("orc"));
   EXPECT_FALSE(glue->canLureCharacterType("hero")) << "no answer";
}

// An emitter data block whose emitters refuse to register.
class RefusedEmitter : public NewParticleEmitter {
public:
   // Returning false makes registration fail, which is the failure the item has to handle.
   bool onAdd() override { return false; }
};
// The data block itself registers normally and can be found by name, so the trigger gets as far as
// creating an emitter and fails only there.
class RefusingEmitterData : public NewParticleEmitterDataBlock {
public:
   NewParticleEmitter* createEmitter() override { return new RefusedEmitter; }
};

TEST_F(CombatItemTest, ParticleEffectIsReplacedAndFollowsTheOffset)
{
   run("datablock NewParticleEmitterDataBlock(Sparks) {};"
       "datablock CombatItemData(Fizzy : Pebble) { particleEmitter = Sparks; particleOffset = \"0 0 2\"; };");
   CombatItem* plain = item("Plain", Point3F(0, 0, 5));
   run("Plain.triggerParticleEffect();");
   EXPECT_EQ(plain->getEmitter(), nullptr) << "no emitter named: nothing";

   CombatItem* it = item("Fizz", Point3F(0, 0, 5), "Fizzy");
   run("Fizz.triggerParticleEffect();");
   // Held weakly, so the test can see whether the first emitter still exists after the second
   // trigger replaces it.
   SimObjectPtr<NewParticleEmitter> first = it->getEmitter();
   ASSERT_NE(first.get(), nullptr);
   run("Fizz.triggerParticleEffect();");
   EXPECT_NE(it->getEmitter(), nullptr);
   EXPECT_EQ(first.get(), nullptr) << "the empty first one was handed over and went";

   // Built in C++ to use the test's own class; it needs its name and data block id before the
   // script below can refer to it as a particleEmitter.
   auto* refusing = new RefusingEmitterData;
   refusing->assignName("Stubborn");
   ASSERT_TRUE(refusing->assignDataBlockId());
   ASSERT_TRUE(refusing->registerObject());
   run("datablock CombatItemData(Broken : Pebble) { particleEmitter = Stubborn; };");
   CombatItem* broken = item("Broken", Point3F(0, 0, 5), "Broken");
   TestSupport::ConsoleCapture capture;
   run("Broken.triggerParticleEffect();");
   EXPECT_TRUE(capture.contains("Could not register emitter for particle of class: Stubborn"));
   EXPECT_EQ(broken->getEmitter(), nullptr);
   refusing->deleteObject();
}

} // namespace

namespace {

// The item over the loopback connection: its ghost reads the server object's body.
TEST_F(CombatItemTest, TheGhostFollowsTheServerBodyAndNeverRaisesTheStop)
{
   connectClient();
   mServer->activateGhosting();
   auto* made = new CombatItem;
   made->writeField(StringTable::insert("dataBlock"), nullptr, "Pebble");
   // Always in scope, so the item is ghosted without a camera or control object to bring it into
   // view.
   made->setScopeAlways(true);
   made->setWorldTransform(MatrixF::fromTranslation(Point3F(0, 0, -999.0f)));
   ASSERT_TRUE(made->registerObjectWithName("Watched"));
   Sim::getRootGroup()->addObject(made);
   pump(4);
   auto* ghost = dynamic_cast<CombatItem*>(mClient->getGhostObject(mServer->findGhostIndex(made)));
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(ghost->getBody(), nullptr) << "a ghost creates no physics";

   // Only the ghost's frame step runs here. The server item is left without one, so a stop logged
   // before its own call below would have to come from the ghost.
   for (int i = 0; i < 60; ++i) {
      Physics::stepPhysicsWorld(Physics::kStepSeconds);
      ghost->advanceItemFrame(Physics::kStepSeconds);
   }
   EXPECT_LT(ghost->getWorldPosition().z, -1000.0f) << "the ghost took the server body's pose";
   EXPECT_EQ(stops(), "") << "not from the ghost";
   // The body has long been below the limit; the check belongs to the server item's frame step, so
   // this single call raises the stop.
   made->advanceItemFrame(Physics::kStepSeconds);
   EXPECT_EQ(stops(), "Watched;");

   // Its server object gone, the ghost's frame has nothing to read.
   const Point3F last = ghost->getWorldPosition();
   made->deleteObject();
   // The frame step must notice that the server object has gone and keep the last pose.
   ghost->advanceItemFrame(Physics::kStepSeconds);
   EXPECT_EQ(ghost->getWorldPosition(), last);
}

} // namespace
