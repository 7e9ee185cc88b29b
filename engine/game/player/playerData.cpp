// PlayerData and CrapPlayerData: construction, field registration, the sound-name pattern and
// the blood picks. Preload and the wire format are in playerDataPreload.cpp and
// playerDataNet.cpp.
#include "game/player/playerData.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "game/particles/particleEmitter.h"
#include "math/mRandom.h"
#include "sceneGraph/decalData.h"

#include <algorithm>
#include <cstdio>

// Sets up the data block that holds a character's tuning values, from defaults to script fields to
// lookups. The constructor fills what the in-class initializers leave out, and initPersistFields
// then ties script field names to member slots, so a script's values land on top of those
// defaults. Sounds sit in flat tables of three levels per slot, and the registration loops and the
// getters must compute the same index into them. Blood colours and decals are lists that end at
// the first unused entry, and the pick methods draw from that leading run with the shared random
// generator.
IMPLEMENT_CO_DATABLOCK_V1(PlayerData);
// CrapPlayerData declares no constructor and no members, so its objects start with exactly the
// defaults set below. A default changed in PlayerData therefore changes for both classes.
IMPLEMENT_CO_DATABLOCK_V1(CrapPlayerData);

namespace {

// clang-format off
constexpr const char* kActionNames[PlayerData::kActionCount] = {
    "root", "root2", "root3", "root4",
    "combatroot", "combatroot2", "combatroot3", "combatroot4",
    "combatidle", "combatidle2", "combatidle3", "combatidle4",
    "stun",
    "run", "run2", "run3", "run4",
    "attack", "attack2", "attack3", "attack4", "attack5",
    "anticipate", "powerup",
    "specialAttack1", "specialAttack2", "specialAttack3", "specialAttack4", "specialAttack5",
    "teamUpAll", "teamUpOrrinBram", "teamUpCrapOrrin", "teamUpCrapBram",
    "victory1", "victory2", "victory3",
    "getUp", "talk", "throw", "resolve",
    "block", "block2", "block3", "block4",
    "hit", "hit2", "hit3", "hit4",
    "combatidlehit", "combatidlehit2", "combatidlehit3", "combatidlehit4",
    "death",
    "manualAnim0", "manualAnim1", "manualAnim2", "manualAnim3",
};
// clang-format on

// "base%i" at level 1, "base%i_level%i" above it.
std::string soundFieldName(const char* base, int slot, int level)
{
   // The longest name built here is "interruptibleSound24_level3", 27 characters, so 64 bytes
   // leave ample room. snprintf would cut a longer name short instead of overrunning the buffer,
   // and two cut names could then become equal.
   char name[64];
   // Level 1 carries no suffix: slot 3 of combatSound gives "combatSound3" at level 1 and
   // "combatSound3_level2" at level 2. Scripts use these names, so changing the pattern would
   // break their assignments.
   if (level == 1)
      std::snprintf(name, sizeof name, "%s%d", base, slot);
   else
      std::snprintf(name, sizeof name, "%s%d_level%d", base, slot, level);
   return name;
}

// "base" for entry 0, "base2" .. "base5" for the others.
std::string numberedName(const char* base, int entry)
{
   // The printed number is one more than the array index, so entry 1 becomes "base2" and no field
   // is called "base1".
   return entry == 0 ? std::string(base) : std::string(base) + std::to_string(entry + 1);
}

// Shared lookup behind the four sound getters. The table arrives as a bare pointer without its
// length, so the caller must pass the slot count that belongs to that table.
StringTableEntry soundAt(const StringTableEntry* table, int slots, std::int32_t slot, std::int32_t level)
{
   // Slots count from 0 but levels from 1. Without the level test, slot 0 at level 0 would give
   // index -1, and slot 0 at level 4 would silently return the level 1 sound of slot 1.
   if (slot < 0 || slot >= slots || level < 1 || level > PlayerData::kSoundLevels)
      return nullptr;
   // The levels of one slot lie next to each other: slot 2 at level 3 is 2 * 3 + 3 - 1 = 8. The
   // last combat slot, 24 at level 3, gives 74, the end of the 75 entries.
   return table[slot * PlayerData::kSoundLevels + level - 1];
}

// A member of the embedded particle force, as a field of the data block.
template <class M> FieldSlot forceField(M ParticleForce::*member)
{
   // The slot made here has an offset counted from the start of a ParticleForce, not from the
   // start of the data block.
   FieldSlot slot = FieldSlotDetail::make<ParticleForce>(member);
   // Adding the place of particleForce inside PlayerData makes the offset count from the data
   // block. If particleForce began at byte 400 and the member at byte 8 within it, the result
   // would be 408. Without this step a write through the field would land near the start of the
   // object.
   slot.offset += FieldOf(PlayerData, particleForce).offset;
   return slot;
}

} // namespace

// Runs after the base constructor and the in-class initializers, so it handles inherited members
// and the arrays whose elements need a value other than zero. A new array without an initializer
// in the class needs its default here.
PlayerData::PlayerData()
{
   // These four members are inherited, so they are assigned in the body, replacing whatever the
   // base constructor left in them.
   shadowEnable = true;
   shadowCanMove = true;
   shadowCanAnimate = true;
   mass = 9.0f;

   // Names go through the string table because StringTableEntry values are interned pointers,
   // where equal text shares one pointer. Only names are stored here; no emitter, decal or node is
   // looked up for them.
   bloodName = StringTable::insert("BloodEmitter");
   defaultHitJoint = StringTable::insert("neck_JNT");
   bloodGeyserName = StringTable::insert("BloodEmitter3");
   bloodSpraybackName = StringTable::insert("BloodEmitter2");
   bloodDropletName = StringTable::insert("BloodEmitter");
   bloodPoolDecal = StringTable::insert("BloodPoolData");
   bloodPoolNode = StringTable::insert("neck_JNT");
   // Only entry 0 is opaque, so countBloodColors gives 1 by default and every pick returns this
   // dark red until a script sets more.
   bloodColor[0] = ColorF(0.294f, 0.022f, 0.052f, 1.0f);
   // Alpha 0 is what ends the colour list, so these entries must be cleared explicitly. Any alpha
   // above 0 left here would make an unset colour available to pickBloodColor.
   for (int i = 1; i < kBloodColors; ++i)
      bloodColor[i] = ColorF(0, 0, 0, 0);
   // Looked up at construction, so a decal registered under this name later does not become the
   // default of an existing block. The entry starts null, and if it stays null pickBloodDecal
   // returns null even when later entries are set.
   Sim::findObject("BloodSplatterData", bloodDecalData[0]);

   // The three arrays filled here have no initializer in the class. Direction starts as unit z,
   // since a zero vector would point nowhere. The effect and node names stay null.
   for (int i = 0; i < kParticleAttacks; ++i) {
      genericParticleAttackNodeOffset[i] = Point3F(0, 0, 0);
      genericParticleAttackDirection[i] = Point3F(0, 0, 1);
      genericParticleAttackUseNodeOrientation[i] = true;
   }
   // Uses -1 because 0 could be read as a real image slot number.
   std::fill(std::begin(weaponMotionMountNumber), std::end(weaponMotionMountNumber), -1);
   const ColorI white(255, 255, 255, 255);
   std::fill(std::begin(motionColor), std::end(motionColor), white);
   std::fill(std::begin(weaponMotionColor), std::end(weaponMotionColor), white);
   std::fill(std::begin(billboardColor), std::end(billboardColor), white);
   // Scales must start at 1, as a factor of 0 would shrink a billboard to nothing. The offset to
   // the camera and the z rotation are already zero from their initializers.
   for (int i = 0; i < kBillboards; ++i) {
      billboardNodeOffset[i] = Point3F(0, 0, 0);
      billboardScaleX[i] = 1.0f;
      billboardScaleZ[i] = 1.0f;
   }
   // Same offset and direction defaults as the particle attacks, but
   // constantParticleUseOrientation stays false from its initializer, whereas the attacks start
   // with node orientation on.
   for (int i = 0; i < kConstantParticles; ++i) {
      constantParticleNodeOffset[i] = Point3F(0, 0, 0);
      constantParticleDirection[i] = Point3F(0, 0, 1);
   }
   // These two arrays are derived at preload. Until then they hold -1, the same mark PlayerAction
   // uses for a sequence the shape lacks, so index 0 is not mistaken for a result.
   std::fill(std::begin(spineNodes), std::end(spineNodes), -1);
   std::fill(std::begin(recoilSequences), std::end(recoilSequences), -1);
}

// Deletes none of the decal and emitter pointers, which are plain references to objects owned by
// the Sim layer. The TextureRef members clean up through their own destructors.
PlayerData::~PlayerData() = default;

const char* PlayerData::getActionName(std::int32_t index)
{
   // Index 0 gives "root", 12 "stun" and 56 "manualAnim3"; -1 and 57 give null. The position in
   // the table is the action's index, so inserting a name in the middle shifts the index of all
   // later actions.
   return index >= 0 && index < kActionCount ? kActionNames[index] : nullptr;
}

void PlayerData::initPersistFields()
{
   // Registers the inherited fields first; without this call scripts could not set them on a
   // PlayerData.
   Parent::initPersistFields();
   using P = PlayerData;
   // The type id is a separate argument from the member's slot. When a member changes type in the
   // header, its id here has to change with it.
   addField("renderFirstPerson", TypeBool, FieldOf(P, renderFirstPerson), "Draws the character in first person.");
   addField("pickupRadius", TypeF32, FieldOf(P, pickupRadius), "Reach for picking items up.");
   addField("minLookAngle", TypeF32, FieldOf(P, minLookAngle), "Lowest look pitch (radians).");
   addField("maxLookAngle", TypeF32, FieldOf(P, maxLookAngle), "Highest look pitch (radians).");
   addField("maxFreelookAngle", TypeF32, FieldOf(P, maxFreelookAngle), "Widest free-look yaw (radians).");
   addField("maxTimeScale", TypeF32, FieldOf(P, maxTimeScale), "Fastest animation time scale.");
   addField("maxStepHeight", TypeF32, FieldOf(P, maxStepHeight), "Highest step climbed.");
   addField("runForce", TypeF32, FieldOf(P, runForce), "Running force.");
   addField("runEnergyDrain", TypeF32, FieldOf(P, runEnergyDrain), "Energy used per tick of running.");
   addField("minRunEnergy", TypeF32, FieldOf(P, minRunEnergy), "Energy needed to run.");
   addField("maxForwardSpeed", TypeF32, FieldOf(P, maxForwardSpeed), "Fastest forward speed.");
   addField("maxForwardAcceleration", TypeF32, FieldOf(P, maxForwardAcceleration), "Largest forward acceleration.");
   // Slope limits are in degrees, whereas the look angles above are in radians. The class keeps a
   // cosine derived from this at preload, so changing the angle afterwards does not by itself
   // update runSurfaceCos.
   addField("runSurfaceAngle", TypeF32, FieldOf(P, runSurfaceAngle), "Steepest slope run on (degrees).");
   addField("minImpactSpeed", TypeF32, FieldOf(P, minImpactSpeed), "Slowest impact that counts.");
   // Registration stores the value as given; the limit kMaxDelay of 127 is not applied at this
   // point. The same holds for jumpDelay.
   addField("recoverDelay", TypeS32, FieldOf(P, recoverDelay), "Ticks of recovery after a landing.");
   addField("recoverRunForceScale", TypeF32, FieldOf(P, recoverRunForceScale), "Run force factor while recovering.");
   addField("jumpForce", TypeF32, FieldOf(P, jumpForce), "Jumping force.");
   addField("jumpEnergyDrain", TypeF32, FieldOf(P, jumpEnergyDrain), "Energy used by a jump.");
   addField("minJumpEnergy", TypeF32, FieldOf(P, minJumpEnergy), "Energy needed to jump.");
   addField("minJumpSpeed", TypeF32, FieldOf(P, minJumpSpeed), "Speed at which jumping weakens.");
   addField("maxJumpSpeed", TypeF32, FieldOf(P, maxJumpSpeed), "Speed at which jumping stops.");
   addField("jumpSurfaceAngle", TypeF32, FieldOf(P, jumpSurfaceAngle), "Steepest slope jumped from (degrees).");
   addField("jumpDelay", TypeS32, FieldOf(P, jumpDelay), "Ticks between jumps.");
   addField("locomotionPriority", TypeS32, FieldOf(P, locomotionPriority), "Priority of the locomotion thread.");
   addField("groundCollisionOnly", TypeBool, FieldOf(P, groundCollisionOnly), "Collides with the ground only.");
   addField("noPhysics", TypeBool, FieldOf(P, noPhysics), "Takes no part in the physics.");
   addField("boundingBox", TypePoint3F, FieldOf(P, boundingBox), "Collision box size.");
   addField("boxHeadPercentage", TypeF32, FieldOf(P, boxHeadPercentage), "Where the head begins, up the box.");
   addField("boxTorsoPercentage", TypeF32, FieldOf(P, boxTorsoPercentage), "Where the torso begins, up the box.");
   addField("boxHeadLeftPercentage", TypeS32, FieldOf(P, boxHeadLeftPercentage), "Left edge of the head.");
   addField("boxHeadRightPercentage", TypeS32, FieldOf(P, boxHeadRightPercentage), "Right edge of the head.");
   addField("boxHeadBackPercentage", TypeS32, FieldOf(P, boxHeadBackPercentage), "Back edge of the head.");
   addField("boxHeadFrontPercentage", TypeS32, FieldOf(P, boxHeadFrontPercentage), "Front edge of the head.");
   addField("horizMaxSpeed", TypeF32, FieldOf(P, horizMaxSpeed), "Fastest horizontal speed.");
   addField("horizResistSpeed", TypeF32, FieldOf(P, horizResistSpeed), "Horizontal speed where resistance starts.");
   addField("horizResistFactor", TypeF32, FieldOf(P, horizResistFactor), "Horizontal resistance.");
   addField("upMaxSpeed", TypeF32, FieldOf(P, upMaxSpeed), "Fastest upward speed.");
   addField("upResistSpeed", TypeF32, FieldOf(P, upResistSpeed), "Upward speed where resistance starts.");
   addField("upResistFactor", TypeF32, FieldOf(P, upResistFactor), "Upward resistance.");
   addField("decalData", TypeDecalDataPtr, FieldOf(P, decalData), "Footprint decal.");
   addField("decalOffset", TypeF32, FieldOf(P, decalOffset), "Sideways offset of the footprints.");
   addField("dustEmitter", TypeNewParticleEmitterDataBlockPtr, FieldOf(P, dustEmitter), "Dust of the feet.");
   addField("groundImpactMinSpeed", TypeF32, FieldOf(P, groundImpactMinSpeed), "Slowest landing that shakes.");
   addField("groundImpactShakeFreq", TypePoint3F, FieldOf(P, groundImpactShakeFreq), "Landing shake frequency.");
   addField("groundImpactShakeAmp", TypePoint3F, FieldOf(P, groundImpactShakeAmp), "Landing shake amplitude.");
   addField("groundImpactShakeDuration", TypeF32, FieldOf(P, groundImpactShakeDuration), "Landing shake time.");
   addField("groundImpactShakeFalloff", TypeF32, FieldOf(P, groundImpactShakeFalloff), "Landing shake falloff.");
   addField("bubbleOffset", TypePoint3F, FieldOf(P, bubbleOffset), "Speech bubble place.");
   addField("somethingToSayOffset", TypePoint3F, FieldOf(P, somethingToSayOffset), "Something-to-say mark place.");
   addField("somethingToSayScale", TypeF32, FieldOf(P, somethingToSayScale), "Something-to-say mark size.");
   addField("gameStateFieldName", TypeString, FieldOf(P, gameStateFieldName), "Game-state field of the character.");
   // This is an array of 13 names registered under one field name. The particle attack arrays
   // below instead get a separate field name for each element.
   addField("weaponName", TypeString, FieldOf(P, weaponName), "Weapon names.");
   addField("bloodName", TypeString, FieldOf(P, bloodName), "Blood emitter.");
   addField("defaultHitJoint", TypeString, FieldOf(P, defaultHitJoint), "Node hit when none is named.");
   addField("bloodColor", TypeColorF, FieldOf(P, bloodColor), "Blood colours; the leading opaque ones count.");
   addField("bloodDecalData", TypeDecalDataPtr, FieldOf(P, bloodDecalData),
            "Blood decals; the leading set ones count.");
   addField("bloodGeyserName", TypeString, FieldOf(P, bloodGeyserName), "Blood geyser emitter.");
   addField("bloodSpraybackName", TypeString, FieldOf(P, bloodSpraybackName), "Blood sprayback emitter.");
   addField("bloodDropletName", TypeString, FieldOf(P, bloodDropletName), "Blood droplet emitter.");
   addField("bloodPoolDecal", TypeString, FieldOf(P, bloodPoolDecal), "Blood pool decal.");
   addField("bloodPoolNode", TypeString, FieldOf(P, bloodPoolNode), "Node the blood pool forms under.");
   addField("hairPivot", TypeString, FieldOf(P, hairPivot), "Node the hair pivots on.");
   addField("pivotAngle", TypeF32, FieldOf(P, pivotAngle), "Hair pivot angle.");
   addField("leftFacePart", TypeString, FieldOf(P, leftFacePart), "Face parts facing left.");
   addField("rightFacePart", TypeString, FieldOf(P, rightFacePart), "Face parts facing right.");
   addField("meleeHitEffect", TypeString, FieldOf(P, meleeHitEffect), "Effect of a melee hit.");
   addField("meleeDINGEffect", TypeString, FieldOf(P, meleeDINGEffect), "Effect of a blocked melee hit.");
   addField("genericHitNode", TypeString, FieldOf(P, genericHitNode), "Node of hit effects.");
   // Describes one family of numbered fields. The slot is a function because the member's place
   // depends on the entry number, and lambdas without captures convert to this plain pointer type.
   struct AttackField {
      const char* base;
      std::int32_t type;
      FieldSlot (*slot)(int);
   };
   const AttackField attackFields[] = {
       {"genericParticleAttackEffect", TypeString,
        [](int i) { return FieldOfElement(P, genericParticleAttackEffect, i); }},
       {"genericParticleAttackNode", TypeString, [](int i) { return FieldOfElement(P, genericParticleAttackNode, i); }},
       {"genericParticleAttackNodeOffset", TypePoint3F,
        [](int i) { return FieldOfElement(P, genericParticleAttackNodeOffset, i); }},
       {"genericParticleAttackDirection", TypePoint3F,
        [](int i) { return FieldOfElement(P, genericParticleAttackDirection, i); }},
       {"genericParticleAttackUseNodeOrientation", TypeBool,
        [](int i) { return FieldOfElement(P, genericParticleAttackUseNodeOrientation, i); }},
       {"genericParticleAttackOrientToTarget", TypeBool,
        [](int i) { return FieldOfElement(P, genericParticleAttackOrientToTarget, i); }},
       {"genericParticleAttackUseBloodColor", TypeBool,
        [](int i) { return FieldOfElement(P, genericParticleAttackUseBloodColor, i); }},
   };
   // Seven families of five entries give 35 fields. For "genericParticleAttackNode" and i = 2 the
   // name is "genericParticleAttackNode3", bound to element 2. A new per-attack array needs just
   // one more row in the table.
   for (const AttackField& field : attackFields)
      for (int i = 0; i < kParticleAttacks; ++i)
         addField(numberedName(field.base, i).c_str(), field.type, field.slot(i), "Particle attack effect.");
   addField("motionNode0", TypeString, FieldOf(P, motionNode0), "First node of each motion trail.");
   addField("motionNode1", TypeString, FieldOf(P, motionNode1), "Second node of each motion trail.");
   addField("motionTextureName", TypeString, FieldOf(P, motionTextureName), "Motion trail textures.");
   addField("motionLifetime", TypeF32, FieldOf(P, motionLifetime), "Motion trail lives (seconds).");
   addField("motionColor", TypeColorI, FieldOf(P, motionColor), "Motion trail colours.");
   addField("weaponMotionNode0", TypeString, FieldOf(P, weaponMotionNode0), "First node of each weapon trail.");
   addField("weaponMotionNode1", TypeString, FieldOf(P, weaponMotionNode1), "Second node of each weapon trail.");
   addField("weaponMotionTextureName", TypeString, FieldOf(P, weaponMotionTextureName), "Weapon trail textures.");
   addField("weaponMotionLifetime", TypeF32, FieldOf(P, weaponMotionLifetime), "Weapon trail lives (seconds).");
   addField("weaponMotionColor", TypeColorI, FieldOf(P, weaponMotionColor), "Weapon trail colours.");
   addField("weaponMotionMountNumber", TypeS32, FieldOf(P, weaponMotionMountNumber),
            "Image slot of each weapon trail.");
   addField("colorAdjustments", TypeString, FieldOf(P, colorAdjustments), "Colour adjustments.");
   // The group stays open until the endGroup call with the same name, so a field meant for it must
   // be registered between the two.
   addGroup("NPC_CRAP_Damage");
   addField("damageCrapItems", TypeString, FieldOf(P, damageCrapItems), "Appearance parts that show damage.");
   addField("unhurtItemTypes", TypeString, FieldOf(P, unhurtItemTypes), "Variants of unhurt parts.");
   addField("bloodyItemTypes", TypeString, FieldOf(P, bloodyItemTypes), "Variants of bloody parts.");
   addField("boneItemTypes", TypeString, FieldOf(P, boneItemTypes), "Variants of parts down to the bone.");
   addField("stumpItemTypes", TypeString, FieldOf(P, stumpItemTypes), "Variants of severed parts.");
   // Numbering starts at 1 here: element 0 is "genericItemTypes1", unlike numberedName, which
   // leaves entry 0 without a number. The bound 4 must match the array size in the header.
   for (int i = 0; i < 4; ++i)
      addField(("genericItemTypes" + std::to_string(i + 1)).c_str(), TypeString, FieldOfElement(P, genericItemTypes, i),
               "Other damage variants.");
   endGroup("NPC_CRAP_Damage");
   addField("attackSound", TypeString, FieldOf(P, attackSound), "Sound of an attack.");
   addField("healthMeterScale", TypeF32, FieldOf(P, healthMeterScale), "Size of the health meter.");
   addField("minInitiativePercentAdded", TypeF32, FieldOf(P, minInitiativePercentAdded), "Least initiative start.");
   addField("maxInitiativePercentAdded", TypeF32, FieldOf(P, maxInitiativePercentAdded), "Most initiative start.");
   addField("initiativeTime", TypeS32, FieldOf(P, initiativeTime), "Initiative time.");
   addField("unstunnable", TypeBool, FieldOf(P, unstunnable), "Cannot be stunned.");
   addField("stunEffectOffset", TypePoint3F, FieldOf(P, stunEffectOffset), "Place of the stun effect.");
   addField("followAngle", TypeF32, FieldOf(P, followAngle), "Angle of a follower.");
   addField("isPedestrian", TypeBool, FieldOf(P, isPedestrian), "A pedestrian.");
   addField("lowPriorityContext", TypeBool, FieldOf(P, lowPriorityContext), "Loses context clicks to others.");
   addGroup("billboards");
   addField("billboardNodeName", TypeString, FieldOf(P, billboardNodeName), "Billboard nodes.");
   addField("billboardNodeOffset", TypePoint3F, FieldOf(P, billboardNodeOffset), "Billboard offsets.");
   addField("billboardTextureName", TypeString, FieldOf(P, billboardTextureName), "Billboard textures.");
   addField("billboardOffsetToCamera", TypeF32, FieldOf(P, billboardOffsetToCamera), "Billboard pull to the camera.");
   addField("billboardClampZ", TypeBool, FieldOf(P, billboardClampZ), "Billboards turn about z only.");
   addField("billboardClampAll", TypeBool, FieldOf(P, billboardClampAll), "Billboards do not turn.");
   addField("billboardColor", TypeColorI, FieldOf(P, billboardColor), "Billboard colours.");
   addField("billboardOverrideColor", TypeBool, FieldOf(P, billboardOverrideColor), "Billboards use their colour.");
   addField("billboardScaleX", TypeF32, FieldOf(P, billboardScaleX), "Billboard widths.");
   addField("billboardScaleZ", TypeF32, FieldOf(P, billboardScaleZ), "Billboard heights.");
   addField("billboardZRotation", TypeF32, FieldOf(P, billboardZRotation), "Billboard turns about z.");
   endGroup("billboards");
   addGroup("constantParticles");
   addField("constantParticleDataName", TypeString, FieldOf(P, constantParticleDataName), "Constant emitters.");
   addField("constantParticleNodeName", TypeString, FieldOf(P, constantParticleNodeName), "Constant emitter nodes.");
   addField("constantParticleNodeOffset", TypePoint3F, FieldOf(P, constantParticleNodeOffset), "Emitter offsets.");
   addField("constantParticleDirection", TypePoint3F, FieldOf(P, constantParticleDirection), "Emitter directions.");
   addField("constantParticleUseOrientation", TypeBool, FieldOf(P, constantParticleUseOrientation),
            "Emitters turn with their nodes.");
   endGroup("constantParticles");
   addGroup("particle force");
   // Members of the embedded struct need forceField so their offsets count from the data block.
   // Scripts see them as ordinary flat fields with the particleForce prefix.
   addField("particleForceActive", TypeBool, forceField(&ParticleForce::active), "The character pushes particles.");
   addField("particleForceReversed", TypeBool, forceField(&ParticleForce::reversed), "It pulls them instead.");
   addField("particleForce2D", TypeBool, forceField(&ParticleForce::twoD), "The push is horizontal.");
   addField("particleForceAmount", TypeF32, forceField(&ParticleForce::amount), "Strength of the push.");
   addField("particleForceRadius", TypeF32, forceField(&ParticleForce::radius), "Reach of the push.");
   endGroup("particle force");

   // Registers two parallel tables for the same slot and level, which keeps their names and
   // indexes in step. Each name is a temporary string that lives only until its addField statement
   // ends.
   const auto addSoundPair = [](const char* firstBase, const char* secondBase, int slot, int level, FieldSlot first,
                                FieldSlot second) {
      addField(soundFieldName(firstBase, slot, level).c_str(), TypeString, first, "Sound played on a trigger.");
      addField(soundFieldName(secondBase, slot, level).c_str(), TypeString, second, "Sound played on a trigger.");
   };
   for (int slot = 0; slot < kCombatSoundSlots; ++slot)
      for (int level = 1; level <= kSoundLevels; ++level) {
         // Must match the formula in soundAt. "combatSound4_level2" is stored at 4 * 3 + 2 - 1 =
         // 13, the element getCombatSound(4, 2) reads. The two loops over 25 slots and 3 levels
         // register 150 fields.
         const int at = slot * kSoundLevels + level - 1;
         addSoundPair("combatSound", "interruptibleSound", slot, level, FieldOfElement(P, combatSound, at),
                      FieldOfElement(P, interruptibleSound, at));
      }
   // The hit and block tables have only 4 slots, so indexes run from 0 to 11 and 24 fields are
   // registered.
   for (int slot = 0; slot < kHitSoundSlots; ++slot)
      for (int level = 1; level <= kSoundLevels; ++level) {
         const int at = slot * kSoundLevels + level - 1;
         addSoundPair("combatHitSound", "combatBlockSound", slot, level, FieldOfElement(P, combatHitSound, at),
                      FieldOfElement(P, combatBlockSound, at));
      }
}

// Null also comes back for a valid slot whose sound was not set, so a caller cannot tell that from
// a bad slot. There is no fall back from a missing level 2 or 3 sound to level 1.
StringTableEntry PlayerData::getCombatSound(std::int32_t slot, std::int32_t level) const
{
   return soundAt(combatSound, kCombatSoundSlots, slot, level);
}

StringTableEntry PlayerData::getInterruptibleSound(std::int32_t slot, std::int32_t level) const
{
   return soundAt(interruptibleSound, kCombatSoundSlots, slot, level);
}

// Takes kHitSoundSlots because this table has 12 entries. With the combat count of 25, slot 4
// would pass the range test and read beyond the array.
StringTableEntry PlayerData::getCombatHitSound(std::int32_t slot, std::int32_t level) const
{
   return soundAt(combatHitSound, kHitSoundSlots, slot, level);
}

StringTableEntry PlayerData::getCombatBlockSound(std::int32_t slot, std::int32_t level) const
{
   return soundAt(combatBlockSound, kHitSoundSlots, slot, level);
}

std::int32_t PlayerData::countBloodColors() const
{
   std::int32_t count = 0;
   // Stops at the first entry without alpha, so alphas of 1, 1, 0, 1 count as 2 and the fourth
   // colour is not picked. The bound is tested first to avoid reading past the sixth entry when
   // all are set.
   while (count < kBloodColors && bloodColor[count].alpha > 0.0f)
      ++count;
   return count;
}

ColorF PlayerData::getBloodColor(std::int32_t index) const
{
   // Index -1 gives entry 0 and 9 gives entry 5. The clamp uses the table size, not
   // countBloodColors, so an unused entry with alpha 0 can be returned.
   return bloodColor[std::clamp(index, 0, kBloodColors - 1)];
}

ColorF PlayerData::pickBloodColor() const
{
   const std::int32_t count = countBloodColors();
   // Guards the remainder below against division by zero. Entry 0 is returned even though its
   // alpha is not above 0, so a caller can receive an invisible colour.
   if (count == 0)
      return bloodColor[0];
   // The cast to unsigned keeps the index from being negative whatever the sign of the draw: with
   // three colours, 7 gives 1 and -2 becomes 4294967294, which gives 2. The generator is shared,
   // so each pick also affects the numbers later users get.
   return bloodColor[std::uint32_t(MRandomLCG::shared().randI()) % std::uint32_t(count)];
}

DecalData* PlayerData::pickBloodDecal() const
{
   std::uint32_t count = 0;
   // A null entry ends the list just as alpha 0 does for colours: with entries 0 and 2 set and 1
   // null, the count is 1 and entry 2 is not chosen.
   while (count < kBloodDecals && bloodDecalData[count])
      ++count;
   // There is no fallback decal, so callers must handle null. Returning here also skips the random
   // draw and avoids a remainder by zero.
   if (count == 0)
      return nullptr;
   return bloodDecalData[std::uint32_t(MRandomLCG::shared().randI()) % count];
}
