// The Flash render handler on the GL recorder: what each kit call leaves on the device and
// what reaches GL.

#include "dgl/device/gfxTestSupport.h"
#include "gui/flash/flashRenderHandler.h"
#include "support/consoleCapture.h"

#include <cstring>

namespace {

using gfxtest::Calls;

// Each test drives one handler and then compares two things: the device state the call left
// behind, and the GL calls in the recorder's log. The log is cleared just before the step under
// test, so setup calls don't count.
class FlashRenderTest : public gfxtest::GfxTest {
protected:
   void SetUp() override
   {
      GfxTest::SetUp();
      gfxSetTextureMode(2);
   }
   // The named calls of the log, as text, in order.
   std::vector<std::string> only(std::initializer_list<std::string_view> names) const
   {
      std::vector<std::string> out;
      // The log is the outer loop, so the result follows the order of the calls and not the order
      // of the names asked for.
      for (const GfxGLCall& c : calls())
         for (std::string_view n : names)
            if (c.name == n)
               out.push_back(c.toString());
      return out;
   }
   // Makes an image of h rows of pitch bytes each. A pitch above 3 * w leaves padding at the end
   // of each row, which is filled with the pattern too, so padding copied by mistake shows up in a
   // comparison.
   static gameswf::image rgbImage(int w, int h, int pitch)
   {
      gameswf::image im;
      im.kind = gameswf::image::RGB;
      im.width = w;
      im.height = h;
      im.pitch = pitch;
      im.data.resize(std::size_t(pitch) * std::size_t(h));
      // The cast wraps at 256: byte 36 is 252 and byte 37 is 3.
      for (std::size_t i = 0; i < im.data.size(); ++i)
         im.data[i] = std::uint8_t(i * 7);
      return im;
   }
   void begin(gameswf::rgba bg = {0, 0, 0, 0})
   {
      // A 640 x 400 viewport shows 12800 x 8000 movie units, so 20 units (twips) make one pixel
      // both ways.
      handler.begin_display(bg, 0, 0, 640, 400, 0, 12800, 0, 8000);
   }

   render_handler_qx handler;
};

// x, y pairs in twips: a right triangle with legs of 2000, which is 100 pixels under begin()'s
// scale.
const std::int16_t kTriangle[] = {0, 0, 2000, 0, 0, 2000};

// Runs a begin and end pair for three background alphas. Alpha 0 must draw no quad, and whatever
// the alpha, the state seen before begin_display must be back after end_display.
TEST_F(FlashRenderTest, BackgroundQuadOnlyWhenVisibleAndTheStateComesBack)
{
   struct Case {
      std::uint8_t alpha;
      std::size_t quads;
   };
   for (const Case c : {Case{0, 0}, Case{128, 1}, Case{255, 1}}) {
      mGL->clear();
      const GfxStateBlock before = gfxGetState();
      // Taken before begin(), so a push without its pop, or one pop too many, shows as a different
      // depth afterwards.
      const std::int32_t depth = gfxGetDevice().stateDepth;
      begin({10, 20, 30, c.alpha});
      EXPECT_EQ(gfxGetState().depthFunc, 0);
      EXPECT_EQ(gfxGetState().blendMode, 1);
      EXPECT_EQ(gfxGetState().cullMode, 0);
      EXPECT_EQ(gfxGetState().textureMode, 0);
      // Movie y grows downwards: (0, 0) is the window's top left.
      Point3F top;
      ASSERT_TRUE(gfxProjectPoint(Point3F(0, 0, 0), &top));
      EXPECT_NEAR(top.x, 0, 1e-3);
      EXPECT_NEAR(top.y, 0, 1e-3);
      handler.end_display();
      std::size_t quads = 0;
      // The arguments of glDrawArrays are mode, first and count, so this counts only quads of
      // exactly four vertices.
      for (const GfxGLCall& call : mGL->named("glDrawArrays"))
         quads += call.args[0] == GL_QUADS && call.args[2] == 4;
      EXPECT_EQ(quads, c.quads) << int(c.alpha);
      EXPECT_NEAR(gfxGetState().constantColor.alpha, before.constantColor.alpha, 1e-6);
      EXPECT_EQ(gfxGetDevice().stateDepth, depth);
      EXPECT_EQ(gfxGetState().depthFunc, before.depthFunc);
      // A depth of 1 means that no matrix of the movie is left on either stack.
      EXPECT_EQ(gfxGetDevice().matrices[kGfxWorld].depth, 1);
      EXPECT_EQ(gfxGetDevice().matrices[kGfxProjection].depth, 1);
   }
   // The background's colour while it is drawn: 128 / 255 alpha.
   begin({255, 0, 0, 128});
   EXPECT_NEAR(gfxGetState().constantColor.alpha, 128 / 255.0f, 1e-6);
   handler.end_display();
}

// The colour transform is applied when the fill is set, not at the draw: the stored fill colour
// already holds the result. That is why set_cxform comes before fill_style_color here.
TEST_F(FlashRenderTest, ColourFillGoesThroughTheColourTransformAndTheShapeMatrix)
{
   begin();
   gameswf::cxform cx;
   // Each row of the transform is one channel: column 0 multiplies and column 1 adds.
   cx.m[0][0] = 0.5f;  // red halved
   cx.m[2][1] = 100;   // blue + 100
   handler.set_cxform(cx);
   gameswf::matrix m;
   m.m[0][2] = 400; // 20 pixels right
   handler.set_matrix(m);
   // Red is 200 * 0.5 = 100. Blue is 200 + 100 = 300, which has to stop at 255; wrapping round
   // would give 44.
   handler.fill_style_color(0, {200, 40, 200, 255});
   EXPECT_EQ(handler.fillStyle(0).mode, 1);
   EXPECT_EQ(handler.fillStyle(0).color.r, 100);
   EXPECT_EQ(handler.fillStyle(0).color.b, 255); // clamped
   mGL->clear();
   handler.draw_triangle_list(kTriangle, 3);
   EXPECT_NEAR(gfxGetState().constantColor.red, 100 / 255.0f, 1e-6);
   EXPECT_NEAR(gfxGetState().constantColor.blue, 1.0f, 1e-6);
   EXPECT_EQ(gfxGetState().textureMode, 0);
   // Mode 4 is GL_TRIANGLES, with three vertices from index 0.
   EXPECT_EQ(only({"glDrawArrays"}), std::vector<std::string>{"glDrawArrays(4, 0, 3)"});
   // The world matrix is pushed and popped around the draw.
   EXPECT_EQ(gfxGetDevice().matrices[kGfxWorld].depth, 2);
   handler.end_display();
   // A disabled fill draws nothing.
   begin();
   // The colour fill set in the previous display is replaced, so a draw that ignored the disabled
   // style would show up in the log.
   handler.fill_style_disable(0);
   mGL->clear();
   handler.draw_mesh_strip(kTriangle, 3);
   EXPECT_TRUE(mGL->named("glDrawArrays").empty());
   handler.end_display();
}

// Texture coordinates come from generation planes: each row of the fill matrix is divided by the
// image's width or height. The image is 200 x 100, and those sizes are the divisors even where the
// texture itself is built larger.
TEST_F(FlashRenderTest, BitmapFillSetsTexGenPlanesOverTheImageSize)
{
   const gameswf::image im = rgbImage(200, 100, 600);
   gameswf::smart_ptr<gameswf::bitmap_info> bitmap(handler.create_bitmap_info_rgb(&im));
   auto* info = static_cast<bitmap_info_qx*>(bitmap.get());
   EXPECT_EQ(info->texture(), 0u); // built at first draw
   begin();
   gameswf::matrix m;
   m.m[0][0] = 2;
   m.m[0][1] = 0.5f;
   m.m[0][2] = 40;
   m.m[1][0] = 0.25f;
   m.m[1][1] = 4;
   m.m[1][2] = 20;
   handler.fill_style_bitmap(0, bitmap.get(), m, gameswf::WRAP_CLAMP);
   EXPECT_EQ(handler.fillStyle(0).mode, 3);
   handler.draw_triangle_list(kTriangle, 3);
   EXPECT_NE(info->texture(), 0u);
   const GfxDevice& d = gfxGetDevice();
   // The first matrix row over the width: 2 / 200 = 0.01 per unit of x, 0.5 / 200 = 0.0025 per
   // unit of y, nothing for z, and a constant of 40 / 200 = 0.2.
   const std::array<float, 4> s{2 / 200.0f, 0.5f / 200.0f, 0, 40 / 200.0f};
   const std::array<float, 4> t{0.25f / 100.0f, 4 / 100.0f, 0, 20 / 100.0f};
   for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(d.texGenS[std::size_t(i)], s[std::size_t(i)]) << i;
      EXPECT_FLOAT_EQ(d.texGenT[std::size_t(i)], t[std::size_t(i)]) << i;
   }
   EXPECT_EQ(gfxGetState().textureMode, 1);
   EXPECT_EQ(gfxGetState().texture0, info->texture());
   EXPECT_EQ(gfxGetHandleTable().lookup(info->texture())->wrap, 2);
   // The same texture is drawn with another wrap mode. The slot's wrap has to follow the fill in
   // use at each draw and not stay as it was when the texture was built.
   handler.fill_style_bitmap(0, bitmap.get(), m, gameswf::WRAP_REPEAT);
   handler.draw_triangle_list(kTriangle, 3);
   EXPECT_EQ(gfxGetHandleTable().lookup(info->texture())->wrap, 1);
   handler.end_display();
}

// A bitmap's colour can be scaled in one pass, but a positive offset needs a second draw that adds
// the offset colour. The cases sit at both sides of the limit: an offset of exactly 1 still takes
// one pass.
TEST_F(FlashRenderTest, AdditiveSecondPassOnlyForOffsetsAboveOne)
{
   const gameswf::image im = rgbImage(64, 32, 192);
   gameswf::smart_ptr<gameswf::bitmap_info> bitmap(handler.create_bitmap_info_rgb(&im));
   struct Case {
      float offset;
      std::vector<std::string> expect;
   };
   // 770 is GL_SRC_ALPHA, 771 is GL_ONE_MINUS_SRC_ALPHA and 1 is GL_ONE, so the second pair adds
   // to what is already there.
   const std::string alpha = "glBlendFunc(770, 771)", add = "glBlendFunc(770, 1)";
   const std::vector<Case> cases = {
       {0, {"glDrawArrays(4, 0, 3)"}},
       {1, {"glDrawArrays(4, 0, 3)"}},
       {128, {"glDrawArrays(4, 0, 3)", add, "glDrawArrays(4, 0, 3)", alpha}},
   };
   for (const Case& c : cases) {
      begin();
      gameswf::cxform cx;
      cx.m[0][1] = c.offset;
      handler.set_cxform(cx);
      handler.fill_style_bitmap(0, bitmap.get(), gameswf::matrix{}, gameswf::WRAP_REPEAT);
      EXPECT_EQ(handler.fillStyle(0).additive, c.offset > 1) << c.offset;
      handler.draw_triangle_list(kTriangle, 1); // settles the state
      mGL->clear();
      handler.draw_triangle_list(kTriangle, 3);
      // Sends state that is still pending, so that the return to alpha blending after the second
      // pass gets into the log.
      gfxFlushState(kGfxAllFlags);
      // From the first draw on (a pass may start by setting the alpha blend again).
      std::vector<std::string> seen = only({"glDrawArrays", "glBlendFunc"});
      while (!seen.empty() && seen.front() != "glDrawArrays(4, 0, 3)")
         seen.erase(seen.begin());
      EXPECT_EQ(seen, c.expect) << c.offset << "\n" << mGL->dump();
      EXPECT_EQ(gfxGetState().blendMode, 1);
      // After two passes the constant colour is that of the added pass: 128 / 255 in red for the
      // last case.
      if (c.offset > 1) {
         EXPECT_NEAR(gfxGetState().constantColor.red, c.offset / 255.0f, 1e-6);
      }
      handler.end_display();
   }
   // The buffer path draws twice as well.
   begin();
   gameswf::cxform cx;
   // Row 3 is alpha, so an offset in that channel alone is enough to ask for the second pass.
   cx.m[3][1] = 10;
   handler.set_cxform(cx);
   handler.fill_style_bitmap(0, bitmap.get(), gameswf::matrix{}, gameswf::WRAP_REPEAT);
   const float coords[] = {0, 0, 100, 0, 0, 100};
   const int vb = handler.create_vertex_buffer(coords, 3);
   gfxBeginFrame();
   mGL->clear();
   handler.draw_triangle_list_buffer(vb, 3);
   EXPECT_EQ(mGL->count("glDrawArrays"), 2u) << mGL->dump();
   EXPECT_EQ(gfxGetState().blendMode, 1);
   gfxEndFrame();
   handler.destroy_vertex_buffer(vb);
   // A destroyed buffer's handle no longer resolves to a slot.
   EXPECT_EQ(gfxGetHandleTable().lookup(GfxHandle(vb)), nullptr);
   handler.end_display();
}

// Three masks in one display take bits 0, 1 and 2. disable_mask doesn't hand a bit back, so a
// later mask can't match pixels that an earlier one marked.
TEST_F(FlashRenderTest, MasksTakeAFreshStencilBitEach)
{
   begin();
   std::vector<std::int32_t> bits;
   for (int i = 0; i < 3; ++i) {
      mGL->clear();
      handler.begin_submit_mask();
      bits.push_back(render_handler_qx::maskStencilBit());
      // While the mask's shape is submitted, only the stencil may change; colour and alpha writes
      // come back in end_submit_mask.
      EXPECT_EQ(gfxGetState().colorWrite, 0);
      EXPECT_EQ(gfxGetState().alphaWrite, 0);
      EXPECT_EQ(gfxGetState().stencilMode, 1);
      EXPECT_EQ(gfxGetState().stencilBit, bits.back());
      gfxFlushState(kGfxAllFlags);
      // The reference is the bit's value and not its number: bits 0, 1 and 2 give 1, 2 and 4. 519
      // is GL_ALWAYS, so each pixel of the shape passes.
      const std::string ref = std::to_string(1 << bits.back());
      EXPECT_EQ(only({"glStencilFunc"}), std::vector<std::string>{"glStencilFunc(519, " + ref + ", 255)"});
      handler.end_submit_mask();
      EXPECT_EQ(gfxGetState().colorWrite, 1);
      EXPECT_EQ(gfxGetState().alphaWrite, 1);
      // Mode 1 was for writing the mask; from here mode 2 applies it to what is drawn, until
      // disable_mask sets 0.
      EXPECT_EQ(gfxGetState().stencilMode, 2);
      handler.disable_mask();
      EXPECT_EQ(gfxGetState().stencilMode, 0);
   }
   EXPECT_EQ(bits, (std::vector<std::int32_t>{0, 1, 2}));
   handler.end_display();
}

TEST_F(FlashRenderTest, WithoutStencilBitsMasksDrawUnmaskedWithOneWarning)
{
   // Set before begin(), so the display starts on a device that already has no stencil.
   mGL->setStencilBits(0);
   TestSupport::ConsoleCapture console;
   begin();
   // Two masks, because a single one couldn't show that the warning isn't repeated.
   for (int i = 0; i < 2; ++i) {
      handler.begin_submit_mask();
      EXPECT_EQ(gfxGetState().stencilMode, 0);
      // Colour writes still go off, so the mask's shape stays invisible even though it can't mask
      // anything.
      EXPECT_EQ(gfxGetState().colorWrite, 0);
      handler.end_submit_mask();
      EXPECT_EQ(gfxGetState().stencilMode, 0);
      EXPECT_EQ(gfxGetState().colorWrite, 1);
   }
   handler.end_display();
   std::size_t warnings = 0;
   for (const std::string& line : console.texts())
      warnings += line.find("stencil") != std::string::npos;
   EXPECT_EQ(warnings, 1u);
}

// Width is twips / 20, but at least 1 pixel: 10 twips would be 0.5 and becomes 1, while 30 gives
// 1.5.
TEST_F(FlashRenderTest, LineWidthsAndLineStrips)
{
   struct Case {
      float twips, pixels;
   };
   for (const Case c : {Case{10, 1}, Case{20, 1}, Case{30, 1.5f}, Case{60, 3}}) {
      handler.line_style_width(c.twips);
      EXPECT_FLOAT_EQ(gfxGetState().lineWidth, c.pixels) << c.twips;
   }
   begin();
   handler.line_style_color({1, 2, 3, 255});
   mGL->clear();
   handler.draw_line_strip(kTriangle, 3);
   // Mode 3 is GL_LINE_STRIP: three points make two joined segments, without closing the triangle.
   EXPECT_EQ(only({"glDrawArrays"}), std::vector<std::string>{"glDrawArrays(3, 0, 3)"});
   handler.line_style_disable();
   mGL->clear();
   handler.draw_line_strip(kTriangle, 3);
   EXPECT_TRUE(mGL->named("glDrawArrays").empty());
   handler.end_display();
}

// Each case is drawn twice with a release in between. The second round must build the texture
// again from the record's own image, with the same size and format.
TEST_F(FlashRenderTest, TexturesAreBuiltAtFirstDrawAndAgainAfterRelease)
{
   struct Case {
      gameswf::image::kind_type kind;
      int w, h, pitch;
      int tw, th;
      double glFormat;
   };
   // Texture sides go up to the next power of two: 100 x 60 becomes 128 x 64, 3 becomes 4 and 5
   // becomes 8, while 64, 32 and 1 stay. The second and fourth cases have rows longer than their
   // pixels: 200 bytes for 192, and 4 for 3.
   const Case cases[] = {
       {gameswf::image::RGB, 100, 60, 300, 128, 64, GL_RGB},
       {gameswf::image::RGB, 64, 32, 200, 64, 32, GL_RGB}, // padded rows
       {gameswf::image::RGBA, 3, 1, 12, 4, 1, GL_RGBA},
       {gameswf::image::RGB, 1, 5, 4, 1, 8, GL_RGB},
   };
   for (const Case& c : cases) {
      gameswf::image im = rgbImage(c.w, c.h, c.pitch);
      // rgbImage marks its result as RGB, so the RGBA case needs its kind put right before the
      // record is made; its pitch of 12 is 3 pixels of 4 bytes.
      im.kind = c.kind;
      gameswf::smart_ptr<gameswf::bitmap_info> bitmap(
          c.kind == gameswf::image::RGBA ? handler.create_bitmap_info_rgba(&im) : handler.create_bitmap_info_rgb(&im));
      auto* info = static_cast<bitmap_info_qx*>(bitmap.get());
      for (int round = 0; round < 2; ++round) {
         mGL->clear();
         EXPECT_EQ(info->texture(), 0u);
         gameswf::rect r{0, 100, 0, 100};
         handler.draw_bitmap(gameswf::matrix{}, bitmap.get(), r, gameswf::rect{0, 1, 0, 1}, {255, 255, 255, 255});
         ASSERT_NE(info->texture(), 0u);
         std::int32_t w = 0, h = 0;
         gfxGetTextureSize(info->texture(), &w, &h);
         EXPECT_EQ(w, c.tw);
         EXPECT_EQ(h, c.th);
         // One upload for each build. In glTexImage2D's arguments 3 and 4 are width and height,
         // and 6 is the pixel format.
         const auto uploads = mGL->named("glTexImage2D");
         ASSERT_EQ(uploads.size(), 1u) << c.w << "x" << c.h;
         EXPECT_EQ(uploads[0].args[3], c.tw);
         EXPECT_EQ(uploads[0].args[4], c.th);
         EXPECT_EQ(uploads[0].args[6], c.glFormat);
         // 3317 is GL_UNPACK_ALIGNMENT. Rows are packed without gaps, and a row of 1 RGB pixel is
         // 3 bytes; with GL's default alignment of 4, it would read later rows from the wrong
         // place.
         EXPECT_EQ(only({"glPixelStorei"}).front(), "glPixelStorei(3317, 1)");
         const GfxSlot* slot = gfxGetHandleTable().lookup(info->texture());
         EXPECT_EQ(slot->wrap, 2);
         EXPECT_EQ(slot->filter, 4);
         EXPECT_EQ(slot->mipLevels, 1);
         info->release_texture();
         EXPECT_EQ(info->texture(), 0u);
      }
   }
}

TEST_F(FlashRenderTest, ResampleKeepsInsideTheImage)
{
   // A 64 x 32 image is uploaded as it is; its pitch padding is dropped.
   const gameswf::image exact = rgbImage(64, 32, 200);
   gameswf::smart_ptr<gameswf::bitmap_info> bitmap(handler.create_bitmap_info_rgb(&exact));
   // Capture the bytes GL was given.
   std::vector<std::uint8_t> uploaded;
   GfxGLTable table = gfxGL();
   // The replacement below goes into a plain function pointer, so its lambda can't capture
   // anything. It reaches the buffer and the recorder's table through these statics.
   static std::vector<std::uint8_t>* sink = nullptr;
   sink = &uploaded;
   static GfxGLTable recorderTable;
   // Copied before TexImage2D is replaced; otherwise the forwarding call at the end of the lambda
   // would call itself.
   recorderTable = table;
   table.TexImage2D = [](GLenum t, GLint l, GLint f, GLsizei w, GLsizei h, GLint b, GLenum fmt, GLenum ty, const void* p) {
      // Counts packed rows of 4 or 3 bytes a pixel, since the uploads here carry no padding.
      const std::size_t bytes = std::size_t(w) * std::size_t(h) * (fmt == GL_RGBA ? 4u : 3u);
      sink->assign(static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + bytes);
      recorderTable.TexImage2D(t, l, f, w, h, b, fmt, ty, p);
   };
   gfxUseGLTable(&table);
   static_cast<bitmap_info_qx*>(bitmap.get())->create_texture();
   ASSERT_EQ(uploaded.size(), 64u * 32u * 3u);
   // Compares the last row, where an error in the stride adds up most: it starts at 31 * 192 in
   // the packed upload and at 31 * 200 in the source.
   EXPECT_EQ(std::memcmp(uploaded.data() + 31 * 192, exact.data.data() + 31 * 200, 192), 0);

   // Bilinear: target pixel (1, 0) of a 4-wide image into 4 reads x = 0.5 between pixels 0 and 1.
   gameswf::image row = rgbImage(4, 3, 12);
   // Columns differ by 100 and rows by 1, so a result shows which pixels were mixed. Column 3
   // wraps from 300 to 44, but the values checked below lie between columns 0, 1 and 2.
   for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 3; ++y)
         for (int c = 0; c < 3; ++c)
            row.data[std::size_t(y * 12 + x * 3 + c)] = std::uint8_t(x * 100 + y);
   const GfxHandle tex = gfxCreateTexture(kGfxTexRGB, 4, 4, 1, 1);
   resampleBilinear(3, 4, 3, 12, row.data.data(), 4, 4, tex);
   ASSERT_EQ(uploaded.size(), 4u * 4u * 3u);
   EXPECT_EQ(uploaded[0], 0);
   EXPECT_EQ(uploaded[3], 50);  // (0 + 100) / 2
   // Byte 9 is the red of target pixel 3: (100 + 200) / 2.
   EXPECT_EQ(uploaded[9], 150); // x = 1.5
   // One pixel wide or high: the edge repeats, nothing is read outside.
   const std::uint8_t one[3] = {9, 8, 7};
   const GfxHandle small = gfxCreateTexture(kGfxTexRGB, 2, 2, 1, 1);
   // A 1 x 1 source has no neighbour to blend with, so all four target pixels must repeat its 9,
   // 8, 7.
   resampleBilinear(3, 1, 1, 3, one, 2, 2, small);
   ASSERT_EQ(uploaded.size(), 2u * 2u * 3u);
   for (std::size_t i = 0; i < 12; ++i)
      EXPECT_EQ(uploaded[i], one[i % 3]) << i;
   gfxUseGLTable(&recorderTable);
}

// Vertices are written with their texture coordinates, 64 at a time, so 150 vertices take batches
// of 64, 64 and 22. The checks look at both sides of each seam, where a wrong offset would show
// first.
TEST_F(FlashRenderTest, VertexBufferWrittenInBatchesOfSixtyFour)
{
   begin();
   const gameswf::image im = rgbImage(200, 100, 600);
   gameswf::smart_ptr<gameswf::bitmap_info> bitmap(handler.create_bitmap_info_rgb(&im));
   gameswf::matrix m;
   m.m[0][0] = 0.5f;
   // Set before the buffer is created, because the s and t stored in the vertices come from the
   // current fill's matrix and image size.
   handler.fill_style_bitmap(0, bitmap.get(), m, gameswf::WRAP_REPEAT);
   std::vector<float> coords;
   for (int i = 0; i < 150; ++i) {
      coords.push_back(float(i * 10));
      coords.push_back(float(i));
   }
   const int vb = handler.create_vertex_buffer(coords.data(), 150);
   ASSERT_NE(vb, 0);
   GfxSlot* slot = gfxGetHandleTable().lookup(GfxHandle(vb));
   ASSERT_NE(slot, nullptr);
   // Four floats a vertex: x, y, s and t.
   EXPECT_EQ(slot->stride, 16);
   EXPECT_EQ(slot->count, 150);
   EXPECT_NE(slot->glName, 0u); // a GL buffer, no system-memory copy
   // slot->memory is read only between this lock and the unlock below.
   ASSERT_EQ(gfxLockResource(GfxHandle(vb), "vertex buffer"), GfxHandle(vb));
   const auto* v = reinterpret_cast<const float*>(slot->memory);
   // Every vertex (x, y, s, t), across the batch seams at 64 and 128 and the last of 22.
   for (int i : {0, 63, 64, 127, 128, 149}) {
      EXPECT_FLOAT_EQ(v[4 * i], float(i * 10)) << i;
      EXPECT_FLOAT_EQ(v[4 * i + 1], float(i)) << i;
      // Vertex 64 has x = 640, so s = 0.5 * 640 / 200 = 1.6, and t = 64 / 100 = 0.64.
      EXPECT_FLOAT_EQ(v[4 * i + 2], 0.5f * float(i * 10) / 200.0f) << i;
      EXPECT_FLOAT_EQ(v[4 * i + 3], float(i) / 100.0f) << i;
   }
   gfxUnlockResource(GfxHandle(vb));
   gfxBeginFrame();
   mGL->clear();
   handler.draw_mesh_strip_buffer(vb, 150);
   // Mode 5 is GL_TRIANGLE_STRIP; the batches matter only for writing, and the draw is a single
   // call.
   EXPECT_EQ(only({"glDrawArrays"}), std::vector<std::string>{"glDrawArrays(5, 0, 150)"});
   // The draw leaves no vertex buffer bound, so later draws from plain memory don't pick it up.
   EXPECT_EQ(gfxGetDevice().currentVertexBuffer, 0u);
   gfxEndFrame();
   handler.end_display();
   handler.destroy_vertex_buffer(vb);
}

TEST_F(FlashRenderTest, BitmapRecordsCopyTheirImages)
{
   const std::uint8_t alpha[4 * 2] = {1, 2, 3, 4, 5, 6, 7, 8};
   gameswf::smart_ptr<gameswf::bitmap_info> a(handler.create_bitmap_info_alpha(4, 2, alpha));
   const auto* info = static_cast<const bitmap_info_qx*>(a.get());
   ASSERT_NE(info->image(), nullptr);
   EXPECT_EQ(info->image()->kind, gameswf::image::ALPHA);
   EXPECT_EQ(info->image()->data[7], 8);
   // Missing data or sizes: an empty record that draws untextured.
   gameswf::smart_ptr<gameswf::bitmap_info> none(handler.create_bitmap_info_alpha(0, 2, alpha));
   EXPECT_EQ(static_cast<const bitmap_info_qx*>(none.get())->image(), nullptr);
   gameswf::image shortImage = rgbImage(10, 10, 30);
   // Ten rows of 30 bytes need 300, so 50 bytes can't cover the stated size and the image is
   // refused.
   shortImage.data.resize(50);
   gameswf::smart_ptr<gameswf::bitmap_info> bad(handler.create_bitmap_info_rgb(&shortImage));
   EXPECT_EQ(static_cast<const bitmap_info_qx*>(bad.get())->image(), nullptr);
   begin();
   handler.fill_style_bitmap(0, bad.get(), gameswf::matrix{}, gameswf::WRAP_REPEAT);
   mGL->clear();
   handler.draw_triangle_list(kTriangle, 3);
   // The shape is still drawn once, with texturing off, so a bad bitmap doesn't make it vanish.
   EXPECT_EQ(gfxGetState().textureMode, 0);
   EXPECT_EQ(mGL->count("glDrawArrays"), 1u);
   handler.end_display();
   EXPECT_EQ(handler.create_video_handler(), nullptr);
}

} // namespace
