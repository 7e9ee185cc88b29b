// CombatStatePropInstance drawing: the selection ring on the ground and the forced outline.
#include "combat/cover/combatStatePropInstance.h"

#include "dgl/device/gfxDevice.h"
#include "sceneGraph/sceneState.h"

namespace {

const ColorF kSelectedOutline{0.0f, 0.4f, 0.8f, 1.0f};

} // namespace

bool CombatStatePropInstance::prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey)
{
   const bool prepared = isLastState(stateKey);
   Parent::prepRenderImage(queue, stateKey);
   if (prepared || isHidden() || !queue.isObjectVisible(getWorldBox()))
      return false;
   SceneRenderImage image{this, SceneRenderImage::Translucent, true};
   image.part = kRingImagePart;
   SceneState::setRenderImageRefPoint(image, getWorldBox().getCenter());
   queue.insertRenderImage(image);
   return false;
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
   // The ring's own image draws only the ring: the shape had its images.
   if (image.part != kRingImagePart) {
      Parent::renderObject(image);
      return;
   }
   auto* server = static_cast<CombatStatePropInstance*>(getServerObject());
   if (!server)
      return;
   if (!server->mSelected) {
      if (server->isOutlineForced())
         server->restoreOutline();
      return;
   }
   gfxPushState();
   gfxSetDepthWrite(0);
   gfxSetDepthFunc(0);
   gfxSetBlendMode(2);
   gfxSetTextureMode(3);
   gfxSetPolygonOffset(2);
   gfxSetTexture(mRingTexture.getHandle(), 0);
   RingVertex quad[4];
   getRingQuad(quad);
   gfxBegin(kGfxQuads, kGfxFormatPT, 4);
   for (const RingVertex& v : quad) {
      gfxVertex3f(v.position.x, v.position.y, v.position.z);
      gfxTexCoord2f(v.u, v.v);
   }
   gfxEnd();
   if (!server->isOutlineForced())
      server->setOutline(kSelectedOutline, kOutlineWidth);
   gfxPopState();
}
