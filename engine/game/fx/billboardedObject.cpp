/*
 * Carries a placed shape from its editable fields to the screen. A field change sets FieldsMask,
 * packUpdate then sends all the fields as one block, and unpackUpdate applies them on the ghost
 * and reloads the shape. For drawing, prepRenderImage queues one image and renderObject later
 * draws the instance in the pass that image names. Without a loaded instance the image is still
 * queued, but nothing is drawn.
 */
#include "game/fx/billboardedObject.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "core/resourceFacade.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/shader/lightManager.h"
#include "game/fx/fxNet.h"
#include "net/bitStream.h"
#include "sim/sceneGraphSeam.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

IMPLEMENT_CO_NETOBJECT_V1(BillboardedObject);

BillboardedObject::BillboardedObject()
{
   addTypeMask(kStaticShapeTypeBit);
   setCollisionCategory(kCategoryBit);
   setGhostable(true);
   setScopeAlways(true);
   mShapeName = StringTable::insert("");
}

BillboardedObject::~BillboardedObject() = default;

void BillboardedObject::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("billboard");
   addField("shapeName", TypeFilename, FieldOf(BillboardedObject, mShapeName), "Shape to draw.");
   addField("clampX", TypeBool, FieldOf(BillboardedObject, mClampX), "Carried; the drawing does not use it.");
   addField("clampY", TypeBool, FieldOf(BillboardedObject, mClampY), "Carried; the drawing does not use it.");
   addField("clampZ", TypeBool, FieldOf(BillboardedObject, mClampZ), "Carried; the drawing does not use it.");
   addField("translucent", TypeBool, FieldOf(BillboardedObject, mTranslucent), "Draw in the translucent pass.");
   endGroup("billboard");
}

bool BillboardedObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A box two units wide that serves until loadShape finds real bounds; here only ghosts load the
   // shape.
   setObjectBox(Box3F(-1, -1, -1, 1, 1, 1));
   updateWorldBox();
   if (isGhost())
      loadShape();
   // Comes after the shape has loaded, so a ghost enters the scene with its final box.
   enterScene();
   return true;
}

void BillboardedObject::onRemove()
{
   // Leaves the scene first, while the instance still exists.
   leaveScene();
   mShapeInstance.reset();
   Parent::onRemove();
}

void BillboardedObject::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   // One bit covers all fields, so changing any of them sends the whole block again.
   setMaskBits(FieldsMask);
}

void BillboardedObject::loadShape()
{
   mShapeInstance.reset();
   if (!mShapeName || !mShapeName[0])
      return;
   // The cast also gives null for a resource of another type, which then counts as no shape.
   auto* shape = dynamic_cast<TSShape*>(ResourceFacade::load(mShapeName));
   if (!shape)
      return;
   mShapeInstance = std::make_unique<TSShapeInstance>(shape, true);
   mShapeInstance->cloneMaterialList();
   Box3F box;
   shape->computeDetailBounds(0, box);
   // Invalid bounds leave the earlier object box in place.
   if (box.isValidBox())
      setObjectBox(box);
   updateWorldBox();
}

std::uint32_t BillboardedObject::packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream)
{
   Parent::packUpdate(conn, mask, stream);
   // The flag is written even when no block follows, because unpackUpdate always reads it. The
   // order and types of the writes below must match the reads there.
   if (stream->writeFlag((mask & FieldsMask) != 0)) {
      stream->writeAffineTransform(getTransform());
      FxNet::writePoint(stream, getScale());
      // The limit of 255 characters fits the reader's 256-byte buffer with its terminator.
      stream->writeString(mShapeName, 255);
      stream->writeFlag(mClampX);
      stream->writeFlag(mClampY);
      stream->writeFlag(mClampZ);
      stream->writeFlag(mTranslucent);
   }
   return 0;
}

void BillboardedObject::unpackUpdate(NetConnection* conn, BitStream* stream)
{
   Parent::unpackUpdate(conn, stream);
   if (!stream->readFlag())
      return;
   MatrixF transform;
   stream->readAffineTransform(&transform);
   Point3F scale = getScale();
   // When the scale cannot be read, the rest is still applied and the object keeps its present
   // scale.
   const bool scaleOk = FxNet::readPoint(stream, &scale);
   char name[256] = "";
   stream->readString(name, sizeof name);
   const bool clampX = stream->readFlag();
   const bool clampY = stream->readFlag();
   const bool clampZ = stream->readFlag();
   const bool translucent = stream->readFlag();
   // Everything is read into locals first, so a truncated stream changes none of these fields.
   if (!stream->isValid())
      return;
   mClampX = clampX;
   mClampY = clampY;
   mClampZ = clampZ;
   mTranslucent = translucent;
   setWorldTransform(transform);
   // renderObject draws with the render transform, so setting only the world transform would not
   // move the drawn shape here.
   setRenderTransform(transform);
   if (scaleOk)
      setObjectScale(scale);
   mShapeName = StringTable::insert(name);
   // Runs for every block received, even if the name is the same, and ends by updating the world
   // box.
   loadShape();
}

bool BillboardedObject::prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey)
{
   // Prevents a second image for the same pass. The queue is compared too, since another queue
   // with the same key still needs its own image.
   if (isLastState(stateKey) && mLastQueue == &queue)
      return false;
   // Recorded before the visibility test, so an object found out of view is not tested again for
   // this key and queue.
   setLastState(stateKey);
   mLastQueue = &queue;
   if (!queue.isObjectVisible(getWorldBox()))
      return false;
   SceneRenderImage image;
   image.object = this;
   image.isTranslucent = mTranslucent;
   queue.insertRenderImage(image);
   return false;
}

void BillboardedObject::renderObject(const SceneRenderImage& image)
{
   // Returns ahead of the push, which keeps matrix pushes and pops paired.
   if (!mShapeInstance)
      return;
   clientLightManager().selectObjectLights(getWorldSphere().center, getWorldSphere().radius, getCollisionCategory());
   gfxPushMatrix(kGfxWorld);
   gfxMultMatrix(kGfxWorld, &getRenderTransform());
   gfxScale(kGfxWorld, getScale().x, getScale().y, getScale().z);
   // These switches are static and shared by all shape instances. Exactly one is on during the
   // draw, and both are cleared afterwards so that later shapes draw in full.
   TSShapeInstance::smDrawTranslucentOnly = image.isTranslucent;
   TSShapeInstance::smDrawOpaqueOnly = !image.isTranslucent;
   mShapeInstance->render();
   TSShapeInstance::smDrawTranslucentOnly = false;
   TSShapeInstance::smDrawOpaqueOnly = false;
   gfxPopMatrix(kGfxWorld);
}
