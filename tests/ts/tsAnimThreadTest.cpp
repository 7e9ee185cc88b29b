// Animation threads on a shape instance: the position advance (cyclic and clamped), named
// trigger ranges, the thread operations, node poses (slerp, priority, blend, transition),
// ground motion and node handling.
#include "shapeFixtures.h"

#include "support/consoleCapture.h"
#include "ts/tsShapeInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Gives sequence seq named triggers at the positions (ascending), slots from first on, each
// named "t<position*100>" unless a name is given.
void addTriggers(TSShape& shape, std::int32_t seq, std::int32_t first, const std::vector<float>& positions,
                 const char* name = nullptr)
{
   TSShape::Sequence& s = shape.sequences[std::size_t(seq)];
   // Added to the flags rather than assigned, so a cyclic sequence stays cyclic.
   s.flags |= TSShape::Sequence::MakePath;
   // The trigger slots are shared by the whole shape, so the ranges must not overlap: the fixture
   // gives 0 to 3 to "wave" and 4 to 6 to "clamped".
   s.firstTrigger = first;
   s.numTriggers = std::int32_t(positions.size());
   s.firstTriggerAssigned = true;
   for (std::size_t i = 0; i < positions.size(); ++i) {
      const std::size_t slot = std::size_t(first) + i;
      // The state bit equals the slot number, so the numbers in the expected lists can be read as
      // slots.
      shape.triggers[slot].stateBit = std::uint32_t(slot);
      shape.triggers[slot].position = positions[i];
      // Rounded rather than truncated, so that float error cannot shift a name: 0.3 gives "t30"
      // and 0.95 gives "t95".
      const std::string n = name ? std::string(name) : "t" + std::to_string(int(std::lround(positions[i] * 100)));
      shape.triggerHashes[slot] = TSShape::hashTriggerName(n.c_str());
      shape.triggerUsed[slot] = true;
   }
}

// A second sequence: "turn", not cyclic, rotating "upper" about z from 0 to 90 degrees over two
// keyframes; its translations stay at the rest pose.
std::int32_t addTurn(TSShape& shape, std::uint32_t flags = 0, std::int32_t priority = 0)
{
   TSShape::Sequence seq;
   // The current count makes the name unique: the first call on the fixture's shape, which already
   // holds two sequences, adds "turn2".
   seq.nameIndices = {shape.addName("turn" + std::to_string(shape.sequences.size()))};
   seq.flags = flags;
   seq.priority = priority;
   seq.duration = 2.0f;
   seq.numKeyframes = 2;
   TSShape::Track t;
   t.nodeIndex = 2;
   t.rotations = {QuatF(AngAxisF(Point3F(0, 0, 1), 0.0f)), QuatF(AngAxisF(Point3F(0, 0, 1), kPi / 2))};
   t.translations.assign(2, Point3F(0, 0, 1));
   t.scales.assign(2, Point3F(1));
   seq.tracks.push_back(t);
   // This may move the stored sequences, so a reference to one must not be held across a call;
   // callers get an index instead.
   shape.sequences.push_back(seq);
   return std::int32_t(shape.sequences.size() - 1);
}

// Collects the set bits in ascending slot order, whatever order they fired in. A wrap that crosses
// slot 3 before slot 0 therefore still reads {0, 3}.
std::vector<int> firedBits(TSShapeInstance& inst)
{
   std::vector<int> out;
   for (int k = 0; k < TSShape::kMaxTriggers; ++k)
      if (inst.testNamedTriggerBit(k, true))
         out.push_back(k);
   return out;
}

// Offers one thread on a shape with two sequences that differ in wrapping: "wave" (0) is cyclic
// with triggers at 0, 0.3, 0.6 and 0.95, and "clamped" (1) stops at its ends with triggers at 0.5,
// 0.95 and 1.0.
class AnimThreadTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      shape = ShapeFixtures::makeShape();
      // "wave" (cyclic, 3 keyframes, 1.5 s) gets triggers; "clamped" is a non-cyclic copy.
      addTriggers(*shape, 0, 0, {0.0f, 0.3f, 0.6f, 0.95f});
      // Copied after "wave" got its triggers, so the copy still points at slots 0 to 3 until
      // addTriggers gives it its own range from 4.
      TSShape::Sequence clamped = shape->sequences[0];
      clamped.nameIndices = {shape->addName("clamped")};
      // Assigned whole, which drops the Cyclic flag taken over from "wave".
      clamped.flags = TSShape::Sequence::MakePath;
      shape->sequences.push_back(clamped);
      addTriggers(*shape, 1, 4, {0.5f, 0.95f, 1.0f});
      inst = std::make_unique<TSShapeInstance>(shape.get(), false);
      // Must follow the sequences: addThread returns null on a shape that has none.
      thread = inst->addThread();
      ASSERT_NE(thread, nullptr);
   }
   // The instance was built on a raw pointer to the shape, so it goes first.
   void TearDown() override
   {
      inst.reset();
      shape.reset();
   }

   std::unique_ptr<TSShape> shape;
   std::unique_ptr<TSShapeInstance> inst;
   // Belongs to the instance: it comes from addThread and goes with destroyThread, never with
   // delete.
   TSAnimThread* thread = nullptr;
};

// One advance: from start by delta, both in sequence lengths, to the expected position and the
// slots fired on the way.
struct AdvanceCase {
   const char* name;
   std::int32_t sequence;
   float start;
   float delta;
   float end;
   std::vector<int> fired;
};

// Going forward, a range includes its start and excludes its end, so a trigger at a position where
// one advance stops fires in the next one and not twice.
TEST_F(AnimThreadTest, AdvancesFireTheTriggersOfTheRangesTheyCross)
{
   // For the wrap, 0.9 + 0.2 splits into 0.9 to 1 (slot 3 at 0.95) and 0 to 0.1 (slot 0).
   // Backwards, 0.5 - 2.2 = -1.7 lands at 0.3. The clamped run from 0.9 stops at 1.0, an excluded
   // end, so slot 5 fires and slot 6 does not.
   const AdvanceCase cases[] = {
       {"forward within a cycle", 0, 0.1f, 0.4f, 0.5f, {1}},
       {"a forward range includes its start", 0, 0.3f, 0.1f, 0.4f, {1}},
       {"and excludes its end", 0, 0.1f, 0.2f, 0.3f, {}},
       {"cyclic wrap from 0.9 by 0.2", 0, 0.9f, 0.2f, 0.1f, {0, 3}},
       {"backward within a cycle", 0, 0.7f, -0.5f, 0.2f, {1, 2}},
       {"backward wrap", 0, 0.1f, -0.2f, 0.9f, {0, 3}},
       {"two and a half lengths fire every trigger once", 0, 0.1f, 2.5f, 0.6f, {0, 1, 2, 3}},
       {"more than one wrap backwards", 0, 0.5f, -2.2f, 0.3f, {0, 1, 2, 3}},
       {"clamped past the end: 1.0 never fires", 1, 0.9f, 0.5f, 1.0f, {5}},
       {"clamped below 0", 1, 0.6f, -2.0f, 0.0f, {4}},
   };
   for (const AdvanceCase& c : cases) {
      SCOPED_TRACE(c.name);
      inst->setSequence(thread, c.sequence, c.start);
      // The bits stay set between advances, so those of the previous case must go before this one
      // is measured.
      inst->clearNamedTriggers();
      inst->advanceThreadPos(thread, c.delta);
      EXPECT_NEAR(inst->getPos(thread), c.end, 1e-5f);
      EXPECT_EQ(firedBits(*inst), c.fired);
   }
}

// Jumping with setSequence is a fresh start, while setPos counts as movement: from 0.1 to 0.6 it
// passes 0.3 (slot 1) and excludes slot 2 at its end.
TEST_F(AnimThreadTest, SetSequenceFiresNothingAndSetPosFiresTheRangeBetween)
{
   inst->setSequence(thread, 0, 0.6f);
   EXPECT_TRUE(firedBits(*inst).empty());
   inst->setSequence(thread, 0, 0.1f);
   inst->setPos(thread, 0.6f);
   EXPECT_EQ(firedBits(*inst), (std::vector<int>{1}));
   EXPECT_FLOAT_EQ(inst->getPos(thread), 0.6f);
}

// In a cycle 1 is the same point as 0, so the position is held just below it; a clamped sequence
// can rest at exactly 1.
TEST_F(AnimThreadTest, CyclicPositionsStopShortOfOne)
{
   inst->setSequence(thread, 0, 1.0f);
   EXPECT_FLOAT_EQ(inst->getPos(thread), 0.9999f);
   inst->setSequence(thread, 1, 1.0f);
   EXPECT_FLOAT_EQ(inst->getPos(thread), 1.0f);
}

TEST_F(AnimThreadTest, APositionThatIsNoNumberStartsTheSequence)
{
   // A NaN position went on to the key frame choice and its integer conversion.
   const float nan = std::numeric_limits<float>::quiet_NaN();
   for (std::int32_t seq : {0, 1}) {
      // Starts from 0.5, so a zero afterwards shows a reset and not a position that was never
      // changed.
      inst->setSequence(thread, seq, 0.5f);
      inst->setSequence(thread, seq, nan);
      EXPECT_EQ(inst->getPos(thread), 0.0f) << seq;
      EXPECT_EQ(thread->getKeyFrame1(), 0) << seq;
      EXPECT_EQ(thread->getKeyBlend(), 0.0f) << seq;
   }
}

TEST_F(AnimThreadTest, TimeAdvanceUsesScaleAndDurationAndZeroDurationDoesNothing)
{
   inst->setSequence(thread, 0, 0.0f);
   inst->setTimeScale(thread, 0.5f);
   inst->advanceThreadTime(thread, 0.6f); // 0.6 * 0.5 / 1.5
   EXPECT_NEAR(inst->getPos(thread), 0.2f, 1e-5f);
   // The overload with the time first behaves the same: -0.3 * 0.5 / 1.5 = -0.1, which takes 0.2
   // back to 0.1.
   inst->advanceThreadTime(-0.3f, thread);
   EXPECT_NEAR(inst->getPos(thread), 0.1f, 1e-5f);
   // The duration is the divisor of the advance, so zero must leave the position alone. The change
   // reaches the running thread because the instance uses the shape's own sequence.
   shape->sequences[0].duration = 0.0f;
   inst->advanceAllThreads(10.0f);
   EXPECT_NEAR(inst->getPos(thread), 0.1f, 1e-5f);
}

TEST_F(AnimThreadTest, SequenceWithoutTriggersLeavesTheBitsAlone)
{
   const std::int32_t turn = addTurn(*shape);
   // Slot 7 lies outside both trigger ranges of the fixture, so a full-length advance has no
   // reason to set or clear it.
   inst->setNamedTriggerBit(7, true);
   inst->setSequence(thread, turn, 0.0f);
   inst->advanceThreadPos(thread, 1.0f);
   EXPECT_EQ(firedBits(*inst), (std::vector<int>{7}));
}

// The advance wraps and so prints two ranges. aIndex is the first trigger at or after the start
// and bIndex the first at or after the end: 3 and 4 for 0.9 to 1, then 0 and 1 for 0 to 0.1.
TEST_F(AnimThreadTest, DebugSwitchPrintsThreeLinesPerRange)
{
   inst->setTriggerDebug(true);
   inst->setSequence(thread, 0, 0.9f);
   // Created after setSequence, so it holds the advance's output alone.
   TestSupport::ConsoleCapture capture;
   inst->advanceThreadPos(thread, 0.2f);
   const std::vector<std::string> expected = {"a = 0.9, b = 1",     "First trig: 0, num: 4", "aIndex: 3, bIndex: 4",
                                              "a = 0, b = 0.1",     "First trig: 0, num: 4", "aIndex: 0, bIndex: 1"};
   std::vector<std::string> lines = capture.texts();
   for (std::string& l : lines)
      while (!l.empty() && (l.back() == '\n'))
         l.pop_back();
   EXPECT_EQ(lines, expected);
}

// A null thread is accepted and changes nothing; its sequence reads as -1 and the thread count
// stays at 1.
TEST_F(AnimThreadTest, ThreadOperationsOnNullAndWithoutSequences)
{
   inst->setSequence(nullptr, 0, 0.5f);
   inst->advanceThreadTime(nullptr, 1.0f);
   inst->destroyThread(nullptr);
   EXPECT_EQ(inst->getSequence(nullptr), -1);
   EXPECT_EQ(inst->getThreadCount(), 1);
   // The fixture's thread pointer dangles from here on and must not be used again in this test.
   inst->destroyThread(thread);
   EXPECT_EQ(inst->getThreadCount(), 0);

   auto bare = ShapeFixtures::makeShape();
   bare->sequences.clear();
   TSShapeInstance noSequences(bare.get(), false);
   EXPECT_EQ(noSequences.addThread(), nullptr);
}

// The node transform of "upper" (child of "lower" at the origin).
MatrixF upperTransform(const TSShapeInstance& inst)
{
   MatrixF m;
   EXPECT_TRUE(inst.getNodeTransform(m, 2));
   return m;
}

// Builds the expected transform: a turn about z, with the position put in afterwards.
MatrixF rotationZ(float radians, Point3F at)
{
   MatrixF m = MatrixF::fromAxisAngle(Point3F(0, 0, 1), radians);
   m.setPosition(at);
   return m;
}

// setSequence moves the thread alone; node transforms are worked out by animateCurrentDetail,
// which must run before each one is read.
TEST_F(AnimThreadTest, NodePosesSlerpRotationsAndLerpTranslations)
{
   const std::int32_t turn = addTurn(*shape);
   struct Case {
      float pos;
      float degrees;
   };
   // The quarter position tells a true slerp from a normalised lerp: both give 45 degrees at
   // half-way, but at 0.25 the lerp would give about 21.6 instead of 22.5.
   for (const Case c : {Case{0.0f, 0.0f}, Case{0.5f, 45.0f}, Case{0.25f, 22.5f}, Case{1.0f, 90.0f}}) {
      inst->setSequence(thread, turn, c.pos);
      inst->animateCurrentDetail();
      EXPECT_TRUE(upperTransform(*inst).equal(rotationZ(c.degrees * kPi / 180.0f, {0, 0, 1}), 1e-4f)) << c.pos;
   }
   // "wave" moves the translation linearly between keyframes: 1/6 of the cycle is half-way
   // from 1 to 1.5.
   inst->setSequence(thread, 0, 1.0f / 6.0f);
   // In a cyclic sequence the last keyframe leads back to the first, so three keyframes are 1/3
   // apart. The two of "turn" span the whole range from 0 to 1.
   inst->animateCurrentDetail();
   EXPECT_NEAR(upperTransform(*inst).getPosition().z, 1.25f, 1e-4f);
}

TEST_F(AnimThreadTest, SlerpTakesTheShortestPath)
{
   const std::int32_t turn = addTurn(*shape);
   // 350 degrees is -10: half-way is -5, not 175.
   TSShape::Track& t = shape->sequences[std::size_t(turn)].tracks[0];
   // The quaternions for 0 and 350 degrees have a negative dot product, so one of them has to be
   // negated before interpolating to get the short way round.
   t.rotations[1] = QuatF(AngAxisF(Point3F(0, 0, 1), 350.0f * kPi / 180.0f));
   inst->setSequence(thread, turn, 0.5f);
   inst->animateCurrentDetail();
   EXPECT_TRUE(upperTransform(*inst).equal(rotationZ(-5.0f * kPi / 180.0f, {0, 0, 1}), 1e-4f));
}

// The three rules are checked in turn on one node, with sequences that differ in priority, flags
// or start pose.
TEST_F(AnimThreadTest, HigherPriorityWinsBlendAddsAndTransitionStartsFromThePose)
{
   const std::int32_t low = addTurn(*shape, 0, 0);
   const std::int32_t high = addTurn(*shape, 0, 5);
   // The first thread plays the higher priority, so order alone cannot make it win.
   inst->setSequence(thread, high, 0.5f); // 45 degrees
   TSAnimThread* second = inst->addThread();
   inst->setSequence(second, low, 1.0f); // 90 degrees, but loses
   inst->animateCurrentDetail();
   EXPECT_TRUE(upperTransform(*inst).equal(rotationZ(kPi / 4, {0, 0, 1}), 1e-4f));

   // A blend sequence adds its change from its first keyframe: +30 degrees on top.
   const std::int32_t blend = addTurn(*shape, TSShape::Sequence::Blend);
   // The keyframes are at 90 and 120 degrees, so the change is 30 and the result 45 + 30 = 75.
   // Starting away from 0 matters: adding the absolute rotation would give 165.
   shape->sequences[std::size_t(blend)].tracks[0].rotations = {QuatF(AngAxisF(Point3F(0, 0, 1), kPi / 2)),
                                                               QuatF(AngAxisF(Point3F(0, 0, 1), kPi * (0.5f + 1.0f / 6)))};
   TSAnimThread* third = inst->addThread();
   inst->setSequence(third, blend, 1.0f);
   inst->animateCurrentDetail();
   EXPECT_TRUE(upperTransform(*inst).equal(rotationZ(kPi / 4 + kPi / 6, {0, 0, 1}), 1e-4f));
   // The extra threads must go, or they would still act on the node during the transition below.
   inst->destroyThread(third);
   inst->destroyThread(second);

   // From 90 degrees (low at its end) into low at 0 over 1 s: half-way at 45.
   inst->setSequence(thread, low, 1.0f);
   // The transition starts from the pose last worked out, so the 90 degrees must be animated
   // before it begins.
   inst->animateCurrentDetail();
   // Sequence, target position, duration in seconds, and whether the target keeps playing
   // meanwhile; false holds it at 0.
   inst->transitionToSequence(thread, low, 0.0f, 1.0f, false);
   EXPECT_TRUE(inst->isInTransition(thread));
   EXPECT_EQ(inst->getTransitionThreadCount(), 1);
   inst->advanceThreadTime(thread, 0.5f);
   // During a transition getPos tells how far the transition has come, 0.5 s of 1 s, while
   // getSequencePos gives the place in the target sequence.
   EXPECT_FLOAT_EQ(inst->getPos(thread), 0.5f);
   EXPECT_FLOAT_EQ(thread->getSequencePos(), 0.0f); // not kept playing
   inst->animateCurrentDetail();
   EXPECT_TRUE(upperTransform(*inst).equal(rotationZ(kPi / 4, {0, 0, 1}), 1e-4f));
   // 0.5 + 0.6 passes 1, which ends the transition.
   inst->advanceThreadTime(thread, 0.6f);
   EXPECT_FALSE(inst->isInTransition(thread));
   EXPECT_EQ(inst->getTransitionThreadCount(), 0);
}

// Leaving a transition at its lower end restores the sequence and position it came from, here
// "wave" at 0.4.
TEST_F(AnimThreadTest, TransitionBackwardsReturnsToTheOldSequenceAndZeroDurationSwitches)
{
   const std::int32_t turn = addTurn(*shape);
   inst->setSequence(thread, 0, 0.4f);
   inst->transitionToSequence(thread, turn, 0.2f, 1.0f, true);
   // With scale -1, half a second moves the transition from 0 to -0.5.
   inst->setTimeScale(thread, -1.0f);
   inst->advanceThreadTime(thread, 0.5f); // played backwards: the transition position drops below 0
   EXPECT_FALSE(inst->isInTransition(thread));
   EXPECT_EQ(inst->getSequence(thread), 0);
   EXPECT_FLOAT_EQ(inst->getPos(thread), 0.4f);

   // With no duration there is nothing to interpolate, so the thread is at the target at once, at
   // the position given.
   inst->transitionToSequence(thread, turn, 0.3f, 0.0f, true);
   EXPECT_FALSE(inst->isInTransition(thread));
   EXPECT_EQ(inst->getSequence(thread), turn);
   EXPECT_FLOAT_EQ(inst->getPos(thread), 0.3f);
}

TEST_F(AnimThreadTest, GroundMotionAccumulatesOverWrapsUntilUpdated)
{
   // "wave" moves 3 units along y a cycle, 1 per keyframe.
   inst->setSequence(thread, 0, 0.0f);
   // One and a half cycles at 3 units each make 4.5: the wrap must add the whole cycle's motion
   // and not restart from 0.
   inst->advanceThreadPos(thread, 1.5f);
   inst->updateGroundTransform();
   EXPECT_NEAR(inst->getGroundTransform().getPosition().y, 4.5f, 1e-4f);
   // Each update hands over the motion gathered since the last one, so a second call without an
   // advance gives the identity.
   inst->updateGroundTransform();
   EXPECT_TRUE(inst->getGroundTransform().isIdentity());
   // Backward motion counts as negative: -0.25 * 3 = -0.75.
   inst->advanceThreadPos(thread, -0.25f);
   inst->updateGroundTransform();
   EXPECT_NEAR(inst->getGroundTransform().getPosition().y, -0.75f, 1e-4f);
   // Asks the sequence and not the thread, which stands at 0.25: half of 3 units is 1.5.
   EXPECT_NEAR(inst->getSequenceGround(0, 0.5f).getPosition().y, 1.5f, 1e-5f);
}

// Records the node it was called for in the vector passed as user data and raises the transform in
// place by 10, keeping its rotation.
void raiseByUserData(TSShapeInstance&, std::int32_t node, MatrixF& transform, void* userData)
{
   auto* calls = static_cast<std::vector<int>*>(userData);
   calls->push_back(node);
   Point3F p = transform.getPosition();
   p.z += 10.0f;
   transform.setPosition(p);
}

TEST_F(AnimThreadTest, NodeHandlingLockedCallbackAndStationary)
{
   const std::int32_t turn = addTurn(*shape);
   inst->setSequence(thread, turn, 1.0f);
   // The thread stands at 90 degrees, but a locked node keeps its rest pose: no rotation, one unit
   // up.
   inst->setNodeHandling(2, TSShapeInstance::NodeLocked);
   inst->animateCurrentDetail();
   EXPECT_TRUE(upperTransform(*inst).equal(rotationZ(0.0f, {0, 0, 1}), 1e-4f));
   inst->setNodeHandling(2, TSShapeInstance::NodeFree);

   // The callback moves "lower"; "upper" (its child) follows.
   std::vector<int> calls;
   inst->setNodeCallback(raiseByUserData, &calls);
   inst->setNodeHandling(1, TSShapeInstance::NodeCallback);
   inst->animateCurrentDetail();
   // Called once and for node 1 alone, since the other nodes are not set to use the callback.
   EXPECT_EQ(calls, (std::vector<int>{1}));
   // "lower" goes from 0 to 10 and "upper" sits one unit above it.
   EXPECT_NEAR(upperTransform(*inst).getPosition().z, 11.0f, 1e-4f);
   inst->setNodeHandling(1, TSShapeInstance::NodeFree);

   // A stationary node keeps its transform while the animation moves on.
   inst->setStationaryNode(2, true);
   // One byte for each of the three nodes, in node order.
   EXPECT_EQ(inst->getStationaryNodeFlags(), (std::vector<std::uint8_t>{0, 0, 1}));
   // No animation has run since the callback was switched off, so this pose still has the raised
   // height of 11 and the 90 degrees. Neither the new position nor the return of "lower" may
   // change it.
   const MatrixF before = upperTransform(*inst);
   inst->setSequence(thread, turn, 0.0f);
   inst->animateCurrentDetail();
   EXPECT_TRUE(upperTransform(*inst).equal(before));
   inst->setStationaryNode(2, false);
   // Once released, the node follows the sequence again: 0 degrees at its start, back at height 1.
   inst->animateCurrentDetail();
   EXPECT_TRUE(upperTransform(*inst).equal(rotationZ(0.0f, {0, 0, 1}), 1e-4f));
}

} // namespace
