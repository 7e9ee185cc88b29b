// PlayerData preload: derived values, clamps, the action table from the shape's sequences,
// the received data-block ids and the billboard textures.
#include "game/player/playerData.h"

#include "console/console.h"
#include "game/particles/particleEmitter.h"
#include "sceneGraph/decalData.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <strings.h>

namespace {

// Prepares a PlayerData block for use once its fields are set or received. preload runs the
// parent's part, derives the slope cosines, limits delays and speeds, has buildActions measure the
// shape's animations and looks up nodes and sequences by name. On a client it then turns received
// ids into objects and loads billboard textures. A missing node, sequence, object or texture does
// not make it fail; a failing parent does.
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kShortMotion = 0.01f;

// A name's position here is its index in spineNodes, so reordering the list changes what that
// array means.
constexpr const char* kSpineNodeNames[PlayerData::kSpineNodes] = {"Bip01 Pelvis", "Bip01 Spine", "Bip01 Spine1",
                                                                  "Bip01 Spine2", "Bip01 Neck",  "Bip01 Head"};
constexpr const char* kRecoilNames[PlayerData::kRecoilSequences] = {"light_recoil", "medium_recoil", "heavy_recoil"};

// The four run actions start facing forward.
Point3F startingDirection(std::int32_t action)
{
   // 13 to 16 are positions in the action list, so inserting an action before them means moving
   // this range.
   return action >= 13 && action <= 16 ? Point3F(0, 1, 0) : Point3F(0, 0, 0);
}

// The data block of that class behind a received id; null (with the error line) otherwise.
template <class T> T* resolveId(std::uint32_t id, const char* field)
{
   if (id == 0)
      return nullptr;
   // A missing object and one of another class both end as null here, so one error line covers
   // both.
   T* object = dynamic_cast<T*>(Sim::findObjectById(id));
   if (!object)
      Con::printError("PlayerData::preload - Invalid packet, bad datablockId(%s): 0x%x", field, id);
   return object;
}

} // namespace

bool PlayerData::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;

   runSurfaceCos = std::cos(runSurfaceAngle * kDegToRad);
   jumpSurfaceCos = std::cos(jumpSurfaceAngle * kDegToRad);
   // Keeps a jump from being allowed with less energy than it drains: a drain of 10 with a minimum
   // of 4 raises the minimum to 10.
   if (jumpEnergyDrain > minJumpEnergy)
      minJumpEnergy = jumpEnergyDrain;
   if (recoverDelay > kMaxDelay) {
      recoverDelay = kMaxDelay;
      Con::printMessage("PlayerData:: Recover delay exceeds range (0-%d)", kMaxDelay);
   }
   if (jumpDelay > kMaxDelay) {
      jumpDelay = kMaxDelay;
      Con::printMessage("PlayerData:: Jump delay exceeds range (0-%d)", kMaxDelay);
   }

   buildActions();

   const TSShape* shape = getShape();
   for (int i = 0; i < kSpineNodes; ++i)
      spineNodes[i] = shape ? shape->findNode(kSpineNodeNames[i]) : -1;
   for (int i = 0; i < kRecoilSequences; ++i)
      recoilSequences[i] = shape ? shape->findSequence(kRecoilNames[i]) : -1;

   // The radius is held between one and two reaches: with a reach of 4, a radius of 3 becomes 4,
   // 10 becomes 8, and 7 stays and leaves a margin of 3.
   const float reach = std::max(boundingBox.x, boundingBox.y);
   if (reach > pickupRadius)
      pickupRadius = reach;
   else if (2.0f * reach < pickupRadius)
      pickupRadius = 2.0f * reach;
   // A received box may hold anything: the margin is converted only when it fits.
   const float margin = pickupRadius - reach;
   pickupMargin = std::isfinite(margin) && std::fabs(margin) < 2.0e9f ? std::int32_t(margin) : 0;

   if (minJumpSpeed >= maxJumpSpeed)
      maxJumpSpeed = minJumpSpeed + 0.1f;

   if (!server) {
      resolveReceivedIds();
      for (int i = 0; i < kBillboards; ++i) {
         // Cleared first, so a repeated preload does not keep the old texture when the name is now
         // empty.
         billboardTextures[i] = TextureRef();
         const char* name = billboardTextureName[i];
         if (name && *name && !billboardTextures[i].initByName(name, MeshTexture, false))
            Con::printError("Missing player billboard texture: %s", name);
      }
   }
   return true;
}

void PlayerData::buildActions()
{
   const TSShape* shape = getShape();
   std::unique_ptr<TSShapeInstance> instance;
   if (shape)
      instance = std::make_unique<TSShapeInstance>(const_cast<TSShape*>(shape), false);
   for (std::int32_t i = 0; i < kActionCount; ++i) {
      PlayerAction& action = actionList[std::size_t(i)];
      action = PlayerAction{};
      action.name = getActionName(i);
      const Point3F start = startingDirection(i);
      action.direction = start;
      action.sequence = shape ? shape->findSequence(action.name) : -1;
      // Without a shape the sequence is -1, so the loop leaves here before it touches the null
      // instance.
      if (action.sequence < 0)
         continue;
      if (strncasecmp(action.name, "death", 5) == 0) {
         action.death = true;
         action.speed = 0.0f;
         action.direction = Point3F(0, 0, 0);
         continue;
      }
      TSAnimThread* thread = instance->addThread();
      instance->setSequence(thread, action.sequence, 0.0f);
      instance->updateGroundTransform();
      instance->advanceThreadTime(thread, 1.0f);
      instance->updateGroundTransform();
      const Point3F moved = instance->getGroundTransform().getPosition();
      instance->destroyThread(thread);
      const float speed = moved.len();
      // Too little ground travel to give a direction: an action with a starting direction keeps it
      // at speed 1 without velocity scaling, the others get speed 0.
      if (speed < kShortMotion) {
         if (start.len() > kShortMotion) {
            action.speed = 1.0f;
            action.direction = start;
            action.velocityScale = false;
         }
         else {
            action.speed = 0.0f;
            action.direction = moved;
         }
      }
      else {
         // The distance moved after advancing by 1.0 is the speed: (0, 3, 4) gives 5 and the
         // direction (0, 0.6, 0.8).
         action.speed = speed;
         action.direction = moved * (1.0f / speed);
      }
   }
   actionCount = kActionCount;
}

void PlayerData::resolveReceivedIds()
{
   // Id 0 leaves the pointer as it is; a nonzero id that cannot be resolved sets it to null.
   if (mDecalDataId)
      decalData = resolveId<DecalData>(mDecalDataId, "decalData");
   if (mDustEmitterId)
      dustEmitter = resolveId<NewParticleEmitterDataBlock>(mDustEmitterId, "dustEmitter");
   for (int i = 0; i < kBloodDecals; ++i)
      if (mBloodDecalIds[i])
         bloodDecalData[i] = resolveId<DecalData>(mBloodDecalIds[i], "bloodDecalData");
}
