// The party's navigators on a geometry floor: the follower's formation place, slack and
// stopping short, the avoidance detour and its hold, the leader's mouse behaviours, the ghost
// behaviour, and what the server tick does with a navigator and near the party.
#include "playerFixture.h"

#include "game/ai/aiNavigation.h"
#include "game/ai/aiNavigator.h"
#include "game/world/trigger.h"
#include "physics/physicsWorld.h"
#include "platformSDL/platform.h"

#include <cmath>
#include <numbers>

using namespace PlayerFixtures;

namespace {

// Builds small scenes from ODE boxes and players, then checks navigation at two levels. Some tests
// call computeTarget on one behaviour and read its flags and nextBehaviourId. Others step physics
// and player ticks together and look at where the characters end up. A behaviour only names its
// successor; the navigator makes the switch the next time it computes a target. The category bits
// of the floor matter to the result, because a blocked follower acts differently on terrain than
// on other ground.
constexpr std::uint32_t kTerrain = 0x201; // ground the characters stand on, marked as terrain
constexpr std::uint32_t kProp = 0x4000;

// Replaces the real mouse button with mMouseDown and owns the boxes a test adds. Walkers is handed
// to the director as the player party and Enemies as the other, so a character counts as a
// companion only after joining Walkers, which placed() does.
class PlayerNavigation : public PlayerTest {
protected:
   void SetUp() override
   {
      PlayerTest::SetUp();
      // The query captures this fixture and is kept by AINavigation, so TearDown has to replace it
      // before the fixture is gone.
      AINavigation::setMouseDownQuery([this] { return mMouseDown; });
      run("function PlayerData::onStoppedByProximity(%db, %obj) { $log = $log @ \"stopped;\"; }"
          "datablock PlayerData(Pedestrian : Walker) { isPedestrian = true; };"
          "datablock PlayerData(Follower : Walker) { followAngle = 1.5; };"
          "new Party(Walkers); new Party(Enemies); new CombatDirector(Director); Director.setParties(Walkers, Enemies);");
      // The script handler appends to this variable, so each test has to start with it empty.
      Con::setVariable("log", "");
   }
   void TearDown() override
   {
      AINavigation::setMouseDownQuery({});
      // The boxes belong to the fixture, not to Sim, so the base TearDown is not relied on to
      // remove them. They have no body, hence the null.
      for (dGeomID geom : mGeoms)
         Physics::destroyGeomAndBody(geom, nullptr);
      PlayerTest::TearDown();
   }
   // The position is the box's centre and the size its full edge lengths. Zero collide bits mean
   // the box looks for no contacts itself: ODE tests a pair when either side's collide bits match
   // the other's category, so a character meets the box through its own mask.
   dGeomID addBox(const Point3F& at, const Point3F& size, std::uint32_t category)
   {
      dGeomID geom = dCreateBox(nullptr, size.x, size.y, size.z);
      dGeomSetPosition(geom, at.x, at.y, at.z);
      dGeomSetCategoryBits(geom, category);
      dGeomSetCollideBits(geom, 0);
      Physics::assignCollisionSpace(geom);
      mGeoms.push_back(geom);
      return geom;
   }
   // Centred at -0.5 with a height of 1, the floor has its top at z 0, where the characters are
   // placed.
   void addFloor(std::uint32_t category) { addBox(Point3F(0, 0, -0.5f), Point3F(200, 200, 1), category); }
   static void moveTo(Player* player, const Point3F& at)
   {
      MatrixF transform;
      transform.setPosition(at);
      player->setWorldTransform(transform);
   }
   // A character of the director's player party.
   static Player* placed(const char* dataBlock, const Point3F& at, const char* name = nullptr)
   {
      Player* player = makePlayer(dataBlock, name);
      moveTo(player, at);
      run(std::string("Walkers.addMember(") + player->getIdString() + ");");
      return player;
   }
   // A leader (the default player) at the origin walking far along +y.
   Player* movingLeader()
   {
      Player* leader = placed("Walker", Point3F(0, 0, 0), "Leader");
      leader->makeLeaderNavigation();
      Player::setDefaultPlayer(leader);
      EXPECT_TRUE(leader->startMoveToDestination(Point3F(0, 50, 0), false, false));
      return leader;
   }
   // The cast is unchecked, so the player must already have a follower navigator. The reference
   // lasts only as long as that navigator.
   static AIAngleFollowBehaviour& angleOf(Player* follower)
   {
      return static_cast<AIFollowNavigator*>(follower->getNavigator())->getAngleBehaviour();
   }
   // Each round steps physics by 0.032 seconds and then ticks the given players in list order, so
   // the leader is listed before its follower. A player left out takes part in the physics step
   // but is not ticked.
   static void tick(std::initializer_list<Player*> players, int ticks)
   {
      for (int i = 0; i < ticks; ++i) {
         Physics::stepPhysicsWorld(0.032f);
         for (Player* p : players)
            p->processTick(nullptr);
      }
   }

   // Read through the mouse query, so a change takes effect the next time a behaviour asks.
   bool mMouseDown = false;
   std::vector<dGeomID> mGeoms;
};

// Radians counterclockwise from +x, with height ignored: (0, -9, 0) gives minus a quarter turn.
float headingOf(const Point3F& v)
{
   return std::atan2(v.y, v.x);
}

// The shorter way round between two headings, from 0 to pi. For 3.1 and -3.1 the plain difference
// is 6.2, more than pi, so the result is 2 pi - 6.2, about 0.08. Without this, headings on either
// side of pi would look far apart.
float angleBetween(float a, float b)
{
   float d = std::fmod(std::fabs(a - b), 2.0f * std::numbers::pi_v<float>);
   return d > std::numbers::pi_v<float> ? 2.0f * std::numbers::pi_v<float> - d : d;
}

TEST_F(PlayerNavigation, AFollowerWithinSlackOfAStandingLeaderStands)
{
   addFloor(1);
   Player* leader = placed("Walker", Point3F(0, 0, 0), "Leader");
   Player::setDefaultPlayer(leader);
   // 3.9 lies inside the smallest possible slack, so the outcome does not hang on the random draw.
   Player* follower = placed("Walker", Point3F(3.9f, 0, 0));
   follower->makeFollowerNavigation();
   AIAngleFollowBehaviour& angle = angleOf(follower);
   // Slack is drawn from 4 to 6.
   EXPECT_GE(angle.slackSquared, 16.0f);
   // The slack is kept squared, so the range of 4 to 6 becomes 16 to 36.
   EXPECT_LE(angle.slackSquared, 36.0f);
   // A behaviour answers with the follower's own position when it wants it to stand.
   EXPECT_EQ(angle.computeTarget(follower), follower->getWorldPosition());

   // Outside every slack, a follower that does not track redraws it each tick and, with the
   // leader standing and no goal yet, still stands.
   moveTo(follower, Point3F(7, 0, 0));
   const float before = angle.slackSquared;
   EXPECT_EQ(angle.computeTarget(follower), follower->getWorldPosition());
   EXPECT_NE(angle.slackSquared, before);
   EXPECT_FALSE(angle.tracking);
   EXPECT_FALSE(angle.hadGoal);
}

TEST_F(PlayerNavigation, TheFormationGoalLiesBesideTheLeaderTurnedByTheFollowAngle)
{
   addFloor(1);
   struct Case {
      Point3F follower;
      float followAngle;
      // With a follow angle of 0 the goal lies on the follower's own side of the leader. A
      // positive angle is subtracted from that heading: a follower at (0, 9, 0) has heading pi/2,
      // and a quarter turn brings the goal to 0, along +x.
      float heading; // of the goal seen from the leader
   };
   const float quarter = std::numbers::pi_v<float> / 2.0f;
   const Case cases[] = {
       {{8, 0, 0}, 0.0f, 0.0f},
       {{0, -9, 0}, 0.0f, -quarter},
       {{8, 0, 0}, quarter, -quarter}, // turned clockwise
       {{0, 9, 0}, quarter, 0.0f},
   };
   // The leader has to be walking: the test above shows that a standing one gives a new follower
   // no goal.
   Player* leader = movingLeader();
   for (const Case& c : cases) {
      Player* follower = placed("Walker", c.follower);
      follower->makeFollowerNavigation();
      AIAngleFollowBehaviour& angle = angleOf(follower);
      angle.setFollowAngle(c.followAngle);
      angle.begin(nullptr);
      const Point3F goal = angle.computeTarget(follower);
      EXPECT_TRUE(angle.tracking);
      EXPECT_TRUE(angle.hadGoal);
      const Point3F offset = goal - leader->getWorldPosition();
      // The goal lies 3 units from the leader, give or take a random 0.5.
      EXPECT_GE(offset.len(), 2.5f);
      EXPECT_LE(offset.len(), 3.5f);
      // The heading may be off by a random 0.2 radians either way; the small extra covers float
      // rounding.
      EXPECT_LE(angleBetween(headingOf(offset), c.heading), 0.2f + 1e-4f) << c.follower.x << " " << c.follower.y;
      // Without this the follower would stay in the party, and its offset would mix into the
      // direction found for the next case.
      follower->deleteObject();
   }
}

TEST_F(PlayerNavigation, OffsetsThatCancelAndALeaderOnlyPartyFaceAlongX)
{
   addFloor(1);
   Player* leader = movingLeader();
   Player* follower = placed("Walker", Point3F(0, 8, 0));
   // The offsets (0, 8) and (0, -8) add up to zero, which has no heading, so the goal falls back
   // to +x.
   placed("Walker", Point3F(0, -8, 0)); // opposite the follower
   follower->makeFollowerNavigation();
   // The offsets cancel; then the follower's party holds only the leader (out of the player
   // party, the director gives a character the enemy party).
   const std::string onlyLeader = std::string("Walkers.flush(); Enemies.addMember(") + leader->getIdString() + ");";
   // The order matters: the second change empties Walkers for good, so the cancelling pair has to
   // be tried first.
   for (const std::string& change : {std::string(), onlyLeader}) {
      run(change);
      AIAngleFollowBehaviour& angle = angleOf(follower);
      angle.begin(nullptr);
      const Point3F goal = angle.computeTarget(follower);
      EXPECT_LE(angleBetween(headingOf(goal - leader->getWorldPosition()), 0.0f), 0.2f + 1e-4f) << change;
   }
   // No director: no party, the follower stands.
   run("Director.delete();");
   // The follower and its navigator outlive the director. Starting the behaviour again matters
   // here, because tracking was left true by the loop above.
   AIAngleFollowBehaviour& angle = angleOf(follower);
   angle.begin(nullptr);
   EXPECT_EQ(angle.computeTarget(follower), follower->getWorldPosition());
   EXPECT_FALSE(angle.tracking);
}

TEST_F(PlayerNavigation, ABlockedGoalStopsShortOnAPropFloorAndHandsOverOnTerrain)
{
   struct Case {
      // Category bits of the ground, which decide whether a blocked follower stops short or asks
      // for a detour.
      std::uint32_t floor;
      float wallX;
      bool handsOver;
      Point3F want; // when it does not hand over
   };
   // Wall faces at wallX + 0.1; the follower stops its half-width (0.5) plus 0.5 before it.
   const Case cases[] = {
       {1, 5.0f, false, {6.1f, 0, 0.5f}},
       {1, 7.2f, false, {8, 0, 0}}, // no room: stays put
       {kTerrain, 5.0f, true, {}},
   };
   for (const Case& c : cases) {
      // Cleared at the start of a case instead of its end, so the last case's boxes are left to
      // TearDown.
      for (dGeomID geom : mGeoms)
         Physics::destroyGeomAndBody(geom, nullptr);
      // The destroyed handles must leave the list, or the next round or TearDown would destroy
      // them again.
      mGeoms.clear();
      addFloor(c.floor);
      addBox(Point3F(c.wallX, 0, 1), Point3F(0.2f, 10, 2), kProp);
      Player* leader = movingLeader();
      Player* follower = placed("Walker", Point3F(8, 0, 0));
      follower->makeFollowerNavigation();
      AIAngleFollowBehaviour& angle = angleOf(follower);
      // At angle 0 the goal is about 3 units out on the +x axis, so both wall places, x 5 and x
      // 7.2, lie between it and the follower at x 8.
      angle.setFollowAngle(0.0f);
      angle.angleJitter = 0.0f; // straight along the wall's normal
      angle.begin(nullptr);
      const Point3F target = angle.computeTarget(follower);
      // The behaviour is called directly, so a hand-over shows only in the id it asks for; no
      // navigator acts on it here.
      EXPECT_EQ(angle.nextBehaviourId == AIFollowBehaviour::AvoidanceId, c.handsOver);
      if (!c.handsOver) {
         // For the wall at 5 the face is at 5.1 and the stop at 5.1 + 0.5 + 0.5 = 6.1. For the
         // wall at 7.2 the same sum gives 8.3, which is behind the follower at 8, so it answers
         // with its own position.
         EXPECT_LT((target - c.want).len(), 1e-3f) << c.wallX;
      }
      follower->deleteObject();
      // movingLeader makes a fresh \"Leader\" for every case, so the old one must leave the party
      // and free its name.
      leader->deleteObject();
   }
}

TEST_F(PlayerNavigation, ADetourHoldsForHalfASecondThenHandsBack)
{
   addFloor(kTerrain);
   // The wall spans x 2.9 to 3.1 and y -2 to 2, and so cuts the straight line from the origin to
   // the goal.
   addBox(Point3F(3, 0, 1), Point3F(0.2f, 4, 2), kProp);
   Player* self = placed("Walker", Point3F(0, 0, 0));
   AIFollowerAvoidanceFollowBehaviour avoid;
   const Point3F goal(6, 0, 0);
   // A behaviour used without a navigator has to be started by hand. The goal passed here is the
   // point it tries to reach round the obstacle.
   avoid.begin(&goal);
   EXPECT_EQ(avoid.nextBehaviourId, AIFollowBehaviour::AvoidanceId);
   const Point3F detour = avoid.computeTarget(self);
   EXPECT_TRUE(avoid.detouring);
   // The first side point clear of the wall: three units along the wall.
   EXPECT_LT((detour - Point3F(2.9f, 3, 0.5f)).len(), 1e-3f);
   // The hold includes its last millisecond: at 500 the same detour is still answered, and at 501
   // it is over.
   Platform::advanceGameTime(500);
   EXPECT_EQ(avoid.computeTarget(self), detour);
   EXPECT_EQ(avoid.nextBehaviourId, AIFollowBehaviour::AvoidanceId);
   Platform::advanceGameTime(1);
   // In the call that ends the detour the follower stands where it is, and the angle behaviour
   // takes over from the next one.
   EXPECT_EQ(avoid.computeTarget(self), self->getWorldPosition());
   EXPECT_EQ(avoid.nextBehaviourId, AIFollowBehaviour::AngleId);

   // A wall with no way round: the goal itself, handed back at once.
   addBox(Point3F(3, 0, 1), Point3F(0.2f, 40, 2), kProp);
   AILeaderAvoidanceFollowBehaviour lead;
   // The wall now reaches from y -20 to 20. The leader's version returns to the mouse behaviours,
   // not to the follower's angle behaviour.
   lead.begin(&goal);
   EXPECT_EQ(lead.computeTarget(self), goal);
   EXPECT_EQ(lead.nextBehaviourId, AIFollowBehaviour::MouseUpId);
   // A held button goes to the mouse-down behaviour first.
   lead.begin(&goal);
   // Pressed after begin: the button is looked at when the target is computed, not when the
   // behaviour starts.
   mMouseDown = true;
   EXPECT_EQ(lead.computeTarget(self), goal);
   EXPECT_EQ(lead.nextBehaviourId, AIFollowBehaviour::MouseDownId);
}

TEST_F(PlayerNavigation, MouseUpStopsResendingWithinReachHorizontally)
{
   addFloor(1);
   Player* self = placed("Walker", Point3F(0, 0, 0));
   struct Case {
      Point3F target;
      bool wantsMove;
   };
   // The limit lies between 0.7 and about 0.743, the horizontal length of (0.5, 0.55). The pairs
   // with heights of 5 and -3 show that z plays no part, neither stopping a near target from
   // counting as reached nor changing a far one.
   const Case cases[] = {
       {{0.7f, 0, 0}, false}, {{0, 0.75f, 0}, true}, {{0.7f, 0, 5}, false}, {{0.5f, 0.55f, -3}, true}};
   for (const Case& c : cases) {
      AIMouseUpFollowBehaviour up;
      up.hasTarget = true;
      up.begin(&c.target);
      // The target comes back unchanged even within reach; only wantsToMove tells whether the walk
      // should be sent again. It is asked after computeTarget, which has the player's position to
      // measure from.
      EXPECT_EQ(up.computeTarget(self), c.target);
      EXPECT_EQ(up.wantsToMove(), c.wantsMove) << c.target.x << " " << c.target.y << " " << c.target.z;
   }
}

TEST_F(PlayerNavigation, TheLeaderKeepsItsClickedWalkAndDetoursAfterRelease)
{
   addFloor(kTerrain);
   Player* leader = placed("Walker", Point3F(0, 0, 0), "Leader");
   Player::setDefaultPlayer(leader);
   leader->makeLeaderNavigation();
   // Unchecked, and right only because makeLeaderNavigation has just been called.
   auto* navigator = static_cast<AILeaderNavigator*>(leader->getNavigator());
   tick({leader}, 1); // the first tick takes the leader's place as its target
   EXPECT_FALSE(leader->isMoving());

   mMouseDown = true;
   // A single tick is enough for the navigator to notice the button and change behaviour.
   tick({leader}, 1);
   EXPECT_EQ(navigator->getCurrentBehaviour(), &navigator->getMouseDownBehaviour());
   // Click-to-move gives the destination; the held navigator only keeps it.
   ASSERT_TRUE(leader->startMoveToDestination(Point3F(0, 8, 0), false, false));
   tick({leader}, 3);
   EXPECT_EQ(leader->getDestination(), Point3F(0, 8, 0));

   // An obstacle within 3 units on the way: after release the leader detours.
   addBox(Point3F(0, leader->getWorldPosition().y + 2.0f, 1), Point3F(2, 0.2f, 2), kProp);
   mMouseDown = false;
   // The release takes two ticks to become a detour. The first only changes to the mouse-up
   // behaviour, which inherits the clicked point as its target; the second finds the box, whose
   // near face is 1.9 units ahead.
   tick({leader}, 1);
   EXPECT_EQ(navigator->getCurrentBehaviour(), &navigator->getMouseUpBehaviour());
   EXPECT_EQ(navigator->getMouseUpBehaviour().target, Point3F(0, 8, 0));
   tick({leader}, 1);
   EXPECT_EQ(navigator->getCurrentBehaviour(), &navigator->getAvoidanceBehaviour());
   EXPECT_TRUE(navigator->getAvoidanceBehaviour().detouring);
   // The walk itself has been redirected to the detour point, while the clicked point was kept as
   // the goal until now.
   EXPECT_NE(leader->getDestination(), Point3F(0, 8, 0));
}

TEST_F(PlayerNavigation, CombatRestoresAGhostingFollowerAndStopsItsNavigation)
{
   addFloor(kTerrain);
   Player* leader = placed("Walker", Point3F(0, 0, 0), "Leader");
   Player::setDefaultPlayer(leader);
   Player* follower = placed("Walker", Point3F(20, 0, 0));
   follower->makeFollowerNavigation();
   auto* navigator = static_cast<AIFollowNavigator*>(follower->getNavigator());
   // The ghost state is forced by hand, so that the test does not have to lead the follower into a
   // place that calls for it.
   navigator->getAngleBehaviour().tracking = true;
   navigator->getAngleBehaviour().nextBehaviourId = AIFollowBehaviour::GhostId;
   // One call both changes to the requested behaviour and lets the new one answer. From x 20 the
   // ghost's target is 5 units nearer to the leader, at 15.
   const Point3F target = navigator->computeTarget(follower);
   EXPECT_EQ(navigator->getCurrentBehaviour(), &navigator->getGhostBehaviour());
   EXPECT_LT((target - Point3F(15, 0, 0)).len(), 1e-3f);
   EXPECT_FALSE(follower->isGravityEnabled());
   EXPECT_EQ(follower->getCollisionMask(), 0u);
   // Walking there, it passes through everything and does not fall.
   ASSERT_TRUE(follower->startMoveToDestination(target, false, false));
   // Checked on the ODE geom and body as well, because starting the walk must hand them the ghost
   // settings and not the usual ones.
   EXPECT_EQ(dGeomGetCollideBits(follower->getPhysicsGeom()), 0u);
   EXPECT_EQ(dBodyGetGravityMode(follower->getBody()), 0);

   // Without this a character entering combat as a ghost would keep falling through nothing and
   // touching nobody.
   follower->notifyNavigatorEnterCombat();
   EXPECT_TRUE(follower->isGravityEnabled());
   EXPECT_EQ(follower->getCollisionMask(), Player::kPlayerCollideMask);

   // In combat the tick leaves the navigator alone.
   follower->haltMovement();
   follower->mInCombat = true;
   // A walking leader would normally draw the follower along, so standing still shows that the
   // combat flag holds the navigator back.
   leader->startMoveToDestination(Point3F(0, 50, 0), false, false);
   tick({follower}, 3);
   EXPECT_FALSE(follower->isMoving());
}

TEST_F(PlayerNavigation, AFollowerWalksAfterItsLeaderAndStandsNearIt)
{
   addFloor(kTerrain);
   Player* leader = placed("Walker", Point3F(0, 0, 0), "Leader");
   Player::setDefaultPlayer(leader);
   leader->makeLeaderNavigation();
   Player* follower = placed("Follower", Point3F(3, -3, 0));
   follower->makeFollowerNavigation();
   // Lets both navigators take their starting targets before the button goes down.
   tick({leader, follower}, 2);
   // A click: held, the walk given, released.
   mMouseDown = true;
   tick({leader, follower}, 1);
   ASSERT_TRUE(leader->startMoveToDestination(Point3F(0, 20, 0), false, false));
   tick({leader, follower}, 2);
   mMouseDown = false;
   // 200 rounds of 0.032 seconds are 6.4 seconds, time for the leader to finish its 20 units and
   // for the follower to settle.
   tick({leader, follower}, 200);

   EXPECT_FALSE(leader->isMoving());
   EXPECT_LT((leader->getWorldPosition() - Point3F(0, 20, 0)).len(), 0.35f);
   const float apart = (follower->getWorldPosition() - leader->getWorldPosition()).len();
   // The follower began at y -3, so this proves a real walk behind the leader.
   EXPECT_GT(follower->getWorldPosition().y, 12.0f);
   // The largest slack is 6, plus half a unit of margin.
   EXPECT_LT(apart, 6.5f);
   EXPECT_FALSE(follower->isPhysicsBroken());
}

TEST_F(PlayerNavigation, APedestrianStopsNearTheParty)
{
   addFloor(1);
   Player* leader = placed("Walker", Point3F(0, 0, 0), "Leader");
   Player::setDefaultPlayer(leader);
   leader->makeLeaderNavigation();
   struct Case {
      const char* dataBlock;
      Point3F at;
      bool stops;
   };
   const Case cases[] = {
       {"Pedestrian", {2.9f, 0, 0}, true},
       {"Pedestrian", {0, 3.1f, 0}, false},
       {"Walker", {2, 0, 0}, false},
   };
   for (const Case& c : cases) {
      // Kept out of Walkers, since the distance is measured to that party's members.
      Player* walker = makePlayer(c.dataBlock); // outside the party
      moveTo(walker, c.at);
      // It has to be walking, as the check is made on a moving character. Physics is not stepped,
      // so the tick sees the exact distance given in the case.
      ASSERT_TRUE(walker->startMoveToDestination(c.at + Point3F(20, 20, 0), false, false));
      // Drops anything logged earlier, so that only the tick below can add to the text.
      takeLog();
      walker->processTick(nullptr);
      EXPECT_EQ(!walker->isMoving(), c.stops) << c.dataBlock << " " << c.at.x;
      EXPECT_EQ(takeLog(), c.stops ? "stopped;" : "");
      // The query looks at distance alone. The Walker at 2 units therefore answers true although
      // it is not stopped, because stopping also needs isPedestrian.
      EXPECT_EQ(walker->testForPartyProximity(), c.at.len() <= 3.0f);
      walker->deleteObject();
   }
}

TEST_F(PlayerNavigation, APushWakesOnlyACharacterOfNoLowerPriority)
{
   addFloor(1);
   struct Case {
      std::int32_t pusher;
      std::int32_t standing;
      bool moved;
   };
   // A standing character gives way when its number is equal to or greater than the pusher's: 1
   // pushes 2, but 2 cannot push 1.
   const Case cases[] = {{0, 0, true}, {1, 2, true}, {2, 1, false}};
   run("datablock PlayerData(Priority0 : Walker) { locomotionPriority = 0; };"
       "datablock PlayerData(Priority1 : Walker) { locomotionPriority = 1; };"
       "datablock PlayerData(Priority2 : Walker) { locomotionPriority = 2; };");
   for (const Case& c : cases) {
      Player* pusher = placed(("Priority" + std::to_string(c.pusher)).c_str(), Point3F(0, 0, 0));
      Player* stander = placed(("Priority" + std::to_string(c.standing)).c_str(), Point3F(0, 2, 0));
      // Gives the standing character a step in which to detach its body. The push is meant to wake
      // exactly such a resting character.
      Physics::stepPhysicsWorld(0.1f);
      ASSERT_TRUE(stander->isBodyDetached());
      ASSERT_TRUE(pusher->startMoveToDestination(Point3F(0, 6, 0), false, false));
      for (int i = 0; i < 60; ++i)
         Physics::stepPhysicsWorld(Physics::kStepSeconds);
      // The small threshold keeps settling on the floor from counting as a push.
      const float moved = (stander->getWorldPosition() - Point3F(0, 2, 0)).len();
      EXPECT_EQ(moved > 0.05f, c.moved) << c.pusher << " " << c.standing << " moved " << moved;
      // The next pair is placed on the same two spots, so both must be gone first.
      pusher->deleteObject();
      stander->deleteObject();
   }
}

TEST_F(PlayerNavigation, WalkingIntoATriggerTellsItWithoutBeingStopped)
{
   addFloor(1);
   run("datablock TriggerData(Doorway) { tickPeriodMS = 100; };");
   auto* trigger = new Trigger;
   // The fields are written before registerObject, so that the trigger has its data block and
   // shape when it is registered.
   trigger->writeField(StringTable::insert("dataBlock"), nullptr, "Doorway");
   // A corner followed by three edge vectors, here a cube of 2. Placed at (-1, 3, 0) it covers x
   // -1 to 1 and y 3 to 5, across the walker's path along +y.
   trigger->writeField(StringTable::insert("polyhedron"), nullptr, "0 0 0 2 0 0 0 2 0 0 0 2");
   trigger->writeField(StringTable::insert("position"), nullptr, "-1 3 0");
   ASSERT_TRUE(trigger->registerObject());
   Sim::getRootGroup()->addObject(trigger);
   Player* walker = placed("Walker", Point3F(0, 0, 0));
   ASSERT_TRUE(walker->startMoveToDestination(Point3F(0, 8, 0), false, false));
   bool told = false;
   // Ends with the walk; the 400 is a limit in case the walker never arrives.
   for (int i = 0; i < 400 && walker->isMoving(); ++i) {
      Physics::stepPhysicsWorld(Physics::kStepSeconds);
      // Remembered across steps, because the walker leaves the trigger again. It may be noted as
      // pending or already be among the trigger's objects, and either counts.
      told = told || trigger->isPending(walker) || trigger->getNumObjects() > 0;
   }
   EXPECT_TRUE(told);
   // Well beyond the trigger's far side at y 5, so the walker went through it.
   EXPECT_GT(walker->getWorldPosition().y, 7.5f);
}

} // namespace
