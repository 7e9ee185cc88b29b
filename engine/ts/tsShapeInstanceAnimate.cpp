// TSShapeInstance: animation threads, their position advance with named-trigger activation,
// ground motion and the node pose built from the threads.
#include "console/console.h"
#include "services/scriptNumbers.h"
#include "ts/tsShapeInstance.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kCyclicEnd = 0.9999f;

Point3F lerp(const Point3F& a, const Point3F& b, float t)
{
   return a + (b - a) * t;
}

MatrixF groundFrameMatrix(const TSShape::GroundFrame& g)
{
   MatrixF m = g.rotation.toMatrix();
   m.setPosition(g.translation);
   return m;
}

// Scaling the three axis columns of the rotation applies the scale along the node's own axes,
// before the rotation. The position is set separately, so the scale doesn't stretch it. A scale of
// 1 on all axes skips the column work.
MatrixF localMatrix(const QuatF& rotation, const Point3F& translation, const Point3F& scale)
{
   MatrixF m = rotation.toMatrix();
   if (scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f) {
      m.setColumn(0, m.getColumn(0) * scale.x);
      m.setColumn(1, m.getColumn(1) * scale.y);
      m.setColumn(2, m.getColumn(2) * scale.z);
   }
   m.setPosition(translation);
   return m;
}

// A track whose keyframe arrays hold the thread's keyframe pair.
bool trackHolds(const TSShape::Track& tr, std::int32_t key1, std::int32_t key2)
{
   // The higher of the two key indices decides the length needed: a wrapped pair such as 3 and 0
   // needs 4 entries in each array. Because at least one entry is required, callers that pass this
   // check may also read entry 0.
   const std::size_t need = std::size_t(std::max(key1, key2)) + 1;
   return tr.rotations.size() >= need && tr.translations.size() >= need && tr.scales.size() >= need;
}

// A zero divisor gives 1, so a blend thread whose first keyframe has zero scale on an axis leaves
// the pose's scale on that axis unchanged.
float safeRatio(float a, float b)
{
   return b != 0.0f ? a / b : 1.0f;
}

} // namespace

float TSAnimThread::getDuration() const
{
   // While a transition runs, time is measured against the transition's length, so
   // advanceThreadTime moves the fade. advanceThreadPos then converts the step for the sequence
   // itself.
   if (mInTransition)
      return mTransitionDuration;
   const TSShape* shape = mOwner->getShape();
   if (!shape || mSequence < 0 || std::size_t(mSequence) >= shape->sequences.size())
      return 0.0f;
   return shape->sequences[std::size_t(mSequence)].duration;
}

// --- thread operations -------------------------------------------------------------------------

TSAnimThread* TSShapeInstance::addThread()
{
   // A new thread starts on sequence 0, so a shape without sequences can't have one. The instance
   // owns the thread; the returned pointer stays valid as the list grows and until the thread is
   // destroyed.
   if (!mShape || mShape->sequences.empty())
      return nullptr;
   auto thread = std::make_unique<TSAnimThread>(*this);
   TSAnimThread* t = thread.get();
   mThreads.push_back(std::move(thread));
   setSequence(t, 0, 0.0f);
   return t;
}

void TSShapeInstance::destroyThread(TSAnimThread* thread)
{
   if (!thread)
      return;
   // The search compares addresses without reading through the pointer, so a thread that isn't in
   // this instance's list is ignored. Erasing the entry destroys the thread.
   auto it = std::find_if(mThreads.begin(), mThreads.end(), [&](const auto& t) { return t.get() == thread; });
   if (it != mThreads.end())
      mThreads.erase(it);
}

TSAnimThread* TSShapeInstance::getThread(std::int32_t index) const
{
   return index >= 0 && index < getThreadCount() ? mThreads[std::size_t(index)].get() : nullptr;
}

// Puts the thread straight at a position, without passing over what lies between. A running
// transition ends, but the time scale is kept. An index out of range leaves the thread as it was.
void TSShapeInstance::setSequence(TSAnimThread* thread, std::int32_t sequence, float pos)
{
   if (!thread || sequence < 0 || std::size_t(sequence) >= mShape->sequences.size())
      return;
   const TSShape::Sequence& seq = mShape->sequences[std::size_t(sequence)];
   thread->mInTransition = false;
   thread->mSequence = sequence;
   thread->mPriority = seq.priority;
   // A position that is no number starts the sequence.
   pos = std::isnan(pos) ? 0.0f : std::clamp(pos, 0.0f, 1.0f);
   if ((seq.flags & TSShape::Sequence::Cyclic) && pos > kCyclicEnd)
      pos = kCyclicEnd;
   thread->mPos = pos;
   thread->mMakePath = (seq.flags & TSShape::Sequence::MakePath) != 0;
   // Start and end are equal and the loop count is zero, so the jump itself describes an empty
   // path and activates no triggers.
   thread->mPathStart = thread->mPathEnd = pos;
   thread->mPathLoop = 0;
   // Ground motion not yet collected by updateGroundTransform is dropped here.
   thread->mGroundDelta = MatrixF();
   selectKeyframes(*thread);
}

// Copies the pose stored by the last animateCurrentDetail. That pose is the result of all threads
// together, not just of this one.
void TSShapeInstance::snapshotPose(TSAnimThread& thread) const
{
   thread.mFromRotations = mNodeRotations;
   thread.mFromTranslations = mNodeTranslations;
   thread.mFromScales = mNodeScales;
}

void TSShapeInstance::transitionToSequence(TSAnimThread* thread, std::int32_t sequence, float pos, float duration,
                                           bool keepPlaying)
{
   if (!thread || sequence < 0 || std::size_t(sequence) >= mShape->sequences.size())
      return;
   // setSequence overwrites the sequence and position, so both are saved first. They are needed if
   // the transition is run backwards past its start.
   const std::int32_t oldSequence = thread->mSequence;
   const float oldPos = thread->mPos;
   const float timeScale = thread->mTimeScale;
   snapshotPose(*thread);
   setSequence(thread, sequence, pos);
   // A duration that is zero, negative or not a number makes this a plain sequence change. The
   // test is written as a negation so that NaN is caught too.
   if (!(duration > 0.0f))
      return;
   thread->mInTransition = true;
   thread->mOldSequence = oldSequence;
   thread->mOldPos = oldPos;
   thread->mTransitionDuration = duration;
   thread->mTransitionPos = 0.0f;
   // A thread with a negative time scale gets negative steps; multiplying by -1 still carries the
   // transition forward. At scale -1 and a 0.5 second transition, 0.1 seconds gives a delta of
   // -0.2 and moves the transition by +0.2. Changing the sign of the time scale midway therefore
   // reverses the transition.
   thread->mDirection = timeScale < 0.0f ? -1.0f : 1.0f;
   // A target scale of 0 holds the new sequence at its start position until the transition is
   // over.
   thread->mTargetScale = keepPlaying ? 1.0f : 0.0f;
}

std::int32_t TSShapeInstance::getSequence(const TSAnimThread* thread) const
{
   return thread ? thread->mSequence : -1;
}

float TSShapeInstance::getPos(const TSAnimThread* thread) const
{
   if (!thread)
      return 0.0f;
   // During a transition this is the fraction of the transition completed, not the place in the
   // sequence.
   return thread->mInTransition ? thread->mTransitionPos : thread->mPos;
}

void TSShapeInstance::setPos(TSAnimThread* thread, float pos)
{
   if (thread)
      advanceThreadPos(thread, pos - getPos(thread));
}

float TSShapeInstance::getTimeScale(const TSAnimThread* thread) const
{
   return thread ? thread->mTimeScale : 0.0f;
}

void TSShapeInstance::setTimeScale(TSAnimThread* thread, float scale)
{
   if (thread)
      thread->mTimeScale = scale;
}

bool TSShapeInstance::isInTransition(const TSAnimThread* thread) const
{
   return thread && thread->mInTransition;
}

std::int32_t TSShapeInstance::getTransitionThreadCount() const
{
   return std::int32_t(std::count_if(mThreads.begin(), mThreads.end(), [](const auto& t) { return t->mInTransition; }));
}

void TSShapeInstance::advanceThreadTime(TSAnimThread* thread, float seconds)
{
   if (!thread)
      return;
   const float duration = thread->getDuration();
   // Without a positive duration there is nothing to divide by, and the thread stays put.
   // Otherwise seconds become a fraction of the duration: 0.1 seconds at scale 1.5 over 2 seconds
   // is a step of 0.075.
   if (!(duration > 0.0f))
      return;
   advanceThreadPos(thread, seconds * thread->mTimeScale / duration);
}

void TSShapeInstance::advanceAllThreads(float seconds)
{
   for (std::size_t i = 0; i < mThreads.size(); ++i)
      advanceThreadTime(mThreads[i].get(), seconds);
}

void TSShapeInstance::advanceThreadPos(TSAnimThread* thread, float delta)
{
   // A NaN or infinite step would spoil the stored position for all later steps, so it is ignored.
   if (!thread || !std::isfinite(delta))
      return;
   if (thread->mInTransition) {
      thread->mTransitionPos += thread->mDirection * delta;
      const bool below = thread->mTransitionPos < 0.0f;
      if (below || thread->mTransitionPos > 1.0f) {
         thread->mInTransition = false;
         // Running back past the start cancels the transition: the old sequence resumes at its
         // saved position, and the rest of this step is discarded.
         if (below) {
            setSequence(thread, thread->mOldSequence, thread->mOldPos);
            return;
         }
      }
      const float seqDuration = mShape->sequences[std::size_t(thread->mSequence)].duration;
      // The step was a fraction of the transition and must become a fraction of the sequence. With
      // a 0.5 second transition and a 2 second sequence, 0.2 becomes 0.2 * 0.5 / 2 = 0.05. This
      // also applies to the step that completes the transition.
      delta = seqDuration > 0.0f ? delta * thread->mTargetScale * thread->mTransitionDuration / seqDuration : 0.0f;
   }
   const TSShape::Sequence& seq = mShape->sequences[std::size_t(thread->mSequence)];
   const float start = thread->mPos;
   std::int32_t loops = 0;
   if (seq.flags & TSShape::Sequence::Cyclic) {
      const float sum = start + delta;
      // The floor gives the number of wraps with its sign. From 0.75, a step of 0.5 gives 1.25:
      // one loop, position 0.25. From 0.25, a step of -0.5 gives -0.25: loop -1, position 0.75.
      const float whole = std::floor(sum);
      loops = std::int32_t(ScriptNumbers::numberToInt(whole, -1000000, 1000000));
      float pos = sum - whole;
      // For a sum barely below zero, subtracting the floor of -1 can round to exactly 1 in float;
      // that is stored as 0, the same point of the cycle.
      if (pos >= 1.0f)
         pos = 0.0f;
      thread->mPos = std::clamp(pos, 0.0f, 1.0f);
   }
   else
      thread->mPos = std::clamp(start + delta, 0.0f, 1.0f);

   if (!seq.groundFrames.empty())
      addGroundDelta(*thread, start, thread->mPos, loops);
   if (thread->mMakePath) {
      thread->mPathStart = start;
      thread->mPathLoop = loops;
      thread->mPathEnd = thread->mPos;
      activateTriggerPath(*thread);
   }
   // Must follow the position update, since the keyframe pair is derived from it. The node pose
   // itself changes only when animateCurrentDetail runs.
   selectKeyframes(*thread);
}

void TSShapeInstance::selectKeyframes(TSAnimThread& thread) const
{
   const TSShape::Sequence& seq = mShape->sequences[std::size_t(thread.mSequence)];
   const std::int32_t n = seq.numKeyframes;
   // A single keyframe has nothing to blend with. Returning here also keeps a count of zero away
   // from the modulo below.
   if (n <= 1) {
      thread.mKey1 = thread.mKey2 = 0;
      thread.mKeyBlend = 0.0f;
      return;
   }
   if (seq.flags & TSShape::Sequence::Cyclic) {
      // A cycle of n keyframes has n intervals, the last one leading back to keyframe 0. With 4
      // keyframes, position 0.875 gives 3.5: keys 3 and 0, blend 0.5.
      const float kp = thread.mPos * float(n);
      const std::int32_t k = std::int32_t(ScriptNumbers::numberToInt(kp, 0, n - 1));
      thread.mKey1 = k;
      thread.mKey2 = (k + 1) % n;
      thread.mKeyBlend = std::clamp(kp - float(k), 0.0f, 1.0f);
   }
   else {
      // Without a wrap there are only n - 1 intervals, so position 1 lands on the last keyframe.
      // With 5 keyframes, 0.625 gives 2.5: keys 2 and 3, blend 0.5. At position 1 both keys are 4.
      const float kp = thread.mPos * float(n - 1);
      const std::int32_t k = std::int32_t(ScriptNumbers::numberToInt(kp, 0, n - 1));
      thread.mKey1 = k;
      thread.mKey2 = std::min(k + 1, n - 1);
      thread.mKeyBlend = std::clamp(kp - float(k), 0.0f, 1.0f);
   }
}

// --- named triggers ------------------------------------------------------------------------------

void TSShapeInstance::activateTriggerPath(const TSAnimThread& thread)
{
   const TSShape::Sequence& seq = mShape->sequences[std::size_t(thread.mSequence)];
   if (seq.numTriggers <= 0)
      return;
   const float start = thread.mPathStart, end = thread.mPathEnd;
   const std::int32_t loop = thread.mPathLoop;
   // Splits the path at the wraps, because activateTriggers handles one straight stretch and reads
   // its direction from the order of its two ends. Going from 0.75 to 0.25 with one loop becomes
   // 0.75 to 1, then 0 to 0.25.
   if (loop == 0)
      activateTriggers(thread, start, end);
   else if (loop == 1) {
      activateTriggers(thread, start, 1.0f);
      activateTriggers(thread, 0.0f, end);
   }
   else if (loop == -1) {
      activateTriggers(thread, start, 0.0f);
      activateTriggers(thread, 1.0f, end);
   }
   else if (loop > 1) {
      // However many laps were made, only the last full one is replayed: from the end position to
      // the end of the cycle, then from its start up to the end position. The negative case below
      // mirrors this.
      activateTriggers(thread, end, 1.0f);
      activateTriggers(thread, 0.0f, end);
   }
   else {
      activateTriggers(thread, end, 0.0f);
      activateTriggers(thread, 1.0f, end);
   }
}

void TSShapeInstance::activateTriggers(const TSAnimThread& thread, float a, float b)
{
   const TSShape::Sequence& seq = mShape->sequences[std::size_t(thread.mSequence)];
   const std::int32_t first = seq.firstTrigger;
   // Caps the count so that indices stay below kMaxTriggers.
   const std::int32_t count = std::min(seq.numTriggers, TSShape::kMaxTriggers - first);
   if (mTriggerDebug) {
      Con::printMessage("a = %g, b = %g", a, b);
      Con::printMessage("First trig: %d, num: %d", first, count);
   }
   // Finds the first trigger at or after x, or one past the last if there is none. This relies on
   // the sequence's triggers being sorted by ascending position. The -1 used before the first
   // trigger lets position 0 match it.
   auto indexOf = [&](float x) {
      for (std::int32_t k = first; k < first + count; ++k) {
         const float before = k == first ? -1.0f : mShape->triggers[std::size_t(k - 1)].position;
         if (x > before && x <= mShape->triggers[std::size_t(k)].position)
            return k;
      }
      return first + count;
   };
   const std::int32_t aIndex = indexOf(a);
   const std::int32_t bIndex = indexOf(b);
   if (mTriggerDebug)
      Con::printMessage("aIndex: %d, bIndex: %d", aIndex, bIndex);
   // In both directions the lower end of the stretch is included and the higher one is not, so
   // consecutive steps don't activate a trigger twice. With triggers at 0.2, 0.5 and 0.9, going
   // from 0.2 to 0.5 activates only the first; going from 0.9 to 0.2 activates 0.5, then 0.2.
   if (aIndex <= bIndex) {
      for (std::int32_t k = aIndex; k < bIndex; ++k) {
         const TSShape::TriggerRecord& r = mShape->triggers[std::size_t(k)];
         setNamedTriggerBit(std::int32_t(r.stateBit), r.stateOn);
      }
   }
   else {
      for (std::int32_t k = aIndex - 1; k >= bIndex; --k) {
         const TSShape::TriggerRecord& r = mShape->triggers[std::size_t(k)];
         // Played backwards, a trigger marked invertOnReverse sets the opposite state, so a bit
         // turned on going forward is turned off on the way back.
         setNamedTriggerBit(std::int32_t(r.stateBit), r.invertOnReverse ? !r.stateOn : r.stateOn);
      }
   }
}

// --- ground motion ------------------------------------------------------------------------------

MatrixF TSShapeInstance::getSequenceGround(std::int32_t sequence, float pos) const
{
   if (sequence < 0 || std::size_t(sequence) >= mShape->sequences.size())
      return MatrixF();
   const std::vector<TSShape::GroundFrame>& frames = mShape->sequences[std::size_t(sequence)].groundFrames;
   if (frames.empty())
      return MatrixF();
   // Frame k holds the motion at (k + 1) / N; position 0 is no motion.
   const std::int32_t n = std::int32_t(frames.size());
   const float p = std::clamp(pos, 0.0f, 1.0f) * float(n);
   // With 4 frames, position 0.625 gives 2.5: halfway between frames[1], the motion at 0.5, and
   // frames[2], the motion at 0.75. At position 1 the index stays at the last frame and t is 1,
   // which yields that frame exactly.
   const std::int32_t k = std::int32_t(ScriptNumbers::numberToInt(p, 0, n - 1));
   const float t = std::clamp(p - float(k), 0.0f, 1.0f);
   const TSShape::GroundFrame from = k == 0 ? TSShape::GroundFrame{} : frames[std::size_t(k - 1)];
   const TSShape::GroundFrame& to = frames[std::size_t(k)];
   TSShape::GroundFrame g;
   g.translation = lerp(from.translation, to.translation, t);
   g.rotation = QuatF::slerp(from.rotation, to.rotation, t);
   return groundFrameMatrix(g);
}

void TSShapeInstance::addGroundDelta(TSAnimThread& thread, float start, float end, std::int32_t loops) const
{
   // The motion is built as inverse of start, then whole cycles, then end. For a straight, even
   // cycle of 4 units, 0.75 to 0.25 with one loop is -3 + 4 + 1 = 2 units, half a cycle.
   MatrixF delta = getSequenceGround(thread.mSequence, start).affineInverted();
   if (loops != 0) {
      const MatrixF cycle = getSequenceGround(thread.mSequence, 1.0f);
      const MatrixF step = loops > 0 ? cycle : cycle.affineInverted();
      // Many wraps in one step are bounded; a time step of thousands of cycles is not motion.
      const std::int32_t count = std::min(std::abs(loops), 64);
      for (std::int32_t i = 0; i < count; ++i)
         delta = delta * step;
   }
   delta = delta * getSequenceGround(thread.mSequence, end);
   // Multiplying on the right makes the new motion relative to where the earlier steps ended, so
   // several advances add up until updateGroundTransform collects them.
   thread.mGroundDelta = thread.mGroundDelta * delta;
}

// Combines the threads' pending motion in list order and clears it. The result replaces the
// previous one, so a second call with no advance between gives no motion.
void TSShapeInstance::updateGroundTransform()
{
   mGroundTransform = MatrixF();
   for (auto& t : mThreads) {
      mGroundTransform = mGroundTransform * t->mGroundDelta;
      t->mGroundDelta = MatrixF();
   }
}

// --- nodes --------------------------------------------------------------------------------------

void TSShapeInstance::setNodeHandling(std::int32_t node, std::uint32_t flags)
{
   if (node >= 0 && node < std::int32_t(mNodeHandling.size()))
      mNodeHandling[std::size_t(node)] = flags;
}

std::uint32_t TSShapeInstance::getNodeHandling(std::int32_t node) const
{
   return node >= 0 && node < std::int32_t(mNodeHandling.size()) ? mNodeHandling[std::size_t(node)] : 0u;
}

void TSShapeInstance::setNodeCallback(NodeCallbackFn callback, void* userData)
{
   mNodeCallback = callback;
   mNodeCallbackData = userData;
}

void TSShapeInstance::setStationaryNode(std::int32_t node, bool stationary)
{
   if (node >= 0 && node < std::int32_t(mStationaryNodeFlags.size()))
      mStationaryNodeFlags[std::size_t(node)] = stationary ? 1 : 0;
}

bool TSShapeInstance::isNodeStationary(std::int32_t node) const
{
   return node >= 0 && node < std::int32_t(mStationaryNodeFlags.size()) && mStationaryNodeFlags[std::size_t(node)];
}

// Builds a local pose in temporary arrays, starting from the rest pose, then turns it into node
// transforms. The member pose arrays keep the previous result until the last loop.
void TSShapeInstance::animateCurrentDetail()
{
   const TSShape& shape = *mShape;
   const std::size_t n = shape.nodes.size();
   std::vector<QuatF> rot(n);
   std::vector<Point3F> trans(n), scale(n, Point3F(1.0f));
   for (std::size_t i = 0; i < n; ++i) {
      rot[i] = shape.nodes[i].defaultRotation;
      trans[i] = shape.nodes[i].defaultTranslation;
   }
   auto keyRotation = [](const TSShape::Track& tr, const TSAnimThread& t) {
      return QuatF::slerp(tr.rotations[std::size_t(t.mKey1)], tr.rotations[std::size_t(t.mKey2)], t.mKeyBlend);
   };
   auto keyTranslation = [](const TSShape::Track& tr, const TSAnimThread& t) {
      return lerp(tr.translations[std::size_t(t.mKey1)], tr.translations[std::size_t(t.mKey2)], t.mKeyBlend);
   };
   auto keyScale = [](const TSShape::Track& tr, const TSAnimThread& t) {
      return lerp(tr.scales[std::size_t(t.mKey1)], tr.scales[std::size_t(t.mKey2)], t.mKeyBlend);
   };
   // Locking affects rotation only: a locked node keeps its rest rotation but still takes
   // translation and scale from the threads.
   auto rotationFree = [&](std::int32_t node) { return !(mNodeHandling[std::size_t(node)] & NodeLocked); };

   // Ordinary threads by ascending priority (later ones win a node), then blend threads.
   std::vector<const TSAnimThread*> order;
   std::vector<const TSAnimThread*> blends;
   for (const auto& t : mThreads) {
      if (shape.sequences[std::size_t(t->mSequence)].flags & TSShape::Sequence::Blend)
         blends.push_back(t.get());
      else
         order.push_back(t.get());
   }
   // The stable sort keeps threads of equal priority in list order, so the one added later wins
   // the nodes they share.
   std::stable_sort(order.begin(), order.end(),
                    [](const TSAnimThread* a, const TSAnimThread* b) { return a->mPriority < b->mPriority; });

   std::vector<std::uint8_t> touched(n);
   for (const TSAnimThread* t : order) {
      const TSShape::Sequence& seq = shape.sequences[std::size_t(t->mSequence)];
      // The snapshot is indexed by node, so one of another size is not used; the new sequence then
      // applies without a fade.
      const bool blending = t->mInTransition && t->mFromRotations.size() == n;
      std::fill(touched.begin(), touched.end(), 0);
      for (const TSShape::Track& tr : seq.tracks) {
         if (!trackHolds(tr, t->mKey1, t->mKey2))
            continue;
         const std::size_t node = std::size_t(tr.nodeIndex);
         QuatF r = keyRotation(tr, *t);
         Point3F p = keyTranslation(tr, *t);
         Point3F s = keyScale(tr, *t);
         // Position 0 gives the snapshot and 1 gives the new sequence, so the fade starts from the
         // pose that was last stored.
         if (blending) {
            r = QuatF::slerp(t->mFromRotations[node], r, t->mTransitionPos);
            p = lerp(t->mFromTranslations[node], p, t->mTransitionPos);
            s = lerp(t->mFromScales[node], s, t->mTransitionPos);
         }
         touched[node] = 1;
         if (rotationFree(tr.nodeIndex))
            rot[node] = r;
         trans[node] = p;
         scale[node] = s;
      }
      if (blending) {
         // Nodes only the old sequence moved return to their rest pose over the transition.
         const TSShape::Sequence& old = shape.sequences[std::size_t(t->mOldSequence)];
         for (const TSShape::Track& tr : old.tracks) {
            const std::size_t node = std::size_t(tr.nodeIndex);
            if (touched[node])
               continue;
            if (rotationFree(tr.nodeIndex))
               rot[node] = QuatF::slerp(t->mFromRotations[node], shape.nodes[node].defaultRotation, t->mTransitionPos);
            trans[node] = lerp(t->mFromTranslations[node], shape.nodes[node].defaultTranslation, t->mTransitionPos);
            scale[node] = lerp(t->mFromScales[node], Point3F(1.0f), t->mTransitionPos);
         }
      }
   }
   for (const TSAnimThread* t : blends) {
      const TSShape::Sequence& seq = shape.sequences[std::size_t(t->mSequence)];
      for (const TSShape::Track& tr : seq.tracks) {
         if (!trackHolds(tr, t->mKey1, t->mKey2))
            continue;
         const std::size_t node = std::size_t(tr.nodeIndex);
         // The change from the first keyframe is added on top of the pose.
         if (rotationFree(tr.nodeIndex)) {
            // When the current key equals the first keyframe, the change is the identity and the
            // pose is untouched. Multiplying on the right applies the change in the node's own
            // rotated axes.
            const MatrixF change = tr.rotations[0].toMatrix().affineInverted() * keyRotation(tr, *t).toMatrix();
            rot[node] = QuatF(rot[node].toMatrix() * change).normalize();
         }
         trans[node] += keyTranslation(tr, *t) - tr.translations[0];
         // Scale changes by ratio: a track going from 2 to 3 multiplies the pose's scale by 1.5.
         const Point3F s0 = tr.scales[0], sk = keyScale(tr, *t);
         scale[node] = Point3F(scale[node].x * safeRatio(sk.x, s0.x), scale[node].y * safeRatio(sk.y, s0.y),
                               scale[node].z * safeRatio(sk.z, s0.z));
      }
   }

   mNodeTransforms.resize(n);
   for (std::size_t i = 0; i < n; ++i) {
      // A stationary node keeps its earlier transform and pose, and its children still build on
      // that transform. The first run computes every node, so that there is something to keep.
      if (mAnimated && mStationaryNodeFlags[i])
         continue;
      const MatrixF local = localMatrix(rot[i], trans[i], scale[i]);
      const std::int32_t parent = shape.nodes[i].parentIndex;
      // Reads the parent's transform from this same pass, so a parent must come before its
      // children in the node list.
      MatrixF m = parent >= 0 ? mNodeTransforms[std::size_t(parent)] * local : local;
      // The callback runs before the transform is stored and before later children read it. The
      // pose arrays below take the threads' values, not anything derived from m.
      if ((mNodeHandling[i] & NodeCallback) && mNodeCallback)
         mNodeCallback(*this, std::int32_t(i), m, mNodeCallbackData);
      mNodeTransforms[i] = m;
      mNodeRotations[i] = rot[i];
      mNodeTranslations[i] = trans[i];
      mNodeScales[i] = scale[i];
   }
   mAnimated = true;
}
