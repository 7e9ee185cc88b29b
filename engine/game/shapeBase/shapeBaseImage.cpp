// ShapeBase: the four image slots, their state machine, transforms, shell casings, bullet
// hits and the owner's emitter slots.
#include "console/console.h"
#include "game/fx/debris.h"
#include "game/particles/particleEmitter.h"
#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeBaseData.h"
#include "math/mRandom.h"
#include "physics/physicsWorld.h"
#include "math/mMathFn.h"
#include "sceneGraph/decalData.h"
#include "sceneGraph/decalManager.h"
#include "ts/tsShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kMaxBillboardFadeMs = 20000.0f;
// The fire count keeps three bits, so it runs from 0 to 7 and then starts again at 0: a reader has
// to look for a change, not for a larger number.
constexpr std::uint32_t kFireCountMask = 7;

bool validSlot(std::uint32_t slot)
{
   return slot < std::uint32_t(ShapeBase::kMaxMountedImages);
}

float sequenceDuration(const TSShape* shape, std::int32_t sequence)
{
   if (!shape || sequence < 0 || std::size_t(sequence) >= shape->sequences.size())
      return 0.0f;
   return shape->sequences[std::size_t(sequence)].duration;
}

// The first transition of the entry order that leads somewhere: loaded, ammo, target, wet,
// trigger; -1 for none.
std::int32_t immediateTransition(const MountedImage& image, const ShapeBaseImageData::StateData& state)
{
   // Each pair is indexed by the flag itself: element 0 is the transition while the flag is false,
   // element 1 while it is true. An unloaded image with its trigger down takes loaded[0] if that
   // is set, before trigger[1] is looked at.
   const auto& t = state.transition;
   for (std::int32_t next : {t.loaded[image.loaded], t.ammo[image.ammo], t.target[image.target], t.wet[image.wet],
                             t.trigger[image.triggerDown]})
      if (next != -1)
         return next;
   return -1;
}

} // namespace

MountedImage::MountedImage() = default;

MountedImage::~MountedImage()
{
   // registerLights gives the light manager the address of this member, so the record has to be
   // withdrawn before the memory goes.
   clientLightManager().removeLight(&light);
}

// Empties the slot but leaves fireCount and the pending image alone. setImage and releaseImages
// reset the pending fields themselves, and the fire count runs on from one image to the next.
void MountedImage::clear()
{
   clientLightManager().removeLight(&light);
   for (ImageEmitter& slot : emitter) {
      if (NewParticleEmitter* e = slot.emitter)
         e->deleteWhenEmpty();
      slot = ImageEmitter();
   }
   shapeInstance.reset();
   ambientThread = animThread = flashThread = spinThread = ShapeBaseInstance::kNoThread;
   dataBlock = nullptr;
   state = -1;
   skinNameHandle = NetStringHandle();
   delayTime = 0.0f;
   billboardFadeMs = 0.0f;
   spinSpeed = 0.0f;
   triggerDown = loaded = ammo = target = wet = false;
}

//------------------------------------------------------------------------------ mounting

void ShapeBase::setImage(std::uint32_t slot, ShapeBaseImageData* imageData, NetStringHandle& skin, bool loaded,
                         bool ammo, bool triggerDown, bool target)
{
   // Three outcomes follow: the same image only changes its skin, a swap the current state forbids
   // is put off, and anything else empties the slot and mounts afresh. skin is a reference and
   // clear() empties the slot's own handle, so a caller must pass a different handle object.
   if (!validSlot(slot))
      return;
   MountedImage& image = mMountedImageList[slot];
   // Mounting the image already there cancels a waiting swap and ignores the flag arguments; its
   // state machine keeps running.
   if (image.dataBlock && image.dataBlock == imageData) {
      image.hasPending = false;
      image.nextImage = nullptr;
      if (image.skinNameHandle != skin) {
         image.skinNameHandle = skin;
         if (isServerObject()) {
            setMaskBits(MountedImageMask);
            mImageDirtyBits |= 1u << slot;
         }
      }
      return;
   }

   const ShapeBaseImageData::StateData* current = image.currentState();
   // The server waits only when one image would replace another and the current state does not
   // allow it. Unmounting, filling an empty slot and changes on a client go ahead at once. A
   // waiting swap keeps the skin and the loaded flag; setImageState later mounts it with ammo,
   // trigger and target false.
   if (!(isClientObject() || !imageData || !image.dataBlock || (current && current->allowImageChange))) {
      image.hasPending = true;
      image.nextImage = imageData;
      image.nextSkinNameHandle = skin;
      image.nextLoaded = loaded;
      return;
   }

   if (isServerObject()) {
      setMaskBits(MountedImageMask);
      mImageDirtyBits |= 1u << slot;
   }
   // Kept because clear() nulls the slot's pointer, and onUnmount must still run on the old data
   // block, with the slot already empty.
   ShapeBaseImageData* old = image.dataBlock;
   image.clear();
   image.hasPending = false;
   image.nextImage = nullptr;
   if (old && isServerObject())
      callImageScript(slot, old, "onUnmount");
   if (mShapeData && mShapeInstance) {
      const std::int32_t node = mShapeData->mountPointNode[slot];
      if (node != -1)
         mShapeInstance->setStationaryNodeFlag(node, false);
   }
   if (!imageData || !imageData->getShape()) {
      updateLightSet();
      return;
   }

   image.dataBlock = imageData;
   image.skinNameHandle = skin;
   image.state = -1;
   image.shapeInstance = std::make_unique<ShapeBaseInstance>(imageData->getShape(), isClientObject());
   image.loaded = loaded;
   image.ammo = ammo;
   image.triggerDown = triggerDown;
   image.target = target;
   // Image threads are added only on clients. The ambient one runs at normal speed from the start;
   // the others wait at time scale 0 until a state or the spin speed sets them going.
   if (isClientObject()) {
      ShapeBaseInstance& instance = *image.shapeInstance;
      if (imageData->ambientSequence != -1) {
         image.ambientThread = instance.addThread();
         instance.setTimeScale(image.ambientThread, 1.0f);
         instance.setSequence(image.ambientThread, imageData->ambientSequence, 0.0f);
      }
      if (imageData->hasSequences) {
         image.animThread = instance.addThread();
         instance.setTimeScale(image.animThread, 0.0f);
      }
      if (imageData->hasFlash) {
         image.flashThread = instance.addThread();
         instance.setTimeScale(image.flashThread, 0.0f);
      }
      if (imageData->spinSequence != -1) {
         image.spinThread = instance.addThread();
         instance.setTimeScale(image.spinThread, 0.0f);
         instance.setSequence(image.spinThread, imageData->spinSequence, 0.0f);
      }
   }
   // State 0 is entered with force so that neither the same-state test nor the client's fire-state
   // rule can skip it.
   setImageState(slot, 0, true);
   // The state's script may have emptied or changed the slot.
   if (isServerObject() && image.dataBlock == imageData)
      callImageScript(slot, imageData, "onMount");
   updateLightSet();
}

void ShapeBase::setImageIfChanged(ShapeBaseImageData* imageData, std::uint32_t slot, bool loaded,
                                  NetStringHandle& skin)
{
   if (!validSlot(slot))
      return;
   MountedImage& image = mMountedImageList[slot];
   // With the same image and skin, nothing changes except that a waiting swap is cancelled. A
   // different skin goes on to setImage, which keeps the image running.
   if (image.dataBlock && image.dataBlock == imageData && image.skinNameHandle == skin) {
      image.hasPending = false;
      image.nextImage = nullptr;
      return;
   }
   setImage(slot, imageData, skin, loaded, false, false, false);
}

bool ShapeBase::clearImage(std::uint32_t slot)
{
   if (!validSlot(slot))
      return false;
   const bool held = mMountedImageList[slot].dataBlock != nullptr;
   NetStringHandle none;
   setImage(slot, nullptr, none, false, false, false, false);
   return held;
}

void ShapeBase::updateLightSet()
{
   bool lit = false;
   for (const MountedImage& image : mMountedImageList)
      lit = lit || (image.dataBlock && image.dataBlock->lightType != ShapeBaseImageData::NoLight);
   // mInLightSet mirrors membership, so the set is touched only when the answer changes. If the
   // object is not yet added the flag stays as it was, and a later call can still make the change.
   if (lit == mInLightSet)
      return;
   SimSet* set = Sim::getLightSet();
   if (!set || !isProperlyAdded())
      return;
   if (lit)
      set->addObject(this);
   else
      set->removeObject(this);
   mInLightSet = lit;
}

void ShapeBase::callImageScript(std::uint32_t slot, const ShapeBaseImageData* image, const char* method)
{
   if (!isServerObject() || !image || !method || !*method)
      return;
   char slotText[16];
   std::snprintf(slotText, sizeof slotText, "%u", slot);
   // The script method runs on the image data block and receives the owner's id and the slot
   // number as text.
   const char* argv[] = {method, nullptr, getIdString(), slotText};
   Con::execute(const_cast<ShapeBaseImageData*>(image), 4, argv);
}

//------------------------------------------------------------------------------ states

void ShapeBase::setImageState(std::uint32_t slot, std::int32_t newState, bool force)
{
   if (!validSlot(slot) || newState < 0 || newState >= ShapeBaseImageData::kMaxStates)
      return;
   MountedImage& image = mMountedImageList[slot];
   ShapeBaseImageData* data = image.dataBlock;
   if (!data)
      return;
   // Clients enter the fire state when the fire count arrives.
   if (isClientObject() && !force && newState == data->fireState)
      return;
   const ShapeBaseImageData::StateData& next = data->state[newState];
   if (isClientObject() && next.ejectShell)
      fireImage(slot);
   // The owner's shape is posed now because the fire script may ask for muzzle transforms, which
   // are built from its node transforms.
   if (isServerObject() && newState == data->fireState && mShapeInstance)
      mShapeInstance->animate();

   // Entering the current state again restarts its timeout and script but skips enterImageState,
   // so there is no recoil and no step of the fire count. A flash sequence gets a new random
   // position and its flash starts over.
   if (!force && image.state == newState) {
      image.delayTime = next.timeoutValue;
      if (isServerObject())
         callImageScript(slot, data, next.script);
      if (next.flashSequence && next.sequence != -1 && image.shapeInstance &&
          image.animThread != ShapeBaseInstance::kNoThread) {
         image.shapeInstance->setPos(image.animThread, MRandomLCG::shared().randF());
         if (image.flashThread != ShapeBaseInstance::kNoThread)
            image.shapeInstance->setPos(image.flashThread, 0.0f);
      }
      return;
   }

   // The waiting swap takes the place of the new state: that state's script, timeout and animation
   // do not run, and the new image begins at its own state 0.
   if (image.hasPending && next.allowImageChange) {
      ShapeBaseImageData* pending = image.nextImage;
      NetStringHandle skin = image.nextSkinNameHandle;
      const bool loaded = image.nextLoaded;
      image.hasPending = false;
      image.nextImage = nullptr;
      // The new state allows the change: the swap must not be put off again.
      image.state = newState;
      setImage(slot, pending, skin, loaded, false, false, false);
      return;
   }

   // Entries are counted over the whole chain started by the outermost call, whichever slots it
   // reaches. After kMaxStates entries the next is refused, so a loop of instant transitions ends
   // and the image stays in the last state entered. The warning is printed for the first refusal
   // of a chain only.
   if (mImageStateDepth == 0)
      mImageStateEntries = 0;
   if (++mImageStateEntries > ShapeBaseImageData::kMaxStates) {
      if (mImageStateEntries == ShapeBaseImageData::kMaxStates + 1)
         Con::printWarning("ShapeBase: the states of image \"%s\" keep entering each other; stopped after %d",
                    data->getName() ? data->getName() : "", ShapeBaseImageData::kMaxStates);
      return;
   }
   ++mImageStateDepth;
   enterImageState(slot, newState);
   --mImageStateDepth;
}

// Leaves the old state, passes straight on if a flag already leads elsewhere, and otherwise
// applies timeout, loaded flag, fire count, recoil, animation, effects and spin before the script.
// The caller must have checked the slot, its image and the state number.
void ShapeBase::enterImageState(std::uint32_t slot, std::int32_t newState)
{
   MountedImage& image = mMountedImageList[slot];
   ShapeBaseImageData* data = image.dataBlock;
   ShapeBaseInstance* instance = image.shapeInstance.get();
   const TSShape* shape = data->getShape();

   // A cyclic sequence of the state left goes back to its start.
   const ShapeBaseImageData::StateData* last = image.currentState();
   const float lastDelay = image.delayTime;
   if (last && instance) {
      if (last->sequence != -1 && image.animThread != ShapeBaseInstance::kNoThread &&
          instance->isCyclic(image.animThread)) {
         instance->setPos(image.animThread, 0.0f);
         instance->setTimeScale(image.animThread, 0.0f);
      }
      if (last->sequenceVis != -1 && image.flashThread != ShapeBaseInstance::kNoThread) {
         instance->setPos(image.flashThread, 0.0f);
         instance->setTimeScale(image.flashThread, 0.0f);
      }
   }

   image.state = newState;
   const ShapeBaseImageData::StateData& state = data->state[newState];
   // A state whose flags already point elsewhere is passed through: its timeout, recoil, animation
   // and script are skipped. The timeout transition is not considered here.
   if (const std::int32_t next = immediateTransition(image, state); next != -1) {
      setImageState(slot, next);
      return;
   }

   // The loaded flag below is changed after the transitions were tested, so a state that empties
   // the image does not leave by its own loaded transition until a later update.
   image.delayTime = state.timeoutValue;
   if (state.loaded == ShapeBaseImageData::Loaded)
      image.loaded = true;
   else if (state.loaded == ShapeBaseImageData::Empty)
      image.loaded = false;
   // The count is stepped once for each fire state that is really entered, 7 going to 0, and the
   // slot is marked so that clients hear of it.
   if (isServerObject() && newState == data->fireState) {
      image.fireCount = (image.fireCount + 1) & kFireCountMask;
      setMaskBits(MountedImageMask);
      mImageDirtyBits |= 1u << slot;
   }
   if (state.recoil != ShapeBaseImageData::NoRecoil)
      onImageRecoil(slot, state.recoil);

   if (instance && state.sequence != -1) {
      float scale = 1.0f;
      // Stretches the sequence to last as long as the state: 0.5 seconds of animation in a state
      // of 0.25 seconds runs at scale 2. Without a timeout it plays at its own speed.
      if (state.timeoutValue != 0.0f)
         scale = sequenceDuration(shape, state.sequence) / state.timeoutValue;
      if (!state.direction)
         scale = -scale;
      // For a flash sequence the animation thread only holds a random position, while the flash
      // thread plays the visibility sequence. That one runs forward whatever the state's
      // direction, hence the absolute value.
      if (state.flashSequence) {
         if (image.animThread != ShapeBaseInstance::kNoThread) {
            instance->setSequence(image.animThread, state.sequence, MRandomLCG::shared().randF());
            instance->setTimeScale(image.animThread, 0.0f);
         }
         if (image.flashThread != ShapeBaseInstance::kNoThread && state.sequenceVis != -1) {
            instance->setSequence(image.flashThread, state.sequenceVis, 0.0f);
            instance->setTimeScale(image.flashThread, std::fabs(scale));
         }
      } else if (image.animThread != ShapeBaseInstance::kNoThread) {
         // A reversed sequence has a negative scale, so it has to begin at its end, position 1.
         instance->setSequence(image.animThread, state.sequence, state.direction ? 0.0f : 1.0f);
         instance->setTimeScale(image.animThread, scale);
      }
   }

   if (isClientObject()) {
      if (state.emitter)
         startImageEmitter(image, state);
      if (state.fire && data->bulletHitDecalName && *data->bulletHitDecalName)
         placeBulletHit(slot);
      if (state.billboardTexture && *state.billboardTexture)
         image.billboardFadeMs = std::clamp(state.billboardColorFade, 0.0f, kMaxBillboardFadeMs);
   }

   switch (state.spin) {
   case ShapeBaseImageData::NoSpin:
      image.spinSpeed = 0.0f;
      break;
   case ShapeBaseImageData::FullSpin:
      image.spinSpeed = 1.0f;
      break;
   // Takes over the speed reached so far. With both timeouts at 2 seconds and 1.5 left of spinning
   // down, the speed is 0.75. The new delay becomes 2 * (1 - 0.75) = 0.5, for which
   // updateImageState computes 1 - 0.25 = 0.75 again. The match depends on equal timeouts;
   // SpinDown mirrors it.
   case ShapeBaseImageData::SpinUp:
      if (last && last->spin == ShapeBaseImageData::SpinDown && state.timeoutValue > 0.0f)
         image.delayTime *= 1.0f - lastDelay / state.timeoutValue;
      break;
   case ShapeBaseImageData::SpinDown:
      if (last && last->spin == ShapeBaseImageData::SpinUp && state.timeoutValue > 0.0f)
         image.delayTime *= 1.0f - lastDelay / state.timeoutValue;
      break;
   default:
      break;
   }
   if (instance && image.spinThread != ShapeBaseInstance::kNoThread)
      instance->setTimeScale(image.spinThread, image.spinSpeed);

   // Scripts run when the state is otherwise complete. One may mount or clear images, which
   // destroys the shape instance, so instance must not be used after this call.
   if (isServerObject())
      callImageScript(slot, data, state.script);
   // The script may have changed the slot.
   if (image.dataBlock != data || image.state != newState)
      return;
   // A state without a timeout moves on at once instead of waiting for the next update; the entry
   // limit in setImageState stops a ring of such states.
   if (image.delayTime <= 0.0f && state.transition.timeout != -1)
      setImageState(slot, state.transition.timeout);
}

void ShapeBase::updateImageState(std::uint32_t slot, float dt)
{
   if (!validSlot(slot))
      return;
   MountedImage& image = mMountedImageList[slot];
   const ShapeBaseImageData::StateData* state = image.currentState();
   if (!state)
      return;
   // delayTime may go below zero and keep falling while no transition applies; the tests below
   // only ask whether it has run out.
   image.delayTime -= dt;
   if (isClientObject())
      image.billboardFadeMs = std::clamp(image.billboardFadeMs - dt * 1000.0f, 0.0f, kMaxBillboardFadeMs);

   // With waitForTimeout set, flags are not looked at until the time is up; without it they can
   // end the state early. Flag transitions win over the timeout transition when both apply. A
   // transition ends this update, so animation and emitters go on with the next one.
   if (image.delayTime <= 0.0f || !state->waitForTimeout) {
      std::int32_t next = immediateTransition(image, *state);
      if (next == -1 && image.delayTime <= 0.0f)
         next = state->transition.timeout;
      if (next != -1) {
         setImageState(slot, next);
         return;
      }
   }

   if (state->timeoutValue > 0.0f) {
      // This is the share of the timeout still to run. With 0.5 of 2 seconds left it is 0.25, so
      // spinning up stands at 0.75 and spinning down at 0.25.
      const float left = std::clamp(image.delayTime / state->timeoutValue, 0.0f, 1.0f);
      if (state->spin == ShapeBaseImageData::SpinUp)
         image.spinSpeed = 1.0f - left;
      else if (state->spin == ShapeBaseImageData::SpinDown)
         image.spinSpeed = left;
   } else if (state->spin == ShapeBaseImageData::SpinUp || state->spin == ShapeBaseImageData::SpinDown) {
      // Without a timeout there is nothing to ramp over, so the end speed applies at once and no
      // division by zero arises.
      image.spinSpeed = state->spin == ShapeBaseImageData::SpinUp ? 1.0f : 0.0f;
   }
   if (ShapeBaseInstance* instance = image.shapeInstance.get()) {
      if (image.spinThread != ShapeBaseInstance::kNoThread)
         instance->setTimeScale(image.spinThread, image.spinSpeed);
      for (ShapeBaseInstance::Thread thread : {image.ambientThread, image.animThread, image.flashThread, image.spinThread})
         if (thread != ShapeBaseInstance::kNoThread)
            instance->advanceTime(dt, thread);
   }
   for (MountedImage::ImageEmitter& slotEmitter : image.emitter) {
      if (!slotEmitter.emitter)
         continue;
      slotEmitter.time -= dt;
      if (slotEmitter.time <= 0.0f) {
         slotEmitter.emitter->deleteWhenEmpty();
         slotEmitter = MountedImage::ImageEmitter();
         continue;
      }
      MatrixF at;
      getImageTransformByNode(slot, slotEmitter.node, &at);
      slotEmitter.emitter->emitParticles(false, at, Point3F(0, 0, 0), std::uint32_t(dt * 1000.0f), nullptr);
   }
}

void ShapeBase::stepImages(float dt)
{
   for (std::uint32_t slot = 0; slot < std::uint32_t(kMaxMountedImages); ++slot)
      updateImageState(slot, dt);
   if (isServerObject())
      setImageWetState(0, false);
   for (OwnerEmitter& slot : mOwnerEmitters) {
      NewParticleEmitter* emitter = slot.emitter;
      if (!emitter)
         continue;
      // Half a millisecond is added so that the conversion rounds: 0.0166 seconds counts as 17,
      // not 16. The age does not end an emitter here; startOwnerEmitter uses it to pick the
      // oldest.
      slot.age += std::uint32_t(dt * 1000.0f + 0.5f);
      MatrixF at;
      at.setPosition(slot.position);
      emitter->emitParticles(false, at, Point3F(0, 0, 0), std::uint32_t(dt * 1000.0f + 0.5f), nullptr);
   }
}

// Empties the slots without running onUnmount or marking them for sending, unlike setImage with a
// null image. It leaves the light set by itself, since updateLightSet is not called.
void ShapeBase::releaseImages()
{
   for (MountedImage& image : mMountedImageList) {
      image.clear();
      image.hasPending = false;
      image.nextImage = nullptr;
   }
   for (OwnerEmitter& slot : mOwnerEmitters) {
      if (NewParticleEmitter* emitter = slot.emitter)
         emitter->deleteWhenEmpty();
      slot = OwnerEmitter();
   }
   if (mInLightSet)
      if (SimSet* set = Sim::getLightSet())
         set->removeObject(this);
   mInLightSet = false;
}

void ShapeBase::startImageEmitter(MountedImage& image, const ShapeBaseImageData::StateData& state)
{
   MountedImage::ImageEmitter* chosen = nullptr;
   const SimObjectId id = state.emitter->getId();
   for (MountedImage::ImageEmitter& slot : image.emitter)
      if (slot.emitter && slot.dataBlockId == id && slot.node == state.emitterNode)
         chosen = &slot;
   if (chosen) {
      // The same emitter at the same node is prolonged, not doubled: with 0.2 seconds left and an
      // emitterTime of 0.5 it runs for 0.5, and a longer remaining time is kept.
      chosen->time = std::max(chosen->time, state.emitterTime);
      return;
   }
   for (MountedImage::ImageEmitter& slot : image.emitter)
      if (!chosen && !slot.emitter)
         chosen = &slot;
   if (!chosen) {
      // With all slots busy, the one with the least time left gives way.
      chosen = &image.emitter[0];
      for (MountedImage::ImageEmitter& slot : image.emitter)
         if (slot.time < chosen->time)
            chosen = &slot;
      chosen->emitter->deleteWhenEmpty();
   }
   NewParticleEmitter* emitter = state.emitter->createEmitter();
   if (emitter)
      emitter->bindDataBlock(state.emitter);
   if (!emitter || !emitter->registerObject()) {
      Con::printWarning("Could not register emitter for particle of class: %s",
                 state.emitter->getName() ? state.emitter->getName() : "");
      // An emitter that did not register is still owned here, and delete accepts null. The slot is
      // reset because it may still point to the emitter that gave way.
      delete emitter;
      *chosen = MountedImage::ImageEmitter();
      return;
   }
   chosen->emitter = emitter;
   chosen->time = state.emitterTime;
   chosen->node = state.emitterNode;
   chosen->dataBlockId = id;
}

//------------------------------------------------------------------------------ flags

void ShapeBase::setImageTriggerState(std::uint32_t slot, bool down)
{
   // Triggers are set on the server only. Setting the flag enters no state by itself; the next
   // updateImageState finds it through immediateTransition.
   if (!validSlot(slot) || !isServerObject() || !mMountedImageList[slot].dataBlock)
      return;
   MountedImage& image = mMountedImageList[slot];
   if (image.triggerDown == down)
      return;
   image.triggerDown = down;
   setMaskBits(MountedImageMask);
   mImageDirtyBits |= 1u << slot;
}

bool ShapeBase::getImageTriggerState(std::uint32_t slot) const
{
   if (!validSlot(slot) || isClientObject() || !mMountedImageList[slot].dataBlock)
      return false;
   return mMountedImageList[slot].triggerDown;
}

namespace {

// Shared by the ammo, loaded, wet and target setters, with the flag chosen by member pointer. An
// empty slot takes no flag, an unchanged value marks nothing for sending, and a client changes
// just its own copy.
void setImageFlag(ShapeBase& owner, MountedImage& image, bool MountedImage::*flag, bool value, std::uint32_t slot,
                  std::uint32_t& dirtyBits)
{
   if (!image.dataBlock || image.*flag == value)
      return;
   image.*flag = value;
   if (owner.isServerObject()) {
      owner.setMaskBits(ShapeBase::MountedImageMask);
      dirtyBits |= 1u << slot;
   }
}

} // namespace

void ShapeBase::setImageAmmoState(std::uint32_t slot, bool ammo)
{
   if (!validSlot(slot))
      return;
   MountedImage& image = mMountedImageList[slot];
   // An image that uses energy keeps its ammo flag.
   if (image.dataBlock && image.dataBlock->usesEnergy)
      return;
   setImageFlag(*this, image, &MountedImage::ammo, ammo, slot, mImageDirtyBits);
}

bool ShapeBase::getImageAmmoState(std::uint32_t slot) const
{
   return validSlot(slot) && mMountedImageList[slot].dataBlock && mMountedImageList[slot].ammo;
}

void ShapeBase::setImageLoadedState(std::uint32_t slot, bool loaded)
{
   if (validSlot(slot))
      setImageFlag(*this, mMountedImageList[slot], &MountedImage::loaded, loaded, slot, mImageDirtyBits);
}

bool ShapeBase::getImageLoadedState(std::uint32_t slot) const
{
   return validSlot(slot) && mMountedImageList[slot].dataBlock && mMountedImageList[slot].loaded;
}

void ShapeBase::setImageWetState(std::uint32_t slot, bool wet)
{
   if (validSlot(slot))
      setImageFlag(*this, mMountedImageList[slot], &MountedImage::wet, wet, slot, mImageDirtyBits);
}

void ShapeBase::setImageTargetState(std::uint32_t slot, bool target)
{
   if (validSlot(slot))
      setImageFlag(*this, mMountedImageList[slot], &MountedImage::target, target, slot, mImageDirtyBits);
}

bool ShapeBase::setStationaryNode(std::int32_t node, bool stationary)
{
   // Rejects -1 as well, so a mount point without a node, passed on by setMountNodeStationary,
   // returns false.
   if (!mShapeInstance || node < 0 || std::uint32_t(node) >= mShapeInstance->getNodeCount())
      return false;
   mShapeInstance->setStationaryNodeFlag(node, stationary);
   setMaskBits(StationaryNodeMask);
   return true;
}

bool ShapeBase::setMountNodeStationary(std::int32_t mountPoint, bool stationary)
{
   if (!mShapeData || mountPoint < 0 || mountPoint >= ShapeBaseData::kMaxMountPoints)
      return false;
   return setStationaryNode(mShapeData->mountPointNode[mountPoint], stationary);
}

//------------------------------------------------------------------------------ queries

ShapeBaseImageData* ShapeBase::getMountedImage(std::uint32_t slot) const
{
   return validSlot(slot) ? mMountedImageList[slot].dataBlock : nullptr;
}

ShapeBaseImageData* ShapeBase::getPendingImage(std::uint32_t slot) const
{
   return validSlot(slot) && mMountedImageList[slot].hasPending ? mMountedImageList[slot].nextImage : nullptr;
}

bool ShapeBase::isImageFiring(std::uint32_t slot) const
{
   if (!validSlot(slot))
      return false;
   const ShapeBaseImageData::StateData* state = mMountedImageList[slot].currentState();
   return state && state->fire;
}

bool ShapeBase::isImageMounted(const ShapeBaseImageData* image) const
{
   return image && getMountSlot(image) != -1;
}

std::int32_t ShapeBase::getMountSlot(const ShapeBaseImageData* image) const
{
   // Without this test a null image would match the first empty slot.
   if (!image)
      return -1;
   for (std::uint32_t slot = 0; slot < std::uint32_t(kMaxMountedImages); ++slot)
      if (mMountedImageList[slot].dataBlock == image)
         return std::int32_t(slot);
   return -1;
}

const char* ShapeBase::getImageStateName(std::uint32_t slot) const
{
   if (!validSlot(slot))
      return "Error";
   const ShapeBaseImageData::StateData* state = mMountedImageList[slot].currentState();
   return state && state->name ? state->name : "";
}

float ShapeBase::getImageLightIntensity(std::uint32_t slot, std::uint32_t nowMs) const
{
   if (!validSlot(slot) || !mMountedImageList[slot].dataBlock)
      return 0.0f;
   // The elapsed time comes from an unsigned subtraction, which stays right when the millisecond
   // clock wraps.
   return mMountedImageList[slot].dataBlock->lightIntensity(std::int32_t(nowMs - mLightStartMs));
}

void ShapeBase::registerLights(std::int32_t)
{
   const std::uint32_t now = Sim::getCurrentTime();
   for (std::uint32_t slot = 0; slot < std::uint32_t(kMaxMountedImages); ++slot) {
      MountedImage& image = mMountedImageList[slot];
      const ShapeBaseImageData* data = image.dataBlock;
      if (!data || data->lightType == ShapeBaseImageData::NoLight)
         continue;
      const float intensity = getImageLightIntensity(slot, now);
      MatrixF mount;
      computeMountTransform(data->mountPoint, &mount);
      image.light.type = LightRecord::Point;
      image.light.position = mount.getPosition() + data->mountTransform.getPosition();
      image.light.radius = data->lightRadius;
      image.light.color = ColorF(std::clamp(data->lightColor.red * intensity, 0.0f, 1.0f),
                                 std::clamp(data->lightColor.green * intensity, 0.0f, 1.0f),
                                 std::clamp(data->lightColor.blue * intensity, 0.0f, 1.0f),
                                 std::clamp(data->lightColor.alpha * intensity, 0.0f, 1.0f));
      clientLightManager().addLight(&image.light);
   }
}

//------------------------------------------------------------------------------ transforms

void ShapeBase::computeMountTransform(std::int32_t mountPoint, MatrixF* out) const
{
   *out = getTransform();
   // The object's own transform, set above, is the answer whenever the shape, the mount point or
   // its node is missing.
   if (!mShapeData || !mShapeInstance || mountPoint < 0 || mountPoint >= ShapeBaseData::kMaxMountPoints)
      return;
   const std::int32_t node = mShapeData->mountPointNode[mountPoint];
   if (node != -1)
      *out = getTransform() * mShapeInstance->getNodeTransform(node);
}

// Gives the frame of the whole image; getImageTransformByNode adds a node within its shape. An
// empty slot gives the owner's transform.
void ShapeBase::getMuzzleTransform(std::uint32_t slot, MatrixF* out) const
{
   const ShapeBaseImageData* data = getMountedImage(slot);
   if (!data) {
      *out = getTransform();
      return;
   }
   // Server objects count as first person, client objects never.
   if (data->useEyeOffset && isServerObject()) {
      MatrixF eye;
      computeEyeTransform(&eye);
      *out = eye * data->eyeOffset;
      return;
   }
   MatrixF mount;
   computeMountTransform(data->mountPoint, &mount);
   *out = mount * data->mountTransform;
}

void ShapeBase::getImageTransformByNode(std::uint32_t slot, std::int32_t node, MatrixF* out) const
{
   getMuzzleTransform(slot, out);
   const MountedImage* image = getImageSlot(slot);
   // Node -1 means the image frame itself, so callers can pass on a node that was not found.
   if (!image || !image->dataBlock || !image->shapeInstance || node == -1)
      return;
   *out = *out * image->shapeInstance->getNodeTransform(node);
}

void ShapeBase::getImageTransformByName(std::uint32_t slot, const char* nodeName, MatrixF* out) const
{
   const ShapeBaseImageData* data = getMountedImage(slot);
   const std::int32_t node = data && data->getShape() && nodeName ? data->getShape()->findNode(nodeName) : -1;
   getImageTransformByNode(slot, node, out);
}

void ShapeBase::getImageTransform(std::uint32_t slot, MatrixF* out) const
{
   const ShapeBaseImageData* data = getMountedImage(slot);
   getImageTransformByNode(slot, data ? data->muzzleNode : -1, out);
}

void ShapeBase::getRetractionTransform(std::uint32_t slot, MatrixF* out) const
{
   const ShapeBaseImageData* data = getMountedImage(slot);
   const std::int32_t node = !data ? -1 : data->retractNode != -1 ? data->retractNode : data->muzzleNode;
   getImageTransformByNode(slot, node, out);
}

void ShapeBase::computeMuzzleVector(std::uint32_t slot, Point3F* vector)
{
   MatrixF muzzle;
   getImageTransform(slot, &muzzle);
   muzzle.getColumn(1, vector);
}

void ShapeBase::getMuzzlePoint(std::uint32_t slot, Point3F* point)
{
   MatrixF muzzle;
   getImageTransform(slot, &muzzle);
   *point = muzzle.getPosition();
}

//------------------------------------------------------------------------------ effects

void ShapeBase::fireImage(std::uint32_t slot)
{
   const ShapeBaseImageData* data = getMountedImage(slot);
   if (!data || !data->casing)
      return;
   MRandomLCG& random = MRandomLCG::shared();
   const float variance = data->shellExitVariance;
   // Each angle is drawn from the variance on either side of zero: 20 gives -20 to 20 degrees.
   // This turn happens in the image's frame, before that frame takes the direction into world
   // space.
   const float xRot = mDegToRad(random.randF(-variance, variance));
   const float zRot = mDegToRad(random.randF(-variance, variance));
   const MatrixF turn(EulerF(xRot, 0.0f, zRot));
   Point3F direction = data->shellExitDir;
   turn.mulV(direction);
   direction.normalize();
   ShellCasings::Launch launch;
   launch.casing = data->casing;
   // The casing starts at the eject node, while its direction is turned by the frame of the image,
   // not of that node.
   getImageTransformByNode(slot, data->ejectNode, &launch.transform);
   // The exit direction is given in the image's frame.
   MatrixF frame;
   getMuzzleTransform(slot, &frame);
   frame.mulV(direction);
   launch.velocity = direction * data->shellVelocity;
   ShellCasings::launch(launch);
   if (auto* casing = dynamic_cast<DebrisData*>(data->casing))
      Debris::throwPiece(casing, launch.transform, launch.velocity);
}

void ShapeBase::placeBulletHit(std::uint32_t slot)
{
   const ShapeBaseImageData* data = getMountedImage(slot);
   if (!data || !data->bulletHitDecalName || !*data->bulletHitDecalName)
      return;
   MatrixF muzzle;
   getImageTransformByNode(slot, data->muzzleNode, &muzzle);
   Point3F forward;
   muzzle.getColumn(1, &forward);
   const Point3F start = muzzle.getPosition();
   const Point3F end = start + forward * kBulletHitRange;
   Physics::PhysicsRayHit hit;
   if (!Physics::odeCastRay(hit, start, end, kBulletHitMask, nullptr))
      return;
   const bool glass = (hit.category & kGlassCategoryBit) != 0;
   DecalData* decal = nullptr;
   Sim::findObject(glass ? data->bulletGlassHitDecalName : data->bulletHitDecalName, decal);
   if (decal && gDecalManager) {
      // A random tangent in the plane of the normal.
      Point3F normal = hit.normal;
      normal.normalize();
      // Crossing with z fails for a normal close to z, so from 0.9 on x is used instead. For (0,
      // 0, 1), side is (0, 1, 0) and up is (-1, 0, 0); a random angle of 90 degrees then gives up
      // as the tangent.
      Point3F side = std::fabs(normal.z) < 0.9f ? mCross(normal, Point3F(0, 0, 1)) : mCross(normal, Point3F(1, 0, 0));
      side.normalize();
      const Point3F up = mCross(normal, side);
      const float angle = mDegToRad(MRandomLCG::shared().randF(0.0f, 360.0f));
      const Point3F tangent = side * std::cos(angle) + up * std::sin(angle);
      gDecalManager->addDecalUnscaled(hit.position, tangent, normal, decal, 1.0f, 1.0f, 1.0f, 1.0f);
   }
   if (glass) {
      NewParticleEmitterDataBlock* emitter = nullptr;
      if (data->glassEmitter && Sim::findObject(data->glassEmitter, emitter))
         startOwnerEmitter(emitter, hit.position, hit.normal);
   }
}

void ShapeBase::startOwnerEmitter(NewParticleEmitterDataBlock* data, const Point3F& position, const Point3F& normal)
{
   if (!data)
      return;
   OwnerEmitter* chosen = nullptr;
   for (OwnerEmitter& slot : mOwnerEmitters)
      if (!chosen && !slot.emitter)
         chosen = &slot;
   if (!chosen) {
      // With no free slot the oldest emitter gives way; on equal age the earlier slot is taken.
      chosen = &mOwnerEmitters[0];
      for (OwnerEmitter& slot : mOwnerEmitters)
         if (slot.age > chosen->age)
            chosen = &slot;
      if (NewParticleEmitter* old = chosen->emitter)
         old->deleteWhenEmpty();
      // Cleared now so that a failed registration below leaves a free slot, not a pointer to the
      // emitter given up.
      chosen->emitter = nullptr;
   }
   NewParticleEmitter* emitter = data->createEmitter();
   if (emitter)
      emitter->bindDataBlock(data);
   if (!emitter || !emitter->registerObject()) {
      Con::printWarning("Could not register emitter for particle of class: %s", data->getName() ? data->getName() : "");
      delete emitter;
      return;
   }
   chosen->emitter = emitter;
   chosen->age = 0;
   chosen->position = position;
   chosen->normal = normal;
}
