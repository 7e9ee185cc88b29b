// CombatStatePropInstance drawing: the selection ring on the ground and the forced outline.
#include "combat/cover/combatStatePropInstance.h"

#include "dgl/device/gfxDevice.h"
#include "sim/sceneGraphSeam.h"

namespace {

const ColorF kSelectedOutline{0.0f, 0.4f, 0.8f, 1.0f};

} // namespace

bool CombatStatePropInstance::prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey)
{
   mRingQueue = &queue;
   return Parent::prepRenderImage(queue, stateKey);
}

void CombatStatePropInstance::getRingQuad(RingVertex (&out)[4]) const
{
   const Point3F p = getWorldPosition();
   const float z = p.z + kRingLift;
   const float r = kRingHalfSize;
   out[0] = {Point3F(p.x - r, p.y + r, z), 0, 0};
   out[1] = {Point3F(p.x + r, p.y + r, z), 0, 1};
   out[2] = {Point3F(p.x + r, p.y - r, z), 1, 1};
   out[3] = {Point3F(p.x - r, p.y - r, z), 1, 0};
}

void CombatStatePropInstance::renderObject(const SceneRenderImage& image)
{
   Parent::renderObject(image);
   // The ring follows the shape's opaque image: drawn from a translucent image of its own it
   // never reached the screen.
   if (image.isTranslucent || image.isShadow)
      return;
   auto* server = static_cast<CombatStatePropInstance*>(getServerObject());
   if (!server)
      return;
   if (!server->mSelected) {
      if (server->isOutlineForced())
         server->restoreOutline();
      return;
   }
   // In the world's projection, whatever the previous drawing left set.
   gfxPushState();
   gfxPushMatrix(kGfxProjection);
   if (mRingQueue)
      mRingQueue->setupBaseProjection();
   gfxSetDepthWrite(0);
   gfxSetDepthFunc(0);
   gfxSetBlendMode(2);
   gfxSetTextureMode(3);
   gfxSetPolygonOffset(2);
   // Its corners run clockwise seen from above: no face may be culled.
   gfxSetCullMode(0);
   gfxSetTexture(mRingTexture.getHandle(), 0);
   RingVertex quad[4];
   getRingQuad(quad);
   gfxBegin(kGfxQuads, kGfxFormatPCT, 4);
   for (const RingVertex& v : quad) { // in the format's order: position, colour, texture coordinates
      gfxVertex3f(v.position.x, v.position.y, v.position.z);
      gfxColor4ub(255, 255, 255, 255);
      gfxTexCoord2f(v.u, v.v);
   }
   gfxEnd();
   gfxPopMatrix(kGfxProjection);
   if (!server->isOutlineForced())
      server->setOutline(kSelectedOutline, kOutlineWidth);
   gfxPopState();
}
