#pragma once
// The render handler the Flash player draws movies through: the kit's shape meshes, line
// strips, bitmaps and masks become calls of the graphics device layer, so movies share the
// game's cached render state, matrix stacks, textures and buffers.
//
// One handler per kit set-up, living for the process; main thread only. Between
// begin_display and end_display it holds one pushed render-state block and one pushed matrix
// on each of the projection, view and world stacks. Bitmap records keep a system-memory copy
// of their image and build their texture at first draw, so textures can be dropped on a
// device change (release_texture) and built again later. Nothing here fails: a bitmap without
// an image draws with the constant colour only, and masks draw unmasked (one warning) when the
// window has no stencil bits.

#include "dgl/device/gfxDevice.h"
#include "swf/swfKit.h"

#include <cstdint>
#include <memory>

// A bitmap of a movie: its kept image and the texture built from it on first use.
class bitmap_info_qx final : public gameswf::bitmap_info {
public:
   // Takes the image; null leaves the record empty (draws untextured).
   explicit bitmap_info_qx(std::unique_ptr<gameswf::image> image = nullptr);
   ~bitmap_info_qx() override;

   // Builds the texture of the kept image (smallest powers of two, one level, clamp, linear).
   void create_texture() override;
   // Drops the texture; the image stays, so the next draw builds it again.
   void release_texture() override;

   GfxHandle texture() const { return mTexture; }
   int width() const { return mWidth; }
   int height() const { return mHeight; }
   const gameswf::image* image() const { return mImage.get(); }

private:
   GfxHandle mTexture = 0;
   int mWidth = 0, mHeight = 0; // of the image, not of the texture
   std::unique_ptr<gameswf::image> mImage;
};

// Resamples a w x h image (3 or 4 bytes a pixel, rows pitch bytes apart) bilinearly to
// tw x th and uploads it as level 0 of texture. Sample points are clamped into the image, so
// images of one pixel wide or high repeat their edge.
void resampleBilinear(int bytesPerPixel, int w, int h, int pitch, const std::uint8_t* data, int tw, int th,
                      GfxHandle texture);

// A fill or line style as the handler applies it before each draw.
struct FlashFillStyle {
   std::int32_t mode = 0; // 0 disabled, 1 solid colour, 2 bitmap with repeat, 3 bitmap with clamp
   gameswf::rgba color;   // solid colour; for bitmaps the transform's multipliers x 255
   gameswf::smart_ptr<bitmap_info_qx> bitmap;
   gameswf::matrix matrix;   // shape coordinates to bitmap pixels
   gameswf::cxform cxform;   // clamped copy of the handler's transform at fill_style_bitmap
   bool additive = false;    // an offset above 1: a second, additive pass
};

class render_handler_qx final : public gameswf::render_handler {
public:
   render_handler_qx() = default;
   ~render_handler_qx() override = default;

   gameswf::bitmap_info* create_bitmap_info_empty() override;
   gameswf::bitmap_info* create_bitmap_info_alpha(int width, int height, const std::uint8_t* data) override;
   gameswf::bitmap_info* create_bitmap_info_rgb(const gameswf::image* im) override;
   gameswf::bitmap_info* create_bitmap_info_rgba(const gameswf::image* im) override;
   void* create_video_handler() override { return nullptr; }
   void begin_display(gameswf::rgba background, float viewportX, float viewportY, float viewportWidth,
                      float viewportHeight, float x0, float x1, float y0, float y1) override;
   void end_display() override;
   void set_matrix(const gameswf::matrix& m) override { mMatrix = m; }
   void set_cxform(const gameswf::cxform& cx) override { mCxform = cx; }
   int create_vertex_buffer(const float* coords, int vertexCount) override;
   void destroy_vertex_buffer(int handle) override;
   void draw_mesh_strip(const std::int16_t* coords, int vertexCount) override;
   void draw_mesh_strip_float(const float* coords, int vertexCount) override;
   void draw_mesh_strip_buffer(int handle, int vertexCount) override;
   void draw_triangle_list(const std::int16_t* coords, int vertexCount) override;
   void draw_triangle_list_float(const float* coords, int vertexCount) override;
   void draw_triangle_list_buffer(int handle, int vertexCount) override;
   void draw_line_strip(const std::int16_t* coords, int vertexCount) override;
   void fill_style_disable(int side) override;
   void fill_style_color(int side, gameswf::rgba color) override;
   void fill_style_bitmap(int side, gameswf::bitmap_info* bitmap, const gameswf::matrix& m,
                          gameswf::bitmap_wrap_mode wrap) override;
   void line_style_disable() override { mLineStyle.mode = 0; }
   void line_style_color(gameswf::rgba color) override;
   void line_style_width(float widthTwips) override;
   void draw_bitmap(const gameswf::matrix& m, gameswf::bitmap_info* bitmap, const gameswf::rect& coords,
                    const gameswf::rect& uv, gameswf::rgba color) override;
   void set_antialiased(bool enable) override { mAntialiased = enable; }
   void begin_submit_mask() override;
   void end_submit_mask() override;
   void disable_mask() override;

   const FlashFillStyle& fillStyle(int side) const { return mFillStyles[side == 1 ? 1 : 0]; }
   const FlashFillStyle& lineStyle() const { return mLineStyle; }
   // The stencil bit taken by the last begin_submit_mask.
   static std::int32_t maskStencilBit() { return sMaskStencilBit; }

private:
   template <typename T>
   void drawCoords(const T* coords, int vertexCount, std::int32_t primitive, const FlashFillStyle& style,
                   bool additivePass);
   void drawBuffer(int handle, int vertexCount, std::int32_t primitive);
   void pushShapeMatrix() const;
   bool beginMask();

   bool mAntialiased = false;
   float mDisplayWidth = 0, mDisplayHeight = 0;
   gameswf::matrix mMatrix;
   gameswf::cxform mCxform;
   FlashFillStyle mFillStyles[2];
   FlashFillStyle mLineStyle;
   bool mMaskWarned = false;
   static std::int32_t sMaskStencilBit;
};

// Sets a style's colour and texture state on the device (the style's mode is not 0).
void applyFlashFillStyle(const FlashFillStyle& style);
