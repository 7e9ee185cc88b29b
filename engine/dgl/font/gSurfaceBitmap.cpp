// Blits, pies, rotated squares and billboards.
#include "console/console.h"
#include "dgl/font/gSurface.h"
#include "dgl/font/gSurfaceState.h"
#include "dgl/device/gfxDevice.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace GSurface {

namespace {

// One full turn in radians, for drawBitmapPie, whose start and end angles are given as fractions
// of a turn.
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;

// The padded device sides of a texture; false for an empty reference or one without sides.
bool paddedSides(const TextureRef& texture, float& w, float& h)
{
   // A zero side would make the divisions in drawBitmapBlend infinite, so it is refused just like
   // an empty reference.
   if (!texture || texture->texWidth == 0 || texture->texHeight == 0)
      return false;
   w = float(texture->texWidth);
   h = float(texture->texHeight);
   return true;
}

// The point turned by angle radians about the axis out of the screen.
Point2F turned(float x, float y, float angle)
{
   const MatrixF r = MatrixF::fromAxisAngle(Point3F(0, 0, 1), angle);
   const Point3F p = r.transformVector(Point3F(x, y, 0));
   return Point2F(p.x, p.y);
}

// Emits one vertex in the position, colour, texture order that kGfxFormatPCT names, so a call
// belongs between a gfxBegin in that format and its gfxEnd.
void texturedVertex(float x, float y, float z, const ColorI& c, float u, float v)
{
   gfxVertex3f(x, y, z);
   gfxColor4ub(c.red, c.green, c.blue, c.alpha);
   gfxTexCoord2f(u, v);
}

} // namespace

// Maps the texel rectangle src onto dst as one quad. The other drawBitmap functions, apart from
// the pies, end up here with some arguments fixed. Device state is pushed before it is changed and
// popped afterwards, so stencil and write masks do not carry over to the next draw. A null color
// takes the layer's tint.
void drawBitmapBlend(const TextureRef& texture, const RectF& dst, const RectF& src, std::int32_t flip,
                     float rotationDegrees, std::int32_t effect, std::int32_t blendMode, const ColorI* color)
{
   // Written as negated comparisons so that a NaN extent is turned away along with zero and
   // negative ones.
   if (!(dst.extent.x > 0) || !(dst.extent.y > 0))
      return;
   // An odd source rectangle is reported but still drawn: a negative width, for instance, gives
   // uLeft > uRight and mirrors the image.
   if (!(src.extent.x > 0) || !(src.extent.y > 0))
      Con::printWarning(" GSurface::drawBitmapBlend: routines assume normal rects for Texture: %s",
                        texture.getName() ? texture.getName() : "");
   // An empty reference has no texture to map; the blit draws nothing.
   float texW = 0, texH = 0;
   if (!paddedSides(texture, texW, texH))
      return;

   // Texels are divided by the padded device sides, not by the image's own size. A 100-texel-wide
   // image in a 128-wide texture ends at u = 100 / 128 = 0.78125, which keeps the padding out of
   // the quad.
   float uLeft = src.point.x / texW, uRight = (src.point.x + src.extent.x) / texW;
   float vTop = src.point.y / texH, vBottom = (src.point.y + src.extent.y) / texH;

   // Bottom-left, bottom-right, top-right, top-left.
   Point2F corners[4];
   // Without rotation the corners come straight from the rectangle, so no trigonometric rounding
   // can shift them off whole pixels.
   if (rotationDegrees == 0) {
      corners[0] = Point2F(dst.point.x, dst.point.y + dst.extent.y);
      corners[1] = dst.farCorner();
      corners[2] = Point2F(dst.point.x + dst.extent.x, dst.point.y);
      corners[3] = dst.point;
   }
   else {
      // The quad turns about the centre of dst: corners are taken as offsets from the centre,
      // turned, then moved back. The offsets keep the same corner order as the unrotated branch,
      // because the texture coordinates below depend on it.
      const float hw = dst.extent.x / 2, hh = dst.extent.y / 2;
      const Point2F c = dst.center();
      const float a = rotationDegrees * kDegreesToRadians;
      const Point2F offsets[4] = {{-hw, hh}, {hw, hh}, {hw, -hh}, {-hw, -hh}};
      for (int i = 0; i < 4; ++i)
         corners[i] = c + turned(offsets[i].x, offsets[i].y, a);
   }

   gfxPushState();
   gfxSetBlendMode(blendMode);
   gfxSetTextureMode(4);
   gfxSetTexture(texture.getHandle(), 0);
   // With colour and alpha writes off this quad does not show on screen; what it leaves behind is
   // for a later draw that uses kEffectTestStencil.
   if (effect == kEffectSetStencil) {
      gfxSetColorWrite(0);
      gfxSetAlphaWrite(0);
      gfxSetStencilBit(gfxAllocStencilBits(1));
      gfxSetStencilMode(1);
      gfxSetAlphaTest(1);
   }
   else if (effect == kEffectTestStencil) {
      gfxSetStencilMode(2);
   }
   // Flipping swaps texture coordinates and leaves the corners alone, so the image is mirrored
   // along its own axes even when the quad is rotated.
   if (flip & kFlipX)
      std::swap(uLeft, uRight);
   if (flip & kFlipY)
      std::swap(vTop, vBottom);

   const ColorI& c = color ? *color : state().tint;
   const float z = state().depth;
   gfxBegin(kGfxQuads, kGfxFormatPCT, 4);
   texturedVertex(corners[0].x, corners[0].y, z, c, uLeft, vBottom);
   texturedVertex(corners[1].x, corners[1].y, z, c, uRight, vBottom);
   texturedVertex(corners[2].x, corners[2].y, z, c, uRight, vTop);
   texturedVertex(corners[3].x, corners[3].y, z, c, uLeft, vTop);
   gfxEnd();
   gfxPopState();
}

void drawBitmapMasked(const TextureRef& texture, const RectF& dst, const RectF& src, std::int32_t flip,
                      float rotationDegrees, std::int32_t effect, std::int32_t op, std::int32_t srcFactor,
                      std::int32_t dstFactor, const ColorI* color)
{
   // Folds the operation and both factors into the single blend mode number that drawBitmapBlend
   // takes.
   drawBitmapBlend(texture, dst, src, flip, rotationDegrees, effect, blendModeFor(op, srcFactor, dstFactor), color);
}

void drawBitmapRect(const TextureRef& texture, const RectF& dst, const RectF& src, std::int32_t flip,
                    float rotationDegrees, bool silhouette, std::int32_t dstFactor, const ColorI* color)
{
   // The operation is fixed to add and the source factor to source alpha; the caller chooses just
   // the destination factor.
   drawBitmapMasked(texture, dst, src, flip, rotationDegrees, silhouette ? kEffectSilhouette : kEffectNone, kBlendAdd,
                    kFactorSrcAlpha, dstFactor, color);
}

namespace {

// Uses the bitmap's own size rather than the padded one. An empty reference gives a zero
// rectangle, which later makes the blit draw nothing.
RectF wholeImage(const TextureRef& texture)
{
   return texture ? RectF(0, 0, float(texture->bitmapWidth), float(texture->bitmapHeight)) : RectF(0, 0, 0, 0);
}

} // namespace

void drawBitmap(const TextureRef& texture, const Point2F& at, std::int32_t flip)
{
   const RectF src = wholeImage(texture);
   // The destination takes its extent from the source, so one texel covers one unit. For an empty
   // reference that extent is zero and drawBitmapBlend returns before it prints its warning.
   drawBitmapBlend(texture, RectF(at, src.extent), src, flip, 0, kEffectNone, kDeviceAlpha, nullptr);
}

void drawBitmapStretch(const TextureRef& texture, const RectF& dst, std::int32_t flip, float rotationDegrees,
                       bool silhouette, std::int32_t dstFactor, const ColorI* color)
{
   drawBitmapRect(texture, dst, wholeImage(texture), flip, rotationDegrees, silhouette, dstFactor, color);
}

void drawBitmapSub(const TextureRef& texture, const Point2F& at, const RectF& src, std::int32_t flip)
{
   drawBitmapBlend(texture, RectF(at, src.extent), src, flip, 0, kEffectNone, kDeviceAlpha, nullptr);
}

// Draws a sector of the ellipse inscribed in rect as a triangle fan. Angles are in turns, with
// angle 0 pointing towards +y, since sine drives x and cosine drives y. Texture coordinates run
// from 0 to 1 over the whole texture, padding included. Unlike drawBitmapBlend it does not push
// state, so the blend mode, texture mode and texture it sets stay in force.
void drawBitmapPie(const TextureRef& texture, const RectF& rect, float startTurn, float endTurn,
                   std::int32_t segmentsPerTurn, float rotationDegrees, std::int32_t blendMode, const ColorI* color)
{
   if (segmentsPerTurn <= 0)
      return;
   // A sector covers at most one full turn.
   const float span = std::fmin(std::fabs(endTurn - startTurn), 1.0f);
   // The sign of step carries the direction: a start beyond the end walks the rim backwards, while
   // span and count stay positive.
   float step = kTwoPi / float(segmentsPerTurn);
   if (startTurn > endTurn)
      step = -step;
   const float steps = span * float(segmentsPerTurn);
   // Whole segments only. With 10 segments per turn, a span of 0.25 gives steps = 2.5 and count =
   // 2; a span of 0.05 gives 0.5, so count is 0 and nothing is drawn.
   const std::int32_t count = std::int32_t(steps);
   if (count <= 0)
      return;

   const float start = rotationDegrees * kDegreesToRadians + startTurn * kTwoPi;
   const float hw = rect.extent.x / 2, hh = rect.extent.y / 2;
   const float cx = rect.point.x + hw, cy = rect.point.y + hh;
   const ColorI& c = color ? *color : state().tint;

   gfxSetBlendMode(blendMode);
   gfxSetTextureMode(4);
   gfxSetTexture(texture.getHandle(), 0);
   // The vertices are the centre, count rim points and one closing rim point, hence count + 2.
   gfxBegin(kGfxTriangleFan, kGfxFormatPCT, count + 2);
   texturedVertex(cx, cy, 0, c, 0.5f, 0.5f);
   const auto rim = [&](float t) {
      const float s = std::sin(t), co = std::cos(t);
      // A rectangle with no width or height would divide by zero here, so the middle of the
      // texture is used instead.
      const float u = rect.extent.x != 0 ? (hw + hw * s) / rect.extent.x : 0.5f;
      const float v = rect.extent.y != 0 ? (hh + hh * co) / rect.extent.y : 0.5f;
      texturedVertex(cx + hw * s, cy + hh * co, 0, c, u, v);
   };
   for (std::int32_t k = 0; k < count; ++k)
      rim(start + float(k) * step);
   // The closing point adds the fraction that count dropped. In the 2.5-step example it lies at
   // start + 2 * step + 0.5 * step, exactly a quarter turn on.
   rim(start + float(count) * step + (steps - float(count)) * step);
   gfxEnd();
}

void drawBitmapPieMasked(const TextureRef& texture, const RectF& rect, float startTurn, float endTurn,
                         std::int32_t segmentsPerTurn, float rotationDegrees, std::int32_t op, std::int32_t srcFactor,
                         std::int32_t dstFactor, const ColorI* color)
{
   drawBitmapPie(texture, rect, startTurn, endTurn, segmentsPerTurn, rotationDegrees,
                 blendModeFor(op, srcFactor, dstFactor), color);
}

// Sets no texture, blend mode or colour, and its vertex format carries no colour: the caller must
// have set them up beforehand.
void drawRotatedSquare(const Point2F& centre, float side, float angleRadians)
{
   const float d = side / 2;
   const Point2F corners[4] = {{-d, -d}, {-d, d}, {d, d}, {d, -d}};
   const float tex[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
   const float z = state().depth;
   gfxBegin(kGfxTriangleFan, kGfxFormatPT, 4);
   for (int i = 0; i < 4; ++i) {
      const Point2F p = centre + turned(corners[i].x, corners[i].y, angleRadians);
      gfxVertex3f(p.x, p.y, z);
      gfxTexCoord2f(tex[i][0], tex[i][1]);
   }
   gfxEnd();
}

// The square starts in the XZ plane, spins about Y and then takes on the rotation of the
// model-view matrix. position is added after that and is not transformed itself, so it must
// already be in the space being drawn to.
void drawBillboard(const Point3F& position, float size, float angleRadians)
{
   const float s = size / 2;
   const Point3F corners[4] = {{-s, 0, -s}, {-s, 0, s}, {s, 0, s}, {s, 0, -s}};
   const float tex[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
   const MatrixF spin = MatrixF::fromAxisAngle(Point3F(0, 1, 0), angleRadians);
   const MatrixF* modelView = gfxGetMatrixRef(kGfxModelView);
   const MatrixF view = modelView ? *modelView : MatrixF();
   const float z = state().depth;
   gfxBegin(kGfxTriangleFan, kGfxFormatPT, 4);
   for (int i = 0; i < 4; ++i) {
      // The order matters: spin works in the square's own plane, so it has to come before the view
      // rotation. The resulting z is dropped in favour of the layer's depth.
      const Point3F p = view.transformVector(spin.transformVector(corners[i])) + position;
      gfxVertex3f(p.x, p.y, z);
      gfxTexCoord2f(tex[i][0], tex[i][1]);
   }
   gfxEnd();
}

} // namespace GSurface
