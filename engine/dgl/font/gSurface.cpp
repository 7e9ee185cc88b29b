// The state of the 2-D layer, lines and rectangles, clip, viewport and projection.
#include "dgl/font/gSurface.h"

#include "dgl/device/canvasPointSeam.h"
#include "dgl/font/gSurfaceState.h"
#include "dgl/device/gfxDevice.h"

#include <algorithm>

// Keeps the tint, depth, clip, viewport and frustum of 2-D drawing in one shared SurfaceState and
// passes drawing and projection calls on to the device layer. The clip, viewport and frustum
// setters update the device and also record their arguments, so the getters answer from the record
// without asking the device. The world-to-screen scale depends on both viewport and frustum and is
// recomputed when either is set, so the two may come in any order. Lines and rectangles share one
// untextured vertex path.
bool isPow2(std::uint32_t value)
{
   return value != 0 && (value & (value - 1)) == 0;
}

namespace GSurface {

SurfaceState& state()
{
   static SurfaceState s;
   return s;
}

// Only the record is replaced; the device keeps its scissor, viewport and projection until the
// next setter call.
void reset()
{
   state() = SurfaceState{};
}

void setBitmapTint(const ColorF& color)
{
   // Clamped before the conversion to bytes, so a component such as 1.5 is stored as full
   // intensity.
   const ColorF c(std::clamp(color.red, 0.0f, 1.0f), std::clamp(color.green, 0.0f, 1.0f),
                  std::clamp(color.blue, 0.0f, 1.0f), std::clamp(color.alpha, 0.0f, 1.0f));
   state().tint = c.toColorI();
}

ColorI getBitmapTint()
{
   return state().tint;
}

ColorF getBitmapTintF()
{
   const ColorI& t = state().tint;
   constexpr float k = 1.0f / 255.0f;
   return ColorF(t.red * k, t.green * k, t.blue * k, t.alpha * k);
}

void clearBitmapTint()
{
   state().tint = ColorI(255, 255, 255, 255);
}

void set2DDepth(float depth)
{
   state().depth = depth;
}

float get2DDepth()
{
   return state().depth;
}

// Reduces an operation and two factors to the few modes the device has, testing in order. Add with
// SrcAlpha and One is additive; add with any source factor and Zero is multiply. Subtract, min,
// max and the remaining factor pairs fall back to alpha.
std::int32_t blendModeFor(std::int32_t op, std::int32_t srcFactor, std::int32_t dstFactor)
{
   if (op == kBlendReverseSubtract)
      return kDeviceReverseSubtract;
   if (op != kBlendAdd)
      return kDeviceAlpha;
   if ((srcFactor == kFactorOne || srcFactor == kFactorSrcAlpha) && dstFactor == kFactorOne)
      return kDeviceAdditive;
   if (dstFactor == kFactorZero)
      return kDeviceMultiply;
   return kDeviceAlpha;
}

namespace {

// Opens a batch that the caller must close with gfxEnd after sending exactly count vertices.
void beginFlat(std::int32_t kind, std::int32_t count)
{
   gfxSetBlendMode(kDeviceAlpha);
   gfxSetTextureMode(2);
   gfxBegin(kind, kGfxFormatPC, count);
}

void flatVertex(float x, float y, float z, const ColorI& c)
{
   gfxVertex3f(x, y, z);
   gfxColor4ub(c.red, c.green, c.blue, c.alpha);
}

} // namespace

void drawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, const ColorI& color)
{
   beginFlat(kGfxLines, 2);
   flatVertex(float(x0), float(y0), 0, color);
   flatVertex(float(x1), float(y1), 0, color);
   gfxEnd();
}

void drawLinePoints(const Point2F& p0, const Point2F& p1, const ColorI& color)
{
   drawLine(std::int32_t(p0.x), std::int32_t(p0.y), std::int32_t(p1.x), std::int32_t(p1.y), color);
}

void drawRectCorners(const Point2F& p0, const Point2F& p1, const ColorI& color)
{
   // Four corners need five vertices, as the strip has to return to the first one to close the
   // outline.
   beginFlat(kGfxLineStrip, 5);
   flatVertex(p0.x, p0.y, 0, color);
   flatVertex(p0.x, p1.y, 0, color);
   flatVertex(p1.x, p1.y, 0, color);
   flatVertex(p1.x, p0.y, 0, color);
   flatVertex(p0.x, p0.y, 0, color);
   gfxEnd();
}

void drawRect(const RectF& rect, const ColorI& color)
{
   // The far edges are drawn on the last pixel inside the rectangle: x 5 and width 10 put the
   // right line at 14, whereas fillRect extends to 15.
   drawRectCorners(rect.point, Point2F(rect.point.x + rect.extent.x - 1, rect.point.y + rect.extent.y - 1), color);
}

void fillRectCorners(const Point2F& p0, const Point2F& p1, const ColorI& color)
{
   // Fills take the depth from set2DDepth, while lines and outlines are drawn at depth 0.
   const float z = state().depth;
   beginFlat(kGfxQuads, 4);
   flatVertex(p0.x, p0.y, z, color);
   flatVertex(p0.x, p1.y, z, color);
   flatVertex(p1.x, p1.y, z, color);
   flatVertex(p1.x, p0.y, z, color);
   gfxEnd();
}

void fillRect(const RectF& rect, const ColorI& color)
{
   fillRectCorners(rect.point, rect.farCorner(), color);
}

namespace {

RectF toWindowPixels(const RectF& canvasRect)
{
   // Both corners are mapped and then subtracted, so the extent follows the canvas scaling and not
   // only its offset.
   const Point2F a = globalToScreenPoint(canvasRect.point);
   const Point2F b = globalToScreenPoint(canvasRect.farCorner());
   return RectF(a, b - a);
}

void updateWorldToScreen()
{
   SurfaceState& s = state();
   const float width = s.right - s.left;
   // The start state has no frustum, so a zero width must not be divided by.
   if (width == 0) {
      s.worldToScreen = 0;
      return;
   }
   // For perspective this is the pixel size of one unit at distance 1. Near 0.1, frustum width 0.2
   // and a viewport 640 wide give 320, so projectRadius(10, 1) answers 32.
   s.worldToScreen = s.ortho ? s.viewport.extent.x / width : s.nearZ * s.viewport.extent.x / width;
}

} // namespace

void setClipRect(const RectF& canvasRect, bool resetWorld)
{
   gfxSetScissorEnable(1);
   gfxSetScissorRect(toWindowPixels(canvasRect));
   if (resetWorld)
      gfxLoadIdentity(kGfxWorld);
   // The canvas rectangle is stored, not the window pixels, so getClipRect can be handed back to
   // setClipRect.
   state().clip = canvasRect;
}

RectF getClipRect()
{
   return state().clip;
}

void setViewport(const RectF& canvasRect)
{
   const RectF pixels = toWindowPixels(canvasRect);
   gfxSetViewport(pixels.point.x, pixels.point.y, pixels.extent.x, pixels.extent.y);
   SurfaceState& s = state();
   s.viewport = canvasRect;
   // Relative to a width of 640: a viewport 1280 wide gives 2.
   s.pixelScale = canvasRect.extent.x / 640.0f;
   updateWorldToScreen();
}

RectF getViewport()
{
   return state().viewport;
}

// Sets the device only. The recorded frustum, isOrtho and the world-to-screen scale follow
// setFrustum, not direct calls to this or setPerspective.
void setOrtho(float left, float right, float bottom, float top, float nearZ, float farZ)
{
   gfxSetOrtho(left, right, bottom, top, nearZ, farZ);
}

void setPerspective(float left, float right, float bottom, float top, float nearZ, float farZ)
{
   gfxSetFrustum(left, right, bottom, top, nearZ, farZ);
}

void setFrustum(float left, float right, float bottom, float top, float nearZ, float farZ, bool ortho)
{
   if (ortho)
      setOrtho(left, right, bottom, top, nearZ, farZ);
   else
      setPerspective(left, right, bottom, top, nearZ, farZ);
   SurfaceState& s = state();
   s.left = left;
   s.right = right;
   s.bottom = bottom;
   s.top = top;
   s.nearZ = nearZ;
   s.farZ = farZ;
   s.ortho = ortho;
   updateWorldToScreen();
   // The engine's z-up world (x right, y forward) reaches the device as x right, y up, z out.
   MatrixF axis;
   // Only the four entries that mix y and z are written; the rest rely on the default MatrixF.
   axis.m[5] = 0;
   axis.m[6] = 1;
   axis.m[9] = -1;
   axis.m[10] = 0;
   gfxMultMatrix(kGfxProjection, &axis);
}

void getFrustum(float* left, float* right, float* bottom, float* top, float* nearZ, float* farZ)
{
   const SurfaceState& s = state();
   // Pairs each target with its value so that a caller may pass null for those it does not want.
   const std::pair<float*, float> out[] = {{left, s.left}, {right, s.right}, {bottom, s.bottom},
                                           {top, s.top},   {nearZ, s.nearZ}, {farZ, s.farZ}};
   for (const auto& [p, v] : out)
      if (p)
         *p = v;
}

bool isOrtho()
{
   return state().ortho;
}

float getPixelScale()
{
   return state().pixelScale;
}

float getWorldToScreenScale()
{
   return state().worldToScreen;
}

float projectRadius(float distance, float radius)
{
   return radius / distance * state().worldToScreen;
}

} // namespace GSurface
