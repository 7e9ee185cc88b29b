/*
 * Draws gameswf movies through the gfx layer. A frame runs between begin_display and end_display,
 * which save and restore matrices and render state. In between, the style calls store fills and
 * lines with the current colour transform already applied or copied, and the draw calls apply the
 * stored style, push the shape matrix and send the vertices. Bitmaps keep their pixels in memory
 * and get a texture the first time they are drawn. Masks are drawn into a stencil bit that all
 * handlers share.
 */
#include "gui/flash/flashRenderHandler.h"

#include "dgl/device/gfxGL.h"
#include "dgl/device/gfxResources.h"
#include "console/console.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Static, so the last beginMask of any handler sets the bit for all of them.
std::int32_t render_handler_qx::sMaskStencilBit = 0;

namespace {

// Vertices written at a time by create_vertex_buffer; at 16 bytes each, the stack batch takes 1024
// bytes.
constexpr std::int32_t kBufferBatch = 64;

ColorF toColorF(gameswf::rgba c)
{
   return ColorF(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// Modes: 0 draws nothing, 1 is a plain colour, 2 a repeating bitmap and 3 a clamped one.
bool isBitmapFill(const FlashFillStyle& s)
{
   return s.mode == 2 || s.mode == 3;
}

// The constant colour can only multiply the texture, so the added part of a colour transform needs
// a second pass.
bool needsAdditivePass(const FlashFillStyle& s)
{
   return isBitmapFill(s) && s.additive;
}

// Column 1 of the transform holds the added amounts on a 0 to 255 scale, so 51 becomes 0.2. The
// caller must set blend mode 1 again afterwards.
void setAdditivePass(const FlashFillStyle& s)
{
   gfxSetConstantColor(ColorF(s.cxform.m[0][1] / 255.0f, s.cxform.m[1][1] / 255.0f, s.cxform.m[2][1] / 255.0f,
                              s.cxform.m[3][1] / 255.0f));
   gfxSetBlendMode(2);
}

std::int32_t nextPow2(int v)
{
   return std::int32_t(gfxNextPow2(std::uint32_t(std::max(v, 1))));
}

// Uploads rows of pitch bytes as one tight level; GL reads it byte-aligned.
void uploadTight(const std::uint8_t* data, int rowBytes, int rows, int pitch, GfxHandle texture)
{
   // Drops the padding at the end of each row: 3 RGB pixels in a pitch of 12 keep 9 bytes.
   std::vector<std::uint8_t> tight(std::size_t(rowBytes) * std::size_t(rows));
   for (int y = 0; y < rows; ++y)
      std::memcpy(tight.data() + std::size_t(y) * std::size_t(rowBytes), data + std::size_t(y) * std::size_t(pitch),
                  std::size_t(rowBytes));
   const GfxGLTable& gl = gfxGL();
   // With GL's default alignment of 4, rows of 9 bytes would be read as if 12 apart and the
   // picture would shear. The default is put back for other uploads.
   gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
   gfxUploadTextureLevel(tight.data(), std::uint32_t(tight.size()), 0, 0, texture);
   gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Takes a private copy with the given kind, or returns null if the pixel data is too small for it.
// The bytes are not converted, so they must already have that layout.
std::unique_ptr<gameswf::image> copyImage(const gameswf::image* im, gameswf::image::kind_type kind)
{
   if (!im || im->width <= 0 || im->height <= 0)
      return nullptr;
   const int bpp = gameswf::image::bytes_per_pixel(kind);
   // The last row needs no padding: 10 by 4 RGB pixels with pitch 32 need 32 * 3 + 30 = 126 bytes.
   const std::size_t need = std::size_t(im->pitch) * std::size_t(im->height - 1) + std::size_t(im->width * bpp);
   if (im->pitch < im->width * bpp || im->data.size() < need)
      return nullptr;
   auto copy = std::make_unique<gameswf::image>(*im);
   copy->kind = kind;
   return copy;
}

} // namespace

// Takes over the image; with null the bitmap has no pixels and later draws as a plain colour.
bitmap_info_qx::bitmap_info_qx(std::unique_ptr<gameswf::image> image) : mImage(std::move(image))
{
   if (mImage) {
      mWidth = mImage->width;
      mHeight = mImage->height;
   }
}

bitmap_info_qx::~bitmap_info_qx()
{
   release_texture();
}

// Builds the texture from the kept image, replacing an earlier one. If creation fails the handle
// stays 0 and the next draw tries again.
void bitmap_info_qx::create_texture()
{
   if (!mImage || mImage->width <= 0 || mImage->height <= 0)
      return;
   release_texture();
   const gameswf::image& im = *mImage;
   mWidth = im.width;
   mHeight = im.height;
   const int bpp = gameswf::image::bytes_per_pixel(im.kind);
   std::uint32_t format = kGfxTexRGB;
   // RGB and RGBA images are stretched to powers of two: 100 by 60 becomes 128 by 64. mWidth and
   // mHeight keep the image's own size, which the texture planes divide by, so the stretch does
   // not show in the mapping.
   int tw = nextPow2(im.width), th = nextPow2(im.height);
   if (im.kind == gameswf::image::RGBA)
      format = kGfxTexRGBA;
   else if (im.kind == gameswf::image::ALPHA) {
      // The kit's glyph textures are powers of two already.
      format = kGfxTexAlpha;
      tw = im.width;
      th = im.height;
   }
   mTexture = gfxCreateTexture(format, tw, th, 1, 1);
   if (!mTexture)
      return;
   gfxLockResource(mTexture, "texture");
   if (tw == im.width && th == im.height)
      uploadTight(im.data.data(), im.width * bpp, im.height, im.pitch, mTexture);
   else
      resampleBilinear(bpp, im.width, im.height, im.pitch, im.data.data(), tw, th, mTexture);
   // Just a starting value for wrapping: applyFlashFillStyle sets it again for each bitmap fill.
   gfxSetTextureParam(mTexture, kGfxParamWrap, 2);
   gfxSetTextureParam(mTexture, kGfxParamFilter, 4);
   gfxUnlockResource(mTexture);
}

// Zeroing the handle makes a second call harmless and lets the next draw create the texture anew
// from the image.
void bitmap_info_qx::release_texture()
{
   if (mTexture)
      gfxDestroyResource(mTexture);
   mTexture = 0;
}

// Scales the image to tw by th by blending the four nearest source pixels for each target pixel,
// then uploads the result as tight rows.
void resampleBilinear(int bpp, int w, int h, int pitch, const std::uint8_t* data, int tw, int th, GfxHandle texture)
{
   if (!data || w <= 0 || h <= 0 || tw <= 0 || th <= 0)
      return;
   std::vector<std::uint8_t> out(std::size_t(tw) * std::size_t(th) * std::size_t(bpp));
   // From 100 to 128 pixels the step is 98 / 128, about 0.766, so the last target pixel reads near
   // 97.2 and its right neighbour is still inside. A width of 1 gives a negative step, which the
   // max below turns into 0.
   const float dx = float(w - 2) / float(tw);
   const float dy = float(h - 2) / float(th);
   auto pixel = [&](int x, int y) {
      // Needed for sources one pixel wide or high, where the neighbour at 1 does not exist and
      // pixel 0 is used again.
      x = std::clamp(x, 0, w - 1);
      y = std::clamp(y, 0, h - 1);
      return data + std::size_t(y) * std::size_t(pitch) + std::size_t(x) * std::size_t(bpp);
   };
   std::uint8_t* o = out.data();
   for (int j = 0; j < th; ++j) {
      const float y = std::max(float(j) * dy, 0.0f);
      const int iy = int(y);
      const float fy = y - float(iy);
      for (int i = 0; i < tw; ++i) {
         const float x = std::max(float(i) * dx, 0.0f);
         const int ix = int(x);
         const float fx = x - float(ix);
         const std::uint8_t* p00 = pixel(ix, iy);
         const std::uint8_t* p10 = pixel(ix + 1, iy);
         const std::uint8_t* p01 = pixel(ix, iy + 1);
         const std::uint8_t* p11 = pixel(ix + 1, iy + 1);
         // The four weights add up to 1. With fx 0.25 and fy 0, values 100 and 200 give 75 + 50 =
         // 125.
         for (int c = 0; c < bpp; ++c)
            *o++ = std::uint8_t(p00[c] * (1 - fx) * (1 - fy) + p10[c] * fx * (1 - fy) + p01[c] * (1 - fx) * fy +
                                p11[c] * fx * fy);
      }
   }
   uploadTight(out.data(), tw * bpp, th, tw * bpp, texture);
}

// Sets colour, texture and texture planes for one fill. Mode 0 changes nothing, so callers test
// for it before drawing.
void applyFlashFillStyle(const FlashFillStyle& style)
{
   if (style.mode == 1) {
      gfxSetConstantColor(toColorF(style.color));
      gfxSetTextureMode(0);
      return;
   }
   if (!isBitmapFill(style))
      return;
   // The stored colour serves fills without a bitmap; with one, the multipliers are set directly
   // as floats below.
   gfxSetConstantColor(toColorF(style.color));
   bitmap_info_qx* bitmap = style.bitmap.get();
   if (!bitmap) {
      gfxSetTextureMode(0);
      return;
   }
   const gameswf::cxform& cx = style.cxform;
   gfxSetConstantColor(ColorF(cx.m[0][0], cx.m[1][0], cx.m[2][0], cx.m[3][0]));
   // The texture is made on first use, so bitmaps that are never drawn cost no texture memory.
   if (!bitmap->texture() && bitmap->image())
      bitmap->create_texture();
   if (!bitmap->texture()) {
      // No image: the constant colour alone.
      gfxSetTextureMode(0);
      return;
   }
   gfxSetTextureMode(1);
   // Wrapping belongs to the texture, and fills with different modes may share one bitmap, so it
   // is set at each use.
   gfxSetTextureParam(bitmap->texture(), kGfxParamWrap, style.mode == 3 ? 2 : 1);
   gfxSetTexture(bitmap->texture(), 0);
   const float w = float(std::max(bitmap->width(), 1));
   const float h = float(std::max(bitmap->height(), 1));
   const auto& m = style.matrix.m;
   // The matrix maps shape coordinates to bitmap pixels, and dividing by the size turns pixels
   // into texture coordinates. With m[0][0] 0.05, m[0][1] 0, m[0][2] 10 and width 100, x = 800
   // gives (40 + 10) / 100 = 0.5.
   gfxSetTexGenPlaneS(m[0][0] / w, m[0][1] / w, 0, m[0][2] / w);
   gfxSetTexGenPlaneT(m[1][0] / h, m[1][1] / h, 0, m[1][2] / h);
}

gameswf::bitmap_info* render_handler_qx::create_bitmap_info_empty()
{
   return new bitmap_info_qx();
}

// Copies the caller's bytes, which must be tightly packed, one per pixel. Bad sizes or null data
// give a bitmap without an image rather than a null pointer.
gameswf::bitmap_info* render_handler_qx::create_bitmap_info_alpha(int width, int height, const std::uint8_t* data)
{
   if (width <= 0 || height <= 0 || !data)
      return new bitmap_info_qx();
   auto im = std::make_unique<gameswf::image>();
   im->kind = gameswf::image::ALPHA;
   im->width = width;
   im->height = height;
   im->pitch = width;
   im->data.assign(data, data + std::size_t(width) * std::size_t(height));
   return new bitmap_info_qx(std::move(im));
}

// An image that copyImage refuses still yields a bitmap object, just one without pixels.
gameswf::bitmap_info* render_handler_qx::create_bitmap_info_rgb(const gameswf::image* im)
{
   return new bitmap_info_qx(copyImage(im, gameswf::image::RGB));
}

gameswf::bitmap_info* render_handler_qx::create_bitmap_info_rgba(const gameswf::image* im)
{
   return new bitmap_info_qx(copyImage(im, gameswf::image::RGBA));
}

// Opens a frame: saves the state, maps the movie rectangle onto the viewport and sets the defaults
// the draw calls build on. Each call needs one end_display, or the matrix and state stacks grow.
void render_handler_qx::begin_display(gameswf::rgba background, float viewportX, float viewportY,
                                      float viewportWidth, float viewportHeight, float x0, float x1, float y0,
                                      float y1)
{
   // The bounds may come in either order, so the size is taken without sign.
   mDisplayWidth = std::fabs(x1 - x0);
   mDisplayHeight = std::fabs(y1 - y0);
   gfxPushState();
   gfxPushMatrix(kGfxProjection);
   // Movie y grows downwards.
   gfxSetOrtho(x0, x1, y1, y0, -1, 1);
   gfxSetViewport(viewportX, viewportY, viewportWidth, viewportHeight);
   gfxPushMatrix(kGfxView);
   gfxLoadIdentity(kGfxView);
   gfxPushMatrix(kGfxWorld);
   gfxLoadIdentity(kGfxWorld);
   gfxSetCullMode(0);
   gfxSetFillMode(2);
   gfxSetDepthFunc(0);
   // Blend mode 1 is the normal state of a frame; every additive pass returns to it.
   gfxSetBlendMode(1);
   gfxSetTextureMode(0);
   // A fully transparent background leaves what is already on the screen.
   if (background.a == 0)
      return;
   gfxSetConstantColor(toColorF(background));
   gfxBegin(kGfxQuads, kGfxFormatP, 4);
   gfxVertex3f(x0, y0, 0);
   gfxVertex3f(x1, y0, 0);
   gfxVertex3f(x1, y1, 0);
   gfxVertex3f(x0, y1, 0);
   gfxEnd();
}

// Undoes begin_display in reverse order, with the saved state last.
void render_handler_qx::end_display()
{
   gfxPopMatrix(kGfxWorld);
   gfxPopMatrix(kGfxView);
   gfxPopMatrix(kGfxProjection);
   gfxPopState();
}

// Widens the 2 by 3 movie matrix to 4 by 4. The translation moves from column 2 to column 3,
// because column 2 belongs to z here. The caller must pop the world matrix after drawing.
void render_handler_qx::pushShapeMatrix() const
{
   gfxPushMatrix(kGfxWorld);
   MatrixF m;
   const auto& a = mMatrix.m;
   m(0, 0) = a[0][0];
   m(0, 1) = a[0][1];
   m(0, 3) = a[0][2];
   m(1, 0) = a[1][0];
   m(1, 1) = a[1][1];
   m(1, 3) = a[1][2];
   gfxMultMatrix(kGfxWorld, &m);
}

// Common path for vertices sent directly, as shorts or floats, two per vertex. The style is
// applied first because gfxComputeTexGen uses the planes it sets.
template <typename T>
void render_handler_qx::drawCoords(const T* coords, int vertexCount, std::int32_t primitive,
                                   const FlashFillStyle& style, bool additivePass)
{
   if (!coords || vertexCount <= 0 || style.mode == 0)
      return;
   applyFlashFillStyle(style);
   pushShapeMatrix();
   gfxBegin(primitive, kGfxFormatPT, vertexCount);
   auto emit = [&] {
      for (int i = 0; i < vertexCount; ++i) {
         const float x = float(coords[2 * i]), y = float(coords[2 * i + 1]);
         float s = 0, t = 0;
         // Uses the untransformed coordinates, as the fill matrix is relative to the shape and not
         // to the screen.
         gfxComputeTexGen(x, y, 0, &s, &t);
         gfxVertex3f(x, y, 0);
         gfxTexCoord2f(s, t);
      }
   };
   emit();
   if (additivePass && needsAdditivePass(style)) {
      // Sends the first pass while the normal blend is still set; without the flush both passes
      // would be drawn additively.
      gfxFlushVertices();
      setAdditivePass(style);
      emit();
      // The second pass is drawn at gfxEnd: it must still see the additive blend.
      gfxEnd();
      gfxSetBlendMode(1);
   } else
      gfxEnd();
   gfxPopMatrix(kGfxWorld);
}

// Meshes are drawn with the fill of side 0, as are triangle lists and buffers.
void render_handler_qx::draw_mesh_strip(const std::int16_t* coords, int vertexCount)
{
   drawCoords(coords, vertexCount, kGfxTriangleStrip, mFillStyles[0], true);
}

void render_handler_qx::draw_mesh_strip_float(const float* coords, int vertexCount)
{
   drawCoords(coords, vertexCount, kGfxTriangleStrip, mFillStyles[0], true);
}

void render_handler_qx::draw_triangle_list(const std::int16_t* coords, int vertexCount)
{
   drawCoords(coords, vertexCount, kGfxTriangles, mFillStyles[0], true);
}

void render_handler_qx::draw_triangle_list_float(const float* coords, int vertexCount)
{
   drawCoords(coords, vertexCount, kGfxTriangles, mFillStyles[0], true);
}

// Lines use their own style, whose colour already includes the added part, so no second pass is
// needed.
void render_handler_qx::draw_line_strip(const std::int16_t* coords, int vertexCount)
{
   drawCoords(coords, vertexCount, kGfxLineStrip, mLineStyle, false);
}

// Returns the buffer's handle, or 0 on bad input or failure, which drawBuffer ignores.
int render_handler_qx::create_vertex_buffer(const float* coords, int vertexCount)
{
   if (!coords || vertexCount <= 0)
      return 0;
   // The texture coordinates are baked in for the fill current now.
   if (mFillStyles[0].mode != 0)
      applyFlashFillStyle(mFillStyles[0]);
   // A two-float position and two texture coordinates: 16 bytes a vertex.
   const GfxHandle vb = gfxCreateVertexBuffer(kGfxFormat2DT, vertexCount, false);
   if (!vb)
      return 0;
   gfxLockResource(vb, "vertex buffer");
   float batch[kBufferBatch * 4];
   // 150 vertices are written as 64, 64 and 22.
   for (int first = 0; first < vertexCount; first += kBufferBatch) {
      const int n = std::min(kBufferBatch, vertexCount - first);
      for (int i = 0; i < n; ++i) {
         const float x = coords[2 * (first + i)], y = coords[2 * (first + i) + 1];
         float* v = batch + 4 * i;
         v[0] = x;
         v[1] = y;
         gfxComputeTexGen(x, y, 0, &v[2], &v[3]);
      }
      gfxWriteBuffer(batch, n, vb);
   }
   gfxUnlockResource(vb);
   return int(vb);
}

void render_handler_qx::destroy_vertex_buffer(int handle)
{
   gfxDestroyResource(GfxHandle(handle));
}

// Draws a buffer made earlier. Its texture coordinates were fixed at creation, so a fill with
// another matrix or bitmap size changes colour and texture but not the mapping. vertexCount must
// not exceed the count it was created with.
void render_handler_qx::drawBuffer(int handle, int vertexCount, std::int32_t primitive)
{
   const FlashFillStyle& style = mFillStyles[0];
   if (!handle || vertexCount <= 0 || style.mode == 0)
      return;
   applyFlashFillStyle(style);
   pushShapeMatrix();
   gfxSetBufferSource();
   gfxSetVertexBuffer(GfxHandle(handle));
   gfxDrawPrimitive(primitive, 0, vertexCount);
   // The vertices are already in the buffer, so the additive pass simply draws them again with
   // another colour and blend.
   if (needsAdditivePass(style)) {
      setAdditivePass(style);
      gfxDrawPrimitive(primitive, 0, vertexCount);
      gfxSetBlendMode(1);
   }
   gfxUnbindBuffers();
   gfxPopMatrix(kGfxWorld);
}

void render_handler_qx::draw_mesh_strip_buffer(int handle, int vertexCount)
{
   drawBuffer(handle, vertexCount, kGfxTriangleStrip);
}

void render_handler_qx::draw_triangle_list_buffer(int handle, int vertexCount)
{
   drawBuffer(handle, vertexCount, kGfxTriangles);
}

// Any side other than 1 counts as side 0, here and in the other fill calls. Mode 0 makes later
// draws return at once.
void render_handler_qx::fill_style_disable(int side)
{
   mFillStyles[side == 1 ? 1 : 0].mode = 0;
}

void render_handler_qx::fill_style_color(int side, gameswf::rgba color)
{
   FlashFillStyle& s = mFillStyles[side == 1 ? 1 : 0];
   s.mode = 1;
   // The transform is applied now, so a later change of mCxform does not affect this fill.
   s.color = mCxform.transform(color);
}

void render_handler_qx::fill_style_bitmap(int side, gameswf::bitmap_info* bitmap, const gameswf::matrix& m,
                                          gameswf::bitmap_wrap_mode wrap)
{
   FlashFillStyle& s = mFillStyles[side == 1 ? 1 : 0];
   // A null bitmap, or one of another type, leaves the fill without a texture and it draws in the
   // plain colour set below.
   s.bitmap.reset(dynamic_cast<bitmap_info_qx*>(bitmap));
   s.mode = wrap == gameswf::WRAP_CLAMP ? 3 : 2;
   s.matrix = m;
   s.cxform = mCxform;
   // Clamping comes before the conversion to bytes, which needs products from 0 to 255; a
   // multiplier of 0.5 gives 127.
   s.cxform.clamp();
   auto channel = [&](int c) { return std::uint8_t(s.cxform.m[c][0] * 255.0f); };
   s.color = gameswf::rgba{channel(0), channel(1), channel(2), channel(3)};
   s.additive = false;
   // Added amounts are on the 0 to 255 scale, so 1 or less is too faint to be worth a second pass.
   // One channel above that is enough.
   for (const auto& c : s.cxform.m)
      s.additive = s.additive || c[1] > 1.0f;
}

void render_handler_qx::line_style_color(gameswf::rgba color)
{
   mLineStyle.mode = 1;
   mLineStyle.color = mCxform.transform(color);
}

void render_handler_qx::line_style_width(float widthTwips)
{
   // Twenty twips make a pixel: 60 gives a width of 3, while 10 would give 0.5 and is raised to 1.
   gfxSetLineWidth(std::max(widthTwips / 20.0f, 1.0f));
}

// Draws one textured rectangle on its own, without the stored fills or mMatrix: m already places
// the corners, and the colour is used as given.
void render_handler_qx::draw_bitmap(const gameswf::matrix& m, gameswf::bitmap_info* bitmap,
                                    const gameswf::rect& coords, const gameswf::rect& uv, gameswf::rgba color)
{
   gfxSetConstantColor(toColorF(color));
   float p0x, p0y, p1x, p1y, p2x, p2y;
   m.transform(coords.x_min, coords.y_min, p0x, p0y);
   m.transform(coords.x_max, coords.y_min, p1x, p1y);
   m.transform(coords.x_min, coords.y_max, p2x, p2y);
   // The transform is affine, so the fourth corner follows from the other three: (10,10), (30,10)
   // and (10,50) give (30,50).
   const float p3x = p1x + p2x - p0x, p3y = p1y + p2y - p0y;
   auto* info = dynamic_cast<bitmap_info_qx*>(bitmap);
   if (info && !info->texture() && info->image())
      info->create_texture();
   if (info && info->texture()) {
      gfxSetTexture(info->texture(), 0);
      gfxSetTextureMode(1);
   } else
      gfxSetTextureMode(0);
   gfxBegin(kGfxTriangleStrip, kGfxFormatPT, 4);
   gfxVertex3f(p0x, p0y, 0);
   gfxTexCoord2f(uv.x_min, uv.y_min);
   gfxVertex3f(p1x, p1y, 0);
   gfxTexCoord2f(uv.x_max, uv.y_min);
   gfxVertex3f(p2x, p2y, 0);
   gfxTexCoord2f(uv.x_min, uv.y_max);
   gfxVertex3f(p3x, p3y, 0);
   gfxTexCoord2f(uv.x_max, uv.y_max);
   gfxEnd();
}

// Fetches the mask bit and tells whether the window has a stencil buffer at all. The warning comes
// once per handler, not once per frame.
bool render_handler_qx::beginMask()
{
   sMaskStencilBit = gfxAllocStencilBits(1);
   if (gfxGetDevice().stencilBitCount > 0)
      return true;
   if (!mMaskWarned)
      Con::printWarning("Flash: the window has no stencil bits; movie masks draw unmasked");
   mMaskWarned = true;
   return false;
}

// Starts a mask: shapes drawn from here to end_submit_mask define it, and what follows is masked
// until disable_mask.
void render_handler_qx::begin_submit_mask()
{
   // Colour is switched off before the stencil test, so the mask's shapes stay invisible even in a
   // window without stencil bits.
   gfxSetColorWrite(0);
   gfxSetAlphaWrite(0);
   if (!beginMask())
      return;
   gfxSetStencilMode(1);
   gfxSetStencilBit(sMaskStencilBit);
}

void render_handler_qx::end_submit_mask()
{
   gfxSetColorWrite(1);
   gfxSetAlphaWrite(1);
   // Moves from writing the mask to drawing through it; without stencil bits the stencil is simply
   // off and the content shows unmasked.
   gfxSetStencilMode(gfxGetDevice().stencilBitCount > 0 ? 2 : 0);
}

// Ends masking only; colour and alpha writes were already restored by end_submit_mask.
void render_handler_qx::disable_mask()
{
   gfxSetStencilMode(0);
}
