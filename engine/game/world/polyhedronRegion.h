#pragma once
// PolyhedronRegion: what context zones and triggers share. Their polyhedron (which gives the
// object box), the clip list that holds its planes for the engine's early-out queries, the
// box convexes handed to collision queries, and the part of their ghost update that carries
// transform, scale and shape.
//
// ClipPolyList and the convex lists are small shells of the engine's polygon and convex
// query types, as far as these objects fill them.
//
// Lifetimes: a member of its owner, declared after the owner's polyhedron; the convexes live in the region's
// list and are dropped with it (a query's working list only points at them). Main thread only.

#include "game/world/triggerPolyhedron.h"
#include "math/mColor.h"
#include "math/mMatrix.h"

#include <memory>
#include <vector>

class BitStream;
class SceneObject;

// The planes of a polyhedron and the transform from world space into the list's space.
class ClipPolyList {
public:
   void clear();
   void setPlanes(const std::vector<PlaneF>& planes) { mPlanes = planes; }
   void setBaseTransform(const MatrixF& transform) { mBaseTransform = transform; }
   const std::vector<PlaneF>& getPlanes() const { return mPlanes; }
   const MatrixF& getBaseTransform() const { return mBaseTransform; }

private:
   std::vector<PlaneF> mPlanes;
   MatrixF mBaseTransform;
};

// A box in its object's space, handed to a collision query.
struct BoxConvex {
   const SceneObject* object = nullptr;
   Point3F center;
   Point3F halfExtents;
};

// The convexes one collision query gathers (not owned).
using ConvexWorkingList = std::vector<BoxConvex*>;

class PolyhedronRegion {
public:
   // polyhedron: the owner's field, which this region applies.
   explicit PolyhedronRegion(TriggerPolyhedron& polyhedron) : mPolyhedron(polyhedron) {}
   PolyhedronRegion(const PolyhedronRegion&) = delete;
   PolyhedronRegion& operator=(const PolyhedronRegion&) = delete;

   const TriggerPolyhedron& getPolyhedron() const { return mPolyhedron; }
   const ClipPolyList& getClipList() const { return mClipList; }
   std::size_t getConvexCount() const { return mConvexes.size(); }

   // Stores the polyhedron, gives owner its bounding box, re-applies owner's transform and
   // refills the clip list.
   void setPolyhedron(SceneObject& owner, const TriggerPolyhedron& polyhedron);
   // The clip list's base transform: 1 / scale on each axis, times world-to-object.
   void updateClipTransform(const SceneObject& owner);
   // Adds one box convex of owner's object box to list when queryBox (world space) overlaps
   // it and list has none of owner yet.
   void buildConvex(const SceneObject& owner, const Box3F& queryBox, ConvexWorkingList& list);
   void clearConvexes() { mConvexes.clear(); }

   // Transform, scale and polyhedron of owner.
   void writeShape(const SceneObject& owner, BitStream* stream) const;
   // Reads what writeShape wrote and applies it to owner; false (nothing applied, the
   // stream marked failed, which the connection reports as a packet error) on a count above
   // the limit or a short update.
   bool readShape(SceneObject& owner, BitStream* stream);

private:
   TriggerPolyhedron& mPolyhedron;
   ClipPolyList mClipList;
   std::vector<std::unique_ptr<BoxConvex>> mConvexes;
};

// Draws polyhedron's edges in colour at object's render transform scaled by its scale (edges
// that name no point are skipped).
void renderPolyhedron(const SceneObject& object, const TriggerPolyhedron& polyhedron, const ColorF& colour);
