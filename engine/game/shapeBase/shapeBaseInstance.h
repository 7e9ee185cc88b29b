#pragma once
// ShapeBaseInstance: the one door through which a shape object reaches its shape instance
// (animation threads, node transforms, per-node flags). It owns a TSShapeInstance and hands
// out small integer thread handles for the threads it makes on it, so a shape object can keep
// handles in its ghost state and test doubles stay simple.
//
// Lifetimes: the instance holds a reference to its shape resource; thread handles stay valid
// until destroyThread or the instance goes. Main thread only. Bad handles and node indices are
// ignored (reads give 0, the identity, false). A shape without sequences still gives handles;
// they play nothing.

#include "math/mMatrix.h"

#include <cstdint>
#include <memory>
#include <vector>

class TSAnimThread;
class TSShape;
class TSShapeInstance;

class ShapeBaseInstance {
public:
   using Thread = std::int32_t; // -1: none
   static constexpr Thread kNoThread = -1;
   // Node-handling flags, as the shape instance reads them.
   enum NodeHandling : std::uint32_t { HandleFree = 0, HandleLocked = 1, HandleCallback = 64 };

   // An instance of the shape; clientCopy gives it its own copy of the material list.
   ShapeBaseInstance(const TSShape* shape, bool clientCopy);
   ~ShapeBaseInstance();
   ShapeBaseInstance(const ShapeBaseInstance&) = delete;
   ShapeBaseInstance& operator=(const ShapeBaseInstance&) = delete;

   const TSShape* getShape() const { return mShape; }
   // The shape instance itself (for the appearance and drawing code); null without a shape.
   TSShapeInstance* getTSInstance() const { return mInstance.get(); }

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
   // The shape instance's thread behind a handle; null for a bad one.
   TSAnimThread* getAnimThread(Thread thread) const;
   // Brings the node transforms up to the threads' positions.
   void animate();

   // --- nodes ---------------------------------------------------------------------------
   std::uint32_t getNodeCount() const;
   // The node's current transform in shape space; the identity for a bad index.
   const MatrixF& getNodeTransform(std::int32_t node) const;
   // Handling flags (NodeHandling values) of a node; 0 for a bad index.
   void setNodeHandling(std::int32_t node, std::uint32_t flags);
   std::uint32_t getNodeHandling(std::int32_t node) const;
   // One byte per node: 1 when the node is held still (sent to the ghosts).
   const std::vector<std::uint8_t>& getStationaryNodeFlags() const;
   void setStationaryNodeFlag(std::int32_t node, bool on);

private:
   struct ThreadSlot {
      bool used = false;
      TSAnimThread* thread = nullptr; // null when the shape has no sequences
   };
   const ThreadSlot* find(Thread thread) const;
   TSAnimThread* animThread(Thread thread) const;

   const TSShape* mShape = nullptr;
   std::unique_ptr<TSShapeInstance> mInstance;
   std::vector<ThreadSlot> mThreads;
};
