#pragma once
// ShapeBaseInstance: the one door through which a shape object reaches its shape instance
// (animation threads, node transforms, per-node flags). Today it keeps each thread's
// sequence, position and time scale itself (positions run 0..1 over the sequence's
// duration, clamped for a non-cyclic sequence, wrapped for a cyclic one) and answers node
// transforms from the shape's default pose; once the shape instance exists, only this
// file's .cpp forwards to it.
//
// Lifetimes: the instance holds a reference to its shape resource; thread
// handles stay valid until destroyThread or the instance goes. Main thread only. Bad handles
// and node indices are ignored (reads give 0, the identity, false).

#include "math/mMatrix.h"

#include <cstdint>
#include <vector>

class TSShape;

class ShapeBaseInstance {
public:
   using Thread = std::int32_t; // -1: none
   static constexpr Thread kNoThread = -1;
   // Node-handling flags the shape objects set on nodes.
   enum NodeHandling : std::uint32_t { HandleNone = 0, HandleCallback = 1, HandleStationary = 64 };

   // An instance of the shape; clientCopy gives it its own copy of the material list.
   ShapeBaseInstance(const TSShape* shape, bool clientCopy);
   ~ShapeBaseInstance();
   ShapeBaseInstance(const ShapeBaseInstance&) = delete;
   ShapeBaseInstance& operator=(const ShapeBaseInstance&) = delete;

   const TSShape* getShape() const { return mShape; }

   // --- threads -------------------------------------------------------------------------
   Thread addThread();
   void destroyThread(Thread thread);
   // Plays a sequence from a position (0..1); an unknown sequence leaves the thread as it is.
   void setSequence(Thread thread, std::int32_t sequence, float pos);
   std::int32_t getSequence(Thread thread) const;
   void setPos(Thread thread, float pos);
   float getPos(Thread thread) const;
   void setTimeScale(Thread thread, float scale);
   float getTimeScale(Thread thread) const;
   // Moves the thread's time on by dt seconds times its time scale.
   void advanceTime(float dt, Thread thread);
   bool isCyclic(Thread thread) const;
   // Brings the node transforms up to the threads' positions.
   void animate();

   // --- nodes ---------------------------------------------------------------------------
   std::uint32_t getNodeCount() const { return std::uint32_t(mNodeTransforms.size()); }
   // The node's current transform in shape space; the identity for a bad index.
   const MatrixF& getNodeTransform(std::int32_t node) const;
   // Handling flags (NodeHandling bits) of a node; 0 for a bad index.
   void setNodeHandling(std::int32_t node, std::uint32_t flags);
   std::uint32_t getNodeHandling(std::int32_t node) const;
   // One flag per node: the node is held still (sent to the ghosts).
   const std::vector<bool>& getStationaryNodeFlags() const { return mStationaryNodeFlags; }
   void setStationaryNodeFlag(std::int32_t node, bool on);

private:
   struct ThreadState {
      bool used = false;
      std::int32_t sequence = -1;
      float pos = 0.0f;
      float timeScale = 1.0f;
   };
   ThreadState* find(Thread thread);
   const ThreadState* find(Thread thread) const;

   const TSShape* mShape = nullptr;
   std::vector<ThreadState> mThreads;
   std::vector<MatrixF> mNodeTransforms;
   std::vector<std::uint32_t> mNodeHandling;
   std::vector<bool> mStationaryNodeFlags;
};
