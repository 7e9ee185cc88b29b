/*
 * Gives a scene object a region shaped by a polyhedron: its bounding box becomes the owner's
 * object box, its planes fill a clip list, and collision queries are answered with a box convex.
 * setPolyhedron is the central step, and readShape goes through it once a packet has been read in
 * full. The clip transform is built from the owner's scale and transform, so it has to be updated
 * when either changes. renderPolyhedron keeps no state and draws the edges at the object's render
 * pose.
 */
#include "game/world/polyhedronRegion.h"

#include "net/bitStream.h"
#include "physics/physicsDebugDraw.h"
#include "sim/sceneObject.h"

#include <algorithm>

void ClipPolyList::clear()
{
   mPlanes.clear();
   mBaseTransform = MatrixF();
}

void PolyhedronRegion::setPolyhedron(SceneObject& owner, const TriggerPolyhedron& polyhedron)
{
   // The region's own polyhedron may be passed in to apply it again: the copy is skipped, but the
   // steps below still run.
   if (&polyhedron != &mPolyhedron)
      mPolyhedron = polyhedron;
   owner.setObjectBox(mPolyhedron.getBoundingBox());
   owner.setWorldTransform(MatrixF(owner.getTransform()));
   // Clearing also resets the base transform, so updateClipTransform has to come after it.
   mClipList.clear();
   mClipList.setPlanes(mPolyhedron.planes);
   updateClipTransform(owner);
}

void PolyhedronRegion::updateClipTransform(const SceneObject& owner)
{
   const Point3F& s = owner.getScale();
   // A zero scale axis keeps that axis as it is rather than dividing by zero.
   const auto inverse = [](float v) { return v != 0.0f ? 1.0f / v : 1.0f; };
   // Takes a world point into the owner's space and then divides by the scale, which is where the
   // planes are defined. With x scale 2, a point 3 units along the owner's x axis ends at 1.5.
   MatrixF base;
   base.scale(Point3F(inverse(s.x), inverse(s.y), inverse(s.z)));
   base.mul(owner.getWorldTransform());
   mClipList.setBaseTransform(base);
}

void PolyhedronRegion::buildConvex(const SceneObject& owner, const Box3F& queryBox, ConvexWorkingList& list)
{
   Box3F local = queryBox;
   owner.getWorldTransform().mul(local);
   const Point3F& s = owner.getScale();
   for (int i = 0; i < 3; ++i) {
      if (s[i] == 0.0f)
         continue;
      local.minExtents[i] /= s[i];
      local.maxExtents[i] /= s[i];
      // A negative scale turns the interval round: -1..3 divided by -2 gives 0.5..-1.5, which is
      // swapped to -1.5..0.5.
      if (local.minExtents[i] > local.maxExtents[i])
         std::swap(local.minExtents[i], local.maxExtents[i]);
   }
   const Box3F& objBox = owner.getObjBox();
   if (!objBox.isOverlapped(local))
      return;
   // An owner appears at most once in a list, so repeating a query on the same list adds nothing.
   if (std::any_of(list.begin(), list.end(), [&](const BoxConvex* c) { return c->object == &owner; }))
      return;
   auto convex = std::make_unique<BoxConvex>();
   convex->object = &owner;
   convex->center = objBox.getCenter();
   convex->halfExtents = objBox.getExtents() * 0.5f;
   // The list only borrows the pointer, while mConvexes owns the convex and must keep it for as
   // long as the list is used. Moving the unique_ptr does not change the convex's address.
   list.push_back(convex.get());
   mConvexes.push_back(std::move(convex));
}

void PolyhedronRegion::writeShape(const SceneObject& owner, BitStream* stream) const
{
   // readShape reads in this same order: transform, scale, polyhedron. The two must change
   // together.
   stream->writeAffineTransform(owner.getTransform());
   stream->writePoint3F(owner.getScale());
   mPolyhedron.write(stream);
}

bool PolyhedronRegion::readShape(SceneObject& owner, BitStream* stream)
{
   MatrixF transform;
   stream->readAffineTransform(&transform);
   Point3F scale;
   stream->readPoint3F(&scale);
   // Everything is read into locals first, so a failed packet leaves the owner and the region as
   // they were.
   TriggerPolyhedron polyhedron;
   if (!polyhedron.read(stream) || !stream->isValid()) {
      // The connection reports a failed stream as this class's invalid packet.
      stream->setError();
      return false;
   }
   setPolyhedron(owner, polyhedron);
   owner.setObjectScale(scale);
   owner.setWorldTransform(transform);
   return true;
}

void renderPolyhedron(const SceneObject& object, const TriggerPolyhedron& polyhedron, const ColorF& colour)
{
   using Device = Physics::PhysicsDebugDevice;
   Device& d = Physics::debugDevice();
   MatrixF m = object.getRenderTransform();
   // The scale is multiplied in here so that the polyhedron's unscaled points are drawn at the
   // object's size.
   m.scale(object.getScale());
   d.pushState();
   d.setTextureMode(Device::kUntextured);
   d.setCullMode(Device::kCullNone);
   d.setFillMode(Device::kFillLines);
   d.pushMatrix(Device::kWorldMatrixStack);
   d.multMatrix(Device::kWorldMatrixStack, m);
   d.begin();
   d.color4f(colour.red, colour.green, colour.blue, colour.alpha);
   const std::size_t count = polyhedron.points.size();
   for (const TriggerPolyhedron::Edge& e : polyhedron.edges) {
      if (e.vertex[0] >= count || e.vertex[1] >= count)
         continue; // an edge of a bad update names no point
      const Point3F& a = polyhedron.points[e.vertex[0]];
      const Point3F& b = polyhedron.points[e.vertex[1]];
      // A line as a degenerate triangle in line mode.
      d.vertex3f(a.x, a.y, a.z);
      d.vertex3f(b.x, b.y, b.z);
      d.vertex3f(b.x, b.y, b.z);
   }
   d.end();
   d.popMatrix(Device::kWorldMatrixStack);
   d.popState();
}
