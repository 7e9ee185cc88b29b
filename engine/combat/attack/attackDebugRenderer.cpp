/*
 * Takes an attack's outline on the server object, sends it to the ghost and draws it there. show
 * and hide change the visible flag and the points and then set StateMask, which makes packUpdate
 * send the whole state again rather than a difference. unpackUpdate reads in exactly the order
 * packUpdate writes, so the two must change together. Drawing has two stages: prepRenderImage
 * queues one image and keeps the queue, and renderObject later uses that queue's projection.
 */
#include "combat/attack/attackDebugRenderer.h"

#include "combat/attack/attack.h"
#include "console/consoleTypes.h"
#include "dgl/device/gfxDevice.h"
#include "game/player/player.h"
#include "net/bitStream.h"
#include "sim/sceneGraphSeam.h"

#include <cmath>

IMPLEMENT_CO_NETOBJECT_V1(AttackDebugRenderer);

namespace {

constexpr std::uint32_t kTypeBits = 0x1u | 0x1000000u | 0x4000000u;
constexpr std::int32_t kUntextured = 2;
constexpr std::int32_t kCullNone = 0;

} // namespace

AttackDebugRenderer::AttackDebugRenderer()
{
   addTypeMask(kTypeBits);
   setScopeAlways(true);
   setGhostable(true);
}

void AttackDebugRenderer::initPersistFields()
{
   Parent::initPersistFields();
   addField("ObjColor", TypeColorI, FieldOf(AttackDebugRenderer, mColor), "Colour of the outline.");
}

bool AttackDebugRenderer::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A ghost whose first update showed the outline joins the scene once it is added.
   if (isGhost() && mVisible)
      enterScene();
   return true;
}

// hide runs before the parent's removal so that a visible ghost leaves the scene while it is still
// registered.
void AttackDebugRenderer::onRemove()
{
   hide();
   Parent::onRemove();
}

// A colour edited in the inspector reaches the ghosts only through a new update, hence the mask
// bit.
void AttackDebugRenderer::onInspectApplied()
{
   Parent::onInspectApplied();
   setMaskBits(StateMask);
}

void AttackDebugRenderer::show(const Attack& attack, const Player& attacker)
{
   mVisible = true;
   setWorldPosition(attacker.getWorldPosition());
   // The shape builders append to the vector, so without this a second show would stack its
   // outline on the first.
   mPoints.clear();
   attack.buildDebugShape(mPoints, &attacker);
   setMaskBits(StateMask);
}

void AttackDebugRenderer::hide()
{
   // Hiding twice sends nothing the second time, since the mask is set only on a real change.
   if (!mVisible)
      return;
   mVisible = false;
   mPoints.clear();
   setMaskBits(StateMask);
   leaveScene();
}

//------------------------------------------------------------------------------ ghosting

std::uint32_t AttackDebugRenderer::packUpdate(NetConnection* connection, std::uint32_t mask, BitStream* stream)
{
   Parent::packUpdate(connection, mask, stream);
   if (!stream->writeFlag((mask & StateMask) != 0))
      return 0;
   // A hidden outline ends here, so after the parent's data it costs just two flags.
   if (!stream->writeFlag(mVisible))
      return 0;
   stream->writeAffineTransform(getTransform());
   for (std::uint8_t channel : {mColor.red, mColor.green, mColor.blue, mColor.alpha})
      stream->writeInt(channel, 8);
   stream->write(std::uint32_t(mPoints.size()));
   for (const Point3F& p : mPoints) {
      stream->write(p.x);
      stream->write(p.y);
      stream->write(p.z);
   }
   return 0;
}

void AttackDebugRenderer::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (!stream->readFlag())
      return;
   const bool visible = stream->readFlag();
   // Everything is decoded into locals first, and the object's own colour, points and box change
   // only after the whole update has passed.
   bool ok = stream->isValid();
   MatrixF transform;
   ColorI colour = mColor;
   std::vector<Point3F> points;
   if (ok && visible) {
      stream->readAffineTransform(&transform);
      colour.red = std::uint8_t(stream->readInt(8));
      colour.green = std::uint8_t(stream->readInt(8));
      colour.blue = std::uint8_t(stream->readInt(8));
      colour.alpha = std::uint8_t(stream->readInt(8));
      std::uint32_t count = 0;
      // The count is tested before the loop, so one above 12288 (3 * 4096) reads no points at all.
      // Arc outlines use 30 points and area outlines 54.
      ok = stream->read(&count) && count <= kMaxPoints;
      for (std::uint32_t i = 0; ok && i < count; ++i) {
         Point3F p;
         // One failed read or non-finite coordinate clears ok, which ends the loop and discards
         // the points gathered so far.
         ok = stream->read(&p.x) && stream->read(&p.y) && stream->read(&p.z) && std::isfinite(p.x) &&
              std::isfinite(p.y) && std::isfinite(p.z);
         points.push_back(p);
      }
      // The transform and colour reads above return no status that is looked at, so the stream is
      // asked once more.
      ok = ok && stream->isValid();
   }
   if (!ok || !visible) {
      // A broken update shows nothing rather than half an outline.
      mPoints.clear();
      if (mVisible) {
         mVisible = false;
         leaveScene();
      }
      return;
   }
   mColor = colour;
   mPoints = std::move(points);
   Box3F box(Point3F(0, 0, 0), Point3F(0, 0, 0));
   if (!mPoints.empty()) {
      // Seeded with the first point, because growing the zero box would pull the origin into the
      // bounds even when no point lies there.
      box.minExtents = box.maxExtents = mPoints.front();
      for (const Point3F& p : mPoints) {
         box.minExtents.setMin(p);
         box.maxExtents.setMax(p);
      }
   }
   setObjectBox(box);
   setWorldTransform(transform);
   setRenderTransform(transform);
   // The scene is entered only on the change from hidden to shown. Before registration just the
   // flag is set, and onAdd does the entering.
   if (!mVisible) {
      mVisible = true;
      if (isProperlyAdded())
         enterScene();
   }
}

//------------------------------------------------------------------------------ drawing

bool AttackDebugRenderer::prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey)
{
   // One traversal can reach the object more than once; the key lets it queue a single image per
   // pass.
   if (isLastState(stateKey))
      return false;
   setLastState(stateKey);
   if (!mVisible)
      return false;
   mLastQueue = &queue;
   queue.insertRenderImage({this, SceneRenderImage::Opaque});
   return false;
}

void AttackDebugRenderer::renderObject(const SceneRenderImage&)
{
   // Plain colour seen from either side, whatever the previous drawing left set.
   gfxPushState();
   gfxSetTextureMode(kUntextured);
   gfxSetCullMode(kCullNone);
   gfxPushMatrix(kGfxProjection);
   if (mLastQueue)
      mLastQueue->setupBaseProjection();
   gfxPushMatrix(kGfxWorld);
   gfxMultMatrix(kGfxWorld, &getRenderTransform());
   gfxBegin(kGfxTriangles, kGfxFormatPC, std::int32_t(mPoints.size()));
   for (const Point3F& p : mPoints) {
      gfxVertex3f(p.x, p.y, p.z); // the vertex's components in the format's order
      // The colour's own alpha is not used here: vertices go out with 255, in line with the Opaque
      // image queued above.
      gfxColor4ub(mColor.red, mColor.green, mColor.blue, 255);
   }
   gfxEnd();
   // The pops mirror the pushes in reverse order, world before projection before state.
   gfxPopMatrix(kGfxWorld);
   gfxPopMatrix(kGfxProjection);
   gfxPopState();
}
