// Player: the animation state, its action on the client player's action thread, the one-shot
// return to Idle and the capsule that follows the pose (standing or as a corpse).
#include "game/player/player.h"

#include "combat/combatRules.h"
#include "console/console.h"
#include "game/player/playerData.h"
#include "math/mRandom.h"
#include "physics/physicsMath.h"
#include "physics/physicsWorld.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cmath>
#include <cstring>
#include <strings.h>

// Turns a character's state, set on the server object, into an animation played on its client
// counterpart. setAnimState stores the state, chooseAction maps it to an index in the data block's
// action list, and setActionThread starts that sequence on the client. Each client frame
// advanceTime moves the thread on; when it reaches its end, mActionDone is set and script is told,
// and returnToIdleWhenDone reads that flag to send one-shot states back to Idle. Going the other
// way, node positions of the client's pose place the server player's physics capsule, both for
// corpses and for characters whose body is detached.
bool Player::sAnimationPaused = false;

namespace {

// Indexed directly by state number, so the order must match the state enum.
constexpr const char* kAnimStateNames[Player::kAnimStateCount] = {"Idle",
                                                                  "Move",
                                                                  "Controller",
                                                                  "Death",
                                                                  "Dead",
                                                                  "Recover",
                                                                  "Talk",
                                                                  "ChangeableAnim",
                                                                  "CombatAnticipate",
                                                                  "CombatAttack",
                                                                  "CombatSpecialAttack",
                                                                  "CombatTeamUpAttack",
                                                                  "CombatVictory",
                                                                  "CombatBlock",
                                                                  "CombatThrow",
                                                                  "CombatHit",
                                                                  "CombatPowerup"};

// Action indices of the data block's action list.
enum Action : std::int32_t {
   // Gaps between values leave room for variants, because chooseAction adds a bounded index to the
   // base. ActionRun 13 with an index of 0 to 3 covers 13 to 16, and ActionAttack 17 starts right
   // after.
   ActionCombatRoot = 4,
   ActionCombatIdle = 8,
   ActionStun = 12,
   ActionRun = 13,
   ActionAttack = 17,
   ActionAnticipate = 22,
   ActionPowerup = 23,
   ActionSpecialAttack = 24,
   ActionTeamUp = 29,
   ActionVictory = 33,
   ActionGetUp = 36,
   ActionTalk = 37,
   ActionThrow = 38,
   ActionBlock = 40,
   ActionHit = 44,
   ActionCombatIdleHit = 48,
   ActionDeath = 52,
   ActionManual = 53,
   // The highest index setActionThread accepts: ActionManual 53 plus the largest changeable index,
   // 3.
   ActionLast = 56,
};

// Out-of-range values fall back to 0 instead of being clamped: with a maximum of 3, both 4 and -1
// give 0.
std::int32_t bounded(std::int32_t n, std::int32_t maximum)
{
   return n >= 0 && n <= maximum ? n : 0;
}

Point3F normalisedOrZero(const Point3F& v)
{
   // A zero, NaN or infinite length yields the zero vector, which callers can test for, rather
   // than a division that spreads bad values.
   const float length = v.len();
   return length > 0.0f && std::isfinite(length) ? v * (1.0f / length) : Point3F(0, 0, 0);
}

} // namespace

const char* Player::getAnimStateName(std::uint32_t state)
{
   return state < kAnimStateCount ? kAnimStateNames[state] : nullptr;
}

std::uint32_t Player::getAnimState() const
{
   // setAnimState ignores ghosts, so a ghost asks its server player first and uses its own field
   // only when there is none.
   if (isGhost())
      if (const Player* server = getServerPlayer())
         return server->mAnimState;
   return mAnimState;
}

//------------------------------------------------------------------------------ states

void Player::setAnimState(std::uint32_t state, float startPosition)
{
   if (!isServerObject())
      return;
   const std::uint32_t previous = mAnimState;
   mAnimState = state;
   // The new state is already stored when script runs, so the callback sees it. Setting the same
   // state again raises no callback.
   if (stateChangeCallback && previous != state) {
      // The callback may delete this player; the pointer then becomes null and no member may be
      // touched.
      SimObjectPtr<Player> self(this);
      raiseAnimStateChange(previous);
      if (!self)
         return;
   }
   // Runs even for an unchanged state, so a new variant index still reaches the client. It reads
   // mAnimState afresh, so a state set inside the callback is the one applied.
   applyAnimState(startPosition);
}

void Player::raiseAnimStateChange(std::uint32_t)
{
   const char* name = getAnimStateName(mAnimState);
   callDataBlock("onAnimStateChange", {name ? name : ""});
}

// Not a pure lookup: it uses up the pending reverse request, so call it only when the result will
// be played.
std::int32_t Player::chooseAction(std::uint32_t state, bool& forward, bool& restart)
{
   forward = true;
   restart = false;
   const auto queued = [this] { return CombatRules::current().queueMentionsId(getId()); };
   switch (state) {
   case IdleState:
      if (mStunned)
         return ActionStun;
      // With mCombatAnimationIndex 2, a player mentioned in the combat queue gets 4 + 2 = 6, any
      // other 8 + 2 = 10.
      if (mInCombat)
         return (queued() ? ActionCombatRoot : ActionCombatIdle) + mCombatAnimationIndex;
      return mIdleAnimationIndex;
   case MoveState:
   case ControllerState:
      return ActionRun + mRunAnimationIndex;
   case DeathState:
      return ActionDeath;
   case RecoverState:
      return ActionGetUp;
   case TalkState:
      return ActionTalk;
   case ChangeableAnimState:
      // The reverse request holds for one playback; clearing it here lets the next one run
      // forward.
      if (mReverseChangeableAnim) {
         forward = false;
         mReverseChangeableAnim = false;
         setMaskBits(CombatStateMask);
      }
      return ActionManual + mChangeableAnimIndex;
   case CombatAnticipateState:
      return ActionAnticipate;
   case CombatAttackState:
      return ActionAttack + mAttackAnimationIndex;
   case CombatSpecialAttackState:
      return ActionSpecialAttack + mSpecialAttackIndex;
   case CombatTeamUpAttackState:
      return ActionTeamUp + mTeamUpPartner;
   case CombatVictoryState:
      return ActionVictory + mVictoryIndex;
   case CombatBlockState:
      return ActionBlock + mBlockAnimationIndex;
   case CombatThrowState:
      return ActionThrow;
   case CombatHitState:
      // A second hit picks the same action, which setActionThread would otherwise ignore as
      // already playing.
      restart = true;
      return (queued() ? ActionHit : ActionCombatIdleHit) + mCombatAnimationIndex;
   case CombatPowerupState:
      return ActionPowerup;
   default:
      return 0;
   }
}

void Player::applyAnimState(float startPosition)
{
   Player* client = mClientGhost;
   // Without a client ghost the state stays stored but nothing plays, and a pending reverse
   // request is kept.
   if (!client)
      return;
   bool forward = true;
   bool restart = false;
   const std::int32_t action = chooseAction(mAnimState, forward, restart);
   client->setActionThread(action, forward, startPosition, restart);
}

void Player::reapplyAnimStateAtRandom()
{
   applyAnimState(MRandomLCG::shared().randF());
}

void Player::setActionThread(std::int32_t action, bool forward, float position, bool restart)
{
   ShapeBaseInstance* shapeInstance = getShapeInstance();
   if (shapeInstance != mActionThreadOwner) {
      // A new shape instance (a new data block): the old thread went with the old instance.
      mActionThreadOwner = shapeInstance;
      mActionThread = ShapeBaseInstance::kNoThread;
      mActionIndex = kNoAction;
   }
   // Applying the same state repeatedly must not rewind its animation, so only a forced restart
   // gets past this point.
   if (action == mActionIndex && !restart)
      return;
   if (action < 0 || action > ActionLast) {
      Con::printError("Player::setActionThread(%d): Player action out of range", int(action));
      return;
   }
   TSShapeInstance* instance = shapeInstance ? shapeInstance->getTSInstance() : nullptr;
   endAllTrails();
   if (!mPlayerData || !instance)
      return;
   const std::int32_t sequence = mPlayerData->actionList[std::size_t(action)].sequence;
   // An action without a sequence leaves the previous one playing, with mActionIndex unchanged.
   if (sequence < 0)
      return;
   if (mActionThread == ShapeBaseInstance::kNoThread)
      mActionThread = shapeInstance->addThread();
   TSAnimThread* thread = shapeInstance->getAnimThread(mActionThread);
   if (!thread)
      return;
   // Recorded only once a thread is available, so a failed attempt does not block a later call for
   // the same action.
   mActionIndex = action;
   mActionForward = forward;
   mActionDone = false;
   instance->setTimeScale(thread, forward ? 1.0f : -1.0f);
   float duration = kActionJumpSeconds;
   // A negative position means "from the natural start": 0 going forward, 1 in reverse, with the
   // blend time. An explicit position uses the jump time instead.
   if (position < 0.0f) {
      duration = kActionBlendSeconds;
      position = forward ? 0.0f : 1.0f;
   }
   instance->transitionToSequence(thread, sequence, position, duration, true);
}

bool Player::isActuallyIdle() const
{
   if (getAnimState() != IdleState)
      return false;
   const Player* client = findClientPlayer();
   const TSShapeInstance* instance = client ? client->getTSShapeInstance() : nullptr;
   // A blend still in progress counts as not idle. Without a client shape the state alone decides.
   return !instance || instance->getTransitionThreadCount() == 0;
}

// An argument of 5 gives index 4, the last variant; 6 would give 5, which falls back to 0.
void Player::setSpecialAttackState(std::int32_t n)
{
   // Attacks count from 1; anything below (even the lowest integer) is the first one.
   mSpecialAttackIndex = bounded(n > 0 ? n - 1 : -1, 4);
   setAnimState(CombatSpecialAttackState);
}

void Player::setTeamUpAttackState(const char* partner)
{
   if (!partner)
      partner = "";
   // Matching ignores case. A null or unknown name ends up as variant 3, so the action lies
   // between 29 and 32.
   if (strcasecmp(partner, "All") == 0)
      mTeamUpPartner = 0;
   else if (strcasecmp(partner, "BramOrrin") == 0)
      mTeamUpPartner = 1;
   else if (strcasecmp(partner, "CrapOrrin") == 0)
      mTeamUpPartner = 2;
   else
      mTeamUpPartner = 3;
   setAnimState(CombatTeamUpAttackState);
}

void Player::setVictoryState()
{
   // Picked before the state is set, because setAnimState reads the index at once.
   mVictoryIndex = std::int32_t(MRandomLCG::shared().randI(0, 2));
   setAnimState(CombatVictoryState);
}

void Player::setDeathState(bool atEnd)
{
   // A start of 1.0 goes straight to the final pose; -1.0 plays the fall from its beginning.
   setAnimState(DeathState, atEnd ? 1.0f : -1.0f);
}

void Player::setChangeableAnimState(std::int32_t index, bool reverse, float position)
{
   mChangeableAnimIndex = bounded(index, 3);
   // Only ever raises the flag; chooseAction lowers it when the animation is started.
   if (reverse)
      mReverseChangeableAnim = true;
   setAnimState(ChangeableAnimState, position);
}

void Player::setIdleAnimationIndex(std::int32_t n)
{
   // Takes effect the next time the state is applied, not immediately.
   mIdleAnimationIndex = bounded(n, 3);
}

void Player::setCombatAnimationIndex(std::int32_t n)
{
   // Writes to the server player, whose index chooseAction reads, so the call also works from the
   // client object.
   Player* server = findServerPlayer();
   if (server)
      server->mCombatAnimationIndex = bounded(n, 3);
}

void Player::setRunAnimationIndex(std::int32_t n)
{
   mRunAnimationIndex = bounded(n, 3);
}

void Player::setAttackAnimationIndex(std::int32_t n)
{
   mAttackAnimationIndex = bounded(n, 4);
}

void Player::setBlockAnimationIndex(std::int32_t n)
{
   mBlockAnimationIndex = bounded(n, 3);
}

//------------------------------------------------------------------------------ per frame

void Player::advanceTime(float dt)
{
   Parent::advanceTime(dt);
   if (!isGhost())
      return;
   // Advancing the thread and processing triggers can each end with this object deleted, so the
   // pointer is checked after both.
   SimObjectPtr<Player> self(this);
   advanceActionThread(dt);
   if (!self)
      return;
   processNamedTriggers();
   if (!self)
      return;
   alignStoppedCapsule();
   advanceEffects(dt);
}

void Player::advanceActionThread(float dt)
{
   if (sAnimationPaused)
      return;
   Player* server = getServerPlayer();
   float scaled = dt;
   // Only the controlled player, moving by stick outside combat, has its playback slowed. A
   // magnitude of 0.25 gives half speed, since the square root is 0.5; values outside 0 to 1 leave
   // the time unscaled.
   if (server && server == getControlPlayer() && server->mAnimState == ControllerState && !server->mInCombat) {
      const float m = server->getStickMagnitude();
      if (m > 0.0f && m <= 1.0f)
         scaled = dt * std::sqrt(m);
   }
   ShapeBaseInstance* shapeInstance = getShapeInstance();
   // After a shape change the thread handle belongs to the old instance, so nothing advances until
   // setActionThread adopts the new one.
   if (!shapeInstance || shapeInstance != mActionThreadOwner)
      return;
   TSAnimThread* thread = shapeInstance->getAnimThread(mActionThread);
   if (!thread)
      return;
   TSShapeInstance* instance = shapeInstance->getTSInstance();
   instance->advanceThreadTime(thread, scaled);
   if (mActionIndex == kNoAction || mActionDone)
      return;
   const float position = thread->getSequencePos();
   // An exact comparison: the action is finished only when the thread rests precisely on its end,
   // which is 0 for reverse playback.
   if (position != (mActionForward ? 1.0f : 0.0f))
      return;
   // Set before the callback so the end is reported once; starting another action clears it.
   mActionDone = true;
   // Saved beforehand because the script may start another action and overwrite mActionIndex.
   const bool death = mActionIndex == ActionDeath;
   if (!server)
      return;
   SimObjectPtr<Player> serverRef(server);
   Con::callMethod(mPlayerData, "animationDone", {server->getIdString()});
   if (death && serverRef)
      serverRef->alignCorpseCapsule();
}

void Player::returnToIdleWhenDone()
{
   const Player* client = mClientGhost;
   if (!client || !client->mActionDone)
      return;
   const std::uint32_t state = mAnimState;
   // The range test depends on the order of the combat states in the enum; a state inserted
   // between attack and hit becomes one-shot too. Death is not included, so a corpse keeps its
   // pose.
   const bool oneShot = state == RecoverState || state == TalkState || state == ChangeableAnimState ||
                        (state >= CombatAttackState && state <= CombatHitState);
   if (oneShot)
      setAnimState(IdleState);
}

// Gives the world origin when the node cannot be found; use findNodeWorldPosition where that case
// matters.
Point3F Player::getNodeWorldPosition(const char* nodeName)
{
   Point3F position(0, 0, 0);
   findNodeWorldPosition(nodeName, position);
   return position;
}

// Leaves position untouched on failure, so callers can fill in a fallback beforehand.
bool Player::findNodeWorldPosition(const char* nodeName, Point3F& position)
{
   Player* client = findClientPlayer();
   TSShapeInstance* instance = client ? client->getTSShapeInstance() : nullptr;
   if (!instance || !nodeName)
      return false;
   const std::int32_t node = instance->getShape()->findNode(nodeName);
   if (node < 0)
      return false;
   // Poses the skeleton at the thread's current time; otherwise the node transform could be from
   // an earlier pose.
   instance->animate();
   MatrixF nodeTransform;
   if (!instance->getNodeTransform(nodeTransform, node))
      return false;
   position = TSShapeInstance::getNodeWorldPosition(client->getRenderTransform(), nodeTransform, client->getScale());
   return true;
}

void Player::alignCorpseCapsule()
{
   if (!mGeom || !mPlayerData)
      return;
   // Comes before the node lookup, so the body stops even when the capsule cannot be aligned.
   stopBody();
   // A shape without the spine node keeps the capsule where the body left it.
   Point3F base;
   if (!findNodeWorldPosition("spineBase_JNT", base))
      return;
   const Point3F hit = getNodeWorldPosition(mPlayerData->defaultHitJoint);
   MatrixF transform;
   // The capsule's long axis runs from the base of the spine towards the hit joint.
   const Point3F z = normalisedOrZero(hit - base);
   const Point3F x = normalisedOrZero(mCross(z, Point3F(0, 0, 1)));
   const Point3F y = normalisedOrZero(mCross(x, z));
   // A spine pointing straight up (or nowhere) keeps the upright capsule.
   if (x.lenSquared() > 0.0f && y.lenSquared() > 0.0f) {
      transform.setColumn(0, x);
      transform.setColumn(1, y);
      transform.setColumn(2, z);
   }
   // The geom may not be moved while collision spaces are locked. The values are captured by copy,
   // so a delayed call does not depend on these locals.
   Physics::whenSpacesUnlocked([geom = mGeom, transform, base] { Physics::setGeomTransform(geom, transform, base); });
}

void Player::alignStoppedCapsule()
{
   Player* server = getServerPlayer();
   if (!server || !server->isBodyDetached())
      return;
   // The dead get an enlarged box on the client only, 1 wider on each side in x and 10 further
   // towards negative y. Returning here leaves the capsule where alignCorpseCapsule put it.
   if (server->getHitPoints() <= 0) {
      Box3F box = server->getObjBox();
      box.minExtents.x -= 1.0f;
      box.maxExtents.x += 1.0f;
      box.minExtents.y -= 10.0f;
      setObjectBox(box);
      return;
   }
   if (!(server->getObjBox() == getObjBox()))
      setObjectBox(server->getObjBox());
   // A data block size takes precedence over the server's box. It is centred in x and y and rises
   // from the feet: a size of 2, 2, 3 spans -1 to 1 across and 0 to 3 in height.
   if (mPlayerData && mPlayerData->boundingBox.x > 0.0f) {
      const Point3F& size = mPlayerData->boundingBox;
      setObjectBox(Box3F(-size.x / 2, -size.y / 2, 0, size.x / 2, size.y / 2, size.z));
   }
   if (!server->mGeom)
      return;
   // A shape without the root node leaves the capsule on the character.
   Point3F root = server->getTransform().getPosition();
   findNodeWorldPosition("root_JNT", root);
   // Follows the root node only horizontally; the height comes from the server position. At z 10
   // with a capsule height of 2, the centre is at 11.
   const Point3F at(root.x, root.y, server->getTransform().getPosition().z + server->getCapsuleHeight() / 2.0f);
   MatrixF transform;
   transform.setColumn(0, server->getRight());
   transform.setColumn(1, server->getForward());
   transform.setColumn(2, server->getUp());
   Physics::whenSpacesUnlocked(
       [geom = server->mGeom, transform, at] { Physics::setGeomTransform(geom, transform, at); });
}

//------------------------------------------------------------------------------ script pause

ConsoleFunction(PauseAnimation, void, 1, 1, "() - stops the characters' action threads.")
{
   // The flag is static and so halts all players' action threads; triggers, capsule alignment and
   // effects in advanceTime still run.
   Player::sAnimationPaused = true;
}

ConsoleFunction(UnPauseAnimation, void, 1, 1, "() - lets the characters' action threads play again.")
{
   // Threads resume from where they stopped, since no time was added to them during the pause.
   Player::sAnimationPaused = false;
}
