// Walking on a geometry floor: arrival, the stuck check against a wall, falls, knock-back,
// stop on contact, the arrival estimate and bad body values.
#include "playerFixture.h"

#include "physics/physicsWorld.h"

#include <cmath>
#include <limits>

using namespace PlayerFixtures;

namespace {

// These tests use a player without a ghost and step the physics world by hand, so time passes only
// where a test asks for it. The script callbacks append to $log, and takeLog returns the text and
// empties it, which shows both which callbacks ran and in what order.
class PlayerWalks : public PlayerTest {
protected:
   void SetUp() override
   {
      PlayerTest::SetUp();
      // The box is 1 thick and centred at -0.5, so characters walk at height 0.
      mFloor = addBox(Point3F(0, 0, -0.5f), Point3F(100, 100, 1));
      run("function Player::onDestinationChange(%this) { $log = $log @ \"change;\"; }"
          "function Walker::onReachDestination(%db, %obj) { $log = $log @ \"reach;\"; }"
          "function Walker::onReachDestinationEarly(%db, %obj) { $log = $log @ \"early;\"; }");
      Con::setVariable("log", "");
   }
   void TearDown() override
   {
      // Each geom in the list is destroyed here, so a test that destroys one early must also take
      // it off the list.
      for (dGeomID geom : mGeoms)
         Physics::destroyGeomAndBody(geom, nullptr);
      PlayerTest::TearDown();
   }
   // A static box centred at `at`: ground (category 1) by default.
   dGeomID addBox(const Point3F& at, const Point3F& size, std::uint32_t category = 1)
   {
      dGeomID geom = dCreateBox(nullptr, size.x, size.y, size.z);
      dGeomSetPosition(geom, at.x, at.y, at.z);
      dGeomSetCategoryBits(geom, category);
      // With no collide bits the box asks for no contacts itself. ODE still pairs it with a geom
      // whose own collide bits include the box's category.
      dGeomSetCollideBits(geom, 0);
      Physics::assignCollisionSpace(geom);
      mGeoms.push_back(geom);
      return geom;
   }
   // Steps the world until the character stands or the time runs out; the seconds taken.
   static float walk(Player* player, float mostSeconds)
   {
      float seconds = 0.0f;
      while (player->isMoving() && seconds < mostSeconds) {
         Physics::stepPhysicsWorld(Physics::kStepSeconds);
         seconds += Physics::kStepSeconds;
      }
      return seconds;
   }
   static void step(float seconds)
   {
      for (float t = 0; t < seconds; t += Physics::kStepSeconds)
         Physics::stepPhysicsWorld(Physics::kStepSeconds);
   }
   static Point3F position(const Player* player) { return player->getTransform().getPosition(); }

   dGeomID mFloor = nullptr;
   std::vector<dGeomID> mGeoms;
};

TEST_F(PlayerWalks, ADestinationWithinReachArrivesAtOnce)
{
   Player* player = makePlayer("Walker", "Hero");
   // A distance of 0.29 counts as being there already: the call returns false, no walk starts, and
   // the script hears only of the early arrival and of no change of destination.
   EXPECT_FALSE(player->startMoveToDestination(Point3F(0.29f, 0, 0), false, true));
   EXPECT_EQ(player->getAnimState(), std::uint32_t(Player::IdleState));
   EXPECT_EQ(takeLog(), "early;");
}

TEST_F(PlayerWalks, WalkArrivesNearTheDestinationFacingAsAsked)
{
   Player* player = makePlayer("Walker", "Hero");
   // The height of 5 must be ignored: the character ends up facing (-1, 0, 0), level and of unit
   // length.
   player->setDestinationFacingVector(Point3F(-1, 0, 5));
   ASSERT_TRUE(player->startMoveToDestination(Point3F(0, 5, 0), false, true));
   EXPECT_EQ(takeLog(), "change;");
   EXPECT_TRUE(player->isMoving());
   walk(player, 5.0f);
   EXPECT_FALSE(player->isMoving());
   EXPECT_LT((position(player) - Point3F(0, 5, 0)).len(), 0.35f);
   EXPECT_EQ(takeLog(), "reach;");
   EXPECT_NEAR((player->getForward() - Point3F(-1, 0, 0)).len(), 0.0f, 1e-4f);
   // Standing, it is a static obstacle.
   EXPECT_TRUE(player->isBodyDetached());
   EXPECT_EQ(dGeomGetCollideBits(player->getPhysicsGeom()), 0u);
}

TEST_F(PlayerWalks, IgnoringMovementDropsAllButForcedWalks)
{
   Player* player = makePlayer("Walker", "Hero");
   player->mIgnoreMovement = true;
   EXPECT_FALSE(player->startMoveToDestination(Point3F(0, 5, 0), false, false));
   EXPECT_FALSE(player->isMoving());
   // The second argument forces the walk, which overrides mIgnoreMovement.
   EXPECT_TRUE(player->startMoveToDestination(Point3F(0, 5, 0), true, false));
   EXPECT_TRUE(player->isMoving());
   player->haltMovement();
   EXPECT_FALSE(player->isMoving());
   // Death is stronger than forcing: with no hit points even a forced walk is refused.
   player->changeHitPoints(0, false);
   EXPECT_FALSE(player->startMoveToDestination(Point3F(0, 5, 0), true, false));
}

TEST_F(PlayerWalks, AWallCountsAsArrivalAfterTheStuckCheck)
{
   // The wall spans x 2.5 to 3.5 and the destination at x 6 lies behind it, so it cannot be
   // reached in a straight line.
   addBox(Point3F(3, 0, 1), Point3F(1, 10, 2));
   Player* player = makePlayer("Walker", "Hero");
   player->setDestinationFacingVector(Point3F(0, -1, 0));
   ASSERT_TRUE(player->startMoveToDestination(Point3F(6, 0, 0), false, false));
   takeLog();
   const float seconds = walk(player, 5.0f);
   EXPECT_FALSE(player->isMoving());
   // The walk may last 5 seconds, so ending within 3 shows that the stuck check stopped it and not
   // the limit.
   EXPECT_LT(seconds, 3.0f);
   EXPECT_LT(position(player).x, 3.0f);
   // Being stuck is reported as a normal arrival and also applies the facing that was asked for.
   EXPECT_EQ(takeLog(), "reach;");
   EXPECT_NEAR((player->getForward() - Point3F(0, -1, 0)).len(), 0.0f, 1e-4f);
}

TEST_F(PlayerWalks, StopOnContactArrivesAtTheFirstObstacle)
{
   // This wall has a category other than the ground's, so it counts as an obstacle and not as
   // something to stand on.
   addBox(Point3F(3, 0, 1), Point3F(1, 10, 2), 0x4000);
   Player* player = makePlayer("Walker", "Hero");
   ASSERT_TRUE(player->startMoveToDestination(Point3F(6, 0, 0), false, false));
   player->mStopOnContact = true;
   takeLog();
   walk(player, 5.0f);
   EXPECT_FALSE(player->isMoving());
   // The flag serves for one walk only, as arriving clears it. The script is told of an early
   // arrival here, unlike at the wall of the stuck check.
   EXPECT_FALSE(player->mStopOnContact);
   EXPECT_EQ(takeLog(), "early;");
}

TEST_F(PlayerWalks, ArrivalEstimates)
{
   struct Case {
      float speedOverride;
      float maxForwardSpeed;
      bool inCombat;
      Point3F destination;
      float eta;
   };
   // The estimate is distance over speed: 10 / 5 gives 2 seconds, combat doubles the speed and
   // gives 1, and an override of 2 replaces the 5 and gives 5. A speed of zero or below gives 0
   // instead of a division, and so does a destination at the character's own place.
   const Case cases[] = {
       {0, 5, false, Point3F(0, 10, 0), 2.0f},  {0, 5, true, Point3F(0, 10, 0), 1.0f},
       {2, 5, false, Point3F(0, 10, 0), 5.0f},  {0, 0, false, Point3F(0, 10, 0), 0.0f},
       {0, -1, false, Point3F(0, 10, 0), 0.0f}, {0, 5, false, Point3F(0, 0, 0), 0.0f},
   };
   Player* player = makePlayer("Walker", "Hero");
   for (const Case& c : cases) {
      player->mSpeedOverride = c.speedOverride;
      // This changes the data block and not just the player, so the speed is put back to 5 after
      // the loop.
      player->getPlayerData()->maxForwardSpeed = c.maxForwardSpeed;
      player->mInCombat = c.inCombat;
      // The result is ignored because the last row starts no walk. The world is not stepped
      // between rows, so every distance is measured from the same place.
      player->startMoveToDestination(c.destination, true, false);
      EXPECT_FLOAT_EQ(player->getETA(), c.eta);
   }
   player->getPlayerData()->maxForwardSpeed = 5.0f;
}

TEST_F(PlayerWalks, KnockbackMovesAStandingCharacter)
{
   Player* player = makePlayer("Walker", "Hero");
   // A short wait lets the character come to rest and its body detach. The knock-back then has to
   // attach the body again before it can move.
   step(0.1f);
   ASSERT_TRUE(player->isBodyDetached());
   player->setKnockback(Point3F(4, 0, 0), 0.25f);
   EXPECT_FALSE(player->isBodyDetached());
   // Half a second is longer than the push of 0.25, so the remaining time must have run down to
   // exactly 0.
   step(0.5f);
   EXPECT_GT(position(player).x, 0.5f);
   EXPECT_EQ(player->mKnockbackTime, 0.0f);
}

TEST_F(PlayerWalks, AFallLongerThanTheLimitResetsAboveTheResetPoint)
{
   Physics::destroyGeomAndBody(mFloor, nullptr);
   // The floor was the only geom in the list. Keeping it there would make TearDown destroy it a
   // second time.
   mGeoms.clear();
   Player* player = makePlayer("Walker", "Faller");
   player->mFallResetPosition = Point3F(1, 2, 3);
   ConsoleCapture::get().take();
   // Just short of the limit nothing may happen yet. The 30 steps that follow leave a little time
   // for it to pass.
   step(9.9f);
   EXPECT_FALSE(printed("appears to have fallen off the world"));
   bool reset = false;
   for (int i = 0; i < 30 && !reset; ++i) {
      Physics::stepPhysicsWorld(Physics::kStepSeconds);
      // The loop ends with the very step that resets the character, so position and speed are read
      // before it starts to fall again.
      reset = printed("Player: Faller appears to have fallen off the world: [");
   }
   ASSERT_TRUE(reset);
   const dReal* body = dBodyGetPosition(player->getBody());
   // The reset places the body 2 above the point given, so a height of 3 becomes 5.
   EXPECT_NEAR((Point3F(float(body[0]), float(body[1]), float(body[2])) - Point3F(1, 2, 5)).len(), 0.0f, 1e-5f);
   EXPECT_EQ(player->mFallTime, 0.0f);
   EXPECT_EQ(player->getLinearVelocity().len(), 0.0f);
}

TEST_F(PlayerWalks, BadBodyValuesRemoveThePhysicsForGood)
{
   Player* player = makePlayer("Walker", "Broken");
   player->startMoveToDestination(Point3F(0, 5, 0), false, false);
   // One coordinate that is not a number is enough. The next step must notice it and take both
   // body and geom out of the simulation.
   dBodySetPosition(player->getBody(), std::numeric_limits<dReal>::quiet_NaN(), 0, 0);
   ConsoleCapture::get().take();
   Physics::stepPhysicsWorld(Physics::kStepSeconds);
   EXPECT_TRUE(printed("Something terrible has happened to player: Broken, removing from physics simulation."));
   EXPECT_TRUE(player->isPhysicsBroken());
   EXPECT_EQ(player->getBody(), nullptr);
   EXPECT_EQ(player->getPhysicsGeom(), nullptr);
   // Every later body operation does nothing.
   player->stopBody();
   player->reattachBody();
   player->setKnockback(Point3F(1, 0, 0), 1.0f);
   player->setObjectScale(Point3F(2, 2, 2));
   player->setWorldTransform(MatrixF());
   Physics::stepPhysicsWorld(Physics::kStepSeconds);
   // Without a body the velocity reads as zero.
   EXPECT_EQ(player->getLinearVelocity().len(), 0.0f);
}

} // namespace

// The function is static and works on plain numbers, so this test needs neither a fixture nor a
// world.
TEST(PlayerStick, ClampsAtTheFourEdges)
{
   struct Case {
      const char* what;
      Point2F screen;
      float x, y;
      float wantX, wantY;
   };
   const Point2F extent(800, 600);
   const float margin = 100.0f;
   // With a margin of 100 on 800 by 600 the edge zones begin at x 100 and 700 and at y 100 and
   // 500. The limit itself belongs to the zone: 100 is clamped and 101 is not. A push towards the
   // edge becomes 0, and the cross direction then survives only if it is strong: 0.5 is dropped,
   // while 0.9 and 0.95 are kept. A push away from the edge changes nothing.
   const Case cases[] = {
       {"left edge, small cross", {100, 300}, -1.0f, 0.5f, 0.0f, 0.0f},
       {"left edge, large cross", {100, 300}, -1.0f, 0.95f, 0.0f, 0.95f},
       {"left edge, pushing away", {100, 300}, 1.0f, 0.5f, 1.0f, 0.5f},
       {"top edge", {400, 50}, 0.5f, -1.0f, 0.0f, 0.0f},
       {"top edge, large cross", {400, 50}, -0.9f, -1.0f, -0.9f, 0.0f},
       {"right edge", {700, 300}, 1.0f, -0.3f, 0.0f, 0.0f},
       {"right edge, pushing away", {700, 300}, -1.0f, 0.3f, -1.0f, 0.3f},
       {"bottom edge", {400, 500}, 0.2f, 1.0f, 0.0f, 0.0f},
       {"bottom edge, large cross", {400, 500}, 0.95f, 1.0f, 0.95f, 0.0f},
       {"top-left corner", {0, 0}, -1.0f, -1.0f, 0.0f, 0.0f},
       {"inside the margins", {101, 101}, -1.0f, -1.0f, -1.0f, -1.0f},
   };
   for (const Case& c : cases) {
      // The function changes the stick values in place, so it is given copies.
      float x = c.x;
      float y = c.y;
      Player::clampStickToScreenEdges(c.screen, extent, margin, x, y);
      EXPECT_FLOAT_EQ(x, c.wantX) << c.what;
      EXPECT_FLOAT_EQ(y, c.wantY) << c.what;
   }
}
