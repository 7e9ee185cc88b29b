// Attack movement: the walk's approach and return with their callbacks, the summoned
// attacker's restart, the approach point, the slide's timing and its packed state.
#include "playerFixture.h"

#include "game/player/playerAttackMove.h"
#include "net/bitStream.h"

#include <cmath>
#include <numbers>

using namespace PlayerFixtures;

namespace {

// Fixture for attack movement. Hero is left at the origin and Target is put 10 units along y, so
// approach distances can be read straight off the y coordinate. The callbacks on the Walker data
// block and on the Swing attack append to $log, and the tests compare that text to check both
// which callback ran and in what order.
class PlayerAttackMoves : public PlayerTest {
protected:
   void SetUp() override
   {
      PlayerTest::SetUp();
      run("function Walker::onAttackComplete(%db, %who) { $log = $log @ \"complete(\" @ (%who == Hero.getId()) @ "
          "\")\"; }"
          "function Swing::onAnticipateStart(%this, %who) { $log = $log @ \"anticipate(\" @ (%who == Hero.getId()) @ "
          "\")\"; }"
          "new Attack(Swing);");
      mHero = makePlayer("Walker", "Hero");
      mTarget = makePlayer("Walker", "Target");
      place(mTarget, 0, 10);
      run("Hero.setCurrentAttack(Swing);");
      // Cleared last, so nothing logged while the characters and the attack were set up counts in
      // a test.
      Con::setVariable("log", "");
   }
   static void place(Player* player, float x, float y)
   {
      MatrixF at;
      at.setPosition(Point3F(x, y, 0));
      player->setWorldTransform(at);
   }
   // Only the attacker is ticked. The target never moves, so the expected positions stay fixed.
   void ticks(int count)
   {
      for (int i = 0; i < count; ++i)
         mHero->processTick(nullptr);
   }
   static std::string log() { return Con::getVariable("log"); }
   Player* mHero = nullptr;
   Player* mTarget = nullptr;
};

TEST_F(PlayerAttackMoves, ApproachOfDistanceZeroAnticipatesOnceAndTheReturnCompletes)
{
   // Distance 0 means the attacker's own place rather than the target's, so the walk is active
   // while the character stands still.
   run("Hero.doAttackMove(500, 0, true, Target);");
   PlayerAttackWalk& walk = mHero->getAttackWalk();
   EXPECT_TRUE(walk.isActive());
   EXPECT_FALSE(mHero->isMoving()) << "the destination is where the attacker stands";
   EXPECT_EQ(walk.getDestination(), Point3F(0, 0, 0));
   EXPECT_EQ(log(), "");
   ticks(3);
   EXPECT_EQ(log(), "anticipate(1)") << "raised once although the approach is ticked again";

   // A second approach during the movement is ignored.
   run("Hero.doAttackMove(500, 2, true, Target);");
   EXPECT_EQ(walk.getDestination(), Point3F(0, 0, 0));

   // One tick completes the return although 250 ms exceeds a tick, because the attacker never left
   // its starting place.
   run("Hero.finishMeleeAttack(250);");
   ticks(1);
   EXPECT_EQ(log(), "anticipate(1)complete(1)");
   EXPECT_FALSE(walk.isActive());
   run("Hero.finishMeleeAttack(250);"); // idle: nothing
   ticks(2);
   EXPECT_EQ(log(), "anticipate(1)complete(1)");
}

TEST_F(PlayerAttackMoves, AnApproachWithoutACurrentAttackTellsNobodyButCountsAsTold)
{
   run("Hero.setCurrentAttack(\"\"); Hero.doAttackMove(500, 0, true, Target);");
   ticks(2);
   EXPECT_EQ(log(), "");
   // An attack set after the approach has ended must not be told later. If the walk retried its
   // report on each tick, "anticipate" would show up here.
   run("Hero.setCurrentAttack(Swing);");
   ticks(2);
   EXPECT_EQ(log(), "") << "the approach was already reported as done";
   run("Hero.finishMeleeAttack(0);");
   ticks(1);
   EXPECT_EQ(log(), "complete(1)");
}

TEST_F(PlayerAttackMoves, ASummonedAttackerRestartsAndTheApproachWalks)
{
   run("Hero.doAttackMove(500, 0, false, Target);");
   // The same second call is ignored in the first test. The summon flag lets it replace the
   // running approach, and the target at y = 10 minus distance 2 gives 8.
   run("Hero.setIsSummon(true); Hero.doAttackMove(1000, 2, false, Target);");
   PlayerAttackWalk& walk = mHero->getAttackWalk();
   EXPECT_EQ(walk.getDestination(), Point3F(0, 8, 0)) << "2 before the target, toward the attacker";
   EXPECT_EQ(walk.getVelocity(), Point3F(0, 8, 0)) << "8 units over one second";
   EXPECT_TRUE(mHero->isMoving());
   EXPECT_EQ(mHero->getDestination(), Point3F(0, 8, 0));
   run("Hero.resetCombatMovement();");
   EXPECT_FALSE(walk.isActive());
}

TEST_F(PlayerAttackMoves, ApproachPoints)
{
   EXPECT_EQ(eval("return Hero.getBasicAttackPosition(3, Target);"), "0 7 0");
   EXPECT_EQ(eval("return Hero.getBasicAttackPosition(0, Target);"), "0 0 0");
   place(mTarget, 0, 0); // standing on the target: straight up
   EXPECT_EQ(eval("return Hero.getBasicAttackPosition(2, Target);"), "0 0 2");
}

TEST_F(PlayerAttackMoves, SlideOfAHundredMillisecondsTakesFourTicks)
{
   // This slide is separate from the one the character holds. It is ticked directly and uses its
   // owner for the position and the callbacks.
   PlayerAttackSlide slide;
   slide.setOwner(mHero);
   slide.beginApproach(100, 2, false, Point3F(0, 10, 0));
   ASSERT_TRUE(slide.isActive());
   // Each tick takes 32 ms: 100, 68, 36, 4, and then 0 instead of -28. The callback belongs to the
   // tick that reaches 0, so the log is still empty with 4 ms left.
   const float expected[] = {68, 36, 4, 0};
   for (float remaining : expected) {
      EXPECT_EQ(log(), "") << "not yet done at " << slide.getRemaining();
      slide.tick();
      EXPECT_FLOAT_EQ(slide.getRemaining(), remaining);
   }
   EXPECT_EQ(log(), "anticipate(1)");
   EXPECT_NEAR(mHero->getTransform().getPosition().y, 8.0f, 1e-4f);

   // The return of 0 ms jumps to the anchor on its first tick and ends.
   slide.beginReturn(0);
   slide.tick();
   EXPECT_EQ(log(), "anticipate(1)complete(1)");
   EXPECT_FALSE(slide.isActive());
   EXPECT_NEAR(mHero->getTransform().getPosition().y, 0.0f, 1e-4f);

   // The packed state reads back at the packing scale.
   slide.beginToward(Point3F(1.25f, -3, 0.5f), Point3F(0, 0, 1.5f), 64, false);
   std::uint8_t buffer[128] = {};
   BitStream out(buffer, sizeof(buffer));
   slide.packState(&out);
   BitStream in(buffer, sizeof(buffer));
   PlayerAttackSlide copy;
   copy.unpackState(&in);
   EXPECT_TRUE(in.isValid());
   // The times come back exactly, while the coordinates below are compared within 0.01 because
   // packing rounds them.
   EXPECT_FLOAT_EQ(copy.getDuration(), 64);
   EXPECT_FLOAT_EQ(copy.getRemaining(), 64);
   EXPECT_NEAR(copy.getDestination().x, 1.25f, 0.01f);
   EXPECT_NEAR(copy.getDestination().y, -3.0f, 0.01f);
   EXPECT_NEAR(copy.getFacing().z, 1.5f, 0.01f);
}

} // namespace
