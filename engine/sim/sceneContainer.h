#pragma once
// SceneContainer: a grid of 16 × 16 bins over the world (64 × 64 units each; x and y wrap
// every 1024 units, so the grid repeats) through which native code finds scene objects by
// box, by radius or along a segment. Objects too large for the grid sit in one overflow list;
// every member is also on an object list linked through the objects. Each query advances a
// stamp that the objects it visits remember, so an object filed in several bins is reported
// once. Bin references come from blocks of 4096.
//
// There are two containers, one for client ghosts and one for server objects
// (SceneContainers::client / server); objects join one in SceneObject::enterScene.
//
// Lifetimes: a container outlives its members; one destroyed with members still filed names
// each on the console and unlinks it. Results of a radius search hold self-clearing
// references. Callbacks of a query must not file or remove objects of the same container.
// Main thread only.

#include "console/sim/simBase.h"
#include "math/mBox.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SceneObject;
struct SceneRayHit;

// One link of an object into one bin.
struct BinRef {
   SceneObject* object = nullptr; // null while the reference is free
   BinRef* nextInBin = nullptr;
   BinRef* prevInBin = nullptr;
   BinRef* nextOfObject = nullptr; // the object's next reference, or the next free one
};

// The bin range of a box on one axis: bins first .. last, where last may pass 15 (taken
// modulo 16) and last − first is at most 15.
struct BinSpan {
   std::uint32_t first = 0;
   std::uint32_t last = 0;
   bool coversAll() const { return last - first >= 15; }
};

class SceneContainer {
public:
   static constexpr std::uint32_t kBinsPerAxis = 16;
   static constexpr float kBinSize = 64.0f;
   static constexpr float kWrapSize = 1024.0f; // kBinsPerAxis × kBinSize
   static constexpr std::uint32_t kRefsPerBlock = 4096;

   using ObjectCallback = std::function<void(SceneObject*)>;

   SceneContainer() = default;
   ~SceneContainer();
   SceneContainer(const SceneContainer&) = delete;
   SceneContainer& operator=(const SceneContainer&) = delete;

   // Files object by its world box; false when it is in a container already.
   bool addObject(SceneObject* object);
   // Takes object out; false when it is not in this container.
   bool removeObject(SceneObject* object);
   // Re-files object after a move, only when its bin range changed.
   void checkBins(SceneObject* object);

   // Calls back every object of a type in mask whose world box overlaps box, or whose bounds
   // are global, with collision enabled.
   void findObjects(const Box3F& box, std::uint32_t mask, const ObjectCallback& callback);
   // Asks the objects findObjects would report for polygons in box; stops once list is done.
   // True when any object gave some.
   bool buildPolyList(const Box3F& box, std::uint32_t mask, class ScenePolyList* list);
   // The nearest hit of an object of a type in mask along start..end; false without one.
   bool castRay(const Point3F& start, const Point3F& end, std::uint32_t mask, SceneRayHit* hit);

   // Radius search: objects of a type in mask whose world box comes strictly closer to
   // centre than radius (or whose bounds are global), nearest world-box centre first.
   void initRadiusSearch(const Point3F& centre, float radius, std::uint32_t mask);
   // The next found object still in existence; null after the last.
   SceneObject* radiusSearchNext();
   // Distance from the search centre to the current object's world-box centre; 0 without one.
   float radiusSearchCurrDist() const;
   // That distance minus the smallest extent of the object's world box, not below 0.
   float radiusSearchCurrRadiusDist() const;

   // The members, in the order they joined (newest last).
   SceneObject* firstObject() const { return mFirst; }
   std::uint32_t getObjectCount() const { return mObjectCount; }
   // References in use, and allocated (a multiple of kRefsPerBlock).
   std::uint32_t getRefsInUse() const { return mRefsInUse; }
   std::uint32_t getRefsAllocated() const { return std::uint32_t(mBlocks.size()) * kRefsPerBlock; }
   // Members filed in bin (x, y), and in the overflow list.
   std::vector<SceneObject*> objectsInBin(std::uint32_t x, std::uint32_t y) const;
   std::vector<SceneObject*> objectsInOverflow() const;

   // The bin index of a coordinate (floor modulo: never negative; NaN and infinities give 0).
   static std::uint32_t binOf(float coordinate);
   // The bin span of [min, max] on one axis.
   static BinSpan spanOf(float min, float max);

private:
   BinRef* allocRef();
   void freeRef(BinRef* ref);
   void linkInto(BinRef& head, SceneObject* object);
   void unbin(SceneObject* object);
   void bin(SceneObject* object, const BinSpan& x, const BinSpan& y);
   std::uint32_t nextStamp();
   // Visits every unvisited object in bins x × y and in the overflow list.
   template <typename Visit>
   void visitSpan(const BinSpan& x, const BinSpan& y, std::uint32_t stamp, Visit&& visit);
   void testRayObject(SceneObject* object, std::uint32_t mask, std::uint32_t stamp, const Point3F& start,
                      const Point3F& end, SceneRayHit* best);

   // Sentinel heads: kBinsPerAxis² bins, then the overflow list.
   BinRef mBins[kBinsPerAxis * kBinsPerAxis + 1];
   std::vector<std::unique_ptr<BinRef[]>> mBlocks;
   BinRef* mFreeRefs = nullptr;
   std::uint32_t mRefsInUse = 0;

   SceneObject* mFirst = nullptr;
   SceneObject* mLast = nullptr;
   std::uint32_t mObjectCount = 0;
   std::uint32_t mStamp = 0;

   struct Found {
      SimObjectPtr<SceneObject> object;
      float distance = 0.0f;
   };
   std::vector<Found> mSearchList;
   static constexpr std::size_t kNoCurrent = ~std::size_t(0);
   std::size_t mSearchNext = 0;
   std::size_t mSearchCurrent = kNoCurrent; // the object containerSearchNext answered last
   Point3F mSearchCentre;
};

namespace SceneContainers {
// The container of client ghosts and the one of server objects; made on first use.
SceneContainer& client();
SceneContainer& server();
} // namespace SceneContainers
