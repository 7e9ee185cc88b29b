#pragma once
// PathManager: the camera paths. Each entry is a list of knots (position, rotation,
// smoothing, travel time to the next knot, a dwell time on arrival and an animation name) and
// a looping flag; evaluation at a time in milliseconds yields a position and a rotation,
// linear, eased or Catmull-Rom between knots and slerped.
//
// One instance for the program (create at start-up, destroy at shutdown); clearPaths empties
// it and starts a new generation, so indices handed out before the clear are told apart from
// the new ones. Unknown indices answer nothing (a zero total, the origin and no rotation).
// Main thread only.

#include "math/mPoint3.h"
#include "math/mQuat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PathKnot {
   enum Smoothing : std::int32_t { Linear = 0, Spline = 1, Eased = 2 };
   Point3F position;
   QuatF rotation;
   std::int32_t smoothing = Linear;
   std::int64_t msToNext = 0; // travel time; below 0 counts as 0
   std::int64_t delayMs = 0;  // dwell on arrival; below 0 counts as 0
   std::string animationName;
};

class PathManager {
public:
   // The program's instance; null before create and after destroy.
   static PathManager* get();
   static void create();
   static void destroy();

   // A new empty entry; its index.
   std::uint32_t allocatePath();
   // Replaces the knots and the looping flag of an entry; nothing for an unknown index.
   void updatePath(std::uint32_t index, std::vector<PathKnot> knots, bool looping);
   bool isValidPath(std::uint32_t index) const { return index < mPaths.size(); }
   std::uint32_t getPathCount() const { return std::uint32_t(mPaths.size()); }
   // Σ (delay + travel) over the knots, in ms; 0 for an unknown index.
   std::int64_t getPathTotalTime(std::uint32_t index) const;
   std::uint32_t getPathKnotCount(std::uint32_t index) const;
   const PathKnot* getPathKnot(std::uint32_t index, std::uint32_t knot) const;
   // The path time at which the knot is reached: Σ (delay + travel) of the knots before it;
   // 0 for an unknown index or knot.
   std::int64_t getPathKnotTime(std::uint32_t index, std::uint32_t knot) const;
   bool isPathLooping(std::uint32_t index) const;
   // Position and rotation at timeMs; a path without knots gives the origin and no rotation.
   void getPathPosition(std::uint32_t index, double timeMs, Point3F& position, QuatF& rotation) const;
   // Drops every entry.
   void clearPaths();
   // Changes with every clearPaths: an index is only good in the generation it came from.
   std::uint32_t getGeneration() const { return mGeneration; }

   // The engine's Catmull-Rom through p0..p3 at u in [0, 1] (p1 at 0, p2 at 1).
   static float catmullRom(float u, float p0, float p1, float p2, float p3);

private:
   struct Entry {
      std::vector<PathKnot> knots;
      bool looping = true;
      std::int64_t totalMs = 0;
      std::vector<std::int64_t> spanEnds; // Σ (delay + travel) up to and including each knot
   };
   std::vector<Entry> mPaths;
   std::uint32_t mGeneration = 1;
};
