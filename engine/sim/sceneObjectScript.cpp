// The script methods of SceneObject: placement, axes, boxes and turning toward things.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "game/core/gameConnection.h"
#include "math/mQuat.h"
#include "physics/physicsWorld.h"
#include "platformSDL/platformStrings.h"
#include "sim/sceneObject.h"

#include <cmath>
#include <cstdio>

namespace {

// Vectors of this length or less are not normalised, which avoids dividing by a length near zero.
constexpr float kSmallestDirection = 0.0001f;
// World geometry: the surface bits of the physics world.
constexpr std::uint32_t kGroundMask = 0xff;
// The ground rays start this far to the other side of the point, so a surface exactly at the point
// is still crossed.
constexpr float kGroundStartAbove = 0.5f;
constexpr float kGroundReach = 6.0f;

const char* formatPoint(const Point3F& p)
{
   // %g keeps six significant digits, so 1234.567 reaches the script as 1234.57.
   char* buf = Con::getReturnBuffer(96);
   std::snprintf(buf, 96, "%g %g %g", double(p.x), double(p.y), double(p.z));
   return buf;
}

const char* formatBox(const Box3F& b)
{
   // A float printed by %g takes at most 12 characters, so six of them with spaces and terminator
   // need 78 bytes of the 192.
   char* buf = Con::getReturnBuffer(192);
   std::snprintf(buf, 192, "%g %g %g %g %g %g", double(b.minExtents.x), double(b.minExtents.y),
                 double(b.minExtents.z), double(b.maxExtents.x), double(b.maxExtents.y), double(b.maxExtents.z));
   return buf;
}

// Three numbers of a text; missing ones count as 0.
Point3F readPoint(const char* text)
{
   Point3F p(0.0f, 0.0f, 0.0f);
   scanString(text, "%g %g %g", &p.x, &p.y, &p.z);
   return p;
}

// The object's transform with as many of the seven values (position, axis, angle in
// radians) replaced as text gives. A zero axis stands for no rotation.
MatrixF readTransform(const SceneObject& object, const char* text)
{
   // Values missing from the text keep what is loaded here. "1 2 3" moves the object and keeps its
   // rotation, while "1 2 3 0 0 1 1.57" also sets about a quarter turn around z.
   Point3F position = object.getTransform().getPosition();
   AngAxisF aa(object.getTransform());
   scanString(text, "%g %g %g %g %g %g %g", &position.x, &position.y, &position.z, &aa.axis.x, &aa.axis.y,
              &aa.axis.z, &aa.angle);
   MatrixF m = aa.toMatrix();
   m.setPosition(position);
   return m;
}

// Keeps the object's position, turns its forward axis along direction, tells the ghosts.
void faceAlong(SceneObject& object, Point3F direction)
{
   if (direction.len() > kSmallestDirection)
      direction.normalize();
   // Built from the direction alone, so any earlier roll is dropped and the position has to be put
   // back afterwards.
   MatrixF m = MatrixF::fromForwardDirection(direction);
   m.setPosition(object.getTransform().getPosition());
   object.setWorldTransform(m);
   // SceneObject's setWorldTransform sets no dirty bit, so it is set here, and on server objects
   // only.
   if (object.isServerObject())
      object.setMaskBits(SceneObject::kScaleMask);
}

} // namespace

ConsoleMethod(SceneObject, getTransform, const char*, 2, 2, "() - position, rotation axis and angle (radians).")
{
   const MatrixF& m = object->getTransform();
   const Point3F p = m.getPosition();
   // The numbers come out in the order and units that setTransform reads, so a script can pass the
   // result back to it.
   AngAxisF aa(m);
   aa.axis.normalize();
   char* buf = Con::getReturnBuffer(224);
   std::snprintf(buf, 224, "%g %g %g %g %g %g %g", double(p.x), double(p.y), double(p.z), double(aa.axis.x),
                 double(aa.axis.y), double(aa.axis.z), double(aa.angle));
   return buf;
}

ConsoleMethod(SceneObject, getPosition, const char*, 2, 2, "() - the object's position.")
{
   return formatPoint(object->getTransform().getPosition());
}

ConsoleMethod(SceneObject, getForwardVector, const char*, 2, 2, "() - the object's y axis.")
{
   // The scale is held apart from the matrix, so it does not stretch this axis.
   return formatPoint(object->getTransform().getColumn(1));
}

ConsoleMethod(SceneObject, getUpVector, const char*, 2, 2, "() - the object's z axis.")
{
   return formatPoint(object->getTransform().getColumn(2));
}

ConsoleMethod(SceneObject, getXVector, const char*, 2, 2, "() - the object's x axis.")
{
   return formatPoint(object->getTransform().getColumn(0));
}

ConsoleMethod(SceneObject, setTransform, void, 3, 3, "(\"x y z ax ay az angle\") - places the object.")
{
   object->setWorldTransform(readTransform(*object, argv[2]));
}

ConsoleMethod(SceneObject, setTransformOnGround, void, 3, 3,
              "(\"x y z ax ay az angle\") - places the object on the surface just below or above.")
{
   MatrixF m = readTransform(*object, argv[2]);
   const Point3F p = m.getPosition();
   Physics::PhysicsRayHit hit;
   // Looks down first and tries upward only when that finds nothing. For a point at z = 10 the
   // first ray runs from 10.5 to 4 and the second from 9.5 to 16.
   const bool found =
       Physics::odeCastRay(hit, p + Point3F(0, 0, kGroundStartAbove), p - Point3F(0, 0, kGroundReach), kGroundMask,
                           nullptr) ||
       Physics::odeCastRay(hit, p - Point3F(0, 0, kGroundStartAbove), p + Point3F(0, 0, kGroundReach), kGroundMask,
                           nullptr);
   // Both rays are vertical, so in effect only the height changes. Without a hit the object goes
   // exactly where the text says.
   if (found)
      m.setPosition(hit.position);
   object->setWorldTransform(m);
}

ConsoleMethod(SceneObject, setPosition, void, 3, 3, "(\"x y z\") - moves the object, keeping its rotation.")
{
   // Unlike setTransform, missing numbers do not keep the old value: "5" moves the object to 5 0
   // 0.
   object->setWorldPosition(readPoint(argv[2]));
}

ConsoleMethod(SceneObject, getZRotation, const char*, 2, 2, "() - heading of the forward axis (radians).")
{
   // With x as the first argument the heading is 0 along +y and grows toward +x: a forward axis of
   // (1, 0, 0) gives 1.5708 and (0, -1, 0) gives 3.14159.
   const Point3F f = object->getTransform().getColumn(1);
   char* buf = Con::getReturnBuffer(32);
   std::snprintf(buf, 32, "%g", double(std::atan2(f.x, f.y)));
   return buf;
}

ConsoleMethod(SceneObject, getScale, const char*, 2, 2, "() - the object scale.")
{
   return formatPoint(object->getScale());
}

ConsoleMethod(SceneObject, setScale, void, 3, 3, "(\"x y z\") - scales the object.")
{
   // A uniform scale needs all three numbers, since "2" is read as 2 0 0.
   object->setObjectScale(readPoint(argv[2]));
}

ConsoleMethod(SceneObject, getWorldBox, const char*, 2, 2, "() - min x y z, max x y z.")
{
   return formatBox(object->getWorldBox());
}

ConsoleMethod(SceneObject, getWorldBoxCenter, const char*, 2, 2, "() - centre of the world box.")
{
   return formatPoint(object->getWorldBox().getCenter());
}

ConsoleMethod(SceneObject, getObjectBox, const char*, 2, 2, "() - min x y z, max x y z in object space.")
{
   // The scale is not included: after a scale of 2 the default box still reads -0.5 to 0.5, while
   // the world box of an unrotated object at the origin reads -1 to 1.
   return formatBox(object->getObjBox());
}

ConsoleMethod(SceneObject, orientTowardsObjectNoZ, void, 3, 3, "(object) - turns about z to face the object.")
{
   SceneObject* target = nullptr;
   // An id or name that finds no SceneObject leaves the object as it is.
   if (!Sim::findObject(argv[2], target))
      return;
   Point3F direction = target->getTransform().getPosition() - object->getTransform().getPosition();
   // Dropping the height difference keeps the object upright. From the origin, a target at (3, 4,
   // 10) gives (3, 4, 0), which faceAlong normalises to (0.6, 0.8, 0).
   direction.z = 0.0f;
   faceAlong(*object, direction);
}

ConsoleMethod(SceneObject, faceCameraIndirect, void, 2, 2, "() - faces back along the camera's view axis.")
{
   const GameConnection* connection = GameConnection::getConnectionToServer();
   MatrixF camera;
   if (!connection || !connection->getViewTransform(0.0f, &camera))
      return; // no view to face
   Point3F f = camera.getColumn(1);
   f.z = 0.0f;
   if (f.len() > kSmallestDirection)
      f.normalize();
   // Uses the view direction, not the camera's position, so objects turn the same way wherever
   // they stand: a camera looking along +y makes them face -y.
   faceAlong(*object, -f);
}
