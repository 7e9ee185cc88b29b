// Animation states on a real actor shape: the action each state plays, restarts, the death at
// once with its one "animationDone", the corpse capsule, the one-shot return to Idle, the
// state-change callback and the action range check.
#include "playerAnimFixture.h"

#include "combat/combatRules.h"
#include "physics/physicsWorld.h"

#include <ode/ode.h>

#include <cmath>
#include <map>

using namespace PlayerFixtures;

namespace {

// Checks how a state set on the server player becomes a sequence on the client's action thread,
// and how the end of that sequence is reported back. The tests set a state on mHero, by script or
// directly, then read the result from the thread of mGhost, which frames() moves through time. The
// server side is ticked by hand: processTick is what turns a finished one-shot state into Idle.
// Two script callbacks append to $log, so its text shows which callbacks came and in which order.
class PlayerAnim : public ActorTest {
protected:
   void SetUp() override
   {
      ActorTest::SetUp();
      // In the log, done(1) means that the callback was handed Hero itself and done(0) that it was
      // another character; the text in square brackets is the name of the new state. The director
      // has its two parties before a test queues an item.
      run("new Party(Heroes); new Party(Enemies); new CombatDirector(Director); Director.setParties(Heroes, Enemies);"
          "function Actor::animationDone(%db, %player) { $log = $log @ \"done(\" @ (%player == Hero.getId()) @ \")\"; }"
          "function Actor::onAnimStateChange(%db, %player, %name) { $log = $log @ \"[\" @ %name @ \"]\"; }");
   }
   // Advances the client player alone, by count * dt seconds. With the default step frames(3) is
   // 0.3 s, longer than the 0.25 s blend, and frames(8) is 0.8 s, longer than a 0.5 s one-shot
   // sequence. The server player is not ticked here, so tests that expect a return to Idle call
   // processTick afterwards.
   void frames(int count, float dt = 0.1f)
   {
      for (int i = 0; i < count; ++i)
         mGhost->advanceTime(dt);
   }
   // An attack of the character waits in the director's queue.
   static void queueAttackOf(const Player& character)
   {
      // The character's id inside the item text ties the item to this character. The call needs
      // the object named Director, which SetUp creates.
      run(std::string("Director.addCombatQueueItem(0, \"5 ") + character.getIdString() + "\", 0, \"\", 0, 0, 0);");
   }
};

TEST_F(PlayerAnim, EachStateChoosesItsAction)
{
   // One row: setUp prepares a new player, then chooseAction is asked about state and must give
   // this action index and these two flags.
   struct Case {
      const char* what;
      std::uint32_t state;
      std::function<void(Player&)> setUp;
      std::int32_t action;
      bool forward, restart;
   };
   const auto none = [](Player&) {};
   // A variant is added to the first action of its family: attack variant 4 gives 17 + 4 = 21, run
   // variant 3 gives 13 + 3 = 16 and victory variant 2 gives 33 + 2 = 35. Reordering the player's
   // actions therefore shifts these numbers.
   const Case cases[] = {
       {"idle variant", Player::IdleState, [](Player& p) { p.mIdleAnimationIndex = 2; }, 2, true, false},
       {"stunned idle", Player::IdleState,
        [](Player& p) {
           // Being stunned outranks the fight: with both flags set and an attack queued the result
           // is the stunned action 12, not a combat idle.
           p.mStunned = true;
           p.mInCombat = true;
        },
        12, true, false},
       {"combat idle, queued", Player::IdleState,
        [](Player& p) {
           // With an attack queued the combat idles start at 4, so variant 1 is action 5. Without
           // one they start at 8, as the end of this test shows.
           p.mInCombat = true;
           p.mCombatAnimationIndex = 1;
        },
        5, true, false},
       {"move", Player::MoveState, [](Player& p) { p.mRunAnimationIndex = 3; }, 16, true, false},
       {"controller", Player::ControllerState, none, 13, true, false},
       {"death", Player::DeathState, none, 52, true, false},
       {"dead", Player::DeadState, none, 0, true, false},
       {"recover", Player::RecoverState, none, 36, true, false},
       {"talk", Player::TalkState, none, 37, true, false},
       {"changeable backward", Player::ChangeableAnimState,
        [](Player& p) {
           // The changeable actions start at 53, so index 1 is 54, and the reverse flag turns
           // forward to false.
           p.mChangeableAnimIndex = 1;
           p.mReverseChangeableAnim = true;
        },
        54, false, false},
       {"anticipate", Player::CombatAnticipateState, none, 22, true, false},
       {"attack", Player::CombatAttackState, [](Player& p) { p.mAttackAnimationIndex = 4; }, 21, true, false},
       {"special", Player::CombatSpecialAttackState, [](Player& p) { p.mSpecialAttackIndex = 2; }, 26, true, false},
       {"team-up", Player::CombatTeamUpAttackState, [](Player& p) { p.mTeamUpPartner = 3; }, 32, true, false},
       {"victory", Player::CombatVictoryState, [](Player& p) { p.mVictoryIndex = 2; }, 35, true, false},
       {"block", Player::CombatBlockState, [](Player& p) { p.mBlockAnimationIndex = 1; }, 41, true, false},
       {"throw", Player::CombatThrowState, none, 38, true, false},
       {"hit, queued", Player::CombatHitState, [](Player& p) { p.mCombatAnimationIndex = 2; }, 46, true, true},
       {"powerup", Player::CombatPowerupState, none, 23, true, false},
       {"unknown code", 99, none, 0, true, false},
   };
   // Each row gets its own player, so no flag or variant leaks into the next row. An attack is
   // queued for all of them, which shows that states outside the idle and hit families keep their
   // action regardless of the queue.
   for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Player* p = makePlayer("Actor");
      queueAttackOf(*p);
      c.setUp(*p);
      bool forward = false, restart = false;
      // The state is passed in rather than entered, so the choice is tested without playing
      // anything. Since forward starts as false, a row that expects true also proves that
      // chooseAction writes it.
      EXPECT_EQ(p->chooseAction(c.state, forward, restart), c.action);
      EXPECT_EQ(forward, c.forward);
      EXPECT_EQ(restart, c.restart);
      EXPECT_FALSE(p->mReverseChangeableAnim) << "reverse plays once";
      p->deleteObject();
   }
   // The queue decides between the idle and hit families in a fight; an effect item does
   // not count.
   run(std::string("Director.flushCombatQueue(); Director.addEffectCombatQueueItem(0, ") + mHero->getIdString() +
       ", 0, 0, 1);");
   // Only an effect item names the hero now, so the unqueued families apply: idle 8 + 3 = 11 and
   // hit 48 + 3 = 51. Had the item counted as an attack, the results would be 4 + 3 = 7 and 44 + 3
   // = 47.
   mHero->mInCombat = true;
   mHero->mCombatAnimationIndex = 3;
   bool forward = false, restart = false;
   EXPECT_EQ(mHero->chooseAction(Player::IdleState, forward, restart), 11);
   EXPECT_EQ(mHero->chooseAction(Player::CombatHitState, forward, restart), 51);
}

TEST_F(PlayerAnim, ScriptSettersPlayTheirSequencesOnTheClient)
{
   struct Case {
      const char* call;
      const char* state;
      const char* sequence;
   };
   // The numbers in the calls do not share one base: setAttackAnimationIndex(1) plays "attack2"
   // and setChangeableAnimState(1) plays "manualAnim1", both counted from 0, while
   // setSpecialAttackState(1) plays "specialAttack1", counted from 1.
   const Case cases[] = {
       {"Hero.setAttackState();", "CombatAttack", "attack"},
       {"Hero.setAttackAnimationIndex(1); Hero.setAttackState();", "CombatAttack", "attack2"},
       {"Hero.setSpecialAttackState(1);", "CombatSpecialAttack", "specialAttack1"},
       {"Hero.setTeamUpAttackState(\"all\");", "CombatTeamUpAttack", "teamUpAll"},
       {"Hero.setBlockState();", "CombatBlock", "block"},
       {"Hero.setThrowState();", "CombatThrow", "throw"},
       {"Hero.setRecoverState();", "Recover", "getUp"},
       {"Hero.setTalkState();", "Talk", "talk"},
       {"Hero.setPowerupState();", "CombatPowerup", "powerup"},
       {"Hero.setAnticipationState();", "CombatAnticipate", "anticipate"},
       {"Hero.setChangeableAnimState(1);", "ChangeableAnim", "manualAnim1"},
       {"Hero.setIdleState();", "Idle", "root"},
   };
   // All rows act on the same Hero and run in order, so a stored variant can carry over. The plain
   // attack row has to stay ahead of the row that stores attack variant 1.
   for (const Case& c : cases) {
      SCOPED_TRACE(c.call);
      run(c.call);
      EXPECT_EQ(eval("return Hero.getState();"), c.state);
      EXPECT_EQ(eval(std::string("return ") + std::to_string(mGhost->getId()) + ".getState();"), c.state)
          << "the client player answers with its server player's state";
      EXPECT_EQ(playing(), c.sequence);
   }
   // A variant outside its bound is stored as 0.
   run("Hero.setAttackAnimationIndex(5); Hero.setIdleAnimationIndex(-1);");
   EXPECT_EQ(mHero->mAttackAnimationIndex, 0);
   EXPECT_EQ(mHero->mIdleAnimationIndex, 0);
   // The lowest integer (and anything out of range) is the first special attack.
   for (const char* n : {"-2147483648", "2147483647", "1e38", "nan", "0", "6"}) {
      run(std::string("Hero.setSpecialAttackState(\"") + n + "\");");
      EXPECT_EQ(mHero->mSpecialAttackIndex, 0) << n;
   }
   run(std::string(mGhost->getIdString()) + ".setCombatAnimationIndex(2);");
   EXPECT_EQ(mHero->mCombatAnimationIndex, 2) << "the client player sets its server player's index";
   EXPECT_EQ(eval(std::string("return ") + mGhost->getIdString() + ".getCombatAnimationIndex();"), "2");
}

TEST_F(PlayerAnim, RepeatedAttackKeepsPlayingRepeatedHitRestarts)
{
   mHero->setAnimState(Player::CombatAttackState);
   frames(3); // past the 0.25 s blend
   // The position is noted once the blend is over, so that a restart by the second call would show
   // as a jump back or as a new transition.
   const float attackAt = actionThread()->getSequencePos();
   ASSERT_GT(attackAt, 0.0f);
   run("Hero.setAttackState();");
   EXPECT_FALSE(clientInstance()->isInTransition(actionThread()));
   EXPECT_FLOAT_EQ(actionThread()->getSequencePos(), attackAt);

   run("Hero.setHitState();");
   frames(3);
   // The first blend must be finished here; otherwise the transition seen after the second hit
   // could still be the one from the first.
   ASSERT_FALSE(clientInstance()->isInTransition(actionThread()));
   run("Hero.setHitState();");
   EXPECT_TRUE(clientInstance()->isInTransition(actionThread())) << "a hit plays again";
   EXPECT_FLOAT_EQ(actionThread()->getSequencePos(), 0.0f);
   EXPECT_EQ(eval("return Hero.isActuallyIdle();"), "0");
   run("Hero.setIdleState();");
   // Hero is already in the Idle state, yet the answer stays 0 until the client's thread has
   // finished its blend, 0.3 s later.
   EXPECT_EQ(eval("return Hero.isActuallyIdle();"), "0") << "still blending into the idle";
   frames(3);
   EXPECT_EQ(eval("return Hero.isActuallyIdle();"), "1");
}

TEST_F(PlayerAnim, DeathAtEndShowsTheCorpseAtOnceReportsOnceAndLaysTheCapsule)
{
   MatrixF at;
   at.setPosition(Point3F(3, 4, 0));
   // Both players are placed at (3, 4, 0) before the death, so that the corpse position read below
   // has a known origin.
   mHero->setWorldTransform(at);
   pump(2);
   mGhost->setWorldTransform(at);
   mHero->changeHitPoints(0, false); // the corpse pose no longer follows the root
   run("Hero.setDeathState(true);");
   EXPECT_EQ(playing(), "death");
   EXPECT_FLOAT_EQ(actionThread()->getSequencePos(), 1.0f);
   EXPECT_FLOAT_EQ(actionThread()->getDuration(), Player::kActionJumpSeconds);
   frames(5);
   // Five frames pass after the jump to the end, and the log still holds a single report.
   EXPECT_EQ(log(), "done(1)");
   EXPECT_TRUE(mHero->isBodyDetached());
   const dReal* position = dGeomGetPosition(mHero->getPhysicsGeom());
   // The expected point is the character's position plus the spine base offset of the actor shape:
   // (3, 4, 0) + (0, 0, 1) = (3, 4, 1).
   EXPECT_NEAR(position[0], 3.0, 1e-4);
   EXPECT_NEAR(position[1], 4.0, 1e-4);
   EXPECT_NEAR(position[2], 1.0, 1e-4) << "at the spine base";
   // ODE stores the rotation as three rows of four values, so elements 2, 6 and 10 form the z
   // column. The chest node lies 2 along y from the spine base, which makes the axis (0, 1, 0).
   const dReal* rotation = dGeomGetRotation(mHero->getPhysicsGeom());
   // The capsule axis (its z column) lies along the spine toward the hit joint: +y.
   EXPECT_NEAR(rotation[2], 0.0, 1e-4);
   EXPECT_NEAR(rotation[6], 1.0, 1e-4);
   EXPECT_NEAR(rotation[10], 0.0, 1e-4);
   // A one-shot state that never reports does not hold the character: Death holds anyway.
   mHero->processTick(nullptr);
   EXPECT_EQ(mHero->getAnimState(), std::uint32_t(Player::DeathState));
}

TEST_F(PlayerAnim, OneShotStatesReturnToIdleHoldingStatesStay)
{
   // The state callback is raised only for a character with this flag; the death test leaves it
   // alone and sees no state name in its log.
   mHero->stateChangeCallback = true;
   run("Hero.setAttackState();");
   frames(8);
   EXPECT_EQ(log(), "[CombatAttack]done(1)");
   // The end of the sequence was reported during the frames, but the state changes to Idle on this
   // server tick, which is why [Idle] comes after done(1).
   mHero->processTick(nullptr);
   EXPECT_EQ(mHero->getAnimState(), std::uint32_t(Player::IdleState));
   EXPECT_EQ(log(), "[CombatAttack]done(1)[Idle]");
   EXPECT_EQ(playing(), "root");

   run("Hero.setAnticipationState(); Hero.setAnticipationState();");
   EXPECT_EQ(log(), "[CombatAttack]done(1)[Idle][CombatAnticipate]") << "no callback without a change";
   frames(8);
   mHero->processTick(nullptr);
   // The 0.8 s outlast the 0.5 s sequence, yet the tick leaves this state alone: anticipation
   // holds until another state is set.
   EXPECT_EQ(mHero->getAnimState(), std::uint32_t(Player::CombatAnticipateState));

   // A looping action never reports.
   Con::setVariable("log", "");
   run("Hero.setIdleState();");
   // Three seconds are three full turns of the 1 s "root" cycle, enough for a wrong report at the
   // wrap to show up.
   frames(30);
   EXPECT_EQ(log(), "[Idle]");
}

TEST_F(PlayerAnim, ReverseChangeablePlaysBackwardOnceAndPausedThreadsStandStill)
{
   run("Hero.setChangeableAnimState(0, true);");
   EXPECT_EQ(playing(), "manualAnim0");
   EXPECT_FLOAT_EQ(actionThread()->getTimeScale(), -1.0f);
   frames(8);
   EXPECT_EQ(log(), "done(1)");
   // Called without the second argument, the setter plays forward again, so the earlier reverse
   // request does not stick to the character.
   run("Hero.setChangeableAnimState(1);");
   EXPECT_FLOAT_EQ(actionThread()->getTimeScale(), 1.0f);

   run("PauseAnimation();");
   // The pause is a static flag of Player, which the fixture's TearDown clears even if this test
   // stops early.
   const float at = clientInstance()->getPos(actionThread());
   frames(3);
   EXPECT_FLOAT_EQ(clientInstance()->getPos(actionThread()), at);
   run("UnPauseAnimation();");
   frames(1);
   EXPECT_NE(clientInstance()->getPos(actionThread()), at);
}

TEST_F(PlayerAnim, BadAndMissingActionsChangeNothing)
{
   run("Hero.setTalkState();");
   const std::int32_t talking = mGhost->mActionIndex;
   lines();
   // Two different refusals are tested: 57 lies outside the action range and is reported in the
   // console, while 30 is a valid action for which this shape has no sequence. Both must leave the
   // current action index as it was.
   mGhost->setActionThread(57, true, -1.0f, false);
   EXPECT_TRUE(printed("Player::setActionThread(57): Player action out of range"));
   EXPECT_EQ(mGhost->mActionIndex, talking);
   mGhost->setActionThread(30, true, -1.0f, false); // "teamUpOrrinBram": not in the shape
   EXPECT_EQ(mGhost->mActionIndex, talking);
   EXPECT_EQ(playing(), "talk");

   EXPECT_EQ(eval("return Hero.setActionThread(\"run\");"), "0");
   EXPECT_TRUE(printed("->setActionThread( run ) is deprecated, use setState to drive player animations."));
   EXPECT_EQ(eval("return Hero.getActionCount();"), std::to_string(mHero->getPlayerData()->actionCount));
   EXPECT_EQ(eval("return Hero.getActionName(17);"), "attack");
   EXPECT_EQ(eval("return Hero.getActionName(-1);"), "");
   // The count itself is one past the last valid index, so it yields an empty name just as -1
   // does.
   EXPECT_EQ(eval("return Hero.getActionName(Hero.getActionCount());"), "");

   // The editor preview matches names exactly and only while editing.
   run("Hero.setActionThreadFromEditor(\"run\");");
   EXPECT_EQ(playing(), "talk");
   Con::setBoolVariable("editingMission", true);
   // "Run" differs from the sequence name in case alone and is ignored even while editing; "run"
   // then matches.
   run("Hero.setActionThreadFromEditor(\"Run\");");
   EXPECT_EQ(playing(), "talk");
   run("Hero.setActionThreadFromEditor(\"run\");");
   EXPECT_EQ(playing(), "run");
   Con::setBoolVariable("editingMission", false);
}

TEST_F(PlayerAnim, AHalfPushedStickSlowsOnlyTheControlledRunOutsideAFight)
{
   // Move with run variant 0 and Controller both choose action 13 without a restart, so switching
   // states between the rows keeps the same run going, with no new blend to disturb the measured
   // advance.
   mHero->setAnimState(Player::MoveState);
   ASSERT_EQ(playing(), "run");
   frames(3); // past the blend
   struct Case {
      const char* what;
      bool controlled;
      std::uint32_t state;
      bool inCombat;
      float stick;
      float advance; // of a 0.1 s frame on the 1 s cycle
   };
   const Case cases[] = {
       {"a quarter push runs at half speed", true, Player::ControllerState, false, 0.25f, 0.05f},
       {"a full push", true, Player::ControllerState, false, 1.0f, 0.1f},
       {"no push", true, Player::ControllerState, false, 0.0f, 0.1f},
       {"in a fight", true, Player::ControllerState, true, 0.25f, 0.1f},
       {"walking to a destination", true, Player::MoveState, false, 0.25f, 0.1f},
       {"another character", false, Player::ControllerState, false, 0.25f, 0.1f},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // The hero is the control object while it reads the stick, and control is handed over or
      // dropped afterwards. The uncontrolled row thus has the same 0.25 magnitude as the first and
      // differs from it in control alone.
      mServer->setControlObject(mHero);
      Player::sLeftStickX = c.stick;
      mHero->updateInputMove();
      ASSERT_FLOAT_EQ(mHero->getStickMagnitude(), c.stick);
      mServer->setControlObject(c.controlled ? mHero : nullptr);
      mHero->setAnimState(c.state);
      mHero->mInCombat = c.inCombat;
      const float before = actionThread()->getSequencePos();
      frames(1);
      const float after = actionThread()->getSequencePos();
      // Adding 1 before the remainder handles a cycle that wraps within the frame: from 0.95 to
      // 0.05 is -0.9, plus 1 gives 0.1. Without a wrap, 0.3 to 0.4 gives 1.1, and the remainder is
      // again 0.1.
      EXPECT_NEAR(std::fmod(after - before + 1.0f, 1.0f), c.advance, 1e-4f);
   }
   // The stick value is static and would otherwise outlive this test's character.
   Player::sLeftStickX = 0.0f;
   mServer->setControlObject(nullptr);
}

TEST_F(PlayerAnim, VictoryDrawsEachOfItsThreeActions)
{
   std::map<std::string, int> seen;
   // Sixty draws over three actions average 20 each, so the bound of more than 5 leaves wide room
   // for chance. Idle in between makes every victory a new change of state.
   for (int i = 0; i < 60; ++i) {
      run("Hero.setVictoryState();");
      ++seen[playing()];
      run("Hero.setIdleState();");
   }
   // Exactly three names also rules out a stray one, such as "root" left playing because a drawn
   // action had no sequence.
   ASSERT_EQ(seen.size(), 3u);
   for (const char* victory : {"victory1", "victory2", "victory3"})
      EXPECT_GT(seen[victory], 5) << victory;
   // The draw comes from the shared generator: the same seed gives the same victories.
   std::vector<std::int32_t> first, second;
   for (std::vector<std::int32_t>* draws : {&first, &second}) {
      // The seed is set again before each series. Eight draws of three choices allow 6561
      // different series, so two equal ones would hardly come from a generator that ignores this
      // seed.
      MRandomLCG::shared().setSeed(7);
      for (int i = 0; i < 8; ++i) {
         mHero->setVictoryState();
         draws->push_back(mHero->mVictoryIndex);
      }
   }
   EXPECT_EQ(first, second);
}

} // namespace
