/*
 * Sets up characters, ticks them and tears them down, for both the server object and its ghost. A
 * data block must be accepted before onAdd succeeds; onAdd then pairs a ghost with its server
 * object or puts a server object on the global player list, and onRemove undoes this. On each
 * unpaused tick a ghost just copies the server transform, while the server object runs its attack
 * walk, navigator, input or proximity checks and then settles its animation and life category. The
 * setters at the end store a value and raise a mask bit, which is how the change gets to the
 * ghosts.
 */
#include "game/player/player.h"

#include "combat/behaviour/aiBehaviourModifier.h"
#include "combat/combatRules.h"
#include "console/console.h"
#include "console/sim/simObjectTypes.h"
#include "game/ai/aiNavigator.h"
#include "game/core/gameConnection.h"
#include "game/screens/guiPresentationManager.h"
#include "game/player/playerAttackMove.h"
#include "game/player/playerData.h"
#include "game/core/processList.h"
#include "physics/physicsMath.h"
#include "physics/physicsWorld.h"
#include "platformSDL/platform.h"
#include "sim/marker.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

IMPLEMENT_CO_NETOBJECT_V1(Player);

namespace {

// Head of a singly linked list threaded through mNextPlayer. Server objects enter it at the front
// in onAdd; ghosts never do.
Player* sPlayerListHead = nullptr;
// Not owned. The destructor clears it when this very player dies, so getDefaultPlayer does not
// return a dangling pointer.
Player* sDefaultPlayer = nullptr;

constexpr const char* kHiddenFaceParts[] = {"eyebrows", "eyebrows1", "eyes",   "eyes1",      "nose",
                                            "nose1",    "mouth",     "mouth1", "accessories"};

} // namespace

Player::Player()
{
   addTypeMask(kPlayerObjectTypeBit | kCharacterTypeBit);
   addCollisionCategory(kPlayerCategoryBits);
   addCollisionMask(kPlayerCollideMask);
   mMinContactDepth = std::numeric_limits<float>::max();
   // Made here and not on demand, because processTick and getAttackWalk dereference it without a
   // null check.
   mAttackWalk = std::make_unique<PlayerAttackWalk>();
   mAttackWalk->setOwner(this);
}

Player::~Player()
{
   if (sDefaultPlayer == this)
      sDefaultPlayer = nullptr;
   // Repeats the unlinking of onRemove for an object destroyed without it. A player that is not on
   // the list is simply not found, so a second call does no harm.
   unlinkFromPlayerList();
   // A body still here was never handed back by leaveScene.
   if (mGeom || mBody)
      destroyPhysics();
}

void Player::initPersistFields()
{
   Parent::initPersistFields();
   addField("testAgainstThisGuyForCombat", TypeBool, FieldOf(Player, testAgainstThisGuyForCombat),
            "Can start an encounter by proximity.");
   addField("hasTaunted", TypeBool, FieldOf(Player, hasTaunted), "Has taunted once.");
   addField("manualDeathAnimation", TypeBool, FieldOf(Player, manualDeathAnimation), "Script plays the death.");
   addField("isHittingContactMask", TypeBool, FieldOf(Player, isHittingContactMask), "A contact was reported.");
   addField("combatProximityRadius", TypeF32, FieldOf(Player, combatProximityRadius), "Encounter radius.");
   addField("tauntProximityRadius", TypeF32, FieldOf(Player, tauntProximityRadius), "Taunt radius.");
   addField("encounter", TypeSimObjectSmartPtr, FieldOf(Player, mEncounter), "The character's encounter.");
   addField("combatItemDistributor", TypeString, FieldOf(Player, combatItemDistributor), "Combat loot.");
   addField("adventureItemDistributor", TypeString, FieldOf(Player, adventureItemDistributor), "Adventure loot.");
   addField("combatProxyPositionMarker", TypeString, FieldOf(Player, combatProxyPositionMarker),
            "Marker standing in for the position in a fight.");
   addField("wanderingPathName", TypeString, FieldOf(Player, wanderingPathName), "Path a pedestrian wanders.");
   addField("spawnAsleep", TypeBool, FieldOf(Player, spawnAsleep), "Starts asleep.");
   addField("numBleedEffects", TypeS32, FieldOf(Player, numBleedEffects), "Bleed effects on the character.");
   addField("numMustardGasEffects", TypeS32, FieldOf(Player, numMustardGasEffects), "Gas effects on it.");
   addField("stateChangeCallback", TypeBool, FieldOf(Player, stateChangeCallback), "Raises onAnimStateChange.");
   // The stick variables are static members, so they are bound once with the class and not per
   // character.
   bindStickVariables();
}

//------------------------------------------------------------------------------ lifecycle

bool Player::onNewDataBlock(GameBaseData* dataBlock)
{
   mPlayerData = dynamic_cast<PlayerData*>(dataBlock);
   // A block of another type, or one the parent refuses, leaves mPlayerData null, and onAdd then
   // fails on that.
   if (!mPlayerData || !Parent::onNewDataBlock(dataBlock)) {
      mPlayerData = nullptr;
      return false;
   }

   const Point3F& box = mPlayerData->boundingBox;
   // Without a width in the data block the box comes from the shape, and its y extents serve for x
   // as well: y from -0.3 to 0.3 gives a footprint 0.6 square. A given box is centred on the
   // origin but starts at the feet: 1 x 1 x 2 becomes (-0.5, -0.5, 0) to (0.5, 0.5, 2).
   if (box.x <= 0.0f) {
      if (const TSShape* shape = mPlayerData->getShape()) {
         const Box3F& bounds = shape->bounds;
         setObjectBox(Box3F(bounds.minExtents.y, bounds.minExtents.y, bounds.minExtents.z, bounds.maxExtents.y,
                            bounds.maxExtents.y, bounds.maxExtents.z));
      }
   }
   else
      setObjectBox(Box3F(-box.x / 2, -box.y / 2, 0, box.x / 2, box.y / 2, box.z));

   if (isServerObject()) {
      setAnimState(0);
      // The click bit has to be swapped here, since updateLifeCategory leaves a living character
      // alone once it has either click bit.
      if (mPlayerData->lowPriorityContext) {
         removeCollisionCategory(kClickNormalBit);
         addCollisionCategory(kClickLowBit);
      }
   }

   TSShapeInstance* instance = getTSShapeInstance();
   // Must come before the appearance code below, which works on the parts this call builds. A null
   // instance unbinds, leaving a part count of 0, so that code is skipped.
   mCrap.bindShape(instance);
   if (isGhost() && mPlayerData->isPedestrian && instance)
      pickToonShaderVariant(instance); // passers-by differ in their base textures
   if (isServerObject() && mCrap.getPartCount() > 0) {
      const char* name = getName();
      if (name && std::strcmp(name, "Ruvi") == 0) {
         applyStoredAppearance();
         // The chosen face variants are noted while they are still selected; the loop below then
         // hides those parts.
         mEyebrowsName = mCrap.getSelectedVariantName("eyebrows");
         mEyesName = mCrap.getSelectedVariantName("eyes");
         mNoseName = mCrap.getSelectedVariantName("nose");
         mMouthName = mCrap.getSelectedVariantName("mouth");
         for (const char* part : kHiddenFaceParts)
            mCrap.hidePart(part);
      }
      else if (!mPlayerData->damageCrapItems || !*mPlayerData->damageCrapItems)
         Con::printError("Neoplayer %s missing crap setup.  He's gone, Jim.", name ? name : "");
      else
         Con::callMethod(this, "SetCRAPDamageUnhurt");
      setMaskBits(AppearanceMask);
   }

   if (instance) {
      mRightFootNode = instance->getShape()->findNode("Rfoot_JNT");
      mLeftFootNode = instance->getShape()->findNode("Lfoot_JNT");
   }
   setupFaceProfile();
   loadMarkerTextures();
   // The cast gives null when the named object is missing or of another type, leaving the
   // character without a modifier.
   mAIBehaviour = SimObjectRef(
       dynamic_cast<AIBehaviourModifierData*>(Sim::findObjectByName(StringTable::insert("DefaultAIBehaviour"))));
   if (mPlayerData->noPhysics) {
      setCollisionMask(0);
      mGravityEnabled = false;
   }
   return true;
}

bool Player::onAdd()
{
   if (!Parent::onAdd() || !mPlayerData)
      return false;
   // Pairing comes first, so the server object already knows its ghost while the rest of the
   // set-up runs.
   if (isGhost())
      linkToServerObject();
   // Handing the object its own transform sends it through this class's override, which drops any
   // tilt it was placed with.
   setWorldTransform(MatrixF(getTransform()));
   setObjectScale(Point3F(getScale()));
   if (isServerObject())
      setAnimState(mAnimState);
   collectOutlineRecords();
   enterScene();
   if (isServerObject()) {
      // The script callback runs before the player joins the list, so a list walk made from it
      // does not meet this player yet.
      scriptOnAdd();
      mNextPlayer = sPlayerListHead;
      sPlayerListHead = this;
      return true;
   }
   startGhostEffects();
   Con::callMethod(mPlayerData, "onPlayerGhostCreated", {getIdString()});
   return true;
}

void Player::onRemove()
{
   if (isServerObject()) {
      // Off the list before the script callback, so a script walking the players no longer finds
      // one that is going away.
      unlinkFromPlayerList();
      scriptOnRemove();
   }
   removeEffectsOnRemove();
   leaveScene();
   if (isGhost())
      unlinkFromServerObject();
   Parent::onRemove();
}

void Player::linkToServerObject()
{
   Player* server = getServerPlayer();
   const char* name = getName() ? getName() : "";
   if (!server) {
      Con::printError("Client player: %s (%i) doesn't have a valid server object pointer.", name, int(getId()));
      return;
   }
   // The first ghost keeps the link. A second one is reported and stays unpaired, though it can
   // still reach the server object itself.
   if (server->mClientGhost) {
      Con::printError("Server player: %s (%i) already is refrencing a client.", name, int(getId()));
      return;
   }
   server->mClientGhost = this;
   // A state set before the ghost existed had no client player to play on, so it is applied again
   // now.
   server->reapplyAnimStateAtRandom();
}

void Player::unlinkFromServerObject()
{
   Player* server = getServerPlayer();
   if (!server)
      return;
   // A ghost whose pairing was refused must not clear the link of the one that holds it.
   if (server->mClientGhost == this)
      server->mClientGhost = nullptr;
   else if (server->mClientGhost)
      Con::printError("Server player: %s (%i) is refrencing a different client.", getName() ? getName() : "",
                      int(getId()));
}

void Player::unlinkFromPlayerList()
{
   // Walks the addresses of the links rather than the players, so removing the head needs no
   // special case. With A, B, C and B leaving, link is the address of A's mNextPlayer, which then
   // receives C.
   for (Player** link = &sPlayerListHead; *link; link = &(*link)->mNextPlayer)
      if (*link == this) {
         *link = mNextPlayer;
         break;
      }
   mNextPlayer = nullptr;
}

Player* Player::getServerPlayer() const
{
   return dynamic_cast<Player*>(getServerObject());
}

Player* Player::findClientPlayer() const
{
   return isGhost() ? const_cast<Player*>(this) : mClientGhost.get();
}

Player* Player::findServerPlayer() const
{
   return isGhost() ? getServerPlayer() : const_cast<Player*>(this);
}

TSShapeInstance* Player::getTSShapeInstance() const
{
   return getShapeInstance() ? getShapeInstance()->getTSInstance() : nullptr;
}

Player* Player::getPlayerListHead()
{
   return sPlayerListHead;
}

void Player::setDefaultPlayer(Player* player)
{
   sDefaultPlayer = player;
}

Player* Player::getDefaultPlayer()
{
   return sDefaultPlayer;
}

Player* getControlPlayer()
{
   if (GameConnection* connection = GameConnection::getLocalClientConnection())
      if (auto* player = dynamic_cast<Player*>(connection->getControlObject()); player && player->isServerObject())
         return player;
   // Also reached when the connection controls something other than a server Player. The result
   // may be null; processTick then finds no player equal to it and nobody reads input.
   return Player::getDefaultPlayer();
}

void Player::processTick(const Move* move)
{
   if (areProcessListsPaused())
      return;
   Parent::processTick(move);
   if (isGhost()) {
      if (Player* server = getServerPlayer())
         setWorldTransform(MatrixF(server->getTransform()));
      return;
   }
   if (mAttackWalk->isActive())
      mAttackWalk->tick();
   if (mNavigator && !mInCombat) {
      const Point3F target = mNavigator->computeTarget(this);
      // The navigator is tested again because computeTarget is handed this player and could have
      // emptied the slot.
      if (mNavigator && mNavigator->wantsToMove())
         startMoveToDestination(target, false, false);
   }
   Player* controlled = getControlPlayer();
   if (this != controlled) {
      // The isMoving test keeps a pedestrian that already stands near the party from raising the
      // callback on every tick.
      if (mPlayerData && mPlayerData->isPedestrian && isMoving() && testForPartyProximity()) {
         haltMovement();
         callDataBlock("onStoppedByProximity");
      }
   }
   else if (!mInCombat && !CombatRules::current().isCombatActive() && !getPresentationManager().isDoingPresentation() &&
            !getPresentationManager().isClickingDisabled()) {
      // A fight, a presentation or disabled clicks suspend the encounter scan along with the
      // stick, so no encounter starts by proximity meanwhile.
      updateInputMove();
      testForCombatProximity();
   }
   returnToIdleWhenDone();
   updateLifeCategory();
}

void Player::applyHidden(bool hidden)
{
   Parent::applyHidden(hidden);
   // There is no geom before enterScene or after leaveScene; the parent has still recorded the
   // change.
   if (!mGeom)
      return;
   Physics::setGeomCollideBitsAndRefile(mGeom, hidden ? 0 : kPlayerCollideMask);
}

void Player::updateLifeCategory()
{
   // The click bits tell whether a change is due. A living 0x120800 whose hit points fall below 1
   // becomes 0x101000, and later ticks find no click bit and leave it alone, so bits set on the
   // corpse afterwards survive. With hit points back, 0x101000 becomes 0x120800, or 0x110800 for a
   // low priority block.
   const std::uint32_t category = getCollisionCategory();
   if (getHitPoints() < 1) {
      if (category & (kClickNormalBit | kClickLowBit))
         setCollisionCategory(
             (category & ~(kClickNormalBit | kClickLowBit | kDeadBit | kLivingBit | kDeathClearedBit)) | kDeadBit);
      return;
   }
   if (category & (kClickNormalBit | kClickLowBit))
      return;
   const bool low = mPlayerData && mPlayerData->lowPriorityContext;
   setCollisionCategory((category & ~kDeadBit) | kLivingBit | (low ? kClickLowBit : kClickNormalBit));
}

float Player::getUpdatePriority(CameraScopeQuery* query, std::uint32_t updateMask, std::int32_t updateSkips)
{
   // Party members and the character serving as camera get a fixed priority, whatever the parent
   // would work out from distance or skipped updates.
   if (mInParty || (query && query->camera == this))
      return kPartyUpdatePriority;
   return Parent::getUpdatePriority(query, updateMask, updateSkips);
}

//------------------------------------------------------------------------------ mirrored state

void Player::setPartyFlags(bool inParty, bool isBram, bool isOrrin)
{
   mInParty = inParty;
   mIsBram = isBram;
   mIsOrrin = isOrrin;
   setMaskBits(PartyMask);
}

void Player::requestSpeak(std::uint32_t state, const char* text, std::int32_t first, std::int32_t second)
{
   // Any state above SpeakNone becomes SpeakNone: 7 is stored as 2.
   mSpeakRequest.state = std::min<std::uint32_t>(state, SpeakNone);
   // Null text is stored as an empty string. Passing the text through "%s" keeps percent signs in
   // it from being read as format codes.
   std::snprintf(mSpeakRequest.text, sizeof(mSpeakRequest.text), "%s", text ? text : "");
   mSpeakRequest.firstArgument = first;
   mSpeakRequest.secondArgument = second;
   setMaskBits(SpeakMask);
}

void Player::setHasSomethingToSay(bool on)
{
   mHasSomethingToSay = on;
   // Shares its bit with requestSpeak, so the two cannot be marked for sending separately.
   setMaskBits(SpeakMask);
}

void Player::setContextIconsEnabled(bool on)
{
   mContextIconsEnabled = on;
   setMaskBits(ContextIconsMask);
}

void Player::setOpponent(Player* opponent)
{
   mOpponent = opponent;
   setMaskBits(CombatStateMask);
}

void Player::setOpponentProp(SimObject* prop)
{
   // The opponent player is left as it was; setting one kind of opponent does not clear the other.
   mOpponentProp = prop;
   setMaskBits(CombatStateMask);
}

const void* Player::getParticleForceData() const
{
   // Points into the data block, so it is valid only as long as that block lives.
   return mPlayerData ? &mPlayerData->particleForce : nullptr;
}
