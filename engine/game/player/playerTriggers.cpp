// Player: the named triggers of the client player's animation, tested in a fixed order every
// frame, with the hit report last. The trigger names are hashed once.
#include "game/player/playerTriggers.h"

#include "combat/combatRules.h"
#include "console/console.h"
#include "dgl/shader/toonColor.h"
#include "game/particles/particleEmitter.h"
#include "game/player/player.h"
#include "game/player/playerData.h"
#include "game/shapeBase/shapeBaseImageData.h"
#include "game/stateProp/stateProp.h"
#include "game/stateProp/statePropInstance.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace PlayerTriggers {

namespace {

// Builds the holder on first use and returns it by reference, so setEffectObserver swaps the same
// object that notify reads.
EffectObserver& observer()
{
   static EffectObserver installed;
   return installed;
}

void notify(const char* effect, std::int32_t argument = 0)
{
   // Calling an empty std::function throws, so the test must come before the call.
   if (observer())
      observer()(effect, argument);
}

// The hashes of the trigger names, computed once for every character.
struct Names {
   // Static, so that the member initialisers below can call it while the object is still being
   // built.
   static std::int32_t h(const char* name) { return TSShape::hashTriggerName(name); }
   std::int32_t leftStep = h("leftStep"), rightStep = h("rightStep");
   std::int32_t mountPropOn = h("mountPropOn"), mountPropOff = h("mountPropOff");
   std::int32_t altMountPropOn = h("altMountPropOn"), altMountPropOff = h("altMountPropOff");
   std::int32_t mountStateProp = h("mountStateProp"), unmountStateProp = h("unmountStateProp");
   std::int32_t setStatePropState = h("setStatePropState"), throwItem = h("throwItem");
   std::int32_t boom = h("boom"), genericAttack = h("genericAttack");
   std::int32_t genericParticleEffect = h("genericParticleEffect");
   std::int32_t stopGenericParticleEffect = h("stopGenericParticleEffect");
   // The hash comes from the quoted text, not the member name. The two differ here and for the
   // lock node pair, so renaming a member is harmless but changing the text makes the trigger stop
   // matching.
   std::int32_t bloodPool = h("bloodPool"), vuzaDarkSteam = h("VuzaDarkSteamEffect");
   std::int32_t shake = h("shake"), specialAttackShake = h("specialAttackShake"), ffStomp = h("FFStomp");
   std::int32_t leftHandAttack = h("leftHandAttack"), rightHandAttack = h("rightHandAttack");
   std::int32_t rightHandDING = h("rightHandDING");
   std::int32_t startTrail = h("startTrail"), endTrail = h("endTrail");
   std::int32_t startWeaponTrail = h("startWeaponTrail"), endWeaponTrail = h("endWeaponTrail");
   std::int32_t doScriptCall = h("doScriptCall"), colorAdjustment = h("colorAdjustment");
   std::int32_t stopMount0 = h("stopMount0"), restartMount0 = h("restartMount0");
   std::int32_t stopLockNode = h("stopCurrentLockNode"), restartLockNode = h("restartCurrentLockNode");
   std::int32_t hit = h("hit"), lastHit = h("lastHit");
};

const Names& names()
{
   // The hashes are made on the first call and are constant afterwards, so the frame code below
   // only compares integers.
   static const Names hashed;
   return hashed;
}

// The fallback covers only null or empty text. Text that does not begin with a number gives 0, as
// strtol does: with a fallback of 1, "" gives 1, "7x" gives 7 and "x" gives 0.
std::int32_t intArgument(const char* text, std::int32_t fallback)
{
   return text && *text ? std::int32_t(std::strtol(text, nullptr, 10)) : fallback;
}

ShapeBaseImageData* findImage(const char* name)
{
   // Starts as null, so an empty name, or a lookup that writes nothing, hands null back to the
   // caller.
   ShapeBaseImageData* image = nullptr;
   if (name && *name)
      Sim::findObject(name, image);
   return image;
}

NewParticleEmitterDataBlock* findEmitter(const char* name)
{
   NewParticleEmitterDataBlock* data = nullptr;
   if (name && *name)
      Sim::findObject(name, data);
   return data;
}

} // namespace

EffectObserver setEffectObserver(EffectObserver next)
{
   // The old observer is moved out as the new one goes in, so a test can keep the result and
   // install it again when it ends.
   return std::exchange(observer(), std::move(next));
}

// Several slots may carry the same name, so the search resumes at k + 1 after a slot that has not
// fired. If slots 2 and 5 match and only 5 fired, slot 2 is passed over and 5 is returned. One
// call takes one fired slot, so a caller that wants them all must loop, and must pass clear as
// true or the loop would never end. When nothing fired, out is left untouched.
bool testTrigger(TSShapeInstance& instance, std::int32_t hash, bool clear, FiredTrigger* out)
{
   const TSShape* shape = instance.getShape();
   for (std::int32_t k = shape->findTriggerSlot(hash, 0); k >= 0; k = shape->findTriggerSlot(hash, k + 1)) {
      if (!instance.testNamedTriggerBit(k, clear))
         continue;
      if (out) {
         out->first = shape->getTriggerArgument(k, 0);
         out->second = shape->getTriggerArgument(k, 1);
      }
      return true;
   }
   return false;
}

} // namespace PlayerTriggers

using namespace PlayerTriggers;

namespace {

// An unknown or empty name leaves the slot as it was, so a caller that wants the old image gone
// must clear the slot first.
void mountImageByName(Player& player, std::uint32_t slot, const char* name)
{
   if (ShapeBaseImageData* image = findImage(name)) {
      NetStringHandle skin;
      player.setImageIfChanged(image, slot, true, skin);
   }
}

// Sprays emitter data at a node of the character; nothing for a missing node or data.
void sprayAtNode(Player& player, const char* emitterName, const char* nodeName, const Point3F& direction)
{
   NewParticleEmitterDataBlock* data = findEmitter(emitterName);
   // Without emitter data the node stays -1, so the single check below covers both a missing
   // emitter and a missing node, and the observer hears nothing in either case.
   const std::int32_t node = data ? player.findShapeNode(nodeName) : -1;
   if (node < 0)
      return;
   notify(emitterName, node);
   player.startSpray(data, node, direction, Point3F(0, 0, 0), false, -1, false);
}

// Reads a kind letter and up to four numbers. "h 120 0.5 2 1" animates the hue to 120 with a ramp
// in of 0.5, a hold of 2 and a ramp out of 1. Numbers left out stay 0. The %c does not skip
// blanks, so text with a leading space matches no kind and does nothing.
void applyColorAdjustment(const char* text)
{
   if (!text)
      return;
   char kind = 0;
   float target = 0, rampIn = 0, hold = 0, rampOut = 0;
   if (std::sscanf(text, "%c %g %g %g %g", &kind, &target, &rampIn, &hold, &rampOut) < 1)
      return;
   switch (kind) {
   case 'h':
      ToonColor::hue().animate(target, rampIn, hold, rampOut);
      break;
   case 'i':
      ToonColor::intensity().animate(target, rampIn, hold, rampOut);
      break;
   case 's':
      ToonColor::saturation().animate(target, rampIn, hold, rampOut);
      break;
   default:
      break;
   }
}

} // namespace

// Triggers are read from this object's own shape instance, while images, props and the gun are
// changed on the server player, and script methods are called on the data block. Rows with "if"
// take at most one fired slot of a name in a call, and rows with "while" drain them all. After a
// script callback gone() must be tested before the instance or server is used again.
void Player::processNamedTriggers()
{
   ShapeBaseInstance* shapeInstance = getShapeInstance();
   TSShapeInstance* instance = shapeInstance ? shapeInstance->getTSInstance() : nullptr;
   if (!instance || !mPlayerData)
      return;
   const Names& n = names();
   const char* characterName = getName() ? getName() : "";
   // These pointers turn null when their object is deleted, which a raw pointer or "this" could
   // not show.
   SimObjectPtr<Player> self(this);
   SimObjectPtr<Player> server(getServerPlayer());
   // Remembers whether there was a server player at the start, so that gone() does not mistake
   // never having one for losing it.
   const bool paired = server;
   // A script callback may delete this character, its server player or the shape instance.
   const auto gone = [&] { return !self || (paired && !server) || getShapeInstance() != shapeInstance; };
   // Shared by the rows below. testTrigger writes it only on success, so each row that reads
   // arguments resets it in the call itself, or it could see those of an earlier trigger.
   FiredTrigger fired;

   // The left step wins: when it fires, the right one is not tested and its bit is not consumed
   // here.
   if (testTrigger(*instance, n.leftStep, true)) {
      notify("footstep", 1);
      playFootstep(true);
   }
   else if (testTrigger(*instance, n.rightStep, true)) {
      notify("footstep", 0);
      playFootstep(false);
   }
   if (!isHidden()) {
      notify("soundTriggers");
      processSoundTriggers();
   }
   // The prop rows act on the server player; without one they only consume their triggers.
   if (testTrigger(*instance, n.mountPropOn, true) && server) {
      // Cleared first, so an unknown prop name ends with an empty slot 1 rather than the previous
      // image.
      server->clearImage(1);
      mountImageByName(*server, 1, server->mCurrentMountPropName);
   }
   if (testTrigger(*instance, n.mountPropOff, true, &(fired = {})) && server) {
      server->clearImage(1);
      // A first argument that is not null keeps slot 1 empty; without one the persistent prop goes
      // back in.
      if (!fired.first)
         mountImageByName(*server, 1, server->mPersistentPropName);
   }
   // Slot 0 is not cleared beforehand, so an unknown name keeps the image already there.
   if (testTrigger(*instance, n.altMountPropOn, true) && server)
      mountImageByName(*server, 0, server->mAltCurrentMountPropName);
   if (testTrigger(*instance, n.altMountPropOff, true) && server)
      server->clearImage(0);

   if (testTrigger(*instance, n.mountStateProp, true, &(fired = {})) && server) {
      StateProp* prop = nullptr;
      SimObject* created = nullptr;
      // The first argument both names the prop and is passed to its script method, whose returned
      // text is looked up to find the new object. If either lookup fails, created stays null and
      // the error below is printed.
      if (fired.first && Sim::findObject(fired.first, prop))
         created = Sim::findObjectByPath(Con::callMethod(prop, "createStateProp", {fired.first}));
      // Must come before server is used, as the script method has just run.
      if (gone())
         return;
      if (created)
         server->mountStateProp(created, intArgument(fired.second, 0));
      else
         Con::printError("No prop found for mountStateProp animation trigger for %s", characterName);
   }
   if (testTrigger(*instance, n.unmountStateProp, true, &(fired = {})) && server) {
      if (SimObject* prop = server->findMountedStateProp(intArgument(fired.first, 0))) {
         // A copy of the id text, so the script call below does not depend on what unmounting does
         // to the prop.
         const std::string propId = prop->getIdString();
         server->unmountStateProp(prop);
         Con::callMethod(mPlayerData, "deleteStateProp", {propId.c_str()});
         if (gone())
            return;
      }
      else
         Con::printError("No prop found for unmountStateProp animation trigger for %s", characterName);
   }
   if (testTrigger(*instance, n.setStatePropState, true, &(fired = {})) && server) {
      // A dynamic_cast of null gives null, so an empty mount and a prop of another type both end
      // in the error message.
      auto* prop = dynamic_cast<StatePropInstance*>(server->findMountedStateProp(intArgument(fired.first, 0)));
      if (prop)
         prop->setStateName(fired.second ? fired.second : "");
      else
         Con::printError("No prop found for setStatePropState animation trigger for %s", characterName);
      if (gone())
         return;
   }
   if (testTrigger(*instance, n.throwItem, true) && server) {
      MatrixF mount;
      // The position is read from this object before the image is cleared from the server player,
      // so the item is thrown from where it was held.
      getImageTransform(1, &mount);
      const Point3F at = mount.getPosition();
      server->clearImage(1);
      // Large enough: a float printed with %g takes at most 12 characters, so three with two
      // spaces and the terminator need 39.
      char position[96];
      std::snprintf(position, sizeof(position), "%g %g %g", at.x, at.y, at.z);
      Con::callMethod(mPlayerData, "throwItem", {getIdString(), position});
      if (gone())
         return;
   }

   if (testTrigger(*instance, n.boom, true))
      sprayAtNode(*this, "Exp3", "mount1", Point3F(0, 0, 1));
   if (testTrigger(*instance, n.genericAttack, true) && mPlayerData->meleeHitEffect && mPlayerData->genericHitNode)
      sprayAtNode(*this, mPlayerData->meleeHitEffect, mPlayerData->genericHitNode, Point3F(0, 0, 1));
   // Effects are numbered from 1, and a missing argument means effect 1. Effect 3 is kept in
   // element 2 of mGenericEffectSprays. A number out of range has already been consumed, so
   // "continue" moves on to the next fired slot.
   while (testTrigger(*instance, n.genericParticleEffect, true, &(fired = {}))) {
      const std::int32_t effect = intArgument(fired.first, 1);
      if (effect < 1 || effect > PlayerData::kParticleAttacks)
         continue;
      notify("genericParticleEffect", effect);
      mGenericEffectSprays[std::size_t(effect - 1)] = startGenericParticleEffect(effect);
   }
   if (testTrigger(*instance, n.stopGenericParticleEffect, true, &(fired = {}))) {
      const std::int32_t effect = intArgument(fired.first, 1);
      if (effect >= 1 && effect <= PlayerData::kParticleAttacks) {
         notify("stopGenericParticleEffect", effect);
         stopGenericParticleEffect(effect);
         // Cleared after the stop, so the element no longer holds the handle that was stored at
         // the start.
         mGenericEffectSprays[std::size_t(effect - 1)] = -1;
      }
   }
   // The trigger is tested before the hit points, so it is consumed even when the character is
   // alive and leaves no pool.
   if (testTrigger(*instance, n.bloodPool, true) && getHitPoints() < 1) {
      notify("bloodPool");
      dropBloodPoolDecal();
   }
   if (testTrigger(*instance, n.vuzaDarkSteam, true)) {
      sprayAtNode(*this, "VuzaDarkSteamEffect", "Rwrist_JNT", Point3F(0, 0, 1));
      sprayAtNode(*this, "VuzaDarkSteamEffect", "Lwrist_JNT", Point3F(0, 0, 1));
   }
   // A plain shake wins, and then the special one is not tested. Outside a full-damage special
   // attack the special trigger is not consumed here either. The first argument goes on as it is
   // and may be null.
   if (testTrigger(*instance, n.shake, true, &(fired = {})) || (CombatRules::current().isFullDamageSpecialAttack() &&
                                                         testTrigger(*instance, n.specialAttackShake, true, &(fired = {})))) {
      notify("cameraShake");
      doCameraShake(fired.first);
   }
   if (testTrigger(*instance, n.ffStomp, true)) {
      notify("giantFootprint");
      dropGiantFootprint();
   }
   if (testTrigger(*instance, n.leftHandAttack, true) && mPlayerData->meleeHitEffect)
      sprayAtNode(*this, mPlayerData->meleeHitEffect, "Mount1", Point3F(0, 0, 1));
   if (testTrigger(*instance, n.rightHandAttack, true) && mPlayerData->meleeHitEffect)
      sprayAtNode(*this, mPlayerData->meleeHitEffect, "Mount0", Point3F(0, 0, 1));
   if (testTrigger(*instance, n.rightHandDING, true) && mPlayerData->meleeDINGEffect)
      sprayAtNode(*this, mPlayerData->meleeDINGEffect, "Mount0", Point3F(0, 0, 1));

   // Motion and weapon trails share this range. A missing argument means trail 0, and an index
   // outside the range is consumed without effect.
   const auto inTrailRange = [](std::int32_t index) { return index >= 0 && index < PlayerData::kMotionTrails; };
   while (testTrigger(*instance, n.startTrail, true, &(fired = {})))
      if (const std::int32_t index = intArgument(fired.first, 0); inTrailRange(index)) {
         notify("startTrail", index);
         startMotionTrail(index);
      }
   // Ends are handled after starts, so a trail that gets both in one call finishes ended.
   while (testTrigger(*instance, n.endTrail, true, &(fired = {})))
      if (const std::int32_t index = intArgument(fired.first, 0); inTrailRange(index)) {
         notify("endTrail", index);
         endMotionTrail(index);
      }
   while (testTrigger(*instance, n.startWeaponTrail, true, &(fired = {})))
      if (const std::int32_t index = intArgument(fired.first, 0); inTrailRange(index)) {
         notify("startWeaponTrail", index);
         startWeaponTrail(index);
      }
   while (testTrigger(*instance, n.endWeaponTrail, true, &(fired = {})))
      if (const std::int32_t index = intArgument(fired.first, 0); inTrailRange(index)) {
         notify("endWeaponTrail", index);
         endWeaponTrail(index);
      }
   while (testTrigger(*instance, n.doScriptCall, true, &(fired = {}))) {
      // The method is called by its name only; the text is never evaluated.
      if (fired.first && *fired.first)
         Con::callMethod(mPlayerData, fired.first, {getIdString()});
      // Tested after each callback and not just after the loop, because the loop condition reads
      // the instance again.
      if (gone())
         return;
   }
   // The argument only picks an entry; the adjustment text itself comes from the data block.
   while (testTrigger(*instance, n.colorAdjustment, true, &(fired = {}))) {
      const std::int32_t index = intArgument(fired.first, 0);
      if (index >= 0 && index < PlayerData::kColorAdjustments)
         applyColorAdjustment(mPlayerData->colorAdjustments[index]);
   }
   // The node rows still work without a server player: they then act on this object. In each pair
   // the stop wins over the restart.
   Player* owner = server ? server.get() : this;
   if (testTrigger(*instance, n.stopMount0, true))
      owner->setMountNodeStationary(0, true);
   else if (testTrigger(*instance, n.restartMount0, true))
      owner->setMountNodeStationary(0, false);
   if (testTrigger(*instance, n.stopLockNode, true))
      owner->setStationaryNode(owner->mLockdownNode, true);
   else if (testTrigger(*instance, n.restartLockNode, true))
      owner->setStationaryNode(owner->mLockdownNode, false);

   const bool hit = testTrigger(*instance, n.hit, true);
   FiredTrigger last;
   // Only looked at, not cleared: the bit stays set until clearNamedTriggers below. The arguments
   // have their own variable because they are needed after the callbacks.
   const bool lastHit = testTrigger(*instance, n.lastHit, false, &last);
   if (!hit && !lastHit)
      return;
   notify("hitReport", lastHit ? 1 : 0);
   // Without a server player there is no one to report for, but the triggers are still dropped.
   if (!server) {
      instance->clearNamedTriggers();
      return;
   }
   // An opponent comes first and hears of both kinds of hit. An opponent prop is reported only on
   // the last hit, so a plain hit with just a prop takes the last branch.
   if (server->getOpponent())
      Con::callMethod(mPlayerData, "onHitOpponent", {lastHit ? "true" : "false", "0"});
   else if (SimObject* prop = server->getOpponentProp(); prop && lastHit)
      Con::callMethod(mPlayerData, "onHitProp", {prop->getIdString()});
   else
      Con::callMethod(mPlayerData, "nonCombatOnHitProp", {server->getIdString()});
   if (gone())
      return;
   // A last hit that carries a first argument does not fire the gun. A plain hit, or a last hit
   // without an argument, does.
   if (!(lastHit && last.first))
      server->fireGun();
   if (gone())
      return;
   // Drops whatever is still set, including lastHit and extra slots that the "if" rows did not
   // take.
   instance->clearNamedTriggers();
}
