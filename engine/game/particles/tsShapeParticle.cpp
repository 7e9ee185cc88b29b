/*
 * The data block loads one shape and keeps a reference to it; a spawned particle builds its own
 * instance from that shape, and render draws the instance at the particle's current place, size
 * and turn. loadResources therefore has to run before the first spawn, since a particle spawned
 * without a shape stays undrawn until it is spawned again. Drawing goes through static flags of
 * TSShapeInstance and the world matrix stack, and render puts both back.
 */
#include "game/particles/tsShapeParticle.h"

#include "console/consoleTypes.h"
#include "core/refCountedObj.h"
#include "core/resourceManager.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/shader/lightManager.h"
#include "game/fx/fxNet.h"
#include "net/bitStream.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <numbers>

IMPLEMENT_CO_DATABLOCK_V1(TSShapeParticleDataBlock);

namespace {

// rotation is kept in degrees for this kind: 90 becomes about 1.571 radians in drawTransform.
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

} // namespace

//------------------------------------------------------------------------------ data block

TSShapeParticleDataBlock::TSShapeParticleDataBlock()
{
   shapeName = StringTable::insert("");
}

TSShapeParticleDataBlock::~TSShapeParticleDataBlock()
{
   releaseShape();
}

void TSShapeParticleDataBlock::releaseShape()
{
   // The pointer is cleared after the release, so a second call does nothing.
   if (mShape)
      RefCountedObj::release(mShape);
   mShape = nullptr;
}

void TSShapeParticleDataBlock::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Shape");
   addField("shapeName", TypeString, FieldOf(TSShapeParticleDataBlock, shapeName), "Shape drawn at each particle.");
   endGroup("Shape");
}

bool TSShapeParticleDataBlock::loadResources(char errorBuffer[256])
{
   if (!Parent::loadResources(errorBuffer))
      return false;
   if (!shapeName || !shapeName[0])
      return true;
   auto* shape = dynamic_cast<TSShape*>(ResourceMgr::getShared()->load(shapeName));
   // Loading the same shape again keeps the one reference already held. A failed load, or a
   // resource that is not a TSShape, leaves an earlier shape in place.
   if (shape && shape != mShape) {
      releaseShape();
      mShape = RefCountedObj::retain(shape);
   }
   return true; // a missing shape only leaves the particles undrawn
}

void TSShapeParticleDataBlock::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->writeString(shapeName, 255);
}

void TSShapeParticleDataBlock::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   shapeName = FxNet::readName(stream);
}

NewParticle* TSShapeParticleDataBlock::allocateParticle(NewParticleEmitter* emitter)
{
   return mPool.allocate(emitter);
}

void TSShapeParticleDataBlock::releaseParticle(NewParticle* particle)
{
   mPool.release(particle);
}

//------------------------------------------------------------------------------ particle

TSShapeParticle::TSShapeParticle() = default;
TSShapeParticle::~TSShapeParticle() = default;

void TSShapeParticle::spawn(const MatrixF& m, const Point3F& v, NewParticleDataBlock* block, SimSet* group)
{
   Parent::spawn(m, v, block, group);
   mShapeData = static_cast<TSShapeParticleDataBlock*>(block);
   // The instance of the previous spawn goes first, so a data block without a shape gives an
   // undrawn particle rather than one showing its old shape.
   mShapeInstance.reset();
   if (TSShape* shape = mShapeData->getShape()) {
      mShapeInstance = std::make_unique<TSShapeInstance>(shape, true);
      mShapeInstance->cloneMaterialList();
   }
}

MatrixF TSShapeParticle::drawTransform() const
{
   return MatrixF::fromTranslation(getPosition()) * MatrixF::fromScale(Point3F(getSizeX(), getSizeY(), getSizeZ())) *
          MatrixF::fromAxisAngle(dataBlock->rotationAxis, rotation * kDegToRad);
}

void TSShapeParticle::render(const SceneState*, const MatrixF&)
{
   // Returns before the lights, flags or matrix stack are touched, so an undrawn particle changes
   // no render state.
   if (!mShapeInstance)
      return;
   const float radius = mShapeInstance->getShape()->bounds.maxExtents.len();
   clientLightManager().selectLights(getPosition(), radius, kLightMask);
   gfxPushMatrix(kGfxWorld);
   const bool translucent = dataBlock->hasTransparency;
   // Exactly one of the two static flags is set for this draw, by hasTransparency. Both are
   // cleared afterwards because they are shared: left set, they would filter the next shape drawn.
   TSShapeInstance::smDrawTranslucentOnly = translucent;
   TSShapeInstance::smDrawOpaqueOnly = !translucent;
   const MatrixF placed = drawTransform();
   gfxMultMatrix(kGfxWorld, &placed);
   mShapeInstance->render();
   TSShapeInstance::smDrawTranslucentOnly = false;
   TSShapeInstance::smDrawOpaqueOnly = false;
   gfxPopMatrix(kGfxWorld);
}
