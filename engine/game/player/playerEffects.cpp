// The character's sprays: eight emitter slots on the client player that follow the character,
// one of its nodes or a node of a mounted prop, reused by emitter data and node unless the
// data stacks; and the blood, gore, stun and sleep effects built on them.
#include "game/player/player.h"

#include "console/console.h"
#include "game/particles/particleEmitter.h"
#include "game/particles/particleForce.h"
#include "game/player/playerData.h"
#include "game/stateProp/statePropInstance.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cmath>

namespace {

// Runs the particle sprays attached to a character. startSpray puts an emitter into a slot of
// mSprays, or restarts a matching one, and returns the slot's index or -1; advanceSprays then
// places the emitters and feeds them time. The blood, stun, sleep and generic attack effects look
// up emitter data and a node by name and go through startSpray. Blood, stun and sleep calls find
// the client player themselves, since its slots hold their sprays. Callers keep the returned index
// if they want to stop a spray later.
constexpr std::uint32_t kDeathAnimState = 3;
constexpr std::uint32_t kRecoverAnimState = 5;
constexpr float kNearAttackerHeight = 0.3f;

bool isSlotFree(const Player::SpraySlot& slot)
{
   const NewParticleEmitter* emitter = slot.emitter;
   // A stopped emitter counts as free although its particles may still be fading; startSpray lets
   // it finish by itself when the slot is taken over.
   return !emitter || emitter->isRemovalRequested() || emitter->isFinished() || !emitter->isEmitting();
}

Point3F directionTo(const Point3F& from, const Point3F& to)
{
   Point3F d = to - from;
   // Points closer than 1e-6 have no usable direction, and normalizing would divide by almost
   // nothing, so up is returned.
   if (d.lenSquared() < 1e-12f)
      return Point3F(0, 0, 1);
   d.normalize();
   return d;
}

NewParticleEmitterDataBlock* findEmitterData(const char* name)
{
   NewParticleEmitterDataBlock* data = nullptr;
   if (name && *name)
      Sim::findObject(name, data);
   return data;
}

} // namespace

std::int32_t Player::findShapeNode(const char* name) const
{
   const TSShapeInstance* instance = getTSShapeInstance();
   // The result is -1 when the shape or the name is missing. startSpray accepts -1 as a node, and
   // the spray then follows the character as a whole.
   return instance && name && *name ? instance->getShape()->findNode(name) : -1;
}

MatrixF Player::getNodeWorldTransform(std::int32_t node) const
{
   MatrixF local;
   const TSShapeInstance* instance = getTSShapeInstance();
   if (!instance || !instance->getNodeTransform(local, node))
      return getRenderTransform();
   Point3F at = local.getPosition();
   // Node positions are in unscaled shape space: a node at height 1 on a character scaled by 2
   // must stand at 2 before the render transform is applied.
   at.convolve(getScale());
   local.setPosition(at);
   return getRenderTransform() * local;
}

//------------------------------------------------------------------------------ spray slots

std::int32_t Player::startSpray(NewParticleEmitterDataBlock* data, std::int32_t node, const Point3F& direction,
                                const Point3F& offset, bool useNodeOrientation, std::int32_t mountId,
                                bool useBloodColour)
{
   if (!data)
      return -1;
   const auto giveBloodColours = [&](NewParticleEmitter& emitter) {
      if (!useBloodColour || !mPlayerData)
         return;
      // Cleared first, or restarting a spray would add the blood colours behind those it already
      // has.
      emitter.setColorCount(0);
      const std::int32_t count = mPlayerData->countBloodColors();
      for (std::int32_t i = 0; i < count && i < PlayerData::kBloodColors; ++i)
         emitter.addParticleColor(mPlayerData->getBloodColor(i));
   };
   // imageSlot is left alone, so a reused slot keeps it, while emitWhenHidden goes back to true.
   // Calls that change either one therefore belong after startSpray.
   const auto fill = [&](SpraySlot& slot) {
      slot.direction = direction;
      slot.offset = offset;
      slot.useNodeOrientation = useNodeOrientation;
      slot.mountId = mountId;
      slot.node = node;
      slot.emitWhenHidden = true;
   };

   // Repeating a non-stackable effect on the same node restarts the running emitter and takes no
   // further slot. Stackable data skips this search and takes a free slot on each call.
   if (!data->stackable)
      for (std::int32_t i = 0; i < kSpraySlots; ++i) {
         SpraySlot& slot = mSprays[std::size_t(i)];
         if (isSlotFree(slot) || slot.emitter->getDataBlock() != data || slot.node != node)
            continue;
         fill(slot);
         slot.emitter->resetElapsedTime();
         giveBloodColours(*slot.emitter);
         slot.emitter->setEmitting(true);
         return i;
      }

   for (std::int32_t i = 0; i < kSpraySlots; ++i) {
      SpraySlot& slot = mSprays[std::size_t(i)];
      if (!isSlotFree(slot))
         continue;
      // The stopped emitter is left to delete itself once its particles are gone, so taking over
      // the slot does not cut them off.
      if (NewParticleEmitter* old = slot.emitter; old && !old->isRemovalRequested())
         old->deleteWhenEmpty();
      slot = SpraySlot();
      NewParticleEmitter* emitter = data->createEmitter();
      if (emitter)
         emitter->bindDataBlock(data);
      // Registration can fail after creation. The emitter then still belongs to this function and
      // is deleted here, and the slot stays empty; deleting a null pointer is harmless.
      if (!emitter || !emitter->registerObject()) {
         Con::printWarning("Could not register emitter for particle of class: %s", data->getName() ? data->getName() : "");
         delete emitter;
         return -1;
      }
      slot.emitter = emitter;
      fill(slot);
      giveBloodColours(*emitter);
      return i;
   }
   Con::printError("TOO MANY SPRAY EMITTERS!");
   return -1;
}

void Player::stopSpray(std::int32_t slot)
{
   if (slot < 0 || slot >= kSpraySlots)
      return;
   // Only emission stops. The emitter stays in its slot so that living particles can finish, and
   // isSlotFree offers the slot again from then on.
   if (NewParticleEmitter* emitter = mSprays[std::size_t(slot)].emitter)
      emitter->setEmitting(false);
}

void Player::setSprayEmissionWhenHidden(std::int32_t slot, bool on)
{
   if (slot >= 0 && slot < kSpraySlots)
      mSprays[std::size_t(slot)].emitWhenHidden = on;
}

StatePropInstance* Player::findEffectStateProp(std::int32_t mountId) const
{
   const Player* server = findServerPlayer();
   auto* prop = server ? dynamic_cast<StatePropInstance*>(server->findMountedStateProp(mountId)) : nullptr;
   if (!prop)
      return nullptr;
   // The mount is looked up on the server player, but the prop's client object is preferred so the
   // spray follows the client's copy; the server prop serves when there is none.
   StatePropInstance* client = prop->getClientObject();
   return client ? client : prop;
}

// The base is chosen in a fixed order: image slot, mounted prop, own node, then the character
// itself. A mount that cannot be found leaves the character's transform in place.
MatrixF Player::computeSprayTransform(const SpraySlot& slot) const
{
   MatrixF base = getRenderTransform();
   if (slot.imageSlot >= 0) {
      if (slot.node >= 0)
         getImageTransformByNode(std::uint32_t(slot.imageSlot), slot.node, &base);
      else
         getImageTransform(std::uint32_t(slot.imageSlot), &base);
      if (!slot.useNodeOrientation)
         base = MatrixF::fromTranslation(base.getPosition());
   }
   else if (slot.mountId >= 0) {
      if (const StatePropInstance* prop = findEffectStateProp(slot.mountId)) {
         base = prop->getRenderTransform();
         MatrixF local;
         const TSShapeInstance* instance = prop->getInstanceShape();
         if (slot.node >= 0 && instance && instance->getNodeTransform(local, slot.node)) {
            Point3F at = local.getPosition();
            at.convolve(prop->getScale());
            local.setPosition(at);
            base = base * local;
         }
      }
   }
   else if (slot.node >= 0) {
      base = getNodeWorldTransform(slot.node);
      // Keeping only the position leaves the spray's direction in world axes, so it does not turn
      // with the node.
      if (!slot.useNodeOrientation)
         base = MatrixF::fromTranslation(base.getPosition());
   }
   Point3F offset = slot.offset;
   // The offset is scaled by the character and then turned by the base, because local stands on
   // the right of the product: (0, 0, 1) at scale 2 becomes (0, 0, 2) in the base's axes.
   offset.convolve(getScale());
   MatrixF local = MatrixF::fromUpDirection(slot.direction);
   local.setPosition(offset);
   return base * local;
}

void Player::advanceSprays(float dt)
{
   const std::uint32_t ms = NewParticleEmitter::wholeMs(dt);
   for (SpraySlot& slot : mSprays) {
      NewParticleEmitter* emitter = slot.emitter;
      if (!emitter || emitter->isRemovalRequested() || (!slot.emitWhenHidden && isHidden()))
         continue;
      const MatrixF at = computeSprayTransform(slot);
      if (!(emitter->getScale() == getScale()))
         emitter->setObjectScale(getScale());
      emitter->emitParticles(false, at, getLinearVelocity(), ms, nullptr);
   }
}

void Player::startConstantParticles()
{
   if (!mPlayerData)
      return;
   for (int i = 0; i < PlayerData::kConstantParticles; ++i) {
      NewParticleEmitterDataBlock* data = findEmitterData(mPlayerData->constantParticleDataName[i]);
      const std::int32_t node = findShapeNode(mPlayerData->constantParticleNodeName[i]);
      if (!data || node < 0)
         continue;
      const std::int32_t slot =
          startSpray(data, node, mPlayerData->constantParticleDirection[i], mPlayerData->constantParticleNodeOffset[i],
                     mPlayerData->constantParticleUseOrientation[i], -1, false);
      // Must follow startSpray, which sets the flag to true. The setter ignores a slot of -1, so a
      // failed start needs no test here.
      setSprayEmissionWhenHidden(slot, false);
   }
}

// The emitters outlive their slots and delete themselves when empty, while the reset slots keep
// advanceSprays from touching them again.
void Player::releaseSprays()
{
   for (SpraySlot& slot : mSprays) {
      if (NewParticleEmitter* emitter = slot.emitter; emitter && !emitter->isRemovalRequested())
         emitter->deleteWhenEmpty();
      slot = SpraySlot();
   }
}

std::int32_t Player::startGenericParticleEffect(std::int32_t n)
{
   // Effects are numbered from 1: n = 1 uses index 0 of the data arrays, and 0 is refused.
   if (n < 1 || n > kGenericEffectSlots || !mPlayerData)
      return -1;
   const int i = n - 1;
   NewParticleEmitterDataBlock* data = findEmitterData(mPlayerData->genericParticleAttackEffect[i]);
   if (!data)
      return -1;
   Point3F direction = mPlayerData->genericParticleAttackDirection[i];
   bool useOrientation = mPlayerData->genericParticleAttackUseNodeOrientation[i];
   const Player* server = findServerPlayer();
   // The direction to the opponent is in world axes, so node orientation is switched off; the
   // node's rotation would otherwise turn the spray away from the target.
   if (mPlayerData->genericParticleAttackOrientToTarget[i] && server && server->getOpponent()) {
      direction = directionTo(getWorldPosition(), server->getOpponent()->getWorldPosition());
      useOrientation = false;
   }
   const std::int32_t slot =
       startSpray(data, findShapeNode(mPlayerData->genericParticleAttackNode[i]), direction,
                  mPlayerData->genericParticleAttackNodeOffset[i], useOrientation, -1,
                  mPlayerData->genericParticleAttackUseBloodColor[i]);
   mGenericEffectSprays[i] = slot;
   return slot;
}

void Player::stopGenericParticleEffect(std::int32_t n)
{
   if (n < 1 || n > kGenericEffectSlots)
      return;
   stopSpray(mGenericEffectSprays[n - 1]);
   // Forgetting the slot makes a second stop do nothing, because stopSpray ignores -1.
   mGenericEffectSprays[n - 1] = -1;
}

//------------------------------------------------------------------------------ blood and gore

std::int32_t Player::sprayAtHitJoint(NewParticleEmitterDataBlock* data, const Point3F& direction, bool useOrientation)
{
   const std::int32_t node = mPlayerData ? findShapeNode(mPlayerData->defaultHitJoint) : -1;
   return node < 0 ? -1 : startSpray(data, node, direction, Point3F(0, 0, 0), useOrientation, -1, true);
}

void Player::doBasicHitEffect(SimObject* attackerObject, bool nearAttacker)
{
   auto* attacker = dynamic_cast<Player*>(attackerObject);
   Player* server = findServerPlayer();
   Player* client = findClientPlayer();
   // The damage must still be pending on the server player, so this call has to come before that
   // damage is used up.
   if (!attacker || !server || server->mPendingDamage <= 0 || !client || !client->mPlayerData)
      return;
   PlayerData* data = client->mPlayerData;
   NewParticleEmitterDataBlock* blood = findEmitterData(data->bloodName);
   if (!blood)
      Con::printError("Could not find blood data: %s", data->bloodName ? data->bloodName : "");
   else {
      const Point3F direction = directionTo(client->getWorldPosition(), attacker->getWorldPosition());
      std::int32_t node = client->findShapeNode(data->defaultHitJoint);
      if (nearAttacker)
         if (const TSShapeInstance* instance = client->getTSShapeInstance()) {
            Point3F point = attacker->getWorldPosition() + Point3F(0, 0, kNearAttackerHeight);
            // Brings the point into this character's space and then divides by its scale, the
            // reverse of getNodeWorldTransform: a local x of 3 at scale 1.5 is 2 in shape units.
            // An axis with zero scale gives 0 and avoids the division.
            client->getRenderTransform().affineInverted().mulP(point);
            const Point3F scale = client->getScale();
            point = Point3F(scale.x != 0 ? point.x / scale.x : 0, scale.y != 0 ? point.y / scale.y : 0,
                            scale.z != 0 ? point.z / scale.z : 0);
            node = instance->findClosestNode(point);
         }
      if (node >= 0)
         client->startSpray(blood, node, direction, Point3F(0, 0, 0), false, -1, true);
   }
   client->sprayBloodDecals(*attacker);
}

void Player::doGoryHitEffect(Player* attacker)
{
   Player* client = findClientPlayer();
   if (!attacker || !client || !client->mPlayerData)
      return;
   PlayerData* data = client->mPlayerData;
   NewParticleEmitterDataBlock* sprayback = findEmitterData(data->bloodSpraybackName);
   NewParticleEmitterDataBlock* droplets = findEmitterData(data->bloodDropletName);
   if (!sprayback || !droplets) {
      Con::printError("Could not find blood data");
      return;
   }
   const std::int32_t node = client->findShapeNode(data->defaultHitJoint);
   if (node < 0) {
      Con::printError("Couldn't find a default hit joint for %s", getName() ? getName() : "");
      return;
   }
   const Point3F direction = directionTo(client->getWorldPosition(), attacker->getWorldPosition());
   client->startSpray(sprayback, node, direction, Point3F(0, 0, 0), false, -1, true);
   client->startSpray(droplets, node, direction, Point3F(0, 0, 0), false, -1, true);
}

void Player::dripCorpseBlood()
{
   Player* client = findClientPlayer();
   if (!client || !client->mPlayerData)
      return;
   const char* name = client->mPlayerData->bloodDropletName;
   if (NewParticleEmitterDataBlock* data = findEmitterData(name))
      client->sprayAtHitJoint(data, Point3F(0, 0, 1), false);
   else
      Con::printError("Could not find blood data: %s", name ? name : "");
}

//------------------------------------------------------------------------------ stun and sleep

void Player::setStunned(bool stunned)
{
   mStunned = stunned;
   // mStunned is already updated, so setAnimState(0) runs with the new value. A server player in
   // another state is left in it.
   if (isServerObject() && getAnimState() == 0)
      setAnimState(0);
   Player* client = findClientPlayer();
   if (!client)
      return;
   // Set before the effect data is looked up, so missing data costs the visible effect but not the
   // state.
   client->mStunned = stunned;
   if (!stunned) {
      client->stopSpray(client->mStunSpray);
      return;
   }
   NewParticleEmitterDataBlock* data = findEmitterData("stun");
   if (!data || !client->mPlayerData) {
      Con::printError("Could not find stun particle effect data.");
      return;
   }
   const std::int32_t node = client->findShapeNode(client->mPlayerData->defaultHitJoint);
   if (node >= 0)
      client->mStunSpray =
          client->startSpray(data, node, Point3F(0, 0, 1), client->mPlayerData->stunEffectOffset, false, -1, false);
}

void Player::showZZZs()
{
   Player* client = findClientPlayer();
   NewParticleEmitterDataBlock* data = findEmitterData("Zzzz");
   if (!data) {
      Con::printError("Could not find Zzzz data.");
      return;
   }
   // The slot is kept so that wakeUp can stop the spray. Node orientation is on, so the direction
   // turns with the joint, unlike the stun effect.
   if (client)
      client->mZzzSpray = client->sprayAtHitJoint(data, Point3F(0, 0, 1), true);
}

void Player::wakeUp()
{
   if (Player* client = findClientPlayer())
      client->stopSpray(client->mZzzSpray);
   Player* server = findServerPlayer();
   // Only a character in state 3 is moved on to state 5; waking one in another state just stops
   // the spray.
   if (server && server->getAnimState() == kDeathAnimState)
      server->setAnimState(kRecoverAnimState);
}

//------------------------------------------------------------------------------ particle force

void Player::activateParticleForce(bool on)
{
   // A call that changes nothing ends here, so the same force is not registered or unregistered
   // twice in a row by this method.
   if (!mPlayerData || mPlayerData->particleForce.active == on)
      return;
   Player* client = findClientPlayer();
   if (client) {
      if (on)
         ParticleForce::registerForce(client);
      else
         ParticleForce::unregisterForce(client);
   }
   mPlayerData->particleForce.active = on;
}

void Player::setSprayImageSlot(std::int32_t slot, std::int32_t imageSlot)
{
   if (slot >= 0 && slot < kSpraySlots)
      mSprays[std::size_t(slot)].imageSlot = imageSlot;
}

void Player::startGhostEffects()
{
   startConstantParticles();
   if (mPlayerData && mPlayerData->particleForce.active)
      ParticleForce::registerForce(this);
}

void Player::removeEffectsOnRemove()
{
   if (isGhost()) {
      applyOutline(false, ColorF(), 0.0f);
      mOutlineRecords.clear();
      // Undoes the registration made by startGhostEffects or activateParticleForce, so the removed
      // character does not stay registered as a force.
      if (mPlayerData && mPlayerData->particleForce.active)
         ParticleForce::unregisterForce(this);
   }
   releaseSprays();
   endAllTrails();
}
