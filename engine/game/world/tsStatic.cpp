// TSStatic: registration, the ghost update, the mesh shape in the physics world, rendering.
#include "game/world/tsStatic.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/stringTable.h"
#include "core/resourceManager.h"
#include "dgl/device/gfxDevice.h"
#include "net/bitStream.h"
#include "physics/physicsDebugDraw.h"
#include "physics/physicsWorld.h"
#include "sim/sceneGraphSeam.h"
#include "ts/tsCollisionMeshSource.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_CO_NETOBJECT_V1(TSStatic);

namespace {

// The longest name sent; the reader's buffer is one byte larger for the terminator.
constexpr std::uint32_t kShapeNameLength = 255;

// Maps 0..1 to 0..255, cutting off the fraction: 0.5 gives 127.5, sent as 127 and read back as
// about 0.498. NaN and infinities become 0 first, because clamp lets NaN through and converting
// that to an integer is undefined.
std::uint8_t colourByte(float value)
{
   return std::uint8_t(std::clamp(std::isfinite(value) ? value : 0.0f, 0.0f, 1.0f) * 255.0f);
}

} // namespace

TSStatic::TSStatic()
{
   setTypeMask(kStaticTypeMask);
   setGhostable(true);
   setScopeAlways(true);
   mShapeName = StringTable::insert("");
   mLightGroupName = StringTable::insert("");
}

// The mesh shape goes first: createPhysics built it on a bare pointer to mCollisionSource, which
// releaseShape destroys.
TSStatic::~TSStatic()
{
   mMeshShape.release();
   releaseShape();
}

void TSStatic::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Media");
   addField("shapeName", TypeFilename, FieldOf(TSStatic, mShapeName), "The .dts shape to load.");
   endGroup("Media");
   addGroup("Lighting");
   addField("receiveSunLight", TypeBool, FieldOf(TSStatic, mReceiveSunLight), "Lit by the sun.");
   addField("receiveLMLighting", TypeBool, FieldOf(TSStatic, mReceiveLMLighting), "Lit by the light map.");
   addField("useAdaptiveSelfIllumination", TypeBool, FieldOf(TSStatic, mUseAdaptiveSelfIllumination),
            "Self-illumination follows the light.");
   addField("useCustomAmbientLighting", TypeBool, FieldOf(TSStatic, mUseCustomAmbientLighting),
            "Uses customAmbientLighting.");
   addField("customAmbientSelfIllumination", TypeBool, FieldOf(TSStatic, mCustomAmbientSelfIllumination),
            "The custom ambient light is self-illumination.");
   addField("customAmbientLighting", TypeColorF, FieldOf(TSStatic, mCustomAmbientLighting), "Custom ambient light.");
   addField("lightGroupName", TypeString, FieldOf(TSStatic, mLightGroupName), "Light groups, separated by ';'.");
   endGroup("Lighting");
}

// The collision source and the instance were made from mShape, so they go before its reference is
// given up. Clearing the pointer lets onRemove and the destructor both call this while the
// reference is released once.
void TSStatic::releaseShape()
{
   mCollisionSource.reset();
   mShapeInstance.reset();
   if (mShape) {
      RefCountedObj::release(mShape);
      mShape = nullptr;
   }
}

bool TSStatic::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (!mShapeName || !*mShapeName) {
      Con::printError("TSStatic::onAdd: no shape name!");
      return false;
   }
   // The cast is null both when loading fails and when the resource is of another kind, so one
   // test covers the two.
   auto* shape = dynamic_cast<TSShape*>(ResourceMgr::getShared()->load(mShapeName));
   if (!shape) {
      Con::printError("TSStatic::onAdd: unable to load shape: %s", mShapeName);
      return false;
   }
   releaseShape();
   // This reference keeps the shape alive for the instance and the collision source below;
   // releaseShape gives it back.
   mShape = RefCountedObj::retain(shape);
   // The world box is derived from the object box, so this comes before updateWorldBox, and both
   // come before the scene gets the object.
   setObjectBox(mShape->bounds);
   updateWorldBox();
   setRenderTransform(mObjToWorld);
   mShapeInstance = std::make_unique<TSShapeInstance>(mShape, isClientObject());
   mCollisionSource = std::make_unique<TSCollisionMeshSource>(*mShape);
   enterScene();
   return true;
}

void TSStatic::onRemove()
{
   // Out of the scene before the shape goes, so the scene holds no object whose instance is
   // already gone.
   leaveScene();
   releaseShape();
   Parent::onRemove();
}

void TSStatic::onInspectApplied()
{
   Parent::onInspectApplied();
   // The inspector writes fields directly, without setting mask bits, so both groups are marked
   // here for the ghosts to receive them.
   if (isServerObject())
      setMaskBits(PlacementMask | LightingMask);
}

void TSStatic::setWorldTransform(const MatrixF& transform)
{
   Parent::setWorldTransform(transform);
   setRenderTransform(mObjToWorld);
   if (isServerObject())
      setMaskBits(PlacementMask);
}

//------------------------------------------------------------------------------ network

std::uint32_t TSStatic::packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream)
{
   const std::uint32_t retMask = Parent::packUpdate(conn, mask, stream);
   // Transform, scale and name go out whatever the mask says, and unpackUpdate reads them without
   // a flag. The lighting and hidden parts follow behind a flag of their own, so a change of order
   // here needs the same change there.
   for (int i = 0; i < 16; ++i)
      stream->write(mObjToWorld[i]);
   stream->writePoint3F(mObjScale);
   stream->writeString(mShapeName, kShapeNameLength);

   if (stream->writeFlag((mask & LightingMask) != 0)) {
      stream->writeFlag(mReceiveSunLight);
      stream->writeFlag(mUseAdaptiveSelfIllumination);
      stream->writeFlag(mUseCustomAmbientLighting);
      stream->writeFlag(mCustomAmbientSelfIllumination);
      stream->write(colourByte(mCustomAmbientLighting.red));
      stream->write(colourByte(mCustomAmbientLighting.green));
      stream->write(colourByte(mCustomAmbientLighting.blue));
      stream->write(colourByte(mCustomAmbientLighting.alpha));
      stream->writeFlag(mReceiveLMLighting);
      // Capped so the count written matches the ids that follow; lights past kMaxLightIds are not
      // sent.
      const std::uint32_t count = std::min<std::uint32_t>(std::uint32_t(mLightIds.size()), kMaxLightIds);
      stream->writeInt(count, kLightCountBits);
      for (std::uint32_t i = 0; i < count; ++i)
         stream->writeInt(mLightIds[i], kLightIdBits);
   }
   if (stream->writeFlag((mask & PlacementMask) != 0))
      stream->writeFlag(isHidden());
   return retMask;
}

void TSStatic::unpackUpdate(NetConnection* conn, BitStream* stream)
{
   Parent::unpackUpdate(conn, stream);
   MatrixF transform;
   for (int i = 0; i < 16; ++i)
      stream->read(&transform[i]);
   Point3F scale;
   stream->readPoint3F(&scale);
   char name[kShapeNameLength + 1] = {};
   stream->readString(name, sizeof name);
   // Nothing has been applied yet, so an update that ends early leaves placement and name as they
   // were.
   if (!stream->isValid())
      return;
   setObjectScale(scale);
   setWorldTransform(transform);
   mShapeName = StringTable::insert(name);

   if (stream->readFlag()) {
      mReceiveSunLight = stream->readFlag();
      mUseAdaptiveSelfIllumination = stream->readFlag();
      mUseCustomAmbientLighting = stream->readFlag();
      mCustomAmbientSelfIllumination = stream->readFlag();
      std::uint8_t rgba[4] = {};
      for (std::uint8_t& channel : rgba)
         stream->read(&channel);
      mCustomAmbientLighting = ColorF(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
      mReceiveLMLighting = stream->readFlag();
      const std::uint32_t count = stream->readInt(kLightCountBits);
      // The received list replaces the old one. The loop also tests the stream, so a damaged count
      // stops adding ids once the data has run out.
      mLightIds.clear();
      for (std::uint32_t i = 0; i < count && stream->isValid(); ++i)
         mLightIds.push_back(stream->readInt(kLightIdBits));
   }
   if (stream->readFlag()) {
      const bool hidden = stream->readFlag();
      // Applied only from a good stream, since a made-up flag could create or destroy physics.
      if (stream->isValid())
         applyHidden(hidden);
   }
}

// Passes the state to the ghosts and keeps the physics shape in step with it. mPhysicsCreated
// makes repeats harmless to the shape: hiding twice destroys it once, and showing an object that
// already has one builds nothing.
void TSStatic::applyHidden(bool hidden)
{
   Parent::applyHidden(hidden);
   if (isServerObject())
      setMaskBits(PlacementMask);
   if (!isProperlyAdded() || !mPhysicsEnabled)
      return;
   if (hidden && mPhysicsCreated)
      destroyPhysics();
   else if (!hidden && !mPhysicsCreated)
      createPhysics();
}

//------------------------------------------------------------------------------ physics

void TSStatic::createPhysics()
{
   // A ghost builds no mesh; it copies the category of its server object when one can be reached,
   // and mPhysicsCreated stays false.
   if (isGhost()) {
      if (auto* server = dynamic_cast<TSStatic*>(getServerObject()))
         setCollisionCategory(server->getCollisionCategory());
      return;
   }
   // The source exists once onAdd has loaded the shape. Before that the flag stays false, so a
   // later call can still build.
   if (!mCollisionSource)
      return;
   mMeshShape.build(this, mCollisionSource.get(), true, true);
   // Read after build, so the object carries the category of the mesh just made.
   setCollisionCategory(mMeshShape.getCategory());
   mPhysicsCreated = true;
}

void TSStatic::destroyPhysics()
{
   mMeshShape.release();
   // Cleared so that applyHidden can build the shape again when the object is shown.
   mPhysicsCreated = false;
}

void TSStatic::syncPhysicsTransform()
{
   mMeshShape.syncTransform();
}

void TSStatic::onPhysicsScaleChanged()
{
   const char* name = getName();
   // Reports and does nothing more: the collision mesh keeps its size while rendering uses the new
   // scale. The name may be null, which %s must not receive.
   Con::printError("%s had scale changed, ode collision shape doesn't support scale change.", name ? name : "");
}

void TSStatic::renderPhysicsShape(const ColorF& colour, bool fill, const ColorF& fillColour)
{
   // Draws the server object's mesh, because a ghost has none of its own. Without a server object
   // to reach, nothing is drawn.
   if (auto* server = dynamic_cast<TSStatic*>(getServerObject()))
      server->mMeshShape.renderDebug(colour, fill, fillColour);
}

//------------------------------------------------------------------------------ rendering

bool TSStatic::prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey)
{
   // The object is handled once for a given state key, so asking again with the same key queues no
   // second image.
   if (isLastState(stateKey))
      return false;
   setLastState(stateKey);
   if (isHidden() || !mShapeInstance)
      return false;
   const bool debugView = Physics::isCollisionRenderEnabled();
   // The debug view queues one opaque image even for a shape with no opaque parts, and leaves out
   // the translucent one, so the collision mesh is drawn once. Otherwise a shape with both kinds
   // gets two images.
   if (debugView || mShapeInstance->hasOpaqueObjects())
      queue.insertRenderImage({this, SceneRenderImage::Opaque});
   if (!debugView && mShapeInstance->hasTranslucentObjects()) {
      SceneRenderImage image{this, SceneRenderImage::Translucent};
      image.isTranslucent = true;
      queue.insertRenderImage(image);
   }
   return false;
}

void TSStatic::renderObject(const SceneRenderImage& image)
{
   const ColorF black(0.0f, 0.0f, 0.0f, 1.0f);
   if (Physics::isCollisionRenderEnabled()) {
      // Also skips a translucent image that was queued before the debug view was switched on.
      if (!image.isTranslucent)
         renderPhysicsShape(black, true, black);
      return;
   }
   if (!mShapeInstance)
      return;
   // The shape draws through the device's own world matrix, not the physics debug device's.
   gfxPushMatrix(kGfxWorld);
   gfxMultMatrix(kGfxWorld, &getRenderTransform());
   // The scale is handed over separately, next to the render transform already multiplied in. The
   // matrix pushed above must be popped on the way out, so a return added in between would leave
   // the stack unbalanced.
   mShapeInstance->render(&mObjScale);
   gfxPopMatrix(kGfxWorld);
}
