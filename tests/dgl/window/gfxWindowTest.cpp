// The device layer on a real OpenGL context: what it draws reaches the window as asked.
#include "core/frameAllocator.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/graphicsShader.h"
#include "dgl/shader/planarShadowShader.h"
#include "support/videoTestSupport.h"

#include <GL/glew.h>

#include <array>
#include <vector>

namespace {

// Draws with the device calls and checks what OpenGL really stored, be it colour, stencil or
// depth. SetUp opens a frame and TearDown closes it, so each test body runs inside one frame and
// reads its results before that frame ends. The fixture's projection maps units to window pixels;
// tests that need another view simply replace it.
constexpr int kW = 800, kH = 600;

class GfxWindow : public videotest::WindowTest {
protected:
   void SetUp() override
   {
      WindowTest::SetUp();
      if (IsSkipped())
         return;
      ASSERT_TRUE(open(kW, kH));
      FrameAllocator::init();
      Shader::setActive(nullptr, 0);
      gfxResetDevice();
      gfxSetViewport(0, 0, kW, kH);
      gfxSetOrtho(0, kW, kH, 0, -1, 1); // window pixels, top-left origin
      gfxBeginFrame();
   }
   void TearDown() override
   {
      if (!IsSkipped()) {
         Shader::setActive(nullptr, 0);
         gfxEndFrame();
         gfxResetDevice();
         FrameAllocator::destroy();
      }
      WindowTest::TearDown();
   }
   // The whole back buffer, top row first.
   std::vector<std::uint8_t> readBack()
   {
      std::vector<std::uint8_t> px(std::size_t(kW) * kH * 4);
      // The returned count is in bytes, 800 * 600 * 4 = 1920000. It is an EXPECT because a fatal
      // assertion cannot be used in a function that returns a value.
      EXPECT_EQ(gfxReadPixels(0, 0, kW, kH, px.data()), kW * kH * 4);
      return px;
   }
   static std::array<int, 3> at(const std::vector<std::uint8_t>& px, int x, int y)
   {
      const std::size_t i = (std::size_t(y) * kW + std::size_t(x)) * 4;
      return {px[i], px[i + 1], px[i + 2]};
   }
   static void quad(float x0, float y0, float x1, float y1, std::uint8_t r, std::uint8_t g, std::uint8_t b)
   {
      gfxBegin(kGfxQuads, kGfxFormatPC, 4);
      // Corners go round the rectangle; a crossed order would not fill it.
      for (const auto& [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x1, y1}, std::pair{x0, y1}}) {
         gfxVertex3f(x, y, 0);
         gfxColor4ub(r, g, b, 255);
      }
      gfxEnd();
   }
};

// The triangle is lopsided on purpose: its right angle is at the top left and it reaches only 300
// rows down. Were the rows returned bottom first, (10, 590) would show row 9 and be red. (790,
// 290) is inside the bounding box but beyond the slanted edge.
TEST_F(GfxWindow, TriangleReadsBackTopRowFirst)
{
   gfxClear(kGfxClearColor | kGfxClearDepth, 0, 0, 0, 1);
   gfxBegin(kGfxTriangles, kGfxFormatPC, 3);
   for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, std::pair{800.0f, 0.0f}, std::pair{0.0f, 300.0f}}) {
      gfxVertex3f(x, y, 0);
      gfxColor4ub(255, 0, 0, 255);
   }
   gfxEnd();
   const auto px = readBack();
   EXPECT_EQ(at(px, 10, 10), (std::array<int, 3>{255, 0, 0}));
   EXPECT_EQ(at(px, 10, 590), (std::array<int, 3>{0, 0, 0}));
   EXPECT_EQ(at(px, 790, 290), (std::array<int, 3>{0, 0, 0}));
   EXPECT_EQ(px[3], 255);
}

TEST_F(GfxWindow, StencilBitsRunOutAndTheBufferIsCleared)
{
   gfxClear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, 0, 0, 0, 1);
   // Write bit 3 everywhere.
   gfxSetStencilMode(1);
   gfxSetStencilBit(3);
   quad(0, 0, kW, kH, 10, 10, 10);
   gfxSetStencilMode(0);
   // glReadPixels goes round the device layer, so pending device state is flushed before the raw
   // GL reads.
   gfxFlushState(kGfxAllFlags);
   GLubyte stencil = 0;
   glReadPixels(400, 300, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
   // Bit 3 alone is 1 << 3 = 8.
   ASSERT_EQ(stencil, 8);

   // Handing out all eight bits, 0 to 7, must leave the stencil contents as they are.
   for (int i = 0; i < 8; ++i)
      EXPECT_EQ(gfxAllocStencilBits(1), i);
   glReadPixels(400, 300, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
   EXPECT_EQ(stencil, 8);
   // The ninth request finds no bit left: numbering restarts at 0 and the buffer is cleared, which
   // wipes the 8 written earlier.
   EXPECT_EQ(gfxAllocStencilBits(1), 0);
   glReadPixels(400, 300, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
   EXPECT_EQ(stencil, 0);
}

TEST_F(GfxWindow, OverlappingPlanarShadowsDarkenOnce)
{
   gfxClear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, 1, 1, 1, 1);
   PlanarShadowShader shadow;
   // The stencil was cleared above, so the allocated bit starts at zero on every pixel; it marks
   // those already darkened.
   shadow.setStencilBit(gfxAllocStencilBits(1));
   shadow.setDarkness(0.5f);
   // Receiver z = 0 and a light far above: shapes lying on the plane keep their outline.
   shadow.setPlane(0, 0, 1, 0);
   shadow.setLightPosition(Point3F(0, 0, 100));
   // Render state and matrices belong to the shader for this draw and are handed back after the
   // shader is popped.
   gfxSetShaderOwnsState(kGfxRenderState | kGfxMatrices);
   shadow.pushProjection();
   ShaderStack::push(&shadow);
   Shader::setActive(ShaderStack::top(), 0);
   gfxBegin(kGfxTriangles, kGfxFormatP, 6);
   // Both triangles go in one batch, so the single darkening has to hold within a draw call. (250,
   // 250) is in both, (150, 150) only in the first, as the second starts at 200, and (700, 50) in
   // neither.
   for (const auto& [x, y] : {std::pair{100.0f, 100.0f}, std::pair{500.0f, 100.0f}, std::pair{100.0f, 500.0f},
                              std::pair{200.0f, 200.0f}, std::pair{600.0f, 200.0f}, std::pair{200.0f, 600.0f}})
      gfxVertex3f(x, y, 0);
   gfxEnd();
   PlanarShadowShader::popProjection();
   ShaderStack::pop();
   Shader::setActive(nullptr, 0);
   gfxClearShaderOwnsState(kGfxRenderState | kGfxMatrices);

   const auto px = readBack();
   const auto overlap = at(px, 250, 250), single = at(px, 150, 150), outside = at(px, 700, 50);
   // White at darkness 0.5 gives about 128; darkening twice would give about 64.
   EXPECT_NEAR(single[0], 128, 2);
   EXPECT_NEAR(overlap[0], 128, 2); // one half, not one quarter
   EXPECT_EQ(outside[0], 255);
}

TEST_F(GfxWindow, ProjectedPointsLandWhereGLDrawsThem)
{
   gfxClear(kGfxClearColor | kGfxClearDepth, 0, 0, 0, 1);
   // Replaces the fixture's pixel projection; the view and world changes make the projection
   // depend on all three matrices.
   gfxSetPerspective(60, float(kW) / kH, 0.5f, 100);
   gfxTranslate(kGfxView, 0, 0, -10);
   gfxRotate(kGfxWorld, 25, 0, 0, 1);
   const Point3F p(1.5f, 1.0f, 0.5f);
   Point3F win;
   ASSERT_TRUE(gfxProjectPoint(p, &win));
   // A five-pixel point still covers the tested pixel after win is truncated to whole numbers, yet
   // stays well clear of the one 20 to the right.
   gfxSetPointSize(5);
   gfxBegin(kGfxPoints, kGfxFormatPC, 1);
   gfxVertex3f(p.x, p.y, p.z);
   gfxColor4ub(0, 255, 0, 255);
   gfxEnd();
   const auto px = readBack();
   EXPECT_EQ(at(px, int(win.x), int(win.y))[1], 255) << win.x << " " << win.y;
   EXPECT_EQ(at(px, int(win.x) + 20, int(win.y))[1], 0);

   // The depth GL stored is the projected one, and unprojecting gives the point back.
   GLfloat depth = 0;
   // GL counts rows from the bottom and win.y from the top, so row 0 becomes 599.
   glReadPixels(GLint(win.x), kH - 1 - GLint(win.y), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
   EXPECT_NEAR(depth, win.z, 1e-3);
   const GfxDevice& d = gfxGetDevice();
   Point3F back;
   // Takes the matrices from the tops of the device's stacks, so they must still be those the
   // point was projected with.
   ASSERT_TRUE(gfxUnprojectPoint(win, d.matrices[kGfxWorld].top(), d.matrices[kGfxView].top(),
                                 d.matrices[kGfxProjection].top(), gfxGetViewportRect(), &back));
   EXPECT_NEAR(back.x, p.x, 1e-3);
   EXPECT_NEAR(back.y, p.y, 1e-3);
   EXPECT_NEAR(back.z, p.z, 1e-3);
}

TEST_F(GfxWindow, LetterboxedCanvasFrame)
{
   gfxClear(kGfxClearColor, 0, 0, 0, 1);
   // A 1280 by 800 canvas scaled to 800 wide is 500 high, leaving bars of 50 rows above and below.
   // Row 52 checks that the picture starts right at the top bar's edge.
   gfxSetViewport(0, 50, 800, 500);
   gfxSetOrtho(0, 1280, 800, 0, -1, 1);
   gfxSetDepthFunc(0);
   quad(0, 0, 1280, 800, 40, 120, 200);
   const auto px = readBack();
   EXPECT_EQ(at(px, 400, 20), (std::array<int, 3>{0, 0, 0}));
   EXPECT_EQ(at(px, 400, 580), (std::array<int, 3>{0, 0, 0}));
   EXPECT_EQ(at(px, 400, 300), (std::array<int, 3>{40, 120, 200}));
   EXPECT_EQ(at(px, 400, 52), (std::array<int, 3>{40, 120, 200}));
}

} // namespace
