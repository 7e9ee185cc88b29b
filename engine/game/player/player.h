#pragma once
// Player: the one class of every character. The server object is an upright ODE capsule in
// the physics world and owns the movement state and the script callbacks; its ghost mirrors
// it in the same process and the two hold direct links to each other (mClientGhost one way,
// the net object's server pointer the other), both clearing themselves when either goes.
//
// The ghost update carries only display state: party flags, the speak request, the context
// icons switch, the appearance record with the face parts, and the combat state.
//
// Lifetimes: the Sim layer's. The body and capsule live between enterScene and leaveScene of
// the server object. Main thread only.

#include "audio/eventSystem.h"
#include "console/sim/simBase.h"
#include "dgl/texture/textureObject.h"
#include "game/player/crapSetup.h"
#include "game/shapeBase/shapeBase.h"
#include "math/mColor.h"
#include "physics/odeConfig.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class AIBehaviourModifierData;
class AINavigator;
class InitiativeTimerBank;
class DecalData;
class Marker;
class NewParticleEmitter;
class NewParticleEmitterDataBlock;
class PlayerAttackWalk;
class PlayerData;
class Shader;
class StatePropInstance;
class TSShapeInstance;
namespace Physics {
struct PhysicsRayHit;
}

class Player : public ShapeBase {
   typedef ShapeBase Parent;

public:
   static constexpr std::uint32_t kPlayerObjectTypeBit = 0x4000;
   static constexpr std::uint32_t kCharacterTypeBit = 0x2000000;
   static constexpr std::uint32_t kPlayerCategoryBits = 0x100800;
   static constexpr std::uint32_t kPlayerCollideMask = 0xFCFF;
   // Category bits of a character's life and click priority.
   static constexpr std::uint32_t kLivingBit = 0x800;
   static constexpr std::uint32_t kDeadBit = 0x1000;
   static constexpr std::uint32_t kDeathClearedBit = 0x400;
   static constexpr std::uint32_t kClickNormalBit = 0x20000;
   static constexpr std::uint32_t kClickLowBit = 0x10000;
   static constexpr std::uint32_t kAlwaysCharacterBit = 0x100000;

   // Ghost mask bits of the class.
   static constexpr std::uint32_t PartyMask = 0x40000;
   static constexpr std::uint32_t SpeakMask = 0x80000;
   static constexpr std::uint32_t AppearanceMask = 0x100000;
   static constexpr std::uint32_t CombatStateMask = 0x200000;
   static constexpr std::uint32_t ContextIconsMask = 0x400000;

   static constexpr std::size_t kMaxSpeakText = 63;
   static constexpr float kPartyUpdatePriority = 10.0f;
   // A cylinder length of 0 or less becomes this; so does a radius of 0 (a box of no size),
   // whose zero mass ODE refuses.
   static constexpr float kMinCapsuleSize = 0.001f;

   enum SpeakState : std::uint32_t { SpeakStart = 0, SpeakClear = 1, SpeakNone = 2 };
   struct SpeakRequest {
      std::uint32_t state = SpeakNone;
      char text[kMaxSpeakText + 1] = {};
      std::int32_t firstArgument = 0;
      std::int32_t secondArgument = 0;
   };

   Player();
   ~Player() override;
   DECLARE_CONOBJECT(Player);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   void processTick(const Move* move) override;
   void applyHidden(bool hidden) override;

   float getUpdatePriority(CameraScopeQuery* query, std::uint32_t updateMask, std::int32_t updateSkips) override;
   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;

   // Keeps the character upright: only the horizontal forward axis of the transform counts.
   void setWorldTransform(const MatrixF& transform) override;
   void setObjectScale(const Point3F& scale) override;
   Point3F getLinearVelocity() const override;
   void setLinearVelocity(const Point3F&) override {}

   void createPhysics() override;
   void destroyPhysics() override;
   void syncPhysicsTransform() override;
   void onPhysicsScaleChanged() override;
   void applyCollisionCategory() override;
   void applyCollisionMask() override;
   dGeomID getPhysicsGeom() const override { return mGeom; }
   bool isCharacter() const override { return true; }
   const void* getParticleForceData() const override;

   PlayerData* getPlayerData() const { return mPlayerData; }

   // --- pairing --------------------------------------------------------------------------
   Player* getClientObject() const { return mClientGhost; }
   Player* getServerPlayer() const;
   // The client player: this one when it is the ghost, else the server player's ghost.
   Player* findClientPlayer() const;
   // The server player: this one unless it is the ghost.
   Player* findServerPlayer() const;
   // The animated instance of this object's shape; null without one.
   TSShapeInstance* getTSShapeInstance() const;

   // --- physics body ---------------------------------------------------------------------
   dBodyID getBody() const { return mBody; }
   float getCapsuleRadius() const { return mCapsuleRadius; }
   float getCapsuleLength() const { return mCapsuleLength; }
   float getCapsuleHeight() const { return mCapsuleHeight; }
   const Point3F& getRight() const { return mRight; }
   const Point3F& getForward() const { return mForward; }
   const Point3F& getUp() const { return mUp; }
   // The capsule has left the body (a stopped character) and the body is disabled.
   bool isBodyDetached() const { return mBodyDetached; }
   void stopBody();
   void reattachBody();
   // Off: the body stays stopped and placing the character does not wake it (a scripted
   // move such as a jump places it tick by tick). On: placing wakes the body again.
   void setPhysicsDriven(bool on);
   bool isPhysicsDriven() const { return mPhysicsDriven; }
   // The body rotation becomes the upright basis; its spin stops.
   void applyBasisToBody();
   bool isGravityEnabled() const { return mGravityEnabled; }
   void setGravityEnabled(bool on) { mGravityEnabled = on; }

   // Applies the category the hit points call for (dead or living, with its click bit).
   void updateLifeCategory();

   // --- walking (playerMovement.cpp) -----------------------------------------------------
   // The animation states (the script names are getAnimStateName's).
   enum AnimState : std::uint32_t {
      IdleState = 0,
      MoveState = 1,
      ControllerState = 2,
      DeathState = 3,
      DeadState = 4,
      RecoverState = 5,
      TalkState = 6,
      ChangeableAnimState = 7,
      CombatAnticipateState = 8,
      CombatAttackState = 9,
      CombatSpecialAttackState = 10,
      CombatTeamUpAttackState = 11,
      CombatVictoryState = 12,
      CombatBlockState = 13,
      CombatThrowState = 14,
      CombatHitState = 15,
      CombatPowerupState = 16,
      kAnimStateCount = 17,
   };
   static constexpr float kArrivalDistance = 0.3f;
   static constexpr float kStuckCheckSeconds = 0.5f;
   static constexpr float kCombatSpeedFactor = 2.0f;
   static constexpr float kFallLimitSeconds = 10.0f;
   static constexpr std::uint32_t kContactNotifyMask = 31999;
   // The left stick ("left_stick_x", "left_stick_y").
   static float sLeftStickX;
   static float sLeftStickY;
   static void bindStickVariables();
   static constexpr float kInputMoveScale = 5.0f;
   static constexpr float kStickEdgeMargin = 200.0f;
   static constexpr float kStickCrossAxisThreshold = 0.9f;
   // Zeroes the stick components that push a character at `screen` off the screen of size
   // `extent`, within `margin` pixels of an edge; the other component goes too when small.
   static void clampStickToScreenEdges(const Point2F& screen, const Point2F& extent, float margin, float& x, float& y);
   // The controlled character's move from the stick, relative to the server's view object.
   void updateInputMove();
   float getStickMagnitude() const { return mStickMagnitude; }
   // Where the character was last drawn, in canvas pixels; unknown until it has been drawn.
   Point2F mScreenPosition;
   bool mScreenPositionKnown = false;
   // False when nothing starts (arrived already, ignoring movement, a ghost, a dead character).
   bool startMoveToDestination(const Point3F& destination, bool force, bool idleOnArrival);
   void setMoveVector(const Point3F& vector);
   void haltMovement();
   void setDestinationFacingVector(const Point3F& vector);
   void faceDirection(const Point3F& vector);
   void setKnockback(const Point3F& velocity, float seconds);
   float getETA() const;
   bool isMoving() const { return mAnimState == MoveState || mAnimState == ControllerState; }
   // Zeroes the body's motion, takes the pending facing when asked, and leaves the capsule
   // as a static obstacle.
   void stopBodyWithFacing(bool applyFacing);
   void onPhysicsStep(float stepSeconds) override;
   void onPhysicsPostStep(float simulatedSeconds) override;
   bool onPhysicsContact(dContact& contact, dGeomID other, bool isFirst) override;
   // True after bad body values removed the character from the simulation.
   bool isPhysicsBroken() const { return mPhysicsBroken; }
   const Point3F& getDestination() const { return mDestination; }
   const Point3F& getDestinationFacing() const { return mDestinationFacing; }

   // --- navigation, the party and contacts (playerNavigation*.cpp, playerDebug.cpp) ------
   AINavigator* getNavigator() const { return mNavigator.get(); }
   AINavigator* getSuspendedNavigator() const { return mSuspendedNavigator.get(); }
   // Both navigators give way to a new leader's or follower's one.
   void makeLeaderNavigation();
   void makeFollowerNavigation();
   // The active navigator goes to the suspended slot and back (reset at the position).
   void suspendNavigation();
   void restoreNavigation();
   // The active navigator starts again from where the character stands.
   void resetNavigatorToHere();
   // A cell transition: the navigator comes back; the controlled character's body wakes.
   void onCellTransition();
   // The combat flag's setter calls this when the character enters combat.
   void notifyNavigatorEnterCombat();
   // An attached body takes the gravity flag at once.
   void applyGravityToBody();
   // A member of the controlled character's party stands within 3 units.
   bool testForPartyProximity() const;
   static constexpr float kPartyProximitySquared = 9.0f;
   void returnToReturnMarker();
   // False for a missing or empty group, or when no visible member starts a walk.
   bool gotoRandomPedDestination(SimSet* group);
   static constexpr std::uint32_t kPedestrianSightMask = 31999;
   // The corpse a living character last touched (its footprints are the client player's).
   Player* getLastCorpse() const { return mLastCorpse; }
   PlayerData* getFootprintSource() const { return mFootprintSource; }
   // Debug drawing switches and the lines behind them (called from renderShape).
   static bool sRenderDestinations;
   static bool sRenderStick;
   static bool sRenderCombatProximity;
   void renderDebugLines() const;
   void renderPhysicsShape(const ColorF& colour, bool fill, const ColorF& fillColour) override;
   const Point3F& getLastDriveForce() const { return mLastDriveForce; }
   // The created character's look from the game state: its stored parts (16 at most), or a
   // look for its body type when none is stored.
   void applyStoredAppearance();

   Point3F mMoveVector;
   float mSpeedOverride = 0.0f;
   bool mIgnoreMovement = false;
   bool mStopOnContact = false;
   bool mPersistentStopOnContact = false;
   bool mPushedByHigherPriority = false;
   Point3F mKnockbackVelocity;
   float mKnockbackTime = 0.0f;
   std::uint32_t mContactNotifyMask = 0;
   std::uint32_t mNotifyContactCategory = 0;
   Point3F mContactNormal{1, 0, 0};
   bool isHittingContactMask = false;

   // --- state the ghosts mirror ----------------------------------------------------------
   // Server: stores the state, raises "onAnimStateChange" when it changed and the field asks
   // for it, and plays its action on the client player from startPosition (-1: the start).
   void setAnimState(std::uint32_t state, float startPosition = -1.0f);
   // The server player's state (through the pairing link on a client player).
   std::uint32_t getAnimState() const;
   void setPartyFlags(bool inParty, bool isBram, bool isOrrin);
   bool isInParty() const { return mInParty; }
   bool isBram() const { return mIsBram; }
   bool isOrrin() const { return mIsOrrin; }
   // Sends a speak request (text cut to 63 characters) to the ghosts.
   void requestSpeak(std::uint32_t state, const char* text, std::int32_t first, std::int32_t second);
   const SpeakRequest& getSpeakRequest() const { return mSpeakRequest; }
   void setHasSomethingToSay(bool on);
   bool hasSomethingToSay() const { return mHasSomethingToSay; }
   void setContextIconsEnabled(bool on);
   bool areContextIconsEnabled() const { return mContextIconsEnabled; }
   void setOpponent(Player* opponent);
   Player* getOpponent() const { return mOpponent; }
   // Clears the opponent without telling the ghosts (the end of a fight).
   void clearOpponentQuietly() { mOpponent = nullptr; }
   void setOpponentProp(SimObject* prop);
   SimObject* getOpponentProp() const { return mOpponentProp; }
   // Raises the combat-state update (props, flags, counters, opponents).
   void markCombatStateDirty() { setMaskBits(CombatStateMask); }
   void markAppearanceDirty() { setMaskBits(AppearanceMask); }
   SimObject* getSpeechBubble() const { return mSpeechBubble; }
   CrapSetup& getCrap() { return mCrap; }

   // --- animation states, action thread and named triggers (playerAnim*.cpp, playerTriggers.cpp)
   static constexpr std::int32_t kNoAction = 511;
   static constexpr float kActionBlendSeconds = 0.25f;
   static constexpr float kActionJumpSeconds = 0.001f;
   // The script name of a state; null for a code outside the table.
   static const char* getAnimStateName(std::uint32_t state);
   // The action a state plays now (the server player's variant indices) and whether it restarts.
   std::int32_t chooseAction(std::uint32_t state, bool& forward, bool& restart);
   // Server: plays the state's action on the client player; nothing without one.
   void applyAnimState(float startPosition);
   void refreshAnimation() { applyAnimState(-1.0f); }
   // Client: blends the action thread into an action (out-of-range and missing ones change nothing).
   void setActionThread(std::int32_t action, bool forward, float position, bool restart);
   bool isActuallyIdle() const;
   // The state setters of the scripts.
   void setSpecialAttackState(std::int32_t n);
   void setTeamUpAttackState(const char* partner);
   void setVictoryState();
   void setDeathState(bool atEnd);
   void setChangeableAnimState(std::int32_t index, bool reverse, float position);
   // Variant index setters: a value outside its bound stores 0.
   void setIdleAnimationIndex(std::int32_t n);
   void setCombatAnimationIndex(std::int32_t n);
   void setRunAnimationIndex(std::int32_t n);
   void setAttackAnimationIndex(std::int32_t n);
   void setBlockAnimationIndex(std::int32_t n);
   // Client, every frame: the action thread, the triggers and the capsule that follows the pose.
   void advanceTime(float dt) override;
   void advanceActionThread(float dt);
   void processNamedTriggers();
   void alignStoppedCapsule();
   // Server, every tick: a finished one-shot state goes back to Idle.
   void returnToIdleWhenDone();
   // Server: lays the stopped capsule from "spineBase_JNT" toward the default hit joint.
   void alignCorpseCapsule();
   // World position of a node of the client player's animated instance; 0 0 0 when missing.
   Point3F getNodeWorldPosition(const char* nodeName);
   // False, leaving the position, when the client shape lacks the node.
   bool findNodeWorldPosition(const char* nodeName, Point3F& position);
   // "PauseAnimation" / "UnPauseAnimation".
   static bool sAnimationPaused;

   std::int32_t mIdleAnimationIndex = 0;
   std::int32_t mCombatAnimationIndex = 0;
   std::int32_t mRunAnimationIndex = 0;
   std::int32_t mAttackAnimationIndex = 0;
   std::int32_t mSpecialAttackIndex = 0;
   std::int32_t mTeamUpPartner = 0;
   std::int32_t mVictoryIndex = 0;
   std::int32_t mBlockAnimationIndex = 0;
   std::int32_t mChangeableAnimIndex = 0;
   // Client player: the action thread.
   std::int32_t mActionIndex = kNoAction;
   ShapeBaseInstance::Thread mActionThread = ShapeBaseInstance::kNoThread;
   bool mActionForward = true;
   bool mActionDone = false;
   std::int32_t mLockdownNode = -1;

   // --- combat hooks (playerCombat*.cpp) ---------------------------------------------------
   static constexpr std::int32_t kMaxHitCounter = 40;
   void setInCombat(bool on);
   void setCombatTeam(std::int32_t team);
   void setPartyMember(bool on);
   void setBram(bool on);
   void setOrrin(bool on);
   void setEnemy(bool on);
   void setIsSummon(bool on) { mIsSummon = on; }
   void killedEnemyWithPerfectSpecialAttack();
   // The controlled character's encounter scan over the global player list.
   void testForCombatProximity();
   // The character's attack odds (none: 16 per column, with a warning at each choice).
   void setAIBehaviour(AIBehaviourModifierData* modifier);
   AIBehaviourModifierData* getAIBehaviour() const;
   // Picks mNextAttackID from the level stats and the behaviour modifier's odds.
   void chooseNextAttack(InitiativeTimerBank* initiativeBank);
   SimObjectId getAttackByIndex(std::int32_t type) const;
   void setCurrentAttack(SimObject* attack);
   SimObject* getCurrentAttack() const { return mCurrentAttack; }
   SimObjectId getNextAttackID() const { return mNextAttackID; }
   // A player becomes the opponent, else a combat prop the opponent prop; false when neither.
   bool setOpponentByObject(SimObject* object);
   void setFavouredTarget(Player* target) { mFavouredTarget = target; }
   SimObjectId getAITargetSelection(SimObject* party) const;
   Point3F& getCombatProxyPosition(Point3F& out, bool allowSubstitute) override;
   void setReturnMarker(SceneObject* marker) { mReturnMarker = marker; }
   SceneObject* getReturnMarker() const { return mReturnMarker; }
   void refreshProtectionsFromReturnMarker();
   void setIsBlockedFromAttack(bool on);
   void setEncounter(SimObject* encounter);
   SimObject* getEncounter() const { return mEncounter; }
   void setWeapon(SimObject* weapon);
   bool setWeaponByUpgradeNumber(std::int32_t n);
   void unmountWeapon(std::int32_t mountId);
   float getWeaponPowerRating() const;
   void setPersistentPropName(const char* imageName);
   void fireGun();
   std::int32_t addWeaponDamageBonus(std::int32_t amount);
   bool incrementHitCounter();
   void resetHitCounter();
   float getHitCounterMultiplier() const;
   void fillInitiative(bool critical);
   bool applyLevelStats() override;
   // The block hook: tells the data block's "onBlockOpponent".
   void onBlockOpponent() override;
   // "throwItem": places a combat item and throws it (with a target) or tosses it forward.
   bool throwCombatItem(SimObject* item, const Point3F& start, const Point3F* target);

   std::int32_t mPerfectSpecialKills = 0;
   SimObjectId mNextAttackID = 0;
   std::int32_t mDistractionCount = 0;
   std::int32_t mBlockingState = 0;
   bool mCannotAttack = false;
   SimObjectPtr<SimObject> mCurrentAttack;
   SimObjectPtr<SceneObject> mReturnMarker;
   SimObjectPtr<SimObject> mEncounter;
   SimObjectPtr<SimObject> mWeapon;
   SimObjectPtr<Player> mFavouredTarget;
   SimObjectPtr<SimObject> mThrownItem;

   // --- attack movement (playerAttackMove.cpp) ---------------------------------------------
   PlayerAttackWalk& getAttackWalk() { return *mAttackWalk; }

   // --- effects the named triggers start (playerEffects*.cpp) ----------------------------
   // Footstep sound and footprint of one foot, at the data block's decalOffset across the body.
   void playFootstep(bool leftFoot);
   // The combat, interruptible and hit sound triggers of this frame.
   void processSoundTriggers();
   // Returns the spray slot, or -1 when none is free or the emitter cannot be registered.
   std::int32_t startSpray(NewParticleEmitterDataBlock* data, std::int32_t node, const Point3F& direction,
                           const Point3F& offset, bool useNodeOrientation, std::int32_t mountId, bool useBloodColour);
   // Generic particle effect n (1..5) of the data block; returns its spray slot or -1.
   std::int32_t startGenericParticleEffect(std::int32_t n);
   void stopGenericParticleEffect(std::int32_t n);
   void dropBloodPoolDecal();
   void dropGiantFootprint();
   void startMotionTrail(std::int32_t index);
   void endMotionTrail(std::int32_t index);
   void startWeaponTrail(std::int32_t index);
   void endWeaponTrail(std::int32_t index);
   void doCameraShake(const char* shakeDataName);
   // The client player's per-frame effects: sprays follow their nodes, the speech bubble and
   // the camera effects of the controlled character.
   void advanceEffects(float dt);

   // --- effects, speech and markers (playerEffects*.cpp, playerSpeech.cpp, playerMarkers.cpp) ---
   static constexpr std::int32_t kSpraySlots = 8;
   static constexpr std::int32_t kGenericEffectSlots = 5;
   static constexpr std::int32_t kMaxOutlineRecords = 256;
   static constexpr std::int32_t kMaxFaceMeshes = 8;
   static constexpr std::int32_t kCorpseBloodyFootprints = 5;
   static constexpr float kDefaultHighlightWidth = 3.0f;
   // One spray: an emitter that follows the character, one of its nodes or a node of a prop.
   struct SpraySlot {
      SimObjectPtr<NewParticleEmitter> emitter;
      std::int32_t mountId = -1; // -1: the character itself
      std::int32_t imageSlot = -1; // set: the node belongs to the image mounted in that slot
      std::int32_t node = -1;    // -1: the object transform
      Point3F offset{0, 0, 0};
      Point3F direction{0, 0, 1};
      bool useNodeOrientation = false;
      bool emitWhenHidden = false;
   };
   // A toon material of the shape instance with the outline it had before any highlight.
   struct OutlineRecord {
      Shader* shader = nullptr;
      ColorF lineColor{0, 0, 0, 1};
      float lineWidth = kDefaultHighlightWidth;
   };
   const SpraySlot& getSpray(std::int32_t slot) const { return mSprays[std::size_t(slot)]; }
   // Slots outside 0..7 are ignored.
   void stopSpray(std::int32_t slot);
   void setSprayEmissionWhenHidden(std::int32_t slot, bool on);
   // Where the slot's emitter emits this frame.
   MatrixF getSprayTransform(std::int32_t slot) const { return computeSprayTransform(getSpray(slot)); }
   // Makes the slot follow a node of the image mounted in an image slot.
   void setSprayImageSlot(std::int32_t slot, std::int32_t imageSlot);
   // The state prop mounted at the mount id as the effects see it: props mount on the server
   // player, and the prop's client object is the one drawn. Null when none is mounted there.
   StatePropInstance* findEffectStateProp(std::int32_t mountId) const;
   // The node's world transform on this object's shape (scaled position; rotation kept).
   MatrixF getNodeWorldTransform(std::int32_t node) const;
   void startConstantParticles();
   // The client player's constant particles and particle force (on add).
   void startGhostEffects();
   void removeEffectsOnRemove();
   // Drops every motion and weapon trail (an action change).
   void endAllTrails();
   void doBasicHitEffect(SimObject* attacker, bool nearAttacker);
   void doGoryHitEffect(Player* attacker);
   void sprayBloodDecals(const Player& attacker);
   // The corpse's drip when a living character first touches it.
   void dripCorpseBlood();
   void setStunned(bool stunned);
   bool isStunned() const { return mStunned; }
   void showZZZs();
   void wakeUp();
   void dropDecalUnderPlayer(DecalData* decal);
   // Registers or unregisters the character as a particle force; the flag is the data block's.
   void activateParticleForce(bool on);
   // Speech bubble (the ghost calls the scripts).
   void setSpeechBubble(SimObject* bubble) { mSpeechBubble = bubble; }
   void clearSpeechBubble();
   // Outline highlight, on the server player; applied to its client player's materials.
   void setHighlight(const ColorF& colour, float width);
   void clearHighlight();
   bool isHighlightOn() const { return mHighlightOn; }
   const ColorF& getHighlightColor() const { return mHighlightColor; }
   float getHighlightWidth() const { return mHighlightWidth; }
   const std::vector<OutlineRecord>& getOutlineRecords() const { return mOutlineRecords; }
   void collectOutlineRecords();
   // Marker textures and the data block time (a new data block).
   void loadMarkerTextures();
   // The hair pivot callback and the face meshes of the two profiles (a new data block).
   void setupFaceProfile();
   // -1, 0 or +1: which side of the face the view object sees.
   float computeFaceSide() const;
   void applyFaceProfile(bool leftProfile);
   std::int32_t getHairPivotNode() const { return mHairPivotNode; }
   void renderShape(const SceneRenderImage& image) override;
   // One textured quad of the markers under the character: corners counter-clockwise from
   // below, u from u0 to u1 along the first edge.
   struct MarkerQuad {
      const TextureRef* texture = nullptr;
      std::array<Point3F, 4> corners{};
      float u0 = 0.0f;
      float u1 = 1.0f;
      ColorF colour{1, 1, 1, 1};
   };
   // The marker quads of this frame at game time now (ms); updates the turning angles,
   // the fade and the highlight as drawing does.
   std::vector<MarkerQuad> buildMarkerQuads(std::uint32_t now);
   std::vector<ShapeBaseDrawing::Billboard> buildBillboards(std::uint32_t now);
   void renderMarkers();
   void renderBillboards();
   void updateScreenPosition();
   // The footstep event of a ground category.
   static const char* groundFootstepEvent(std::uint32_t category);
   // A direction at an elevation (degrees from axis) and azimuth (degrees) in the given ranges.
   static Point3F randomDirectionInCone(const Point3F& axis, float minElevation, float maxElevation,
                                        float minAzimuth, float maxAzimuth);
   // The weapon level (1..3) whose sound fields the character uses.
   std::int32_t getWeaponSoundLevel() const;
   // The node's index in this object's shape; -1 when none.
   std::int32_t findShapeNode(const char* name) const;

   bool mStunned = false;
   bool mHighlightRequested = false;
   std::int32_t mZzzSpray = -1;
   std::int32_t mStunSpray = -1;
   std::int32_t mGenericEffectSprays[kGenericEffectSlots] = {-1, -1, -1, -1, -1};
   PlayerData* mFootprintSource = nullptr;
   SimObjectPtr<Player> mLastCorpse;
   bool mTouchedCorpse = false;
   std::int32_t mBloodyFootprints = 0;
   Audio::EventHandle mInterruptibleSound{};
   std::uint32_t mFadeStartTime = 0;
   bool mFading = false;
   std::uint32_t mLastRenderTime = 0;
   float mSelectAngle = 0.0f;
   float mCounterSelectAngle = 0.0f;

   // --- the global player list and the default player ------------------------------------
   static Player* getPlayerListHead();
   Player* getNextPlayer() const { return mNextPlayer; }
   static void setDefaultPlayer(Player* player);
   static Player* getDefaultPlayer();

   // Combat and display state (script fields keep their script names).
   bool mInCombat = false;
   bool mIsEnemy = false;
   bool mIsSummon = false;
   bool mSelected = false;
   bool mSelectedFriendly = true;
   std::int32_t mCombatTeam = 0;
   std::int32_t mHitCounter = 0;
   bool mReverseChangeableAnim = false;
   bool manualDeathAnimation = false;
   bool stateChangeCallback = false;
   bool spawnAsleep = false;
   bool testAgainstThisGuyForCombat = true;
   bool hasTaunted = false;
   float combatProximityRadius = 4.0f;
   float tauntProximityRadius = 8.0f;
   StringTableEntry combatProxyPositionMarker = nullptr;
   StringTableEntry combatItemDistributor = nullptr;
   StringTableEntry adventureItemDistributor = nullptr;
   StringTableEntry wanderingPathName = nullptr;
   std::int32_t numBleedEffects = 0;
   std::int32_t numMustardGasEffects = 0;
   StringTableEntry mCurrentMountPropName = nullptr;
   StringTableEntry mAltCurrentMountPropName = nullptr;
   StringTableEntry mPersistentPropName = nullptr;
   StringTableEntry mEyebrowsName = nullptr;
   StringTableEntry mEyesName = nullptr;
   StringTableEntry mNoseName = nullptr;
   StringTableEntry mMouthName = nullptr;
   std::int32_t mRightFootNode = -1;
   std::int32_t mLeftFootNode = -1;
   std::uint32_t mDataBlockTime = 0;
   Point3F mFallResetPosition{0, 0, 10};
   float mFallTime = 0.0f;
   bool mAwaitingFirstContact = true;
   float mMinContactDepth = 0.0f;
   std::uint32_t mContactCategories = 0;

private:
   void computeCapsule();
   void placeBodyAndGeom();
   void linkToServerObject();
   void unlinkFromServerObject();
   void unlinkFromPlayerList();
   void showSpeakBubble();
   void steer(float dt);
   void syncTransformFromBody();
   bool checkBody();
   bool probeGround() const;

   PlayerData* mPlayerData = nullptr;
   Player* mNextPlayer = nullptr;
   SimObjectPtr<Player> mClientGhost;
   SimObjectPtr<Player> mOpponent;
   SimObjectPtr<SimObject> mOpponentProp;
   SimObjectPtr<SimObject> mSpeechBubble;
   SimObjectRef mAIBehaviour;

   dBodyID mBody = nullptr;
   dGeomID mGeom = nullptr;
   bool mBodyDetached = false;
   bool mPhysicsDriven = true;
   float mCapsuleRadius = kMinCapsuleSize;
   float mCapsuleLength = kMinCapsuleSize;
   float mCapsuleHeight = 0.0f;
   Point3F mRight{1, 0, 0};
   Point3F mForward{0, 1, 0};
   Point3F mUp{0, 0, 1};
   bool mGravityEnabled = true;

   // navigation, the party and contacts
   void noteCorpseTouch(Player* corpse);
   std::unique_ptr<AINavigator> mNavigator;
   std::unique_ptr<AINavigator> mSuspendedNavigator;
   Point3F mLastDriveForce;
   Point3F mDebugVelocity;
   Point3F mDebugContactNormal{1, 0, 0};

   float mStickMagnitude = 0.0f;
   Point3F mDestination;
   Point3F mDestinationFacing{0, 1, 0};
   bool mFacingPending = false;
   Point3F mStuckCheckPosition;
   float mStuckCheckTimer = 0.0f;
   bool mPhysicsBroken = false;
   bool mSyncingFromBody = false;

   // Animation, combat and attack movement.
   void raiseAnimStateChange(std::uint32_t previous);
   void reapplyAnimStateAtRandom();
   void resetHitCounterTo(std::int32_t value);
   std::unique_ptr<PlayerAttackWalk> mAttackWalk;
   // The shape instance the action thread was made on.
   ShapeBaseInstance* mActionThreadOwner = nullptr;

   std::uint32_t mAnimState = 0;
   bool mInParty = false;
   bool mIsBram = false;
   bool mIsOrrin = false;
   SpeakRequest mSpeakRequest;
   bool mHasSomethingToSay = false;
   bool mContextIconsEnabled = false;
   CrapSetup mCrap;
   // Effects (playerEffects*.cpp, playerMarkers.cpp).
   std::array<SpraySlot, kSpraySlots> mSprays{};
   std::int32_t mMotionTrailSlots[4] = {-1, -1, -1, -1};
   std::int32_t mWeaponTrailSlots[4] = {-1, -1, -1, -1};
   std::int32_t mWeaponTrailImageSlot[4] = {-1, -1, -1, -1};
   std::vector<OutlineRecord> mOutlineRecords;
   ColorF mHighlightColor{0, 0, 0, 1};
   float mHighlightWidth = kDefaultHighlightWidth;
   bool mHighlightOn = false;
   std::array<TextureRef, 5> mMarkerTextures{};
   std::int32_t mHairPivotNode = -1;
   std::vector<std::int32_t> mLeftFaceMeshes;
   std::vector<std::int32_t> mRightFaceMeshes;
   MatrixF computeSprayTransform(const SpraySlot& slot) const;
   void advanceSprays(float dt);
   void releaseSprays();
   // A spray at the data block's default hit joint with blood colours; -1 without the node.
   std::int32_t sprayAtHitJoint(NewParticleEmitterDataBlock* data, const Point3F& direction, bool useOrientation);
   void applyOutline(bool forced, const ColorF& colour, float width);
   void showHighlight(bool on, const ColorF& colour, float width);
   // Milliseconds since the character was first drawn dead.
   std::uint32_t deathFadeElapsed(std::uint32_t now);
   bool castEffectRay(Physics::PhysicsRayHit& hit, const Point3F& start, const Point3F& end, std::uint32_t mask) const;
};

// The server Player the local client's connection controls, else the default player.
Player* getControlPlayer();
