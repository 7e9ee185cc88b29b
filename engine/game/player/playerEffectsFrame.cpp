// The client player's per-frame effects and the ones its animation triggers start: combat
// sounds by weapon level, motion and weapon trails, camera shakes, sprays that follow their
// nodes, the speech bubble's place and the camera effects of the controlled character.
#include "game/player/player.h"

#include "audio/fmodEventManager.h"
#include "combat/combatRules.h"
#include "console/console.h"
#include "game/camera/cameraFX.h"
#include "game/camera/cameraShakeData.h"
#include "game/player/playerData.h"
#include "game/player/playerTriggers.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cstdio>
#include <string>

namespace {

// Fallback for hits that were blocked or countered when the data block has no block sound for the
// slot and level, so such a hit is still heard.
constexpr const char* kDefaultBlockSound = "korub_ep2/permanent/Animation/gen_impact_block";
// Results of getAttackBlockResult that switch the hit slots to block sounds. Other results, and
// the 0 used when there is no attack, leave the normal hit sounds in place.
constexpr std::int32_t kBlocked = 2;
constexpr std::int32_t kCountered = 3;

// The hashes of the trigger names, made once.
struct SoundTriggerNames {
   std::int32_t combat[PlayerData::kCombatSoundSlots];
   std::int32_t interruptible[PlayerData::kCombatSoundSlots];
   std::int32_t hit[PlayerData::kHitSoundSlots];
   SoundTriggerNames()
   {
      // The number in a trigger name is the sound slot: "combatSoundTrigger2" hashes into
      // combat[2]. The loops in processSoundTriggers rely on this when they use one index for both
      // the hash and the data block's sound.
      const auto h = [](const std::string& name) { return TSShape::hashTriggerName(name.c_str()); };
      for (int i = 0; i < PlayerData::kCombatSoundSlots; ++i) {
         combat[i] = h("combatSoundTrigger" + std::to_string(i));
         interruptible[i] = h("interruptibleSoundTrigger" + std::to_string(i));
      }
      for (int i = 0; i < PlayerData::kHitSoundSlots; ++i)
         hit[i] = h("combatHitSoundTrigger" + std::to_string(i));
   }
};

const SoundTriggerNames& soundTriggerNames()
{
   // A function-local static is built on the first call and lives until the program exits, so the
   // strings are hashed once and the returned reference stays valid.
   static const SoundTriggerNames names;
   return names;
}

bool isSet(const char* text)
{
   return text && *text;
}

ColorF colourOf(const ColorI& c)
{
   // Maps 0..255 to 0..1, so 255 becomes 1.0 and 51 becomes 0.2. The float casts come first, since
   // an integer division would give 0 for everything below 255.
   return ColorF(float(c.red) / 255.0f, float(c.green) / 255.0f, float(c.blue) / 255.0f, float(c.alpha) / 255.0f);
}

const char* formatPoint(char (&buffer)[96], const Point3F& p)
{
   // The parameter is a reference to the array, so sizeof gives 96 and not the size of a pointer.
   // The result points into the caller's buffer and lasts as long as that does.
   std::snprintf(buffer, sizeof(buffer), "%f %f %f", double(p.x), double(p.y), double(p.z));
   return buffer;
}

} // namespace

//------------------------------------------------------------------------------ sounds

std::int32_t Player::getWeaponSoundLevel() const
{
   // The weapon is looked up for the server player. Without one, the level is 1.
   const Player* server = findServerPlayer();
   if (!server)
      return 1;
   const char* field = nullptr;
   // The first match wins. A character that is none of the three has no weapon field and stays at
   // level 1.
   if (server->isBram())
      field = "BramCurrentWeapon";
   else if (server->isOrrin())
      field = "OrrinCurrentWeapon";
   else if (server == getDefaultPlayer())
      field = "PlayerCurrentWeapon";
   if (!field)
      return 1;
   const std::int32_t level = CombatRules::current().getGameStateValue(field, -1);
   // Levels outside 1..kSoundLevels become 1. That covers the -1 asked for as the default, so
   // callers get a level the sound tables can be read with.
   return level >= 1 && level <= PlayerData::kSoundLevels ? level : 1;
}

void Player::processSoundTriggers()
{
   TSShapeInstance* instance = getTSShapeInstance();
   if (!instance || !mPlayerData)
      return;
   const SoundTriggerNames& names = soundTriggerNames();
   const std::int32_t level = getWeaponSoundLevel();
   // Taken once, so the combat sounds started in this call share one position.
   const Point3F at = getWorldPosition();

   for (int j = 0; j < PlayerData::kCombatSoundSlots; ++j) {
      StringTableEntry sound = mPlayerData->getCombatSound(j, level);
      // The sound is checked first, and the short circuit means that a slot without a sound leaves
      // its trigger untested.
      if (isSet(sound) && PlayerTriggers::testTrigger(*instance, names.combat[j], true))
         gFMODEventManager.playEvent(sound, &at);
   }
   for (int k = 0; k < PlayerData::kCombatSoundSlots; ++k) {
      StringTableEntry sound = mPlayerData->getInterruptibleSound(k, level);
      // This loop and the hit loop below hand the same mInterruptibleSound to restartEvent. The
      // combat sounds above are given a position instead and keep no handle.
      if (isSet(sound) && PlayerTriggers::testTrigger(*instance, names.interruptible[k], true))
         gFMODEventManager.restartEvent(sound, mInterruptibleSound);
   }
   const Player* server = findServerPlayer();
   SimObject* attack = server ? server->getCurrentAttack() : nullptr;
   const std::int32_t block = attack ? CombatRules::current().getAttackBlockResult(attack) : 0;
   for (int l = 0; l < PlayerData::kHitSoundSlots; ++l) {
      const std::int32_t trigger = names.hit[l];
      if (block == kBlocked || block == kCountered) {
         // The trigger is tested before the sound is looked up, the reverse of the other loops,
         // because an empty block sound is replaced by the default and must not silence the hit.
         if (!PlayerTriggers::testTrigger(*instance, trigger, true))
            continue;
         StringTableEntry sound = mPlayerData->getCombatBlockSound(l, level);
         gFMODEventManager.restartEvent(isSet(sound) ? sound : kDefaultBlockSound, mInterruptibleSound);
         // Keeps a blocked hit from also reaching the normal hit sound below.
         continue;
      }
      StringTableEntry sound = mPlayerData->getCombatHitSound(l, level);
      if (isSet(sound) && PlayerTriggers::testTrigger(*instance, trigger, true))
         gFMODEventManager.restartEvent(sound, mInterruptibleSound);
   }
}

//------------------------------------------------------------------------------ trails

void Player::startMotionTrail(std::int32_t index)
{
   TSShapeInstance* instance = getTSShapeInstance();
   // A trail needs a valid index, a shape, data and a first node name, and it is not started while
   // transition threads are running.
   if (index < 0 || index >= PlayerData::kMotionTrails || !instance || !mPlayerData ||
       !isSet(mPlayerData->motionNode0[index]) || instance->getTransitionThreadCount() > 0)
      return;
   std::int32_t& slot = mMotionTrailSlots[index];
   // A stored slot counts only if the instance still holds that trail. A repeated start then
   // changes nothing, while a slot whose trail is gone falls through and gets a new one.
   if (slot >= 0 && instance->getMotionTrail(slot))
      return;
   const TSShape* shape = instance->getShape();
   slot = instance->addMotionTrailByName(shape->findNode(mPlayerData->motionNode0[index]),
                                         shape->findNode(mPlayerData->motionNode1[index]),
                                         colourOf(mPlayerData->motionColor[index]),
                                         mPlayerData->motionTextureName[index], mPlayerData->motionLifetime[index]);
}

void Player::endMotionTrail(std::int32_t index)
{
   // A negative slot means no trail is running, so ending one twice is harmless.
   if (index < 0 || index >= PlayerData::kMotionTrails || mMotionTrailSlots[index] < 0)
      return;
   if (TSShapeInstance* instance = getTSShapeInstance())
      instance->removeMotionTrail(mMotionTrailSlots[index]);
   // Cleared even when there is no shape instance, so the next start does not look up an old slot.
   mMotionTrailSlots[index] = -1;
}

void Player::startWeaponTrail(std::int32_t index)
{
   if (index < 0 || index >= PlayerData::kMotionTrails || !mPlayerData)
      return;
   // Weapon trails belong to the shape of the image mounted in this slot, not to the character's
   // own shape, so both the nodes and the trail are looked up there.
   const std::int32_t imageSlot = mPlayerData->weaponMotionMountNumber[index];
   const MountedImage* image = imageSlot >= 0 ? getImageSlot(std::uint32_t(imageSlot)) : nullptr;
   TSShapeInstance* instance = image && image->shapeInstance ? image->shapeInstance->getTSInstance() : nullptr;
   if (!instance || instance->getTransitionThreadCount() > 0 || !isSet(mPlayerData->weaponMotionNode0[index]))
      return;
   std::int32_t& slot = mWeaponTrailSlots[index];
   // The image slot must match too, because a trail number means something only within the
   // instance that issued it.
   if (slot >= 0 && mWeaponTrailImageSlot[index] == imageSlot && instance->getMotionTrail(slot))
      return;
   const TSShape* shape = instance->getShape();
   slot = instance->addMotionTrailByName(
       shape->findNode(mPlayerData->weaponMotionNode0[index]), shape->findNode(mPlayerData->weaponMotionNode1[index]),
       colourOf(mPlayerData->weaponMotionColor[index]), mPlayerData->weaponMotionTextureName[index],
       mPlayerData->weaponMotionLifetime[index]);
   // Remembered so that endWeaponTrail removes the trail from the mount it was added to, without
   // asking the data block again.
   mWeaponTrailImageSlot[index] = imageSlot;
}

void Player::endWeaponTrail(std::int32_t index)
{
   if (index < 0 || index >= PlayerData::kMotionTrails || mWeaponTrailSlots[index] < 0)
      return;
   const std::int32_t imageSlot = mWeaponTrailImageSlot[index];
   const MountedImage* image = imageSlot >= 0 ? getImageSlot(std::uint32_t(imageSlot)) : nullptr;
   if (image && image->shapeInstance)
      if (TSShapeInstance* instance = image->shapeInstance->getTSInstance())
         instance->removeMotionTrail(mWeaponTrailSlots[index]);
   // Both fields are reset even if the image has been unmounted and there is nothing left to
   // remove it from.
   mWeaponTrailSlots[index] = -1;
   mWeaponTrailImageSlot[index] = -1;
}

void Player::endAllTrails()
{
   for (std::int32_t i = 0; i < PlayerData::kMotionTrails; ++i) {
      // Indices without a running trail return at once, so this can be called at any time.
      endMotionTrail(i);
      endWeaponTrail(i);
   }
}

//------------------------------------------------------------------------------ camera and frame

void Player::doCameraShake(const char* shakeDataName)
{
   // A null name is passed on as an empty string.
   startCameraShake(shakeDataName ? shakeDataName : "");
}

void Player::advanceEffects(float dt)
{
   // Comes before the server player is looked up, so sprays advance without one as well.
   advanceSprays(dt);
   Player* server = getServerPlayer();
   if (mSpeechBubble && server && mPlayerData) {
      char bubble[96];
      char position[96];
      const Point3F at = server->getWorldPosition();
      // The script gets the bubble's place, the character's own position and the bubble's id. Each
      // formatted point needs its own buffer, since both strings must be intact during the call.
      Con::callFunction("UpdateBubblePosTS", {formatPoint(bubble, at + mPlayerData->bubbleOffset),
                                              formatPoint(position, at), mSpeechBubble->getIdString()});
   }
   // The camera effects are one shared object, so only the controlled character advances them.
   // Otherwise each character's call would add dt again.
   if (server && server == getControlPlayer())
      CameraFXManager::shared().update(dt);
}
