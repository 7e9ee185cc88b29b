/*
 * Wraps a shape instance behind integer thread handles, each of them an index into mThreads. Calls
 * that take a handle resolve it through find or animThread, which turn a bad one into null, so the
 * call does nothing or returns a default. Without a shape there is no instance: handles are still
 * given out, but they play nothing, and node reads return defaults. Callers move the threads first
 * and then call animate before they read node transforms. A destroyed handle's index is given out
 * again, so a caller must forget it.
 */
#include "game/shapeBase/shapeBaseInstance.h"

#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

namespace {
// getStationaryNodeFlags returns a reference, so the empty answer needs an object that outlives
// the call.
const std::vector<std::uint8_t> kNoFlags;
}

ShapeBaseInstance::ShapeBaseInstance(const TSShape* shape, bool clientCopy) : mShape(shape)
{
   if (!mShape)
      return;
   // The shape instance retains the shape; it is changed only through the instance.
   mInstance = std::make_unique<TSShapeInstance>(const_cast<TSShape*>(mShape), true);
   if (clientCopy)
      mInstance->cloneMaterialList();
}

// Defined here because the header only forward-declares TSShapeInstance, and unique_ptr needs the
// complete type to delete it.
ShapeBaseInstance::~ShapeBaseInstance() = default;

const ShapeBaseInstance::ThreadSlot* ShapeBaseInstance::find(Thread thread) const
{
   // The negative test must come before the cast, which would turn -1 into a huge index. Freed
   // entries stay in the vector, so the used flag is tested as well.
   if (thread < 0 || std::size_t(thread) >= mThreads.size() || !mThreads[std::size_t(thread)].used)
      return nullptr;
   return &mThreads[std::size_t(thread)];
}

// Null means either a bad handle or a good one with no thread behind it. A non-null thread can
// only have come from mInstance, so callers use mInstance after this test without checking it.
TSAnimThread* ShapeBaseInstance::animThread(Thread thread) const
{
   const ThreadSlot* slot = find(thread);
   return slot ? slot->thread : nullptr;
}

TSAnimThread* ShapeBaseInstance::getAnimThread(Thread thread) const
{
   return animThread(thread);
}

ShapeBaseInstance::Thread ShapeBaseInstance::addThread()
{
   ThreadSlot slot{true, mInstance ? mInstance->addThread() : nullptr};
   // Takes the lowest free entry: with handles 0, 1 and 2 and 1 destroyed, the next call returns
   // 1. Entries are not erased, since that would shift the handles after them.
   for (std::size_t i = 0; i < mThreads.size(); ++i)
      if (!mThreads[i].used) {
         mThreads[i] = slot;
         return Thread(i);
      }
   mThreads.push_back(slot);
   return Thread(mThreads.size() - 1);
}

void ShapeBaseInstance::destroyThread(Thread thread)
{
   if (!find(thread))
      return;
   ThreadSlot& slot = mThreads[std::size_t(thread)];
   if (mInstance)
      mInstance->destroyThread(slot.thread);
   // Clears the used flag and the pointer together, which makes the index free for addThread.
   slot = ThreadSlot{};
}

void ShapeBaseInstance::setSequence(Thread thread, std::int32_t sequence, float pos)
{
   if (TSAnimThread* t = animThread(thread))
      mInstance->setSequence(t, sequence, pos);
}

std::int32_t ShapeBaseInstance::getSequence(Thread thread) const
{
   const TSAnimThread* t = animThread(thread);
   return t ? mInstance->getSequence(t) : -1;
}

void ShapeBaseInstance::setPos(Thread thread, float pos)
{
   if (TSAnimThread* t = animThread(thread))
      mInstance->setPos(t, pos);
}

float ShapeBaseInstance::getPos(Thread thread) const
{
   const TSAnimThread* t = animThread(thread);
   return t ? mInstance->getPos(t) : 0.0f;
}

void ShapeBaseInstance::setTimeScale(Thread thread, float scale)
{
   if (TSAnimThread* t = animThread(thread))
      mInstance->setTimeScale(t, scale);
}

float ShapeBaseInstance::getTimeScale(Thread thread) const
{
   const TSAnimThread* t = animThread(thread);
   return t ? mInstance->getTimeScale(t) : 0.0f;
}

bool ShapeBaseInstance::isCyclic(Thread thread) const
{
   const TSAnimThread* t = animThread(thread);
   if (!t)
      return false;
   const std::int32_t sequence = mInstance->getSequence(t);
   // A thread without a valid sequence counts as not cyclic; the test also guards the index below.
   if (sequence < 0 || std::size_t(sequence) >= mShape->sequences.size())
      return false;
   return (mShape->sequences[std::size_t(sequence)].flags & TSShape::Sequence::Cyclic) != 0;
}

void ShapeBaseInstance::advanceTime(float dt, Thread thread)
{
   if (TSAnimThread* t = animThread(thread))
      mInstance->advanceThreadTime(t, dt);
}

void ShapeBaseInstance::animate()
{
   if (mInstance)
      mInstance->animate();
}

std::uint32_t ShapeBaseInstance::getNodeCount() const
{
   return mInstance ? std::uint32_t(mInstance->getNodeCount()) : 0u;
}

const MatrixF& ShapeBaseInstance::getNodeTransform(std::int32_t node) const
{
   if (!mInstance || node < 0 || node >= mInstance->getNodeCount())
      return MatrixF::Identity;
   return mInstance->getNodeTransforms()[std::size_t(node)];
}

void ShapeBaseInstance::setNodeHandling(std::int32_t node, std::uint32_t flags)
{
   if (mInstance)
      mInstance->setNodeHandling(node, flags);
}

std::uint32_t ShapeBaseInstance::getNodeHandling(std::int32_t node) const
{
   return mInstance ? mInstance->getNodeHandling(node) : 0u;
}

const std::vector<std::uint8_t>& ShapeBaseInstance::getStationaryNodeFlags() const
{
   return mInstance ? mInstance->getStationaryNodeFlags() : kNoFlags;
}

void ShapeBaseInstance::setStationaryNodeFlag(std::int32_t node, bool on)
{
   if (mInstance)
      mInstance->setStationaryNode(node, on);
}
