#pragma once
// GSurface: the 2-D drawing layer every GUI control, the HUD and the story screens draw with:
// textured blits (flip, rotation, blend modes, stencil masks), pie wipes, rotated squares,
// billboards, lines, rectangles and text with rotation, drop shadow, outline and strike line.
// It also owns the 2-D clip rectangle, the 3-D viewport and frustum of the current view and the
// scales derived from them. Clip and viewport rectangles are in canvas coordinates, mapped to
// window pixels through the canvas's point mapping; blits and text are in the space of the
// current matrices. Everything goes through the device layer (gfxDevice.h).
//
// One set of state for the program; main thread only, not locked. Nothing fails: degenerate
// input draws nothing or degenerate geometry; the one message is the source-rectangle warning
// of drawBitmapBlend. A null font draws no text.

#include "dgl/texture/textureObject.h"
#include "math/mColor.h"
#include "math/mMatrix.h"
#include "math/mPoint2.h"
#include "math/mPoint3.h"
#include "math/mRect.h"

#include <cstdint>

class GFont;

// The rotation, drop shadow, outline and strike settings of a text draw.
struct TextEffects {
   float rotation = 0;      // degrees about the text's starting point
   float shadowOffsetX = 0; // a drop shadow is drawn when either offset is above 0
   float shadowOffsetY = 0;
   ColorI shadowColor{0, 0, 0, 255};
   float outlineWidth = 0; // an outline is drawn when above 0
   ColorI outlineColor{0, 0, 0, 255};
   float strikeWidth = 0; // a line through the middle of the text when above 0
   ColorI strikeColor{255, 255, 255, 255};
};

// True when value equals the smallest power of two not below it (1 is, 0 is not).
bool isPow2(std::uint32_t value);

namespace GSurface {

// Blit vocabulary shared with the GUI controls' fields.
enum Flip : std::int32_t { kFlipNone = 0, kFlipX = 1, kFlipY = 2, kFlipXY = 3 };
enum Effect : std::int32_t { kEffectNone = 0, kEffectSilhouette = 1, kEffectSetStencil = 2, kEffectTestStencil = 3 };
enum BlendOp : std::int32_t {
   kBlendAdd = 0,
   kBlendSubtract = 1,
   kBlendReverseSubtract = 2,
   kBlendMin = 3,
   kBlendMax = 4
};
enum BlendFactor : std::int32_t {
   kFactorZero = 0,
   kFactorOne = 1,
   kFactorSrcAlpha = 2,
   kFactorOneMinusSrcAlpha = 3,
   kFactorDstAlpha = 4,
   kFactorOneMinusDstAlpha = 5,
   kFactorSrcColor = 6,
   kFactorOneMinusSrcColor = 7,
   kFactorDstColor = 8,
   kFactorOneMinusDstColor = 9,
};
// Device blend modes used here.
enum DeviceBlend : std::int32_t {
   kDeviceAlpha = 1,
   kDeviceAdditive = 2,
   kDeviceReverseSubtract = 3,
   kDeviceMultiply = 4
};

// Back to the start state (white tint, depth 0, empty rectangles, no frustum).
void reset();

// Colour and depth.
void setBitmapTint(const ColorF& color);
ColorI getBitmapTint();
ColorF getBitmapTintF();
void clearBitmapTint();
void set2DDepth(float depth);
float get2DDepth();

// The device blend mode that a blend operation with two factors draws with.
std::int32_t blendModeFor(std::int32_t op, std::int32_t srcFactor, std::int32_t dstFactor);

// Blits; rectangles are x, y, width, height (source in texels); color null means the tint.
void drawBitmapBlend(const TextureRef& texture, const RectF& dst, const RectF& src, std::int32_t flip,
                     float rotationDegrees, std::int32_t effect, std::int32_t blendMode, const ColorI* color);
void drawBitmapMasked(const TextureRef& texture, const RectF& dst, const RectF& src, std::int32_t flip,
                      float rotationDegrees, std::int32_t effect, std::int32_t op, std::int32_t srcFactor,
                      std::int32_t dstFactor, const ColorI* color);
void drawBitmapRect(const TextureRef& texture, const RectF& dst, const RectF& src, std::int32_t flip,
                    float rotationDegrees, bool silhouette, std::int32_t dstFactor, const ColorI* color);
void drawBitmap(const TextureRef& texture, const Point2F& at, std::int32_t flip = kFlipNone);
void drawBitmapStretch(const TextureRef& texture, const RectF& dst, std::int32_t flip = kFlipNone,
                       float rotationDegrees = 0, bool silhouette = false,
                       std::int32_t dstFactor = kFactorOneMinusSrcAlpha, const ColorI* color = nullptr);
void drawBitmapSub(const TextureRef& texture, const Point2F& at, const RectF& src, std::int32_t flip = kFlipNone);
// A textured sector of the ellipse inscribed in rect, from startTurn to endTurn (turns).
void drawBitmapPie(const TextureRef& texture, const RectF& rect, float startTurn, float endTurn,
                   std::int32_t segmentsPerTurn, float rotationDegrees, std::int32_t blendMode, const ColorI* color);
void drawBitmapPieMasked(const TextureRef& texture, const RectF& rect, float startTurn, float endTurn,
                         std::int32_t segmentsPerTurn, float rotationDegrees, std::int32_t op, std::int32_t srcFactor,
                         std::int32_t dstFactor, const ColorI* color);
// A square around centre with the current texture and state; angle in radians.
void drawRotatedSquare(const Point2F& centre, float side, float angleRadians);
// A small square at a world position through the current view x world matrix; radians.
void drawBillboard(const Point3F& position, float size, float angleRadians);

// Lines and rectangles: alpha blend, untextured.
void drawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, const ColorI& color);
// The points are truncated towards zero.
void drawLinePoints(const Point2F& p0, const Point2F& p1, const ColorI& color);
void drawRectCorners(const Point2F& p0, const Point2F& p1, const ColorI& color);
// The outline of (x, y) to (x + w - 1, y + h - 1).
void drawRect(const RectF& rect, const ColorI& color);
void fillRectCorners(const Point2F& p0, const Point2F& p1, const ColorI& color);
// (x, y) to (x + w, y + h).
void fillRect(const RectF& rect, const ColorI& color);

// Text (UTF-8 or UTF-16); each returns the drawn width in whole pixels, and with n = 0 the
// point's x. color null means the tint; effects may be null.
std::int32_t drawText(const GFont* font, const Point2F& at, const char* text, const ColorI* color = nullptr,
                      const TextEffects* effects = nullptr);
std::int32_t drawTextN(const GFont* font, const Point2F& at, const char* text, std::uint32_t n,
                       const ColorI* color = nullptr, const TextEffects* effects = nullptr);
std::int32_t drawText16(const GFont* font, const Point2F& at, const char16_t* text, const ColorI* color = nullptr,
                        const TextEffects* effects = nullptr);
std::int32_t drawTextN16(const GFont* font, const Point2F& at, const char16_t* text, std::uint32_t n,
                         const ColorI* color = nullptr, const TextEffects* effects = nullptr);
// The glyph loop: the first n characters (up to a NUL) through the transform; returns the
// pen advance.
float drawGlyphRun(const GFont* font, const ColorI& color, const char16_t* text, std::uint32_t n,
                   const MatrixF& transform);

// Clip, viewport and projection.
void setClipRect(const RectF& canvasRect, bool resetWorld = false);
RectF getClipRect();
void setViewport(const RectF& canvasRect);
RectF getViewport();
void setOrtho(float left, float right, float bottom, float top, float nearZ, float farZ);
void setPerspective(float left, float right, float bottom, float top, float nearZ, float farZ);
void setFrustum(float left, float right, float bottom, float top, float nearZ, float farZ, bool ortho);
// left, right, bottom, top, near, far of the last setFrustum.
void getFrustum(float* left, float* right, float* bottom, float* top, float* nearZ, float* farZ);
bool isOrtho();
float getPixelScale();
float getWorldToScreenScale();
// radius / distance x the world-to-screen scale.
float projectRadius(float distance, float radius);

} // namespace GSurface
