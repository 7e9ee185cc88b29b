/*
 * Implements textured particles and the sprites built on them, from settings and network transfer
 * to the drawn quads. A sprite comes from its data block's pool, is set up by spawn, moved by
 * advance and drawn by render, and goes back to the same pool. advance keeps a drawn position
 * apart from the simulated one, so that forces can displace what is seen without changing the
 * particle's own motion. render only writes vertices: beginBatch must have set the texture and
 * blend mode first, and particles may share a batch only when their batch keys are equal.
 */
#include "game/particles/spriteParticle.h"

#include "console/consoleTypes.h"
#include "dgl/device/gfxDevice.h"
#include "game/particles/particleEmitter.h"
#include "game/particles/particleForce.h"
#include "math/mRandom.h"
#include "net/bitStream.h"
#include "sceneGraph/sceneState.h"

#include <cmath>
#include <cstdio>

IMPLEMENT_CO_DATABLOCK_V1(TextureParticleDataBlock);
IMPLEMENT_CO_DATABLOCK_V1(SpriteParticleDataBlock);

namespace {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kTiny = 0.0001f;

StringTableEntry defaultTexture()
{
   static const StringTableEntry name = StringTable::insert("korub/data/particles/glow");
   return name;
}

// The buffer holds the 255 characters packData allows plus the terminator. Interning the text
// gives a pointer that stays valid after the buffer is gone.
void readName(BitStream* stream, StringTableEntry& name)
{
   char text[256];
   stream->readString(text, sizeof text);
   name = StringTable::insert(text);
}

void emitVertex(const Point3F& p, const ColorI& c, float u, float v)
{
   gfxVertex3f(p.x, p.y, p.z);
   gfxColor4ub(c.red, c.green, c.blue, c.alpha);
   gfxTexCoord2f(u, v);
}

} // namespace

//------------------------------------------------------------------------------ texture kind

TextureParticleDataBlock::TextureParticleDataBlock()
{
   textureName[0] = defaultTexture();
   for (int i = 1; i < kTextures; ++i)
      textureName[i] = StringTable::insert("");
   hasTransparency = true;
   batchedRendering = true;
}

void TextureParticleDataBlock::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("textures");
   addField("textureName", TypeString, FieldOf(TextureParticleDataBlock, textureName), "Up to four textures.");
   addField("animateTexture", TypeBool, FieldOf(TextureParticleDataBlock, animateTexture), "Step through the textures.");
   addField("animationRate", TypeS32, FieldOf(TextureParticleDataBlock, animationRate), "Frames a second.");
   addField("randomTexture", TypeBool, FieldOf(TextureParticleDataBlock, randomTexture), "Start at a random texture.");
   endGroup("textures");
   addGroup("toggles");
   addField("inverseAlpha", TypeBool, FieldOf(TextureParticleDataBlock, inverseAlpha),
            "Alpha blending instead of additive.");
   endGroup("toggles");
}

// Releases each slot before loading it, so a repeated call starts afresh. A missing texture does
// not stop the loop: the others still load, the buffer keeps the last failure's message and the
// result is false.
bool TextureParticleDataBlock::loadResources(char errorBuffer[256])
{
   if (!Parent::loadResources(errorBuffer))
      return false;
   mTextureCount = 0;
   bool ok = true;
   for (int i = 0; i < kTextures; ++i) {
      mTextures[i].release();
      if (!textureName[i] || !textureName[i][0])
         continue;
      if (mTextures[i].initByName(textureName[i], MeshTexture, false)) {
         ++mTextureCount;
      } else {
         std::snprintf(errorBuffer, 256, "Missing particle texture: %s", textureName[i]);
         ok = false;
      }
   }
   return ok;
}

void TextureParticleDataBlock::packData(BitStream* stream)
{
   Parent::packData(stream);
   // These flags go out through write, not as writeFlag bits, and unpackData reads each into a
   // byte; both sides must change together.
   stream->write(animateTexture);
   stream->write(animationRate);
   stream->write(randomTexture);
   stream->write(inverseAlpha);
   for (StringTableEntry n : textureName)
      stream->writeString(n ? n : "", 255);
}

void TextureParticleDataBlock::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   std::uint8_t flag = 0;
   stream->read(&flag);
   animateTexture = flag != 0;
   stream->read(&animationRate);
   stream->read(&flag);
   randomTexture = flag != 0;
   stream->read(&flag);
   inverseAlpha = flag != 0;
   for (StringTableEntry& n : textureName)
      readName(stream, n);
}

void TextureParticle::spawn(const MatrixF& m, const Point3F& v, NewParticleDataBlock* block, SimSet* group)
{
   Parent::spawn(m, v, block, group);
   mTextureData = static_cast<TextureParticleDataBlock*>(block);
   mTextureIndex = 0;
   const std::uint32_t count = mTextureData->getTextureCount();
   // The count check keeps the modulo from dividing by zero when no texture loaded, and the
   // unsigned cast keeps the index from going negative.
   if (mTextureData->randomTexture && count > 0)
      mTextureIndex = std::uint32_t(MRandomLCG::shared().randI()) % count;
}

void TextureParticle::updateByType(float seconds)
{
   Parent::updateByType(seconds);
   const std::uint32_t count = mTextureData ? mTextureData->getTextureCount() : 0;
   if (mTextureData && mTextureData->animateTexture && count > 0) {
      // Age is in milliseconds and the frame wraps at the texture count: age 1300 at rate 10 is
      // frame 13, which with 4 textures is index 1. A negative rate stays at index 0, since a
      // negative frame must not be cast to unsigned.
      const double frame = std::trunc(double(age) * 0.001 * double(mTextureData->animationRate));
      mTextureIndex = frame > 0.0 ? std::uint32_t(std::fmod(frame, double(count))) : 0;
   }
}

// Inverting the handle for additive blending keeps two particles with the same texture but
// different blend modes out of one batch: handle 5 gives key 5 or 0xFFFFFFFA.
std::uint32_t TextureParticle::getBatchKey() const
{
   const GfxHandle handle = currentTexture();
   return mTextureData && mTextureData->inverseAlpha ? handle : ~handle;
}

void TextureParticle::beginBatch(std::uint32_t remaining)
{
   gfxSetBlendMode(mTextureData && mTextureData->inverseAlpha ? 1 : 2);
   gfxSetTextureMode(4);
   gfxSetTexture(currentTexture(), 0);
   // Reserves four vertices a particle, an upper bound because render may draw nothing. The cap
   // keeps the product within a signed 32-bit count: 0x1FFFFFFF * 4 is 0x7FFFFFFC.
   gfxBegin(kGfxQuads, kGfxFormatPCT, std::int32_t(std::min<std::uint32_t>(remaining, 0x1FFFFFFFu) * 4u));
}

void TextureParticle::endBatch()
{
   gfxEnd();
}

//------------------------------------------------------------------------------ sprites

SpriteParticleDataBlock::SpriteParticleDataBlock() = default;
SpriteParticleDataBlock::~SpriteParticleDataBlock() = default;

void SpriteParticleDataBlock::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("sprite toggles");
   addField("billboard", TypeBool, FieldOf(SpriteParticleDataBlock, billboard), "Face the camera.");
   endGroup("sprite toggles");
   addGroup("displacement");
   addField("allowDisplacement", TypeBool, FieldOf(SpriteParticleDataBlock, allowDisplacement),
            "Drift towards the force-displaced target.");
   addField("displacementVariance", TypeF32, FieldOf(SpriteParticleDataBlock, displacementVariance),
            "Random extra force amount.");
   addField("driftSpeed", TypeF32, FieldOf(SpriteParticleDataBlock, driftSpeed), "Units a second.");
   addField("useDriftColor", TypeBool, FieldOf(SpriteParticleDataBlock, useDriftColor), "Blend towards driftColor.");
   addField("maxSpeed", TypeF32, FieldOf(SpriteParticleDataBlock, maxSpeed), "Distance of the full drift colour.");
   addField("driftColor", TypeColorF, FieldOf(SpriteParticleDataBlock, driftColor), "Colour of a far drift.");
   endGroup("displacement");
}

void SpriteParticleDataBlock::packData(BitStream* stream)
{
   Parent::packData(stream);
   // billboard goes through write while the two flags below are single bits; unpackData mirrors
   // this mix.
   stream->write(billboard);
   stream->writeFlag(allowDisplacement);
   stream->write(displacementVariance);
   stream->write(driftSpeed);
   stream->writeFlag(useDriftColor);
   stream->write(maxSpeed);
   // The colour travels as four bytes, so the receiver gets it in steps of 1/255: byte 51 becomes
   // 0.2.
   const ColorI c = driftColor.toColorI();
   for (std::uint8_t b : {c.red, c.green, c.blue, c.alpha})
      stream->write(b);
}

void SpriteParticleDataBlock::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   std::uint8_t flag = 0;
   stream->read(&flag);
   billboard = flag != 0;
   allowDisplacement = stream->readFlag();
   stream->read(&displacementVariance);
   stream->read(&driftSpeed);
   useDriftColor = stream->readFlag();
   stream->read(&maxSpeed);
   std::uint8_t c[4] = {};
   for (std::uint8_t& b : c)
      stream->read(&b);
   driftColor = ColorF(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
}

NewParticle* SpriteParticleDataBlock::allocateParticle(NewParticleEmitter* emitter)
{
   return mPool.allocate(emitter);
}

// The particle must come from this block's pool and be released once; a second release would link
// it to itself in the free list.
void SpriteParticleDataBlock::releaseParticle(NewParticle* particle)
{
   mPool.release(particle);
}

void SpriteParticle::spawn(const MatrixF& m, const Point3F& v, NewParticleDataBlock* block, SimSet* group)
{
   Parent::spawn(m, v, block, group);
   mSpriteData = static_cast<SpriteParticleDataBlock*>(block);
   mDrawnPosition = getPosition();
   mTargetPosition = mDrawnPosition;
   // Drawn once and kept for life, so sprites in the same spot are pushed by different amounts.
   // Variance 2 and a draw of 0.25 add 0.5 to each source's amount.
   mDisplacement = mSpriteData->displacementVariance * MRandomLCG::shared().randF();
   mCurrentColor = getColor();
}

void SpriteParticle::advance(std::uint32_t ms)
{
   Parent::advance(ms);
   // Taken afresh from the parent's state each step, so the drift blend below does not build up
   // from step to step.
   mCurrentColor = getColor();
   if (!mSpriteData->allowDisplacement) {
      mDrawnPosition = getPosition();
      return;
   }
   mTargetPosition = getPosition();
   // Forces are measured at the drawn position but added to the simulated one, so the push weakens
   // as the sprite is seen to move away from a source.
   for (const SceneObject* source : ParticleForce::getSources())
      mTargetPosition += ParticleForce::forceAt(*source, mDrawnPosition, mDisplacement);
   const Point3F delta = mTargetPosition - mDrawnPosition;
   const float distance = delta.len();
   const Point3F direction = distance > kTiny ? delta * (1.0f / distance) : delta;
   // The step depends on time, not on distance: driftSpeed 2 over 50 ms moves 0.1 units.
   mDrawnPosition += direction * (mSpriteData->driftSpeed * float(ms) / 1000.0f);
   if (mSpriteData->useDriftColor) {
      // Uses the distance from before the step: 1 unit with maxSpeed 4 blends in a quarter of
      // driftColor. A maxSpeed near zero turns the blend off instead of dividing by it.
      const float blend = mSpriteData->maxSpeed > kTiny ? distance / mSpriteData->maxSpeed : 0.0f;
      mCurrentColor = mCurrentColor * (1.0f - blend) + mSpriteData->driftColor * blend;
   }
}

// w and h are half sizes. Each corner is turned by rotation, in degrees, in the quad's own x-z
// plane and then carried into the world by facing, of which only the directions are used. With w
// and h of 1 and a rotation of 90, corner (1, 1) moves to (-1, 1).
void SpriteParticle::renderBillboard(const Point3F& centre, const MatrixF& facing, float w, float h,
                                     const ColorI& c) const
{
   const float a = rotation * kDegToRad;
   const float cs = std::cos(a), sn = std::sin(a);
   static constexpr float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
   static constexpr float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
   for (int i = 0; i < 4; ++i) {
      const float x = kCorners[i][0] * w, z = kCorners[i][1] * h;
      const Point3F turned(cs * x - sn * z, 0.0f, cs * z + sn * x);
      emitVertex(centre + facing.transformVector(turned), c, kUV[i][0], kUV[i][1]);
   }
}

// Draws a quad that is fixed along axis and turns about it towards the camera, since side is
// perpendicular to both the axis and the line of sight. h is the half length and w the half width.
// Unlike the billboard, u runs along the axis and v across the width.
void SpriteParticle::renderAxial(const Point3F& centre, Point3F axis, const Point3F& cameraPosition, float w, float h,
                                 const ColorI& c) const
{
   Point3F side = mCross(centre - cameraPosition, axis);
   if (!(side.len() > 0.0f) || !(axis.len() > 0.0f))
      return; // seen along its axis: no width to draw
   axis.normalize();
   side.normalize();
   axis *= h;
   side *= w;
   emitVertex(centre - axis + side, c, 0, 0);
   emitVertex(centre - axis - side, c, 0, 1);
   emitVertex(centre + axis - side, c, 1, 1);
   emitVertex(centre + axis + side, c, 1, 0);
}

void SpriteParticle::render(const SceneState* state, const MatrixF& camera)
{
   const ColorI c = mCurrentColor.toColorI();
   const float w = getSizeX() * 0.5f;
   const float h = getSizeY() * 0.5f;
   const bool local = dataBlock->isLocalSpace;
   // A particle without an emitter uses a default matrix; binding it to a const reference keeps it
   // alive to the end of the function.
   const MatrixF& emitterTransform = emitter ? emitter->getRenderTransform() : MatrixF();
   const Point3F centre = local ? emitterTransform.transformPoint(mDrawnPosition) : mDrawnPosition;
   if (mSpriteData->billboard) {
      // World-space sprites share the camera's orientation and need no scene state. Local ones are
      // each turned towards the camera position, so without a state they are not drawn.
      if (!local) {
         renderBillboard(centre, camera, w, h, c);
         return;
      }
      if (!state)
         return;
      Point3F toCamera = state->getCameraPosition() - centre;
      if (toCamera.len() > kTiny)
         toCamera.normalize();
      renderBillboard(centre, MatrixF::fromForwardDirection(toCamera), w, h, c);
      return;
   }
   if (!state)
      return;
   Point3F axis;
   if (dataBlock->orientOnVelocity) {
      // A particle at rest has no direction to stretch along, so it is skipped.
      if (!(velocity.len() > 0.0f))
         return;
      axis = velocity;
   } else {
      axis = transform.getColumn(2);
   }
   // The axis is a direction, so it goes through transformVector, which leaves out the emitter's
   // position.
   if (local)
      axis = emitterTransform.transformVector(axis);
   renderAxial(centre, axis, state->getCameraPosition(), w, h, c);
}
