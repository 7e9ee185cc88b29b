/*
 * Plays animation threads on paper: it moves positions along their sequences but no nodes, since
 * animate does nothing. Thread calls other than addThread turn the handle into a slot with find
 * and fall back to a default when that gives null. setSequence is the gate for sequence numbers,
 * so isCyclic and advanceTime can index the shape's sequences without checking the range again.
 * The node arrays get their size once, in the constructor.
 */
#include "game/shapeBaseInstance.h"

#include "ts/tsShape.h"

#include <cmath>

ShapeBaseInstance::ShapeBaseInstance(const TSShape* shape, bool) : mShape(shape)
{
   // Without a shape the node arrays stay empty, so every node index counts as bad, and
   // setSequence refuses every sequence.
   if (!mShape)
      return;
   // The cast is needed because counting references changes the shape object; the destructor gives
   // this reference back.
   RefCountedObj::retain(const_cast<TSShape*>(mShape));
   mNodeTransforms = mShape->getDefaultNodeTransforms();
   mNodeHandling.assign(mNodeTransforms.size(), HandleNone);
   mStationaryNodeFlags.assign(mNodeTransforms.size(), false);
}

ShapeBaseInstance::~ShapeBaseInstance()
{
   if (mShape)
      RefCountedObj::release(const_cast<TSShape*>(mShape));
}

ShapeBaseInstance::ThreadState* ShapeBaseInstance::find(Thread thread)
{
   // The range is checked before the slot is read. A destroyed thread's slot still exists, so used
   // has to be tested as well.
   if (thread < 0 || std::size_t(thread) >= mThreads.size() || !mThreads[std::size_t(thread)].used)
      return nullptr;
   return &mThreads[std::size_t(thread)];
}

const ShapeBaseInstance::ThreadState* ShapeBaseInstance::find(Thread thread) const
{
   return const_cast<ShapeBaseInstance*>(this)->find(thread);
}

ShapeBaseInstance::Thread ShapeBaseInstance::addThread()
{
   for (std::size_t i = 0; i < mThreads.size(); ++i)
      if (!mThreads[i].used) {
         // The lowest free slot is taken again with fresh defaults, so a handle kept after
         // destroyThread may come to name another thread.
         mThreads[i] = ThreadState{true};
         return Thread(i);
      }
   // Growing the vector can move the slots, so a pointer from find must not be kept across
   // addThread.
   mThreads.push_back(ThreadState{true});
   return Thread(mThreads.size() - 1);
}

void ShapeBaseInstance::destroyThread(Thread thread)
{
   // The slot is emptied, not erased, because erasing would shift the indices that other handles
   // stand for.
   if (ThreadState* state = find(thread))
      *state = ThreadState{};
}

void ShapeBaseInstance::setSequence(Thread thread, std::int32_t sequence, float pos)
{
   ThreadState* state = find(thread);
   if (!state || !mShape || sequence < 0 || std::size_t(sequence) >= mShape->sequences.size())
      return;
   state->sequence = sequence;
   state->pos = pos;
}

std::int32_t ShapeBaseInstance::getSequence(Thread thread) const
{
   const ThreadState* state = find(thread);
   return state ? state->sequence : -1;
}

void ShapeBaseInstance::setPos(Thread thread, float pos)
{
   if (ThreadState* state = find(thread))
      state->pos = pos;
}

float ShapeBaseInstance::getPos(Thread thread) const
{
   const ThreadState* state = find(thread);
   return state ? state->pos : 0.0f;
}

void ShapeBaseInstance::setTimeScale(Thread thread, float scale)
{
   if (ThreadState* state = find(thread))
      state->timeScale = scale;
}

float ShapeBaseInstance::getTimeScale(Thread thread) const
{
   const ThreadState* state = find(thread);
   return state ? state->timeScale : 0.0f;
}

bool ShapeBaseInstance::isCyclic(Thread thread) const
{
   const ThreadState* state = find(thread);
   // A sequence of 0 or more also proves that there is a shape, as setSequence stores none without
   // one.
   if (!state || state->sequence < 0)
      return false;
   return (mShape->sequences[std::size_t(state->sequence)].flags & TSShape::Sequence::Cyclic) != 0;
}

void ShapeBaseInstance::advanceTime(float dt, Thread thread)
{
   ThreadState* state = find(thread);
   if (!state || state->sequence < 0)
      return;
   const float duration = mShape->sequences[std::size_t(state->sequence)].duration;
   // Written as a negation so that a NaN duration is refused along with zero and negative ones.
   if (!(duration > 0.0f))
      return;
   // From 0.9, half a second at scale 1 in a 2-second sequence gives 1.15: a cyclic thread goes on
   // at 0.15, any other stops at 1. Played backwards, -0.1 wraps to 0.9, because floor rounds down
   // to -1.
   float pos = state->pos + dt * state->timeScale / duration;
   if (isCyclic(thread))
      pos -= std::floor(pos);
   else
      pos = pos < 0.0f ? 0.0f : (pos > 1.0f ? 1.0f : pos);
   state->pos = pos;
}

void ShapeBaseInstance::animate() {}

const MatrixF& ShapeBaseInstance::getNodeTransform(std::int32_t node) const
{
   if (node < 0 || std::size_t(node) >= mNodeTransforms.size())
      return MatrixF::Identity;
   return mNodeTransforms[std::size_t(node)];
}

void ShapeBaseInstance::setNodeHandling(std::int32_t node, std::uint32_t flags)
{
   if (node >= 0 && std::size_t(node) < mNodeHandling.size())
      mNodeHandling[std::size_t(node)] = flags;
}

std::uint32_t ShapeBaseInstance::getNodeHandling(std::int32_t node) const
{
   return node >= 0 && std::size_t(node) < mNodeHandling.size() ? mNodeHandling[std::size_t(node)] : 0;
}

void ShapeBaseInstance::setStationaryNodeFlag(std::int32_t node, bool on)
{
   if (node >= 0 && std::size_t(node) < mStationaryNodeFlags.size())
      mStationaryNodeFlags[std::size_t(node)] = on;
}
