// The 2-D layer on the GL recorder: blit geometry, texture coordinates, flips and effects, the
// blend table, pies, lines and rectangles, text effects, clip, viewport and projection.
#include "surfaceFixtures.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using namespace surfacetest;

// Texture coordinates and tint channels lie between 0 and 1, so they can be held to 1e-5. Screen
// positions get a wider 1e-4: a float near 310 has neighbours about 3e-5 apart, and 1e-5 there
// would demand bit-exact results.
constexpr float kEps = 1e-5f;

// The parameter w is the expected texture v, since v already names the vertex. Depth and colour
// are not compared, so tests that care about them check z and color themselves.
void expectVertex(const Vertex& v, float x, float y, float u, float w, const char* what)
{
   EXPECT_NEAR(v.x, x, 1e-4f) << what;
   EXPECT_NEAR(v.y, y, 1e-4f) << what;
   EXPECT_NEAR(v.u, u, kEps) << what;
   EXPECT_NEAR(v.v, w, kEps) << what;
}

// The fixed name "gen/image" matters, because the warning text expected in DegenerateRectangles
// ends with it. The check is an EXPECT because an ASSERT can't be used in a function that returns
// a value.
TextureRef image(std::uint32_t w, std::uint32_t h)
{
   TextureRef t;
   EXPECT_TRUE(t.initFromBitmap("gen/image", new GBitmap(w, h, false, GBitmap::RGB), BitmapTexture, false));
   return t;
}

TEST(IsPow2, PowersOfTwoOnly)
{
   // Zero needs its own row: the usual test v & (v - 1) gives 0 for it too, although it is no
   // power of two. 0x80000000 is the top bit, which would be negative if the value were treated as
   // signed.
   struct Case {
      std::uint32_t value;
      bool pow2;
   };
   for (const Case c : {Case{0, false},
                        {1, true},
                        {2, true},
                        {3, false},
                        {256, true},
                        {300, false},
                        {0x80000000u, true},
                        {0xFFFFFFFFu, false}})
      EXPECT_EQ(isPow2(c.value), c.pow2) << c.value;
}

TEST_F(SurfaceTest, WholeBlitMapsOverThePaddedTexture)
{
   // Neither side is a power of two, so the 300 x 200 image is padded to 512 x 256. The blit must
   // stop at u = 300/512 = 0.5859 and v = 200/256 = 0.78125, or the padding would show.
   const TextureRef t = image(300, 200);
   ASSERT_EQ(t->texWidth, 512u);
   ASSERT_EQ(t->texHeight, 256u);
   GSurface::set2DDepth(0.25f);
   GSurface::drawBitmap(t, Point2F(10, 20));
   ASSERT_EQ(draws().size(), 1u);
   const Draw& d = draws()[0];
   EXPECT_EQ(d.mode, GLenum(GL_QUADS));
   ASSERT_EQ(d.vertices.size(), 4u);
   const float u = 300.0f / 512, v = 200.0f / 256;
   // Screen y grows downwards, so the bottom edge is 20 + 200 = 220. The corner order is relied on
   // elsewhere: runOrigins in TextTest reads vertex 3 as the top-left corner.
   expectVertex(d.vertices[0], 10, 220, 0, v, "bottom-left");
   expectVertex(d.vertices[1], 310, 220, u, v, "bottom-right");
   expectVertex(d.vertices[2], 310, 20, u, 0, "top-right");
   expectVertex(d.vertices[3], 10, 20, 0, 0, "top-left");
   for (const Vertex& vx : d.vertices) {
      EXPECT_EQ(vx.z, 0.25f);
      EXPECT_EQ(vx.color, ColorI(255, 255, 255, 255)); // the tint
   }
   EXPECT_EQ(d.state.blendMode, 1);
   EXPECT_EQ(d.state.textureMode, 4);
   EXPECT_EQ(d.state.texture0, t.getHandle());
   EXPECT_EQ(gfxGetDevice().stateDepth, 1); // pushed and popped
   EXPECT_TRUE(mConsole.texts().empty());
}

TEST_F(SurfaceTest, FlipsSwapTheTextureCoordinates)
{
   const TextureRef t = image(64, 32);
   struct Case {
      std::int32_t flip;
      float uLeft, uRight, vTop, vBottom;
   };
   // Only the texture coordinates change with the flip; the screen corners stay where they are. At
   // 64 x 32 the texture needs no padding, so the coordinates are exactly 0 and 1. Two opposite
   // corners are enough, since together they carry both u values and both v values.
   for (const Case c : {Case{GSurface::kFlipNone, 0, 1, 0, 1},
                        {GSurface::kFlipX, 1, 0, 0, 1},
                        {GSurface::kFlipY, 0, 1, 1, 0},
                        {GSurface::kFlipXY, 1, 0, 1, 0}}) {
      // The capture list is static and grows with every draw, so it is emptied before each case to
      // make draws()[0] this case's blit.
      draws().clear();
      GSurface::drawBitmap(t, Point2F(0, 0), c.flip);
      ASSERT_EQ(draws().size(), 1u);
      const auto& v = draws()[0].vertices;
      expectVertex(v[0], 0, 32, c.uLeft, c.vBottom, "bottom-left");
      expectVertex(v[2], 64, 0, c.uRight, c.vTop, "top-right");
   }
}

TEST_F(SurfaceTest, RotatedBlitTurnsAboutTheCentre)
{
   const TextureRef t = image(64, 64);
   const ColorI red(255, 0, 0, 128);
   // The angle is in degrees here, as it is for TextEffects::rotation, while drawRotatedSquare
   // takes radians and drawBitmapPie takes whole turns. The red colour differs from the white
   // default tint, so finding it on the vertices shows that the argument was used.
   GSurface::drawBitmapBlend(t, RectF(100, 100, 40, 20), RectF(0, 0, 64, 64), 0, 90, GSurface::kEffectNone, 2, &red);
   ASSERT_EQ(draws().size(), 1u);
   const auto& v = draws()[0].vertices;
   // A quarter turn swaps the half-extents; the corners stay 20 x 10 away from (120, 110).
   for (const Vertex& x : v) {
      // The rectangle is 40 x 20, with half-extents 20 and 10 about (120, 110). Absolute
      // differences accept either direction of turning.
      EXPECT_NEAR(std::fabs(x.x - 120), 10, 1e-4f);
      EXPECT_NEAR(std::fabs(x.y - 110), 20, 1e-4f);
      EXPECT_EQ(x.color, red);
   }
   EXPECT_EQ(draws()[0].state.blendMode, 2);
}

TEST_F(SurfaceTest, DegenerateRectangles)
{
   const TextureRef t = image(32, 32);
   // A destination with zero width or a negative height is skipped silently, unlike an empty
   // source, which draws and warns.
   GSurface::drawBitmapBlend(t, RectF(0, 0, 0, 10), RectF(0, 0, 32, 32), 0, 0, 0, 1, nullptr);
   GSurface::drawBitmapBlend(t, RectF(0, 0, 10, -1), RectF(0, 0, 32, 32), 0, 0, 0, 1, nullptr);
   EXPECT_TRUE(draws().empty());
   EXPECT_TRUE(mConsole.texts().empty());

   // A 0 x 10 source still draws, with one warning a call.
   GSurface::drawBitmapBlend(t, RectF(0, 0, 10, 10), RectF(0, 0, 0, 10), 0, 0, 0, 1, nullptr);
   EXPECT_EQ(draws().size(), 1u);
   // Comparing the whole list also proves that the warning came once and that the two skipped
   // calls above added none. The leading space belongs to the message.
   EXPECT_EQ(
       mConsole.texts(Con::Warning),
       (std::vector<std::string>{" GSurface::drawBitmapBlend: routines assume normal rects for Texture: gen/image"}));

   // An empty reference has nothing to map and draws nothing.
   draws().clear();
   GSurface::drawBitmapStretch(TextureRef(), RectF(0, 0, 10, 10));
   EXPECT_TRUE(draws().empty());
}

TEST_F(SurfaceTest, EffectsSetAndTestTheStencil)
{
   const TextureRef t = image(32, 32);
   const RectF r(0, 0, 32, 32);
   GSurface::drawBitmapBlend(t, r, r, 0, 0, GSurface::kEffectNone, 1, nullptr);
   GSurface::drawBitmapBlend(t, r, r, 0, 0, GSurface::kEffectSilhouette, 1, nullptr);
   GSurface::drawBitmapBlend(t, r, r, 0, 0, GSurface::kEffectSetStencil, 1, nullptr);
   GSurface::drawBitmapBlend(t, r, r, 0, 0, GSurface::kEffectTestStencil, 1, nullptr);
   ASSERT_EQ(draws().size(), 4u);
   // These references point into the captured list, which may move its elements when it grows.
   // That is why all four blits are made before any reference is taken.
   const GfxStateBlock& plain = draws()[0].state;
   const GfxStateBlock& silhouette = draws()[1].state;
   EXPECT_EQ(draws()[0].vertices.size(), draws()[1].vertices.size());
   EXPECT_EQ(plain.stencilMode, silhouette.stencilMode);
   EXPECT_EQ(plain.colorWrite, silhouette.colorWrite);
   EXPECT_EQ(plain.stencilMode, 0);

   const GfxStateBlock& set = draws()[2].state;
   // With colour and alpha writes off, this blit leaves only a stencil mark. The alpha test makes
   // the mark follow the image's shape, because texels that fail it don't reach the stencil.
   EXPECT_EQ(set.colorWrite, 0);
   EXPECT_EQ(set.alphaWrite, 0);
   EXPECT_EQ(set.stencilMode, 1);
   EXPECT_EQ(set.alphaTest, 1);
   const GfxStateBlock& test = draws()[3].state;
   EXPECT_EQ(test.stencilMode, 2);
   // Colour writes are back on straight after the stencil-setting blit, so one call's state does
   // not leak into the next.
   EXPECT_EQ(test.colorWrite, 1);
   EXPECT_EQ(gfxGetState().stencilMode, 0); // popped
}

TEST(BlendTable, OperationAndFactorsChooseTheDeviceMode)
{
   using namespace GSurface;
   struct Case {
      std::int32_t op, src, dst, mode;
   };
   // Among these rows the factors matter only for kBlendAdd. A zero destination factor gives 4, a
   // destination factor of one gives 2 when the source is one or source alpha, and the remaining
   // pairs give 1.
   for (const Case c : {Case{kBlendReverseSubtract, kFactorOne, kFactorOne, 3},
                        {kBlendSubtract, kFactorOne, kFactorOne, 1},
                        {kBlendMin, kFactorZero, kFactorZero, 1},
                        {kBlendMax, kFactorOne, kFactorZero, 1},
                        {kBlendAdd, kFactorOne, kFactorOne, 2},
                        {kBlendAdd, kFactorSrcAlpha, kFactorOne, 2},
                        {kBlendAdd, kFactorDstColor, kFactorOne, 1},
                        {kBlendAdd, kFactorSrcAlpha, kFactorZero, 4},
                        {kBlendAdd, kFactorOne, kFactorZero, 4},
                        {kBlendAdd, kFactorSrcAlpha, kFactorOneMinusSrcAlpha, 1}})
      EXPECT_EQ(blendModeFor(c.op, c.src, c.dst), c.mode) << c.op << " " << c.src << " " << c.dst;
}

TEST_F(SurfaceTest, PiesEndExactlyAtTheEndTurn)
{
   const TextureRef t = image(64, 64);
   const RectF rect(0, 0, 100, 50);
   // Turn 0 is the bottom of the ellipse, (50, 50), because y grows downwards. A quarter turn is
   // the right-hand side, (100, 25), so increasing turns run anticlockwise on the screen.
   const auto rimAt = [&](float turn) {
      const float a = turn * 2 * std::numbers::pi_v<float>;
      return Point2F(50 + 50 * std::sin(a), 25 + 25 * std::cos(a));
   };
   struct Case {
      float start, end;
      std::vector<float> rim; // turns of the rim vertices
   };
   // Eight segments make each step 0.125 of a turn. Only whole steps count, and the last rim
   // vertex is set to the end turn: 0 to 0.3 holds two steps, so its second one lands on 0.3 and
   // no vertex is left at 0.25. A span of 0.1 holds no whole step and draws nothing. A start
   // beyond the end walks backwards.
   for (const Case& c : {Case{0, 0.25f, {0, 0.125f, 0.25f}}, Case{0, 0.3f, {0, 0.125f, 0.3f}},
                         Case{0.25f, 0, {0.25f, 0.125f, 0}}, Case{0, 0.1f, {}}, Case{0.5f, 0.5f, {}}}) {
      draws().clear();
      GSurface::drawBitmapPie(t, rect, c.start, c.end, 8, 0, 2, nullptr);
      if (c.rim.empty()) {
         EXPECT_TRUE(draws().empty()) << c.start << " -> " << c.end;
         continue;
      }
      ASSERT_EQ(draws().size(), 1u);
      const Draw& d = draws()[0];
      EXPECT_EQ(d.mode, GLenum(GL_TRIANGLE_FAN));
      // The extra vertex is the centre, which the triangle fan shares between its slices.
      ASSERT_EQ(d.vertices.size(), c.rim.size() + 1) << c.start << " -> " << c.end;
      expectVertex(d.vertices[0], 50, 25, 0.5f, 0.5f, "centre");
      for (std::size_t k = 0; k < c.rim.size(); ++k) {
         const Point2F p = rimAt(c.rim[k]);
         // The texture covers the whole 100 x 50 rectangle, so a rim point's texture coordinates
         // are its position divided by the size. The pie cuts the image out rather than bending
         // it.
         expectVertex(d.vertices[k + 1], p.x, p.y, p.x / 100, p.y / 50, "rim");
         EXPECT_EQ(d.vertices[k + 1].z, 0.0f);
      }
      EXPECT_EQ(d.state.blendMode, 2);
   }
   // The masked form maps its operation and factors through the blend table.
   draws().clear();
   // An add with source alpha and zero is the row of the blend table that gives mode 4. The plain
   // form above takes the device mode itself.
   GSurface::drawBitmapPieMasked(t, rect, 0, 0.5f, 8, 0, GSurface::kBlendAdd, GSurface::kFactorSrcAlpha,
                                 GSurface::kFactorZero, nullptr);
   ASSERT_EQ(draws().size(), 1u);
   EXPECT_EQ(draws()[0].state.blendMode, 4);
}

TEST_F(SurfaceTest, SquaresAndBillboards)
{
   GSurface::set2DDepth(0.5f);
   GSurface::drawRotatedSquare(Point2F(10, 10), 4, std::numbers::pi_v<float> / 2);
   ASSERT_EQ(draws().size(), 1u);
   const auto& sq = draws()[0].vertices;
   ASSERT_EQ(sq.size(), 4u);
   EXPECT_EQ(draws()[0].mode, GLenum(GL_TRIANGLE_FAN));
   const float tex[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
   for (int i = 0; i < 4; ++i) {
      // A square of side 4 has its corners 2 away from the centre on each axis. A quarter turn
      // lands on the same four places, so this check can't tell whether the square turned; the
      // check of the first corner below does that.
      EXPECT_NEAR(std::fabs(sq[i].x - 10), 2, 1e-4f);
      EXPECT_NEAR(std::fabs(sq[i].y - 10), 2, 1e-4f);
      EXPECT_EQ(sq[i].u, tex[i][0]);
      EXPECT_EQ(sq[i].v, tex[i][1]);
      EXPECT_EQ(sq[i].z, 0.5f);
   }
   // Quarter turns move each corner to the next one's place.
   EXPECT_FALSE(sq[0].x == -2 + 10.0f && sq[0].y == -2 + 10.0f);

   draws().clear();
   GSurface::drawBillboard(Point3F(5, 6, 7), 2, 0);
   ASSERT_EQ(draws().size(), 1u);
   const auto& bb = draws()[0].vertices;
   ASSERT_EQ(bb.size(), 4u);
   // Opposite corners are 2 apart in x but share y = 6, so the billboard has no extent along y.
   // Its z is the 2-D depth of 0.5, not the point's 7.
   expectVertex(bb[0], 4, 6, 0, 1, "billboard 0");
   expectVertex(bb[2], 6, 6, 1, 0, "billboard 2");
   EXPECT_EQ(bb[0].z, 0.5f);
}

TEST_F(SurfaceTest, LinesAndRectangles)
{
   const ColorI c(10, 20, 30, 40);
   GSurface::set2DDepth(0.75f);
   // The value -2.9 tells truncation from rounding down: truncation gives -2, rounding down would
   // give -3.
   GSurface::drawLinePoints(Point2F(1.9f, -2.9f), Point2F(5.5f, 6.1f), c);
   GSurface::drawRect(RectF(10, 20, 5, 4), c);
   GSurface::fillRect(RectF(10, 20, 5, 4), c);
   ASSERT_EQ(draws().size(), 3u);

   EXPECT_EQ(draws()[0].mode, GLenum(GL_LINES));
   expectVertex(draws()[0].vertices[0], 1, -2, 0, 0, "truncated towards zero");
   expectVertex(draws()[0].vertices[1], 5, 6, 0, 0, "truncated towards zero");

   EXPECT_EQ(draws()[1].mode, GLenum(GL_LINE_STRIP));
   // The outline's far edges are inclusive: 10 + 5 - 1 = 14 and 20 + 4 - 1 = 23. The fill of the
   // same rectangle reaches 15 and 24. The fifth point closes the strip.
   const float outline[5][2] = {{10, 20}, {10, 23}, {14, 23}, {14, 20}, {10, 20}};
   ASSERT_EQ(draws()[1].vertices.size(), 5u);
   for (int i = 0; i < 5; ++i) {
      expectVertex(draws()[1].vertices[i], outline[i][0], outline[i][1], 0, 0, "outline");
      // The outline stays at depth 0 although the 2-D depth is 0.75; the fill takes the set depth.
      EXPECT_EQ(draws()[1].vertices[i].z, 0.0f);
   }

   EXPECT_EQ(draws()[2].mode, GLenum(GL_QUADS));
   const float fill[4][2] = {{10, 20}, {10, 24}, {15, 24}, {15, 20}};
   for (int i = 0; i < 4; ++i) {
      expectVertex(draws()[2].vertices[i], fill[i][0], fill[i][1], 0, 0, "fill");
      EXPECT_EQ(draws()[2].vertices[i].z, 0.75f);
      EXPECT_EQ(draws()[2].vertices[i].color, c);
   }
   for (const Draw& d : draws()) {
      EXPECT_EQ(d.state.blendMode, 1);
      EXPECT_EQ(d.state.textureMode, 2);
   }
}

TEST_F(SurfaceTest, TintClampsAndConverts)
{
   GSurface::setBitmapTint(ColorF(2.0f, -1.0f, 0.5f, 1.0f));
   // Channels are clamped to 0..1 and then truncated to bytes: 0.5 * 255 = 127.5 becomes 127. The
   // float getter therefore answers 127/255, about 0.498, and not the 0.5 that was set.
   EXPECT_EQ(GSurface::getBitmapTint(), ColorI(255, 0, 127, 255));
   EXPECT_NEAR(GSurface::getBitmapTintF().blue, 127.0f / 255, kEps);
   GSurface::clearBitmapTint();
   EXPECT_EQ(GSurface::getBitmapTint(), ColorI(255, 255, 255, 255));
}

TEST_F(SurfaceTest, ClipViewportAndProjection)
{
   // Moves the world matrix away from its initial value, so that the comparison below can show
   // that setClipRect reset it.
   gfxTranslate(kGfxWorld, 3, 4, 5);
   GSurface::setClipRect(RectF(10, 20, 30, 40), true);
   EXPECT_EQ(gfxGetState().scissor, 1);
   EXPECT_EQ(gfxGetScissorRect(), RectF(10, 20, 30, 40));
   EXPECT_EQ(GSurface::getClipRect(), RectF(10, 20, 30, 40));
   EXPECT_EQ(*gfxGetMatrixRef(kGfxWorld), MatrixF());

   GSurface::setViewport(RectF(0, 0, 1280, 800));
   EXPECT_EQ(gfxGetViewportRect(), RectF(0, 0, 1280, 800));
   EXPECT_FLOAT_EQ(GSurface::getPixelScale(), 2.0f);

   GSurface::setFrustum(-0.1f, 0.1f, -0.0625f, 0.0625f, 0.1f, 100, false);
   EXPECT_FALSE(GSurface::isOrtho());
   // The perspective scale is near * viewport width / frustum width: 0.1 * 1280 / 0.2 = 640 pixels
   // for one unit at distance one. A radius of 1 at distance 10 then covers 640 / 10 = 64.
   EXPECT_NEAR(GSurface::getWorldToScreenScale(), 640, 1e-2f);
   EXPECT_NEAR(GSurface::projectRadius(10, 1), 64, 1e-3f);
   float l = 0, r = 0, b = 0, t = 0, n = 0, f = 0;
   GSurface::getFrustum(&l, &r, &b, &t, &n, &f);
   EXPECT_EQ((std::vector<float>{l, r, b, t, n, f}), (std::vector<float>{-0.1f, 0.1f, -0.0625f, 0.0625f, 0.1f, 100}));

   // The projection is the frustum times the axis matrix: world y forward becomes -z.
   gfxSetFrustum(-0.1f, 0.1f, -0.0625f, 0.0625f, 0.1f, 100);
   // Copied by value, because the next setFrustum overwrites the matrix that the pointer refers
   // to.
   const MatrixF frustum = *gfxGetMatrixRef(kGfxProjection);
   GSurface::setFrustum(-0.1f, 0.1f, -0.0625f, 0.0625f, 0.1f, 100, false);
   // Read row by row, the new y is the old z and the new z is minus the old y, so the forward
   // vector (0, 1, 0) becomes (0, 0, -1). The axis matrix stands on the right so that it acts on a
   // point before the frustum does.
   MatrixF axis;
   axis.m[5] = 0;
   axis.m[6] = 1;
   axis.m[9] = -1;
   axis.m[10] = 0;
   const MatrixF expected = frustum * axis;
   for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(gfxGetMatrixRef(kGfxProjection)->m[i], expected.m[i], 1e-5f) << i;

   GSurface::setFrustum(-320, 320, -200, 200, -1, 1, true);
   EXPECT_TRUE(GSurface::isOrtho());
   // Without perspective the scale is just the viewport width over the frustum width, 1280 / 640.
   // The 640-wide viewport below halves it to 1.
   EXPECT_FLOAT_EQ(GSurface::getWorldToScreenScale(), 2.0f);
   // Moving the viewport recomputes the scale from the kept frustum.
   GSurface::setViewport(RectF(0, 0, 640, 400));
   EXPECT_FLOAT_EQ(GSurface::getWorldToScreenScale(), 1.0f);
   EXPECT_EQ(GSurface::getViewport(), RectF(0, 0, 640, 400));
}

// Text: a font whose "A" (advance 5) and "W" (width 9) sit on one 64 x 64 sheet.
class TextTest : public SurfaceTest {
protected:
   void SetUp() override
   {
      // The base must come first, because it starts the texture manager with which fontFrom
      // registers the sheet.
      SurfaceTest::SetUp();
      mFont = fontFrom(
          descriptorText("Test", 16, {"sheet.png"},
                         {{'A', 0, 0, 4, 8, 1, 4, 5}, {'W', 8, 0, 9, 8, 0, 4, 10}, {' ', 0, 0, 0, 0, 0, 0, 3}}));
   }
   void TearDown() override
   {
      // The font holds its sheet textures, so it must go before the base stops the texture
      // manager.
      RefCountedObj::release(mFont);
      SurfaceTest::TearDown();
   }
   // The top-left corner of the first glyph of every run drawn.
   std::vector<Point2F> runOrigins() const
   {
      // One entry is made per draw call, not per glyph. The filter on quads leaves out strike
      // lines, which are drawn as GL_LINES.
      std::vector<Point2F> out;
      for (const Draw& d : draws())
         if (d.mode == GL_QUADS && d.vertices.size() >= 4)
            out.emplace_back(d.vertices[3].x, d.vertices[3].y);
      return out;
   }
   // Holds the reference made in SetUp, given up in TearDown.
   GFont* mFont = nullptr;
};

TEST_F(TextTest, GlyphQuadsSitOnTheBaseline)
{
   const ColorI c(1, 2, 3, 4);
   // The result is the distance the pen moved, not its final x: two "A" of 5, a tab of 9 and "W"
   // of 10, with nothing for q.
   EXPECT_EQ(GSurface::drawText(mFont, Point2F(100, 50), "AA\tWq", &c), 5 + 5 + 9 + 10);
   ASSERT_EQ(draws().size(), 1u);
   const auto& v = draws()[0].vertices;
   ASSERT_EQ(v.size(), 12u); // q has no glyph and no "_" stands in for it
   // "A": left = pen + xoffset 1, top = baseline 12 - ascent (12 - 4), 8 high.
   expectVertex(v[0], 101, 62, 0, 8.0f / 64, "A bottom-left");
   expectVertex(v[2], 105, 54, 4.0f / 64, 0, "A top-right");
   expectVertex(v[4], 106, 62, 0, 8.0f / 64, "second A");
   // The tab moves the pen three spaces (9) before "W".
   expectVertex(v[11], 110 + 9, 54, 8.0f / 64, 0, "W top-left");
   for (const Vertex& x : v)
      EXPECT_EQ(x.color, c);
   EXPECT_EQ(draws()[0].state.texture0, mFont->getSheets()[0].getHandle());
   // Nothing to draw: the point's x.
   EXPECT_EQ(GSurface::drawTextN(mFont, Point2F(33.7f, 0), "AW", 0), 33);
   // Without a font the answer is 0, even though the point's x is 33.
   EXPECT_EQ(GSurface::drawText(nullptr, Point2F(33, 0), "AW"), 0);
}

TEST_F(TextTest, PositionsOutsideTheIntegersAnswerHeldValues)
{
   // A control at position "nan" handed its point straight to an integer conversion.
   const float nan = std::numeric_limits<float>::quiet_NaN();
   // Converting NaN or an out-of-range float to an integer is undefined in C++, so the expected
   // answers are fixed values: 0 for NaN and the nearest int limit for the others. The lowest int
   // is written as a subtraction because 2147483648 does not fit an int.
   EXPECT_EQ(GSurface::drawTextN(mFont, Point2F(nan, 0), "AW", 0), 0);
   EXPECT_EQ(GSurface::drawTextN(mFont, Point2F(1e30f, 0), "AW", 0), 2147483647);
   EXPECT_EQ(GSurface::drawTextN(mFont, Point2F(-1e30f, 0), "AW", 0), -2147483647 - 1);
   // The pen distance does not depend on the position, so it is still 5 + 5 with a NaN point.
   EXPECT_EQ(GSurface::drawText(mFont, Point2F(nan, nan), "AA"), 10);
}

TEST_F(TextTest, ScaledCopiesSampleTheSourceTexels)
{
   // Going from size 16 to 32 doubles the metrics: left 1 becomes 2, top 4 becomes 8, and the 4 x
   // 8 glyph covers 8 x 16 pixels. The copy has a reference of its own, released at the end of the
   // test.
   GFont* big = mFont->scaledCopy(32);
   GSurface::drawText(big, Point2F(0, 0), "A");
   ASSERT_EQ(draws().size(), 1u);
   const auto& v = draws()[0].vertices;
   // Twice as large on screen, the same 4 x 8 texels.
   expectVertex(v[0], 2, 24, 0, 8.0f / 64, "bottom-left");
   expectVertex(v[2], 10, 8, 4.0f / 64, 0, "top-right");
   RefCountedObj::release(big);
}

TEST_F(TextTest, SheetChangesDrawThePendingQuads)
{
   GFont* two = fontFrom(
       descriptorText("Two", 16, {"a.png", "b.png"}, {{'a', 0, 0, 4, 4, 0, 0, 5, 0}, {'b', 0, 0, 4, 4, 0, 0, 5, 1}}));
   // The last number of each glyph is its page, so "aabba" splits into "aa", "bb" and "a". Quads
   // are drawn in text order, not gathered by sheet, so the first sheet is bound twice.
   GSurface::drawText(two, Point2F(0, 0), "aabba");
   ASSERT_EQ(draws().size(), 3u);
   EXPECT_EQ(draws()[0].vertices.size(), 8u);
   EXPECT_EQ(draws()[1].vertices.size(), 8u);
   EXPECT_EQ(draws()[2].vertices.size(), 4u);
   EXPECT_EQ(draws()[0].state.texture0, two->getSheets()[0].getHandle());
   EXPECT_EQ(draws()[1].state.texture0, two->getSheets()[1].getHandle());
   EXPECT_EQ(draws()[2].state.texture0, two->getSheets()[0].getHandle());
   RefCountedObj::release(two);
}

TEST_F(TextTest, OutlinesAndShadows)
{
   const float k = 0.866f;
   // Six points 60 degrees apart on a circle of radius 1, with 0.866 for the cosine of 30 degrees.
   // The order counts, since runs are compared one by one.
   const std::vector<Point2F> ring = {{k, 0.5f}, {0, 1}, {-k, 0.5f}, {-k, -0.5f}, {0, -1}, {k, -0.5f}};
   struct Case {
      const char* what;
      float outline, shadowX, shadowY;
      std::vector<Point2F> offsets; // of every run before the main one
   };
   // Width 2 with a shadow (0.5, 3): six shadows at 2 x ring + (1, 3), then six outlines at 2 x ring.
   std::vector<Point2F> shadowedRing;
   // The shadow's x of 0.5 is raised to 1, while 3 is kept. The first shadow run is therefore at
   // (1.732 + 1, 1 + 3) = (2.732, 4) from the main text.
   for (const Point2F& p : ring)
      shadowedRing.push_back(p * 2 + Point2F(1, 3));
   for (const Point2F& p : ring)
      shadowedRing.push_back(p * 2);
   // A shadow is drawn when either offset is non-zero, and then both are at least 1, so (0.2, 0)
   // lands at (1, 1). Outline widths also start at 1, which makes the 0.3 case equal to the plain
   // ring.
   const std::vector<Case> cases = {
       {"no effects", 0, 0, 0, {}},
       {"shadow (0, 0) is not drawn", 0, 0, 0, {}},
       {"shadow (0.2, 0) is drawn at (1, 1)", 0, 0.2f, 0, {{1, 1}}},
       {"outline 0.3 is 1 pixel wide", 0.3f, 0, 0, ring},
       {"outline 2 with shadow (0.5, 3)", 2, 0.5f, 3, shadowedRing},
   };
   for (const Case& c : cases) {
      draws().clear();
      TextEffects fx;
      fx.outlineWidth = c.outline;
      fx.shadowOffsetX = c.shadowX;
      fx.shadowOffsetY = c.shadowY;
      GSurface::drawText(mFont, Point2F(100, 50), "A", nullptr, &fx);
      const auto origins = runOrigins();
      ASSERT_EQ(origins.size(), c.offsets.size() + 1) << c.what;
      // The main text is drawn last so that it covers its shadows and outlines. Offsets are
      // measured from it, which cancels the point and the glyph's own offset.
      const Point2F main = origins.back();
      EXPECT_NEAR(main.x, 101, 1e-4f) << c.what;
      for (std::size_t i = 0; i < c.offsets.size(); ++i) {
         EXPECT_NEAR(origins[i].x - main.x, c.offsets[i].x, 1e-4f) << c.what << " run " << i;
         EXPECT_NEAR(origins[i].y - main.y, c.offsets[i].y, 1e-4f) << c.what << " run " << i;
      }
   }
}

TEST_F(TextTest, EffectColoursTakeTheMainAlpha)
{
   TextEffects fx;
   fx.shadowOffsetX = 1;
   fx.shadowColor = ColorI(0, 0, 255, 200);
   const ColorI main(255, 255, 255, 128);
   GSurface::drawText(mFont, Point2F(0, 0), "A", &main, &fx);
   ASSERT_EQ(draws().size(), 2u);
   // The shadow's alpha is scaled by the main alpha: 200 * 128 / 255 = 100.4, kept as 100. Its
   // red, green and blue are untouched.
   EXPECT_EQ(draws()[0].vertices[0].color, ColorI(0, 0, 255, 100));
   EXPECT_EQ(draws()[1].vertices[0].color, main);
}

TEST_F(TextTest, StrikeLineThroughTheMiddle)
{
   struct Case {
      ColorI strike, drawn;
   };
   // The given strike colour is used at alpha 255. At 254 the line comes out opaque red instead.
   for (const Case c :
        {Case{ColorI(0, 255, 0, 255), ColorI(0, 255, 0, 255)}, Case{ColorI(0, 255, 0, 254), ColorI(255, 0, 0, 255)}}) {
      draws().clear();
      TextEffects fx;
      fx.strikeWidth = 3;
      fx.strikeColor = c.strike;
      EXPECT_EQ(GSurface::drawText(mFont, Point2F(100, 50), "AA", nullptr, &fx), 10);
      ASSERT_EQ(draws().size(), 2u);
      const Draw& line = draws()[1];
      EXPECT_EQ(line.mode, GLenum(GL_LINES));
      EXPECT_EQ(line.state.lineWidth, 3.0f);
      EXPECT_EQ(line.state.textureMode, 2);
      // W is 9 wide: from x - 4.5 to x + advance + 4.5, at half the font size below y.
      expectVertex(line.vertices[0], 95.5f, 58, 0, 0, "strike start");
      expectVertex(line.vertices[1], 114.5f, 58, 0, 0, "strike end");
      EXPECT_EQ(line.vertices[0].color, c.drawn);
      EXPECT_EQ(line.vertices[0].z, 0.0f);
   }
   // The wide line is limited to its own draw; the width is back at 1 afterwards.
   EXPECT_EQ(gfxGetState().lineWidth, 1.0f);
}

TEST_F(TextTest, RotationTurnsAboutTheStartingPoint)
{
   TextEffects fx;
   fx.rotation = 90;
   GSurface::drawText(mFont, Point2F(100, 50), "A", nullptr, &fx);
   ASSERT_EQ(draws().size(), 1u);
   const Vertex& topLeft = draws()[0].vertices[3]; // (1, 4) from the start before turning
   // Turning keeps the distance from the start, the square root of 17. The next two checks show
   // that the offsets 1 and 4 changed places, in either direction of turning.
   EXPECT_NEAR(std::hypot(topLeft.x - 100, topLeft.y - 50), std::hypot(1.0f, 4.0f), 1e-4f);
   EXPECT_NEAR(std::fabs(topLeft.x - 100), 4, 1e-4f); // a quarter turn
   EXPECT_NEAR(std::fabs(topLeft.y - 50), 1, 1e-4f);
}

} // namespace
