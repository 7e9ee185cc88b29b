// Destructible cover through the real console: damaged states by hit points, the next damaged
// band, reset and destruction with its decal, marker and callbacks, the pending damage, long
// state names, the category bits and the ghost's selected flag.
#include "coverFixture.h"

#include "sim/marker.h"
#include "support/consoleCapture.h"

using namespace CoverFixtures;

namespace {

// Exercises destructible cover from full hit points to destruction, mostly through script. Damage
// is first stored as pending and then applied, which lowers the hit points and picks the state of
// the band they fall into; the fixture's banded() sets the bands at 75, 50 and 25. Destruction may
// also leave a decal, clear a marker's protection and call script, which is checked through the
// decal count, the marker's flags and $log. The remaining tests cover how state names are parsed,
// the console fields and the geometry of the ring.
class CoverProp : public CoverTest {};

TEST_F(CoverProp, DamageMovesThroughTheBandsToDestroyed)
{
   CombatStatePropInstance* prop = cover("Wall", banded());
   ASSERT_NE(prop, nullptr);
   EXPECT_EQ(state(prop), "start");
   EXPECT_EQ(eval("return Wall.getHitPoints();"), "100");
   struct Case {
      std::int32_t damage;
      std::int32_t hitPoints;
      const char* state;
   };
   // The rows build on each other. 100 - 20 = 80 is above the first band, and 75 already counts as
   // dmg1, so a threshold belongs to its band. The last row takes 30 from 10 and ends at 0, not
   // below.
   const Case cases[] = {
       {20, 80, "start"}, {5, 75, "dmg1"}, {15, 60, "dmg1"}, {10, 50, "dmg2"},
       {0, 50, "dmg2"}, // no damage still runs the test
       {40, 10, "dmg3"}, {30, 0, "destroyed"},
   };
   for (const Case& c : cases) {
      prop->setPendingDamage(c.damage);
      prop->applyPendingDamage();
      EXPECT_EQ(prop->getCurrentHitPoints(), c.hitPoints);
      EXPECT_EQ(state(prop), c.state) << c.hitPoints;
      // Applying uses the pending damage up, so a second call would not take it again.
      EXPECT_EQ(prop->getPendingDamage(), 0);
   }
   prop->setPendingDamage(-5);
   EXPECT_EQ(prop->getPendingDamage(), 0) << "below 0 stores 0";
   // Once the prop is destroyed, applying returns early and leaves the stored 5 where it is.
   prop->setPendingDamage(5);
   prop->applyPendingDamage();
   EXPECT_EQ(prop->getPendingDamage(), 5) << "a destroyed prop takes no more";
}

TEST_F(CoverProp, NextDamagedStateStepsBandByBand)
{
   CombatStatePropInstance* prop = cover("Wall", banded());
   struct Step {
      std::int32_t hitPoints;
      const char* state;
   };
   // Each call sets the hit points one below the next threshold: 75 gives 74, 50 gives 49 and 25
   // gives 24. There is no band below the last, so the fourth call changes nothing.
   for (const Step s : {Step{74, "dmg1"}, Step{49, "dmg2"}, Step{24, "dmg3"}, Step{24, "dmg3"}}) {
      run("Wall.selectNextDamagedState();");
      EXPECT_EQ(prop->getCurrentHitPoints(), s.hitPoints);
      EXPECT_EQ(state(prop), s.state);
   }
   // The points go back to 100, but that lies above the highest threshold of 75, so no band is
   // found that could set another state.
   run("Wall.resetState();");
   EXPECT_EQ(prop->getCurrentHitPoints(), 100);
   EXPECT_EQ(state(prop), "dmg3") << "kept as written: a reset above every band keeps the damaged state";

   CombatStatePropInstance* plain = cover("Plain", "hitPoints = 30;");
   // The state is changed by hand first, so that the return to start is visible.
   run("Plain.setStateName(\"dmg2\"); Plain.resetState();");
   EXPECT_EQ(state(plain), "start") << "no bands: start";
   run("Plain.selectNextDamagedState();");
   EXPECT_EQ(eval("return Plain.getHitPoints();"), "-1") << "no bands: -1 and destroyed";
   EXPECT_EQ(state(plain), "destroyed");
}

TEST_F(CoverProp, DestructionLeavesADecalUnprotectsTheMarkerAndTellsScript)
{
   // The function sits in the namespace of the prop's own name. Both flags start set, so clearing
   // them can be observed.
   run("new Marker(Spot) { MeleeAttackProtected = 1; RangedAttackProtected = 1; };"
       "function Wall::testPropDestroyed(%this) { $log = $log @ \"test(\" @ %this.getName() @ \");\"; }");
   CombatStatePropInstance* prop =
       cover("Wall", banded() + "coveredMarkerName = Spot; destructionDecalName = Scorch; removeCollisionOnDestroyed = 1;");
   auto* spot = dynamic_cast<Marker*>(Sim::findObjectByPath("Spot"));
   ASSERT_TRUE(prop && spot);
   run("Wall.setDestroyed();");
   EXPECT_EQ(state(prop), "destroyed");
   EXPECT_EQ(decalCount(), 1u) << "one decal where the ray met the floor";
   EXPECT_FALSE(spot->mMeleeAttackProtected);
   EXPECT_FALSE(spot->mRangedAttackProtected);
   // The general cover callback runs before the prop's own one.
   EXPECT_EQ(Con::getVariable("log"), std::string("cover;test(Wall);"));
   // Follows from removeCollisionOnDestroyed, which takes the collision body away along with the
   // state change.
   EXPECT_FALSE(prop->isPhysicsCreated());

   run("Wall.setDestroyed();");
   EXPECT_EQ(decalCount(), 1u) << "destroyed already: nothing";
   EXPECT_EQ(Con::getVariable("log"), std::string("cover;test(Wall);"));

   // Unlike setDestroyed(), this call does not stop at a prop that is already destroyed. The log
   // is not emptied in between, so the second pair is appended to the first.
   run("Wall.selectNextDamagedState();");
   EXPECT_EQ(decalCount(), 2u) << "kept as written: the destroyed steps run again";
   EXPECT_EQ(Con::getVariable("log"), std::string("cover;test(Wall);cover;test(Wall);"));
}

TEST_F(CoverProp, MissingMarkerOrDecalStillDestroysAndCalls)
{
   // Neither name leads to an object. The state still changes and the cover callback still runs,
   // because it depends on a marker being named, not on it being found.
   CombatStatePropInstance* lost = cover("Lost", "coveredMarkerName = NoSuchMarker; destructionDecalName = NoSuchDecal;");
   run("Lost.setDestroyed();");
   EXPECT_EQ(state(lost), "destroyed");
   EXPECT_EQ(decalCount(), 0u);
   EXPECT_EQ(Con::getVariable("log"), std::string("cover;"));

   // Far above the floor the ray finds nothing.
   CombatStatePropInstance* high = cover("High", "destructionDecalName = Scorch;");
   MatrixF at;
   // The top of the floor is at z = 0, so the prop hangs 50 units above it, farther than the ray
   // reaches.
   at.setPosition(Point3F(0, 0, 50));
   high->setWorldTransform(at);
   run("High.setDestroyed();");
   EXPECT_EQ(decalCount(), 0u);
   EXPECT_EQ(Con::getVariable("log"), std::string("cover;")) << "no marker named: no callbacks";
}

TEST_F(CoverProp, StateNamesAreReadWholeAndUnknownOnesKeepTheState)
{
   // Much longer than a usual state name, to show that it is not cut off when the entry is split
   // into name and threshold.
   const std::string longName(300, 'q');
   run("datablock StatePropState(State_long) { name = \"" + longName + "\"; }; CoverCrate.states[5] = State_long;");
   // Entry 2 is empty and ends the list, so the dmg3 band at 10 behind it is never read.
   CombatStatePropInstance* prop = cover(
       "Wall", "hitPoints = 100; intermediateStates[0] = \"" + longName + " 60\"; intermediateStates[1] = \"nosuch 30\";"
               "intermediateStates[2] = \"\"; intermediateStates[3] = \"dmg3 10\";");
   // 100 - 45 = 55 lies under the threshold of 60, so the long state is chosen.
   prop->setPendingDamage(45);
   prop->applyPendingDamage();
   EXPECT_EQ(state(prop), longName);
   EXPECT_EQ(prop->getThresholdCount(), 2) << "the first empty entry ends the list";
   // 55 - 30 = 25 falls into the band at 30, whose state the prop does not have.
   prop->setPendingDamage(30);
   prop->applyPendingDamage();
   EXPECT_EQ(prop->getCurrentHitPoints(), 25);
   EXPECT_EQ(state(prop), longName) << "no such state: unchanged";
   // 25 - 20 = 5 would select dmg3 if the entry after the empty one counted.
   prop->setPendingDamage(20);
   prop->applyPendingDamage();
   EXPECT_EQ(state(prop), longName) << "below every band but the unread fourth";

   // Begins before the prop is created, so the message is caught whether it is printed on creation
   // or on damage.
   TestSupport::ConsoleCapture capture;
   CombatStatePropInstance* bad = cover("Bad", "hitPoints = 10; intermediateStates[0] = \"dmg1\";");
   bad->setPendingDamage(5);
   bad->applyPendingDamage();
   EXPECT_TRUE(capture.contains("has no threshold"));
}

TEST_F(CoverProp, CategoryRegistrationStartAndTheSelectedFlag)
{
   CombatStatePropInstance* prop = cover("Wall", banded());
   // The mask looks at two bits only: 0x4000 must be set and 0x2000 clear, whatever the others
   // are.
   EXPECT_EQ(prop->getCollisionCategory() & 0x6000u, 0x4000u);
   // Defined after the prop was registered, and still found through its name.
   run("function Wall::hello(%this) { return \"hi\"; }");
   EXPECT_EQ(eval("return Wall.hello();"), "hi") << "its name is its namespace";
   EXPECT_EQ(eval("return Wall.hitPoints;"), "100");
   // Assigning the same prop again is enough to go back to start.
   run("Wall.setStateName(\"dmg2\"); Wall.prop = CoverCrate;");
   EXPECT_EQ(state(prop), "start") << "assigning the prop starts again";
   // Writing the field also sets the current hit points, not just the value a reset returns to.
   run("Wall.hitPoints = 40;");
   EXPECT_EQ(eval("return Wall.getHitPoints();"), "40");
   run("Wall.markAsSelected(true);");
   EXPECT_TRUE(prop->isSelected());
   run("Wall.markAsSelected(0);");
   EXPECT_FALSE(prop->isSelected());
}

TEST_F(CoverProp, TheRingLiesJustAboveThePropAsAUnitSquare)
{
   CombatStatePropInstance* prop = cover("Wall", "", 3, 4);
   CombatStatePropInstance::RingVertex quad[4];
   prop->getRingQuad(quad);
   // Around (3, 4) the corners reach one unit each way, x from 2 to 4 and y from 3 to 5, at a
   // height of 0.06. They run clockwise seen from above, starting at low x and high y; u grows as
   // y falls and v grows with x.
   const CombatStatePropInstance::RingVertex want[4] = {
       {{2, 5, 0.06f}, 0, 0}, {{4, 5, 0.06f}, 0, 1}, {{4, 3, 0.06f}, 1, 1}, {{2, 3, 0.06f}, 1, 0}};
   for (int i = 0; i < 4; ++i) {
      // Positions are computed, so they get a small tolerance, while the texture coordinates must
      // be exactly 0 or 1.
      EXPECT_NEAR((quad[i].position - want[i].position).len(), 0.0f, 1e-5f) << i;
      EXPECT_EQ(quad[i].u, want[i].u);
      EXPECT_EQ(quad[i].v, want[i].v);
   }
}

} // namespace
