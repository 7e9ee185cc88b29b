/*
 * Emits, ages, moves and draws particles for up to four slots. emitParticles picks the slots whose
 * window is open, slotStep finds the moments of emission within the step, and emitGroup makes the
 * particles, which pushParticle links into one of three lists: batched, plain or local.
 * advanceTime ages the lists, hands expired particles back to their data blocks and moves the
 * rest; it does nothing until emitParticles has passed its own checks once. For the scene,
 * prepRenderImage stores the queue that renderObject later reads. bindDataBlock has to come before
 * registration, because onAdd refuses an emitter without a data block.
 */
#include "game/particles/particleEmitter.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "dgl/device/gfxDevice.h"
#include "game/core/processList.h"
#include "math/mRandom.h"
#include "net/bitStream.h"
#include "sceneGraph/sceneState.h"
#include "sim/sceneContainer.h"
#include "sim/sceneGraphSeam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

IMPLEMENT_CO_DATABLOCK_V1(NewParticleEmitterDataBlock);
IMPLEMENT_CONOBJECT(NewParticleEmitter);
ConsoleDataBlockType(TypeNewParticleEmitterDataBlockPtr, NewParticleEmitterDataBlock)

//------------------------------------------------------------------------------ data block

void NewParticleEmitterDataBlock::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("particles");
   addField("lifetime", TypeS32, FieldOf(NewParticleEmitterDataBlock, lifetime), "Emitter lifetime in ms (0: endless).");
   addField("stackable", TypeBool, FieldOf(NewParticleEmitterDataBlock, stackable), "Character sprays may stack.");
   addField("start", TypeF32, FieldOf(NewParticleEmitterDataBlock, start), "Slot window starts (share of lifetime).");
   addField("end", TypeF32, FieldOf(NewParticleEmitterDataBlock, end), "Slot window ends (exclusive).");
   addField("name", TypeString, FieldOf(NewParticleEmitterDataBlock, name), "Particle data block of each slot.");
   addField("boxSizeOverride", TypeF32, FieldOf(NewParticleEmitterDataBlock, boxSizeOverride),
            "Above 0: half-size of a fixed box.");
   endGroup("particles");
}

// Clears a slot before looking its name up, so a name that no longer resolves leaves null instead
// of the block found earlier. An empty name is a slot left unused and is not reported.
template <class Report> void NewParticleEmitterDataBlock::resolveSlots(Report&& report)
{
   for (int i = 0; i < kSlots; ++i) {
      mParticles[i] = nullptr;
      if (!name[i] || !name[i][0])
         continue;
      NewParticleDataBlock* block = nullptr;
      if (Sim::findObject(name[i], block))
         mParticles[i] = block;
      else
         report(name[i]);
   }
}

bool NewParticleEmitterDataBlock::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A missing particle block is printed but does not refuse the registration: its slot stays
   // null, and emitParticles skips null slots.
   resolveSlots([this](const char* missing) {
      Con::printError("%s is missing particle datablock: %s", getName() ? getName() : getIdString(), missing);
   });
   return true;
}

bool NewParticleEmitterDataBlock::resolveParticles(char errorBuffer[256])
{
   bool ok = true;
   resolveSlots([&](const char* missing) {
      // Each missing name overwrites the one before. When nothing is missing the buffer is not
      // written at all, so a caller that tests its text has to empty it first, as reload does.
      std::snprintf(errorBuffer, 256, "%s is missing particle datablock: %s", getName() ? getName() : getIdString(),
                    missing);
      ok = false;
   });
   return ok;
}

bool NewParticleEmitterDataBlock::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   return server || resolveParticles(errorBuffer);
}

// One transparent slot is enough to make prepRenderImage queue the whole emitter as translucent.
bool NewParticleEmitterDataBlock::hasTransparency() const
{
   for (const auto& p : mParticles)
      if (p && p->hasTransparency)
         return true;
   return false;
}

NewParticleEmitter* NewParticleEmitterDataBlock::createEmitter()
{
   return new NewParticleEmitter;
}

// unpackData reads in exactly this order: the lifetime, then start, end and name slot by slot. A
// change here needs the same change there. A null name travels as an empty string.
void NewParticleEmitterDataBlock::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->write(lifetime);
   for (int i = 0; i < kSlots; ++i) {
      stream->write(start[i]);
      stream->write(end[i]);
      stream->writeString(name[i] ? name[i] : "", 255);
   }
}

void NewParticleEmitterDataBlock::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->read(&lifetime);
   for (int i = 0; i < kSlots; ++i) {
      stream->read(&start[i]);
      stream->read(&end[i]);
      // Room for the 255 characters packData allows plus the terminator. The text is interned
      // because this buffer ends with the loop pass while name keeps a pointer.
      char text[256];
      stream->readString(text, sizeof text);
      name[i] = StringTable::insert(text);
   }
}

ConsoleMethod(NewParticleEmitterDataBlock, reload, void, 2, 2, "()")
{
   char errorBuffer[256] = "";
   object->resolveParticles(errorBuffer);
   if (errorBuffer[0])
      Con::printError("%s", errorBuffer);
}

//------------------------------------------------------------------------------ emitter

namespace {

// The scene pass's and the GUI pass's records: they only grow, so sorting allocates nothing
// once they are large enough.
std::vector<ParticleRenderRecord>& sceneRecords()
{
   static std::vector<ParticleRenderRecord> records;
   return records;
}

std::vector<ParticleRenderRecord>& guiRecords()
{
   static std::vector<ParticleRenderRecord> records;
   return records;
}

std::uint32_t randomUnsigned()
{
   return std::uint32_t(MRandomLCG::shared().randI());
}

// The next link is read before the particle goes back to its pool, since from then on the particle
// is no longer this list's to read. The head ends as null, so a second call on the same list does
// nothing.
void releaseList(NewParticle*& head)
{
   for (NewParticle* p = head; p;) {
      NewParticle* next = p->next;
      p->dataBlock->releaseParticle(p);
      p = next;
   }
   head = nullptr;
}

// link is the address of the pointer that leads to the current particle, either the head or the
// previous particle's next. Unlinking therefore needs no special case for the first one. After an
// unlink link stays put, because *link already names the following particle.
void ageList(NewParticle*& head, std::uint32_t ms)
{
   NewParticle** link = &head;
   while (NewParticle* p = *link) {
      p->addAge(ms);
      if (p->isExpired()) {
         *link = p->next;
         p->dataBlock->releaseParticle(p);
      } else {
         link = &p->next;
      }
   }
}

void advanceList(NewParticle* head, std::uint32_t ms)
{
   for (NewParticle* p = head; p; p = p->next)
      p->advance(ms);
}

// Walks like ageList but does not release: the particle's links to the list and to the emitter are
// cut, and it is left to the block that owns it.
void forgetList(NewParticle*& head, const NewParticleDataBlock* block)
{
   NewParticle** link = &head;
   while (NewParticle* p = *link) {
      if (p->dataBlock == block) {
         *link = p->next;
         p->next = nullptr;
         p->emitter = nullptr;
      } else {
         link = &p->next;
      }
   }
}

void extendTo(Box3F& box, const Point3F& p)
{
   // The box's value stands first in each call on purpose: std::min and std::max return their
   // first argument when the comparison is false, so a coordinate of p that is not a number leaves
   // the box unchanged.
   box.minExtents.set(std::min(box.minExtents.x, p.x), std::min(box.minExtents.y, p.y), std::min(box.minExtents.z, p.z));
   box.maxExtents.set(std::max(box.maxExtents.x, p.x), std::max(box.maxExtents.y, p.y), std::max(box.maxExtents.z, p.z));
}

} // namespace

NewParticleEmitter::NewParticleEmitter()
{
   mTypeMask |= kEnvironmentObjectType;
   // Client-side only: nothing to collide with.
   setPhysicsEnabled(false);
}

NewParticleEmitter::~NewParticleEmitter()
{
   releaseAll();
}

std::uint32_t NewParticleEmitter::wholeMs(float seconds)
{
   // Written as a negation so that a value that is not a number also gives 0, along with zero and
   // negative steps.
   if (!(seconds > 0.0f))
      return 0;
   // The float seconds of a whole millisecond count lie a hair below it (0.251f x 1000).
   const double ms = std::floor(double(seconds) * 1000.0 + 0.001);
   // Converting a double beyond the 32-bit range is undefined, so long steps, infinity included,
   // stop at the largest value.
   return ms >= 4294967295.0 ? 0xFFFFFFFFu : std::uint32_t(ms);
}

bool NewParticleEmitter::onAdd()
{
   if (!Parent::onAdd())
      return false;
   setObjectBox(Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
   updateWorldBox();
   // bindDataBlock sets both the pointer and the id, so the lookup runs when the pointer is empty
   // or no longer matches the stored id. With id 0 and no such object, registration fails.
   if (!mDataBlock || mDataBlock->getId() != mDataBlockId) {
      NewParticleEmitterDataBlock* found = dynamic_cast<NewParticleEmitterDataBlock*>(Sim::findObjectById(mDataBlockId));
      if (!found) {
         Con::printError("Particle EmitterData missing!");
         return false;
      }
      mDataBlock = found;
   }
   if (!getContainer())
      SceneContainers::client().addObject(this);
   if (!isInScene())
      SceneGraphs::client().addObjectToScene(this);
   return true;
}

// The particles go back while the data blocks are still reachable through them. The destructor
// calls releaseAll again, which then finds three empty lists.
void NewParticleEmitter::onRemove()
{
   releaseAll();
   leaveScene();
   removeNow();
   Parent::onRemove();
}

void NewParticleEmitter::bindDataBlock(NewParticleEmitterDataBlock* dataBlock)
{
   mDataBlock = dataBlock;
   mDataBlockId = dataBlock ? dataBlock->getId() : 0;
   reset(true);
}

// Starts the emitter's clock and slot timers afresh and turns emitting back on; the colours and
// the deleteWhenEmpty mark are kept. Clearing mSlotElapsed lets emitOnCreation fire again.
// Clearing mHasEmitted halts advanceTime, so particles kept with releaseParticles false stand
// still until the next emission step.
void NewParticleEmitter::reset(bool releaseParticles)
{
   mElapsed = 0;
   mLastPosition.set(0, 0, 0);
   mHasLastPosition = false;
   mEmitting = true;
   mHasEmitted = false;
   for (int i = 0; i < kSlots; ++i)
      mNextEmitIn[i] = mSlotElapsed[i] = 0;
   if (releaseParticles)
      releaseAll();
   updateBBox();
}

void NewParticleEmitter::releaseAll()
{
   releaseList(mBatched);
   releaseList(mPlain);
   releaseList(mLocal);
}

void NewParticleEmitter::forgetParticlesOf(const NewParticleDataBlock* block)
{
   forgetList(mBatched, block);
   forgetList(mPlain, block);
   forgetList(mLocal, block);
}

// The comparison is strict, matching the one in emitParticles: with a lifetime of 1000 the emitter
// is unfinished at 1000 ms and finished at 1001, provided its three lists are empty.
bool NewParticleEmitter::isFinished() const
{
   const NewParticleEmitterDataBlock* db = mDataBlock;
   return !mBatched && !mPlain && !mLocal && db && db->lifetime != 0 && mElapsed > std::uint32_t(db->lifetime);
}

bool NewParticleEmitter::isEndless() const
{
   const NewParticleEmitterDataBlock* db = mDataBlock;
   return !db || db->lifetime == 0;
}

std::size_t NewParticleEmitter::getParticleCount() const
{
   std::size_t n = 0;
   for (NewParticle* head : {mBatched, mPlain, mLocal})
      for (NewParticle* p = head; p; p = p->next)
         ++n;
   return n;
}

// An emitter in a group is merely marked, and advanceTime asks for its removal once the lists run
// empty. One without a group moves to ParticleCleanup or, if that group does not exist, is deleted
// at once. Callers must therefore drop their pointer before the call and not use the emitter
// afterwards.
void NewParticleEmitter::deleteWhenEmpty()
{
   mDeleteWhenEmpty = true;
   if (getGroup())
      return;
   SimGroup* cleanup = nullptr;
   if (Sim::findObject("ParticleCleanup", cleanup))
      cleanup->addObject(this);
   else
      deleteObject();
}

bool NewParticleEmitter::addParticleColor(const ColorF& colour)
{
   if (mColorCount >= kMaxColors)
      return false;
   mParticleColors[mColorCount++] = colour;
   return true;
}

ColorF NewParticleEmitter::getAverageColor() const
{
   ColorF sum(0, 0, 0, 0);
   std::uint32_t n = 0;
   for (NewParticle* head : {mBatched, mPlain, mLocal})
      for (NewParticle* p = head; p; p = p->next) {
         sum += p->getColor();
         ++n;
      }
   // Alpha is averaged like the other channels (a start of 1 would count one opaque particle
   // too many); an emitter without particles answers opaque black.
   return n > 0 ? sum * (1.0f / float(n)) : ColorF(0, 0, 0, 1);
}

//------------------------------------------------------------------------------ emission

NewParticle** NewParticleEmitter::pushParticle(NewParticle* p, NewParticleDataBlock* block, bool local)
{
   // Local space takes precedence over batchedRendering. The address of the list head is returned,
   // not the particle, so that emitGroup can unlink the newest particle again by overwriting the
   // head.
   NewParticle*& head = local ? mLocal : block->batchedRendering ? mBatched : mPlain;
   p->next = head;
   head = p;
   return &head;
}

NewParticle** NewParticleEmitter::addParticle(const MatrixF& transform, const Point3F& inheritedVelocity,
                                              NewParticleDataBlock* block, SimSet* group)
{
   NewParticle* p = block->allocateParticle(this);
   if (!p)
      return nullptr;
   p->spawn(transform, inheritedVelocity, block, group);
   // The upper bound is the index of the last stored colour, so unused entries of the array are
   // not picked. Without stored colours the particle keeps what spawn gave it.
   if (mColorCount > 0)
      p->setColor(mParticleColors[MRandomLCG::shared().randI(0, std::int32_t(mColorCount) - 1)]);
   return pushParticle(p, block, false);
}

NewParticle** NewParticleEmitter::addLocalParticle(NewParticleDataBlock* block, SimSet* group)
{
   NewParticle* p = block->allocateParticle(this);
   if (!p)
      return nullptr;
   // Spawned at the identity with no inherited velocity, so its position is relative to the
   // emitter; updateBBox relies on that when it adds local particles in object space.
   p->spawn(MatrixF(), Point3F(0, 0, 0), block, group);
   if (mColorCount > 0)
      p->setColor(mParticleColors[MRandomLCG::shared().randI(0, std::int32_t(mColorCount) - 1)]);
   return pushParticle(p, block, true);
}

void NewParticleEmitter::emitGroup(int, NewParticleDataBlock* block, const MatrixF& transform, const Point3F& at,
                                   const Point3F& velocity, SimSet* group, std::uint32_t rest, bool advanceRest)
{
   // The variance only adds: 5 particles with a variance of 2 give 5, 6 or 7. A negative variance
   // counts as 0, the sum is made in 64 bits so it cannot overflow, and a negative count makes the
   // loop below run zero times.
   const std::uint32_t variance = std::uint32_t(std::max(block->particlesPerPeriodVariance, 0));
   const std::int64_t count =
       std::min<std::int64_t>(std::int64_t(block->particlesPerPeriod) + std::int64_t(randomUnsigned() % (variance + 1u)),
                              kMaxParticlesPerGroup);
   // Keeps the orientation of the step's transform but moves the birth place to the point on the
   // path that belongs to this emission's time.
   MatrixF placed = transform;
   placed.setPosition(at);
   for (std::int64_t n = 0; n < count; ++n) {
      NewParticle** head = block->isLocalSpace ? addLocalParticle(block, group)
                                               : addParticle(placed, velocity, block, group);
      if (!head)
         return; // the data block hands out nothing
      if (!advanceRest)
         continue;
      NewParticle* p = *head;
      // rest is the time left in the step after the birth. A particle living 300 ms born with 400
      // ms left is dropped again; with 200 ms left it is moved ahead by 200. Overwriting *head
      // works because the particle was pushed to the front just now. A lifetime of 0 is exempt
      // from the drop.
      if (p->lifetime > 0 && rest > p->lifetime) {
         *head = p->next; // it would have expired within the step
         p->dataBlock->releaseParticle(p);
      } else if (rest > 0) {
         p->advance(rest);
      }
   }
}

// mNextEmitIn carries the wait for the next emission from one step to the next. With a period of
// 100, no variance and steps of 250 ms, the first step emits at 100 and 200 and leaves a wait of
// 50; the second emits at 50, 150 and 250 and leaves 0.
void NewParticleEmitter::slotStep(int slot, NewParticleDataBlock* block, const Point3F& from, const Point3F& to,
                                  const MatrixF& transform, const Point3F& velocity, std::uint32_t ms, SimSet* group)
{
   // Besides avoiding the division by zero in along, this keeps an empty step from triggering
   // emitOnCreation.
   if (ms == 0)
      return;
   const auto along = [&](std::uint64_t t) { return from + (to - from) * (float(t) / float(ms)); };
   std::uint64_t t = 0;
   if (mNextEmitIn[slot] > 0) {
      if (mNextEmitIn[slot] > ms) {
         mNextEmitIn[slot] -= ms;
         mSlotElapsed[slot] += ms;
         return;
      }
      mSlotElapsed[slot] += mNextEmitIn[slot];
      t = mNextEmitIn[slot];
      emitGroup(slot, block, transform, along(t), velocity, group, std::uint32_t(ms - t), true);
      mNextEmitIn[slot] = 0;
   } else if (mSlotElapsed[slot] == 0 && block->emitOnCreation) {
      emitGroup(slot, block, transform, from, velocity, group, 0, false);
   }
   while (t < ms) {
      // The random factor is -1, 0 or 1, so a period of 100 with a variance of 20 gives 80, 100 or
      // 120. The result is held at 1 or more, otherwise t would not grow and the loop would not
      // end.
      std::int64_t p = std::int64_t(block->period) +
                       std::int64_t(block->periodVariance) * (std::int64_t(randomUnsigned() % 3u) - 1);
      if (p <= 0)
         p = 1;
      if (t + std::uint64_t(p) > ms) {
         mNextEmitIn[slot] = std::uint32_t(std::min<std::uint64_t>(t + std::uint64_t(p) - ms, 0xFFFFFFFFu));
         mSlotElapsed[slot] += std::uint32_t(ms - t);
         return;
      }
      mSlotElapsed[slot] += std::uint32_t(p);
      t += std::uint64_t(p);
      emitGroup(slot, block, transform, along(t), velocity, group, std::uint32_t(ms - t), true);
   }
}

void NewParticleEmitter::emitParticles(bool useLastPosition, const MatrixF& transform, const Point3F& velocity,
                                       std::uint32_t ms, SimSet* group)
{
   NewParticleEmitterDataBlock* db = mDataBlock;
   if (areProcessListsPaused() || !db || !mEmitting)
      return;
   const std::uint32_t lifetime = std::uint32_t(db->lifetime);
   if (lifetime > 0 && mElapsed > lifetime)
      return;
   // Set even if no slot ends up emitting: advanceTime needs it to run the clock, and without a
   // running clock a window that starts later would not open.
   mHasEmitted = true;
   const Point3F to = transform.getPosition();
   const Point3F from = useLastPosition && mHasLastPosition ? mLastPosition : to;
   for (int i = 0; i < kSlots; ++i) {
      NewParticleDataBlock* block = db->getParticleDataBlock(i);
      if (!block)
         continue;
      // The window is tested once per step, against the time elapsed before it. With a lifetime of
      // 1000, start 0.25 and end 0.5, the slot emits in steps that begin at 250 to 499 ms. An
      // endless emitter ignores the windows.
      if (lifetime > 0) {
         const float f = float(mElapsed) / float(lifetime);
         if (!(db->start[i] <= f && f < db->end[i]))
            continue;
      }
      slotStep(i, block, from, to, transform, velocity, ms, group);
   }
   // Stored after the slots have used the previous position, and also when useLastPosition is
   // false, so a later call may switch it on.
   mLastPosition = to;
   mHasLastPosition = true;
   mDebugPosition = to;
   mDebugUpAxis = transform.getColumn(2);
   mDebugXAxis = transform.getColumn(0);
   mDebugSpeed = velocity.len();
   // An emitter standing still keeps its place in the scene (re-zoning is not free).
   if (!(transform == mObjToWorld) || !(transform == mRenderObjToWorld)) {
      setWorldTransform(transform);
      setRenderTransform(transform);
   }
   // Comes after the transforms, because the box is built from the world position and the render
   // matrix.
   updateBBox();
}

//------------------------------------------------------------------------------ time

void NewParticleEmitter::advanceTime(float seconds)
{
   if (areProcessListsPaused() || !mHasEmitted)
      return;
   const std::uint32_t ms = wholeMs(seconds);
   mElapsed += ms;
   if (ms == 0)
      return;
   // Ageing goes first, so that expired particles are back in their pools before the others are
   // moved.
   ageList(mBatched, ms);
   ageList(mPlain, ms);
   ageList(mLocal, ms);
   // The emitter is not deleted inside its own time step. The request is picked up by processTick,
   // which queues the removal, and onDeferredRemove finally deletes the object.
   if (!mBatched && !mPlain && !mLocal && mDeleteWhenEmpty) {
      mRemovalRequested = true;
      return;
   }
   advanceList(mBatched, ms);
   advanceList(mPlain, ms);
   advanceList(mLocal, ms);
}

void NewParticleEmitter::processTick()
{
   if (!mRemovalRequested)
      return;
   queueForRemoval();
   mRemovalRequested = false;
}

void NewParticleEmitter::onDeferredRemove()
{
   deleteObject();
}

void NewParticleEmitter::updateBBox()
{
   const NewParticleEmitterDataBlock* db = mDataBlock;
   const Point3F w = getWorldPosition();
   const Point3F half(0.5f, 0.5f, 0.5f);
   Box3F box;
   // A fixed box is centred on the object's origin and spares the walk over the particles.
   if (db && db->boxSizeOverride > 0.0f) {
      const float b = db->boxSizeOverride;
      box = Box3F(-b, -b, -b, b, b, b);
   } else {
      // Batched and plain particles have world positions, so the box grows around them in world
      // space and is then turned into object space. Local particles already are in object space
      // and must be added after that conversion.
      box = Box3F(w - half, w + half);
      for (NewParticle* head : {mBatched, mPlain})
         for (NewParticle* p = head; p; p = p->next)
            extendTo(box, p->getPosition());
      mRenderWorldToObj.mul(box);
      for (NewParticle* p = mLocal; p; p = p->next)
         extendTo(box, p->getPosition());
   }
   if (!box.isValidBox())
      box = Box3F(w - half, w + half); // a position that is not a number
   setObjectBox(box);
   updateWorldBox();
}

//------------------------------------------------------------------------------ drawing

bool NewParticleEmitter::prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey)
{
   // An emitter reached twice with the same state key and queue is handled once. The key is stored
   // before the visibility test, so a rejected emitter is not tested again either. The result is
   // false on every path; the image reaches the queue through insertRenderImage.
   if (isLastState(stateKey) && mLastQueue == &queue)
      return false;
   if (mRenderedByGui)
      return false;
   setLastState(stateKey);
   mLastQueue = &queue;
   const NewParticleEmitterDataBlock* db = mDataBlock;
   if (!db || isHidden() || !queue.isObjectVisible(getWorldBox()) || (!mBatched && !mPlain && !mLocal))
      return false;
   SceneRenderImage image;
   image.object = this;
   if (!db->hasTransparency()) {
      image.sortKind = SceneRenderImage::Opaque;
   } else {
      image.isTranslucent = true;
      image.sortKind = SceneRenderImage::Translucent;
      // Translucent images are given the centre of the world box as their reference point; opaque
      // ones go without.
      SceneState::setRenderImageRefPoint(image, getWorldBox().getCenter());
   }
   queue.insertRenderImage(image);
   return false;
}

void NewParticleEmitter::renderBatched(NewParticle* list, std::vector<ParticleRenderRecord>& records,
                                       const SceneState* state, const MatrixF& camera)
{
   gfxPushState();
   records.clear();
   for (NewParticle* p = list; p; p = p->next)
      records.push_back({p, p->age, p->getBatchKey()});
   gfxSetBlendMode(1);
   gfxSetTextureMode(4);
   gfxSetDepthWrite(0);
   gfxSetDepthFunc(4);
   gfxSetCullMode(0);
   if (!records.empty()) {
      // Equal batch keys end up side by side, and older particles come first within a batch. Key
      // and age pairs (2, 50), (1, 10), (1, 30) become (1, 30), (1, 10), (2, 50).
      std::sort(records.begin(), records.end(), [](const ParticleRenderRecord& a, const ParticleRenderRecord& b) {
         return a.batchKey != b.batchKey ? a.batchKey < b.batchKey : a.age > b.age;
      });
      const std::size_t n = records.size();
      // The count passed to beginBatch is that of all records still to come, an upper bound for
      // the batch: three records in batches of two and one announce 3 and then 1. Each batch is
      // closed through its own last particle before the next one opens.
      records[0].particle->beginBatch(std::uint32_t(n));
      records[0].particle->render(state, camera);
      for (std::size_t k = 1; k < n; ++k) {
         if (records[k].batchKey != records[k - 1].batchKey) {
            records[k - 1].particle->endBatch();
            records[k].particle->beginBatch(std::uint32_t(n - k));
         }
         records[k].particle->render(state, camera);
      }
      records[n - 1].particle->endBatch();
   }
   gfxPopState();
}

void NewParticleEmitter::renderObject(const SceneRenderImage&)
{
   if (mRenderedByGui)
      return;
   // Null when the stored queue is not a SceneState; render then gets a null state, as it does
   // from renderForGui.
   const SceneState* state = dynamic_cast<const SceneState*>(mLastQueue);
   MatrixF camera;
   gfxGetMatrix(kGfxModelView, &camera);
   // For a pure rotation the transpose is the inverse.
   camera.transpose();
   // Both calls can share one record buffer, since renderBatched clears it on entry and is done
   // with it on return. Local particles are drawn in batches whatever their block's
   // batchedRendering says; plain ones are drawn singly in list order, newest first.
   renderBatched(mBatched, sceneRecords(), state, camera);
   renderBatched(mLocal, sceneRecords(), state, camera);
   for (NewParticle* p = mPlain; p; p = p->next)
      p->render(state, camera);
   if (debugRender)
      renderDebug();
}

void NewParticleEmitter::renderDebug()
{
   Point3F direction = mDebugUpAxis;
   // A near-zero axis is left as it is, since normalizing it would divide by almost nothing.
   if (direction.len() > 0.0001f)
      direction.normalize();
   gfxPushState();
   gfxSetDepthFunc(1);
   gfxSetTextureMode(2);
   gfxSetBlendMode(0);
   gfxSetLineWidth(3.0f);
   // A magenta line shows direction and speed of the last emission, a white box reaches as far as
   // that speed on each axis, and a red one spans the transformed corners of the object box.
   gfxDrawLine3D(mDebugPosition, mDebugPosition + direction * mDebugSpeed, 255, 0, 255, 255);
   gfxSetFillMode(1);
   const Point3F reach(mDebugSpeed, mDebugSpeed, mDebugSpeed);
   gfxDrawWireBox(mDebugPosition - reach, mDebugPosition + reach, 255, 255, 255, 255);
   gfxDrawWireBox(mRenderObjToWorld.transformPoint(mObjBox.minExtents),
                  mRenderObjToWorld.transformPoint(mObjBox.maxExtents), 255, 0, 0, 255);
   gfxPopState();
}

void NewParticleEmitter::renderForGui()
{
   // Covers the batched list alone; plain and local particles are not drawn here. The separate
   // record buffer keeps the GUI pass independent of the scene pass.
   renderBatched(mBatched, guiRecords(), nullptr, MatrixF());
}
