/*
 * Spreads new particles over a flat rectangle or disc around the emitter. The emitter must be
 * bound to its data block before it is registered, because onAdd looks the block up again by the
 * id that binding saved. Both add methods then allocate a particle, place it with spawnPoint,
 * spawn it and push it onto the emitter.
 */
#include "game/particles/planarParticleEmitter.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "math/mRandom.h"
#include "net/bitStream.h"

#include <cmath>
#include <numbers>

IMPLEMENT_CO_DATABLOCK_V1(PlanarParticleEmitterDataBlock);
IMPLEMENT_CONOBJECT(PlanarParticleEmitter);
ConsoleDataBlockType(TypePlanarParticleEmitterDataBlockPtr, PlanarParticleEmitterDataBlock)

void PlanarParticleEmitterDataBlock::initPersistFields()
{
   Parent::initPersistFields();
   addField("extentX", TypeF32, FieldOf(PlanarParticleEmitterDataBlock, extentX),
            "Width of the rectangle, or the disc's radius.");
   addField("extentY", TypeF32, FieldOf(PlanarParticleEmitterDataBlock, extentY), "Depth of the rectangle.");
   addField("isCircular", TypeBool, FieldOf(PlanarParticleEmitterDataBlock, isCircular),
            "Spawn over a disc instead of a rectangle.");
}

void PlanarParticleEmitterDataBlock::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->write(extentX);
   stream->write(extentY);
   stream->writeFlag(isCircular);
}

// Reads in the exact order packData writes, parent first; a field added on one side only would
// shift the reads after it.
void PlanarParticleEmitterDataBlock::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->read(&extentX);
   stream->read(&extentY);
   isCircular = stream->readFlag();
}

NewParticleEmitter* PlanarParticleEmitterDataBlock::createEmitter()
{
   return new PlanarParticleEmitter;
}

void PlanarParticleEmitter::bindDataBlock(NewParticleEmitterDataBlock* dataBlock)
{
   // A data block of another kind gives null here while its id is still kept, so onAdd repeats the
   // cast and refuses the emitter.
   mPlanar = dynamic_cast<PlanarParticleEmitterDataBlock*>(dataBlock);
   mPlanarId = dataBlock ? dataBlock->getId() : 0;
   Parent::bindDataBlock(dataBlock);
}

bool PlanarParticleEmitter::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mPlanar = dynamic_cast<PlanarParticleEmitterDataBlock*>(Sim::findObjectById(mPlanarId));
   if (!mPlanar) {
      Con::printError("Planar Particle Emitter Data missing!");
      return false;
   }
   SimGroup* cleanup = nullptr;
   if (Sim::findObject("MissionCleanup", cleanup))
      cleanup->addObject(this);
   return true;
}

Point3F PlanarParticleEmitter::spawnPoint() const
{
   const PlanarParticleEmitterDataBlock* db = mPlanar;
   if (!db)
      return Point3F(0, 0, 0);
   MRandomLCG& random = MRandomLCG::shared();
   const Point3F& scale = getScale();
   if (db->isCircular) {
      // The radius is drawn evenly, so about half the particles start on the inner quarter of the
      // area. Only extentX and scale.x count for a disc.
      const float r = random.randF() * db->extentX * scale.x;
      const float azimuth = random.randF() * 2.0f * std::numbers::pi_v<float>;
      return Point3F(std::cos(azimuth) * r, std::sin(azimuth) * r, 0.0f);
   }
   // The rectangle is centred on the emitter: extentX 4 at scale 1 spans -2 to 2, and a draw of
   // 0.75 gives (1.5 - 1) * 4 / 2 = 1.
   const float x = (2.0f * random.randF() - 1.0f) * db->extentX / 2.0f * scale.x;
   const float y = (2.0f * random.randF() - 1.0f) * db->extentY / 2.0f * scale.y;
   return Point3F(x, y, 0.0f);
}

NewParticle** PlanarParticleEmitter::addParticle(const MatrixF& transform, const Point3F& inheritedVelocity,
                                                 NewParticleDataBlock* block, SimSet* group)
{
   NewParticle* p = block->allocateParticle(this);
   if (!p)
      return nullptr;
   // Only the position is replaced, so the particle keeps the rotation of the given transform.
   MatrixF placed = transform;
   placed.setPosition(transform.transformPoint(spawnPoint()));
   p->spawn(placed, inheritedVelocity, block, group);
   return pushParticle(p, block, false);
}

NewParticle** PlanarParticleEmitter::addLocalParticle(NewParticleDataBlock* block, SimSet* group)
{
   NewParticle* p = block->allocateParticle(this);
   if (!p)
      return nullptr;
   // The start point stays in emitter space; the emitter's transform is left to drawing, so the
   // particle follows the emitter.
   MatrixF placed;
   placed.setPosition(spawnPoint());
   p->spawn(placed, Point3F(0, 0, 0), block, group);
   return pushParticle(p, block, true);
}
