/*
 * Keeps an object's placement, scene membership and physics shape in step. setWorldTransform is
 * the central step: it cleans the translation, refreshes the inverse and the bounds, then informs
 * the scene graph, the container, the render transform and last the physics shape. The position
 * and scale setters reuse that path, while setObjectBox refreshes the bounds and bins alone.
 * enterScene picks the client or server side by the ghost flag, and onSceneAdd and onSceneRemove
 * keep the graph pointer. The collision setters store their bits first and pass them to the shape
 * only once physics exists.
 */
#include "sim/sceneObject.h"

#include "console/console.h"
#include "console/mathTypes.h"
#include "physics/physicsWorld.h"
#include "sim/sceneContainer.h"
#include "sim/sceneGraphSeam.h"

#include <cmath>
#include <cstring>
#include <utility>

IMPLEMENT_CONOBJECT(SceneObject);

namespace {

// Reads only the 3x3 rotation part; the translation has already been through sanitizePosition when
// setWorldTransform asks.
bool isFiniteRotation(const MatrixF& m)
{
   for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col)
         if (!std::isfinite(m(row, col)))
            return false;
   return true;
}

} // namespace

SceneObject::SceneObject()
{
   // The class gives the sphere no default, so it is derived from the default world box: corners
   // at -0.5 and 0.5 give centre 0 and radius sqrt(0.75), about 0.866.
   mWorldSphere = SphereF(mWorldBox.getCenter(), (mWorldBox.maxExtents - mWorldBox.getCenter()).len());
}

SceneObject::~SceneObject()
{
   // Covers an object deleted while still in a scene. Derived parts are already gone here, so a
   // graph that calls back into onSceneRemove reaches this class's version, not an override.
   if (mContainer)
      mContainer->removeObject(this);
   if (mSceneGraph)
      mSceneGraph->removeObjectFromScene(this);
   // Released whatever mPhysicsEnabled says: nothing may keep naming a dead owner.
   if (mPhysicsRegistered)
      Physics::unregisterPhysicsObject(this);
   mGeomShape.destroy();
   mPhysicsCreated = false;
}

void SceneObject::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Transform");
   // Position and rotation are two views of one matrix, told apart by their field type. Writing
   // either leaves the inverse and the boxes as they were until setWorldTransform runs.
   addField("position", TypeMatrixPosition, FieldOf(SceneObject, mObjToWorld), "Where the object stands.");
   addField("rotation", TypeMatrixRotation, FieldOf(SceneObject, mObjToWorld), "Axis and angle in degrees.");
   addField("scale", TypePoint3F, FieldOf(SceneObject, mObjScale), "Scale of the object box.");
   endGroup("Transform");
}

bool SceneObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The copy keeps the argument from aliasing mObjToWorld, which setWorldTransform overwrites and
   // then sanitises.
   setWorldTransform(MatrixF(mObjToWorld));
   return true;
}

void SceneObject::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   if (fieldName && std::strcmp(fieldName, "position") == 0)
      sanitizePosition(mObjToWorld);
}

void SceneObject::onInspectApplied()
{
   Parent::onInspectApplied();
   if (isServerObject()) {
      setWorldTransform(MatrixF(mObjToWorld));
      // Stores the scale over itself, but this is the call that runs the scale hooks, resizes the
      // physics shape and sets kScaleMask.
      setObjectScale(Point3F(mObjScale));
   }
}

//------------------------------------------------------------------------------ placement

void SceneObject::sanitizePosition(MatrixF& transform)
{
   Point3F p = transform.getPosition();
   // Written as a negated in-range test because NaN fails every comparison and would slip past a
   // test for too large or too small. Coordinates are judged one by one: (6000, 20, NaN) becomes
   // (0, 20, 0).
   for (int i = 0; i < 3; ++i)
      if (!(p[i] > -kPositionLimit && p[i] < kPositionLimit))
         p[i] = 0.0f;
   transform.setPosition(p);
}

Box3F SceneObject::transformedBox(const Box3F& objBox, const Point3F& scale, const MatrixF& transform)
{
   // Scale is applied in object space, before rotation. A scale of -2 turns the x range -0.5..0.5
   // into 1..-1, which the swap below puts back in order as -1..1 before the matrix is applied.
   Box3F box(Point3F(objBox.minExtents.x * scale.x, objBox.minExtents.y * scale.y, objBox.minExtents.z * scale.z),
             Point3F(objBox.maxExtents.x * scale.x, objBox.maxExtents.y * scale.y, objBox.maxExtents.z * scale.z));
   // A negative scale swaps the corners.
   for (int i = 0; i < 3; ++i)
      if (box.minExtents[i] > box.maxExtents[i])
         std::swap(box.minExtents[i], box.maxExtents[i]);
   transform.mul(box);
   return box;
}

// Changes the bounds only; setWorldTransform and setObjectBox follow it with checkBins so that the
// container's bins match. The sphere encloses the box, so its radius is half the box diagonal.
void SceneObject::updateWorldBox()
{
   mWorldBox = transformedBox(mObjBox, mObjScale, mObjToWorld);
   const Point3F centre = mWorldBox.getCenter();
   mWorldSphere = SphereF(centre, (mWorldBox.maxExtents - centre).len());
}

void SceneObject::setWorldTransform(const MatrixF& transform)
{
   mObjToWorld = transform;
   // Cleaned before the inverse is taken, so that both matrices describe the same place.
   sanitizePosition(mObjToWorld);
   mWorldToObj = mObjToWorld;
   mWorldToObj.affineInverse();
   updateWorldBox();
   // The graph and the container are handed only the object, so its matrices and boxes must be
   // current before these calls.
   if (mSceneGraph)
      mSceneGraph->zoneObject(this);
   if (mContainer)
      mContainer->checkBins(this);
   if (isGhost())
      mTransformChanged = true;
   // Snaps the drawn pose to the new one; an interpolated pose has to be set after this call or it
   // is overwritten.
   setRenderTransform(mObjToWorld);
   if (mPhysicsEnabled && mPhysicsCreated) {
      // Only the translation is sanitised; a pose ODE cannot take keeps the last good one.
      if (isFiniteRotation(mObjToWorld))
         syncPhysicsTransform();
      else
         Con::printWarning("%s (%d): rotation is not finite; its physics stays where it was.", getClassName(),
                           int(getId()));
   }
}

void SceneObject::setRenderTransform(const MatrixF& transform)
{
   // Leaves the world box, the bins and the physics alone, so the drawn pose may differ from the
   // simulated one. The matrix is taken as given, without sanitizePosition.
   mRenderObjToWorld = transform;
   mRenderWorldToObj = transform;
   mRenderWorldToObj.affineInverse();
   mRenderWorldBox = transformedBox(mObjBox, mObjScale, mRenderObjToWorld);
}

void SceneObject::setObjectScale(const Point3F& scale)
{
   // Must be stored before the transform is re-applied, because updateWorldBox reads mObjScale.
   mObjScale = scale;
   setWorldTransform(MatrixF(mObjToWorld));
   onScaleChanged();
   if (mPhysicsEnabled && mPhysicsCreated)
      onPhysicsScaleChanged();
   if (isServerObject())
      setMaskBits(kScaleMask);
}

void SceneObject::setWorldPosition(const Point3F& position)
{
   MatrixF m = mObjToWorld;
   m.setPosition(position);
   // Going through the virtual call lets overrides, zones, bins and physics follow the move.
   setWorldTransform(m);
}

void SceneObject::setObjectBox(const Box3F& box)
{
   // The matrices do not change, so the scene graph and the physics shape are not called here.
   mObjBox = box;
   updateWorldBox();
   mRenderWorldBox = transformedBox(mObjBox, mObjScale, mRenderObjToWorld);
   if (mContainer)
      mContainer->checkBins(this);
}

void SceneObject::setGlobalBounds(bool on)
{
   if (mGlobalBounds == on)
      return;
   mGlobalBounds = on;
   // The local pointer keeps the re-add independent of what removeObject does to mContainer. The
   // flag is already changed, so addObject files the object by its new value.
   if (SceneContainer* c = mContainer) {
      c->removeObject(this);
      c->addObject(this);
   }
}

//------------------------------------------------------------------------------ scene

void SceneObject::enterScene()
{
   SceneContainer& container = isGhost() ? SceneContainers::client() : SceneContainers::server();
   SceneGraphSeam& graph = isGhost() ? SceneGraphs::client() : SceneGraphs::server();
   // Each step tests its own state, so a repeated call skips whatever is already in place.
   if (!mContainer)
      container.addObject(this);
   if (!mSceneGraph)
      graph.addObjectToScene(this);
   if (mPhysicsEnabled && !mPhysicsCreated)
      createPhysics();
}

void SceneObject::leaveScene()
{
   if (mSceneGraph) {
      mSceneGraph->removeObjectFromScene(this);
      // Cleared only after the graph's call, since onSceneRemove needs the pointer to give up the
      // zones.
      mSceneGraph = nullptr;
   }
   if (mContainer)
      mContainer->removeObject(this);
   if (mPhysicsEnabled && mPhysicsCreated)
      destroyPhysics();
}

bool SceneObject::castRay(const Point3F&, const Point3F&, SceneRayHit*)
{
   return false;
}

bool SceneObject::buildPolyList(ScenePolyList*, const Box3F&, const SphereF&)
{
   return false;
}

bool SceneObject::onSceneAdd(SceneGraphSeam* graph)
{
   mSceneGraph = graph;
   graph->zoneInsert(this);
   return true;
}

bool SceneObject::onSceneRemove()
{
   // A second call finds no graph, skips the zones and still answers true.
   if (mSceneGraph)
      mSceneGraph->zoneRemove(this);
   mSceneGraph = nullptr;
   return true;
}

bool SceneObject::prepRenderImage(SceneRenderQueue&, std::uint32_t)
{
   return false;
}

bool SceneObject::prepSpecialRenderImage(SceneRenderQueue&, LightRecord*)
{
   return false;
}

void SceneObject::renderObject(const SceneRenderImage&) {}

void SceneObject::applyHidden(bool hidden)
{
   mHidden = hidden;
   // A ghost only stores the flag; the dirty bit and the context list are the server object's
   // concern.
   if (isGhost())
      return;
   setMaskBits(kHiddenMask);
   // Context holders leave the global list while hidden (only registered objects are on it).
   if (hasContexts() && isProperlyAdded())
      onContextHolderHidden(hidden);
}

//------------------------------------------------------------------------------ physics

void SceneObject::setCollisionCategory(std::uint32_t bits)
{
   mCollisionCategory = bits;
   if (mPhysicsEnabled && mPhysicsCreated)
      applyCollisionCategory();
}

void SceneObject::addCollisionCategory(std::uint32_t bits)
{
   // Uses the virtual setter, so an override of setCollisionCategory sees the change too. With 0x5
   // held, adding 0x2 stores 0x7, and removing 0x4 then leaves 0x3.
   setCollisionCategory(mCollisionCategory | bits);
}

void SceneObject::removeCollisionCategory(std::uint32_t bits)
{
   setCollisionCategory(mCollisionCategory & ~bits);
}

void SceneObject::setCollisionMask(std::uint32_t bits)
{
   mCollisionMask = bits;
   if (mPhysicsEnabled && mPhysicsCreated)
      applyCollisionMask();
}

void SceneObject::addCollisionMask(std::uint32_t bits)
{
   setCollisionMask(mCollisionMask | bits);
}

void SceneObject::removeCollisionMask(std::uint32_t bits)
{
   setCollisionMask(mCollisionMask & ~bits);
}

void SceneObject::createPhysics()
{
   // Returns before mPhysicsCreated is set, so for a ghost the later pose, scale and collision
   // updates are skipped as well.
   if (isGhost())
      return;
   mGeomShape.create(this, OdeGeomShape::Box);
   mPhysicsCreated = true;
}

void SceneObject::destroyPhysics()
{
   mGeomShape.destroy();
   // Lets the next enterScene build the shape again.
   mPhysicsCreated = false;
}

void SceneObject::syncPhysicsTransform()
{
   // No pose is passed, so mObjToWorld must hold the new one first, as in setWorldTransform.
   mGeomShape.syncTransform();
}

void SceneObject::onPhysicsScaleChanged()
{
   mGeomShape.applyScale();
}

void SceneObject::applyCollisionCategory()
{
   mGeomShape.applyCategory();
}

void SceneObject::applyCollisionMask()
{
   mGeomShape.applyMask();
}

void SceneObject::renderPhysicsShape(const ColorF& colour, bool fill, const ColorF& fillColour)
{
   if (!isGhost())
      return;
   // Ghosts build no shape of their own, so the server object's is drawn. A null or differently
   // typed server object makes the cast null, and nothing is drawn.
   if (const auto* server = dynamic_cast<const SceneObject*>(getServerObject()))
      server->mGeomShape.renderDebug(colour, fill, fillColour);
}

Point3F& SceneObject::getCombatProxyPosition(Point3F& out, bool)
{
   out = mObjToWorld.getPosition();
   return out;
}
