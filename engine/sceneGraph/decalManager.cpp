/*
 * Holds the client's decals as flat quads and draws them. The add calls check their input, work
 * out two in-plane axes and take a record from a free list; a full list first gives up its least
 * important decal. Each frame prepRenderImage has to run before renderObject: it removes expired
 * decals, sets fade and scale, sorts by data block and remembers the render state that drawing
 * uses. Each live record points to its data block, which dataDeleted must clear out before that
 * block goes away.
 */
#include "sceneGraph/decalManager.h"

#include "dgl/device/gfxDevice.h"
#include "math/mRandom.h"
#include "platformSDL/platform.h"
#include "sceneGraph/decalData.h"
#include "sim/sceneGraphSeam.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

IMPLEMENT_CONOBJECT(DecalManager);

DecalManager* gDecalManager = nullptr;

namespace {

// Lifts the quad off the surface along the normal, so the two do not fight over the same depth.
constexpr float kSurfaceOffset = 0.008f;
// For unit vectors this is the cosine of about 11 degrees; a direction closer to the normal than
// that gets no decal.
constexpr float kParallelDot = 0.98f;
// A side axis shorter than this (relative) cannot define the quad.
constexpr float kDegenerateSide = 1e-6f;

bool isFinite(const Point3F& p)
{
   return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Works per world axis, not along the quad's own axes: a scale of (2, 1, 1) leaves a side axis of
// (0, 1, 0) unchanged.
Point3F multiplied(const Point3F& a, const Point3F& b)
{
   return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// The in-plane axes of a decal laid along a unit normal alone.
void axesAlongNormal(const Point3F& normal, Point3F& side, Point3F& up)
{
   // The helper axis must not be near the normal, or the cross product shrinks towards zero.
   // Normal (0, 0, 1) therefore uses the Y axis and gives side (-1, 0, 0) and up (0, 1, 0).
   side = !(std::fabs(normal.z) > 0.9f) ? mCross(normal, Point3F(0, 0, 1)) : mCross(normal, Point3F(0, 1, 0));
   up = mCross(side, normal);
   side.normalize();
   up.normalize();
}

} // namespace

DecalManager::DecalManager()
{
   addTypeMask(kTypeBit);
   // Decals can lie anywhere, so the object's boxes span the whole world extent instead of
   // following the quads.
   mObjBox = Box3F(-kWorldExtent, -kWorldExtent, -kWorldExtent, kWorldExtent, kWorldExtent, kWorldExtent);
   mWorldBox = mObjBox;
   mRenderWorldBox = mObjBox;
   setGlobalBounds(true);
}

DecalManager::~DecalManager()
{
   // Leaves the global alone if it already names another manager.
   if (gDecalManager == this)
      gDecalManager = nullptr;
}

//------------------------------------------------------------------------------ records

DecalInstance* DecalManager::allocDecal()
{
   if (!mFreeList) {
      auto block = std::make_unique<DecalInstance[]>(kBlockSize);
      // Linked from the back, so block[0] is handed out first. The records stay at their addresses
      // when the block is moved into mBlocks, which keeps the links valid.
      for (std::uint32_t i = kBlockSize; i-- > 0;) {
         block[i].next = mFreeList;
         mFreeList = &block[i];
      }
      mBlocks.push_back(std::move(block));
   }
   // The link is read before the record is reset, since the reset wipes it along with the last
   // decal's fade and scale.
   DecalInstance* decal = mFreeList;
   mFreeList = decal->next;
   *decal = DecalInstance{};
   return decal;
}

// Only returns the record to the free list; the caller must also take the pointer out of mDecals.
void DecalManager::freeDecal(DecalInstance* decal)
{
   decal->data = nullptr;
   decal->next = mFreeList;
   mFreeList = decal;
}

DecalInstance* DecalManager::startDecal(DecalData* data, float red, float green, float blue, float opacity)
{
   // Makes room before allocating, so the freed record can be reused at once. The new record is
   // not in mDecals until placeDecal, so it cannot be chosen here.
   if (mDecals.size() >= kMaxDecals)
      freeLeastImportantDecal();
   DecalInstance* decal = allocDecal();
   decal->data = data;
   decal->birthTime = Platform::getGameTimeMs();
   decal->red = red;
   decal->green = green;
   decal->blue = blue;
   decal->opacity = opacity;
   return decal;
}

void DecalManager::placeDecal(DecalInstance* decal, const Point3F& centre, const Point3F& side, const Point3F& up)
{
   // The corners run round the quad, which puts opposite ones two indices apart; renderDecals
   // relies on this to find the centre.
   decal->point[0] = centre + side + up;
   decal->point[1] = centre + side - up;
   decal->point[2] = centre - side - up;
   decal->point[3] = centre - side + up;
   mDecals.push_back(decal);
   mNeedsSort = true;
}

//------------------------------------------------------------------------------ adding

void DecalManager::addDecal(const Point3F& position, const Point3F& direction, Point3F normal, const Point3F& scale,
                            DecalData* data, float red, float green, float blue, float opacity)
{
   // Bad input is turned away before startDecal, so it neither takes a record nor pushes out a
   // live decal.
   if (!data || !isFinite(position) || !isFinite(normal) || normal.isZero() || !isFinite(scale))
      return;
   const float along = mDot(direction, normal);
   if (!(along < kParallelDot)) // too close to the normal, or not a number
      return;

   Point3F side = mCross(direction, normal);
   Point3F up;
   normal.normalize();
   // The test is relative to the direction's length, so short directions still count. A zero
   // direction gives 0 <= 0 and takes this branch, as does direction (0, 0, -1) on normal (0, 0,
   // 1).
   if (!isFinite(side) || side.len() <= kDegenerateSide * direction.len() * std::max(1.0f, normal.len())) {
      // Opposite to the normal (or no direction): the axes of a decal along the normal.
      axesAlongNormal(normal, side, up);
   } else {
      up = mCross(normal, side);
      side.normalize();
      up.normalize();
   }
   // The axes are half extents: a scale of 1 and sizeX 0.5 give a quad one unit wide.
   side = multiplied(side, scale) * data->sizeX;
   up = multiplied(up, scale) * data->sizeY;

   DecalInstance* decal = startDecal(data, red, green, blue, opacity);
   placeDecal(decal, position + normal * kSurfaceOffset, side, up);
}

void DecalManager::addDecalUnscaled(const Point3F& position, const Point3F& direction, const Point3F& normal,
                                    DecalData* data, float red, float green, float blue, float opacity)
{
   addDecal(position, direction, normal, Point3F(1, 1, 1), data, red, green, blue, opacity);
}

void DecalManager::addDecalAlongNormal(const Point3F& position, Point3F normal, DecalData* data, float red,
                                       float green, float blue, float opacity)
{
   if (!data || !isFinite(position) || !isFinite(normal) || normal.isZero())
      return;
   normal.normalize();
   Point3F side;
   Point3F up;
   axesAlongNormal(normal, side, up);
   float k = 1.0f;
   const float v = data->sizeVariance;
   // One factor serves both axes, so the proportions stay. With a variance of 0.25, a draw of 0
   // gives 0.75 and a draw of 1 gives 1.25; the floor of 0.01 keeps a large variance from turning
   // the quad inside out.
   if (v > 0.0f)
      k = std::max(1.0f - v + MRandomLCG::shared().randF() * 2.0f * v, 0.01f);
   side *= k * data->sizeX;
   up *= k * data->sizeY;

   DecalInstance* decal = startDecal(data, red, green, blue, opacity);
   placeDecal(decal, position + normal * kSurfaceOffset, side, up);
}

//------------------------------------------------------------------------------ removing

void DecalManager::freeLeastImportantDecal()
{
   if (mDecals.empty())
      return;
   const std::uint32_t now = Platform::getGameTimeMs();
   // Lowest priority first, then the least life left (unsigned, as the life span is read).
   std::size_t chosen = 0;
   std::int32_t chosenPriority = std::numeric_limits<std::int32_t>::max();
   std::uint32_t chosenLife = std::numeric_limits<std::uint32_t>::max();
   for (std::size_t i = 0; i < mDecals.size(); ++i) {
      const DecalInstance* d = mDecals[i];
      const std::int32_t p = d->data->priority;
      // Time left: a life of 5000 born at 1000 has 2000 left at 4000.
      const std::uint32_t life = std::uint32_t(d->data->lifeSpan) + d->birthTime - now;
      if (p < chosenPriority || (p == chosenPriority && life < chosenLife)) {
         chosen = i;
         chosenPriority = p;
         chosenLife = life;
      }
   }
   DecalInstance* victim = mDecals[chosen];
   // Filling the gap from the back avoids shifting the list. It disturbs the order, but when
   // startDecal is the caller, the placeDecal that follows asks for a new sort.
   mDecals[chosen] = mDecals.back();
   mDecals.pop_back();
   freeDecal(victim);
}

// The memory blocks are kept, so later decals reuse these records.
void DecalManager::clear()
{
   for (DecalInstance* d : mDecals)
      freeDecal(d);
   mDecals.clear();
}

void DecalManager::dataDeleted(const DecalData* data)
{
   // Compares pointers only and reads nothing from the data block, which is being destroyed when
   // its destructor calls this.
   std::erase_if(mDecals, [this, data](DecalInstance* d) {
      if (d->data != data)
         return false;
      freeDecal(d);
      return true;
   });
}

//------------------------------------------------------------------------------ drawing

bool DecalManager::prepRenderImage(SceneRenderQueue& state, std::uint32_t stateKey)
{
   // The same state and key may ask more than once; only the first request queues an image and
   // ages the decals.
   if (&state == mLastState && stateKey == mLastStateKey)
      return false;
   mLastState = &state;
   mLastStateKey = stateKey;
   if (mDecals.empty())
      return false;

   SceneRenderImage image;
   image.object = this;
   image.sortKind = SceneRenderImage::Decal;
   image.isTranslucent = true;
   state.insertRenderImage(image);

   const std::uint32_t now = Platform::getGameTimeMs();
   // Runs backwards so that erasing an entry moves only those already handled. Erasing keeps the
   // order, so it needs no new sort.
   for (std::size_t i = mDecals.size(); i-- > 0;) {
      DecalInstance* d = mDecals[i];
      const std::uint32_t age = now - d->birthTime;
      const std::uint32_t life = std::uint32_t(d->data->lifeSpan);
      const std::uint32_t quarter = life / 4;
      // A life too short for a fade is drawn at 0 once and goes at the next prepare.
      if (age > life || (quarter == 0 && d->fade == 0.0f)) {
         freeDecal(d);
         mDecals.erase(mDecals.begin() + std::ptrdiff_t(i));
         continue;
      }
      // The product is taken in 64 bits because a life above 1431655765 would overflow 32. A life
      // of 5000 starts fading at 3750, and at age 4375 the fade is 1 - 625 / 1250 = 0.5.
      const std::uint32_t fadeStart = std::uint32_t(std::uint64_t(life) * 3 / 4);
      if (quarter == 0)
         d->fade = 0.0f;
      else
         d->fade = age > fadeStart ? 1.0f - float(age - fadeStart) / float(quarter) : 1.0f;
      // With a life of 5000, a fraction of 0.5 and a final factor of 4, age 1250 gives f = 0.5 and
      // scale 2. No growth time means the final factor at once, and the floor of 1 means decals
      // never shrink.
      const float growTime = d->data->scaleOverTimeLifePCT * float(life);
      const float f = growTime > 0.0f ? std::clamp(float(age) / growTime, 0.0f, 1.0f) : 1.0f;
      d->scale = std::max(1.0f, f * d->data->scaleOverTime);
   }

   if (mNeedsSort) {
      // Grouping by data block saves texture changes in renderDecals. The stable sort keeps the
      // list order within a group, and std::less orders pointers to unrelated objects, which a
      // plain < does not promise.
      std::stable_sort(mDecals.begin(), mDecals.end(), [](const DecalInstance* a, const DecalInstance* b) {
         return std::less<const DecalData*>()(a->data, b->data);
      });
      mNeedsSort = false;
   }
   return true;
}

void DecalManager::renderObject(const SceneRenderImage&)
{
   gfxPushState();
   gfxSetDepthWrite(0);
   gfxSetDepthFunc(4);
   gfxSetPolygonOffset(1);
   gfxSetBlendMode(1);
   gfxSetTextureMode(4);
   gfxPushMatrix(kGfxProjection);
   // Set by prepRenderImage, so that state must still exist when this runs.
   if (mLastState)
      mLastState->setupBaseProjection();
   gfxPushMatrix(kGfxWorld);
   renderDecals();
   // Pops mirror the pushes in reverse order, so the caller's matrices and state come back.
   gfxPopMatrix(kGfxWorld);
   gfxPopMatrix(kGfxProjection);
   gfxPopState();
}

void DecalManager::renderDecals()
{
   static constexpr float kTexCoords[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
   gfxBegin(kGfxTriangleFan, kGfxFormatPCT, 4);
   const DecalData* previous = nullptr;
   for (const DecalInstance* d : mDecals) {
      if (!(d->opacity > 0.0f))
         continue;
      // The first visible decal always sets texture and blend mode, since previous starts null.
      // After that they change only between groups.
      if (d->data != previous) {
         gfxSetTexture(d->data->texture.getHandle(), 0);
         gfxSetBlendMode(d->data->selfIlluminated ? 2 : 1);
         previous = d->data;
      }
      const float alpha = d->opacity * d->fade;
      for (int v = 0; v < 4; ++v) {
         const int corner = 3 - v; // P3, P2, P1, P0
         const Point3F& p = d->point[corner];
         // The midpoint of two opposite corners is the quad's centre, so growth spreads evenly
         // from there. Corner (-1, 1) with opposite (1, -1) and scale 2 is drawn at (-2, 2).
         const Point3F centre = (p + d->point[(corner + 2) % 4]) * 0.5f;
         const Point3F at = centre + (p - centre) * d->scale;
         gfxVertex3f(at.x, at.y, at.z);
         gfxColor4f(d->red, d->green, d->blue, alpha);
         gfxTexCoord2f(kTexCoords[v][0], kTexCoords[v][1]);
      }
      // A fan joins its vertices to the first one, so each quad has to be sent by itself.
      gfxFlushVertices();
   }
   gfxEnd();
}
