// Matrices, the viewport stack, immediate mode, array and buffer draws, clears and stencil bits.
#include "gfxTestSupport.h"

#include <cstring>

namespace {

using gfxtest::Calls;
using gfxtest::GfxTest;

// Exercises drawing by calling the gfx functions and then reading either the device's own fields
// or the GL calls that mGL recorded. A test usually sets up state, empties the log with settle()
// or mGL->clear(), makes the call in question and compares what was recorded, so a clear in the
// wrong place changes what an expectation covers. Matrix results are compared through near,
// element by element with an absolute tolerance, since composites and inverses carry float
// rounding. Offsets into vertex data are in bytes, and a position of three floats takes the first
// 12.
bool near(const MatrixF& a, const MatrixF& b, float eps = 1e-5f)
{
   for (int i = 0; i < 16; ++i)
      if (std::fabs(a.m[i] - b.m[i]) > eps)
         return false;
   return true;
}

TEST_F(GfxTest, MatrixStacksCountersAndComposites)
{
   // Counters are read first because the checks compare differences; their starting values don't
   // matter here.
   const std::uint32_t mv = gfxGetMatrixChangeCount(kGfxModelView);
   const std::uint32_t all = gfxGetMatrixChangeCount(kGfxViewProjection);
   gfxTranslate(kGfxView, 0, 0, -5);
   // Model-view has no change of its own: a change to the view or to the world advances its
   // counter by one. The view-projection counter follows both as well, hence the 2 below.
   EXPECT_EQ(gfxGetMatrixChangeCount(kGfxModelView), mv + 1);
   gfxScale(kGfxWorld, 2, 2, 2);
   EXPECT_EQ(gfxGetMatrixChangeCount(kGfxModelView), mv + 2);
   EXPECT_EQ(gfxGetMatrixChangeCount(kGfxViewProjection), all + 2);
   gfxSetPerspective(90, 1, 1, 100);

   MatrixF p, v, w, full;
   gfxGetMatrix(kGfxProjection, &p);
   gfxGetMatrix(kGfxView, &v);
   gfxGetMatrix(kGfxWorld, &w);
   ASSERT_TRUE(gfxGetMatrix(kGfxViewProjection, &full));
   // The order matters: with a view offset of -5 and a world scale of 2, v * w keeps the offset at
   // -5 while w * v would make it -10.
   EXPECT_TRUE(near(full, p * v * w));
   EXPECT_TRUE(near(*gfxGetMatrixRef(kGfxModelView), v * w));

   // Indices 4..10 pass the range test but have no stack; larger ones are ignored too.
   for (const std::int32_t n : {4, 10, 11, -1}) {
      gfxLoadIdentity(n);
      gfxPushMatrix(n);
      EXPECT_EQ(gfxGetMatrixRef(n), nullptr) << n;
      EXPECT_EQ(gfxGetMatrixChangeCount(n), 0u) << n;
      MatrixF untouched = MatrixF::fromScale(Point3F(7, 7, 7));
      EXPECT_FALSE(gfxGetMatrix(n, &untouched));
   }
   EXPECT_FALSE(gfxLoadMatrix(kGfxWorld, nullptr));
   EXPECT_FALSE(gfxMultMatrix(kGfxWorld, nullptr));

   // Pushes copy the top without a change; pops restore it, bump the counter and mark dirty.
   GfxMatrixStack& world = gfxGetDevice().matrices[kGfxWorld];
   // Cleared by hand, so that the checks can tell a push, which leaves the flag alone, from a pop,
   // which sets it.
   world.dirty = false;
   const std::uint32_t before = world.changeCount;
   gfxPushMatrix(kGfxWorld);
   EXPECT_EQ(world.changeCount, before);
   EXPECT_FALSE(world.dirty);
   gfxTranslate(kGfxWorld, 1, 0, 0);
   gfxPopMatrix(kGfxWorld);
   EXPECT_TRUE(near(world.top(), w));
   // One for the translation and one for the pop; the push adds nothing.
   EXPECT_EQ(world.changeCount, before + 2);
   EXPECT_TRUE(world.dirty);
   // 70 pushes are more than the stack holds from any starting depth. Once the depth is 64 a
   // further push is ignored.
   for (int i = 0; i < 70; ++i)
      gfxPushMatrix(kGfxWorld);
   EXPECT_EQ(world.depth, 64);
}

TEST_F(GfxTest, ProjectionPopRestoresTheViewportWithIt)
{
   gfxSetViewport(0, 0, 800, 600);
   gfxSetOrtho(0, 800, 600, 0, -1, 1);
   MatrixF first;
   gfxGetMatrix(kGfxProjection, &first);
   // The push on the projection stack also saves the 800 by 600 viewport, which is why the
   // viewport may be changed freely before the pop.
   gfxPushMatrix(kGfxProjection);
   gfxSetViewport(10, 20, 100, 50);
   gfxSetPerspective(60, 2, 1, 10);
   // Sends the inner viewport and perspective now, so that whatever the later flush issues is due
   // to the pop alone.
   gfxFlushState(kGfxAllFlags);
   mGL->clear();

   gfxPopMatrix(kGfxProjection);
   EXPECT_EQ(gfxGetViewportRect(), RectF(0, 0, 800, 600));
   gfxFlushState(kGfxAllFlags);
   // The row-major matrix goes to GL as it is; the transpose entry point reads it that way.
   EXPECT_CALLS(*mGL, {"glMatrixMode", {GL_PROJECTION}}, {"glLoadTransposeMatrixfARB", std::vector<double>(first.m, first.m + 16)},
                {"glViewport", {0, 0, 800, 600}});
}

TEST_F(GfxTest, InvertProjectAndUnproject)
{
   // A default matrix is the identity, so zeroing its first element leaves a row of zeros and a
   // determinant of 0.
   MatrixF singular;
   singular.m[0] = 0;
   MatrixF out = MatrixF::fromScale(Point3F(3, 3, 3));
   EXPECT_FALSE(gfxInvertMatrix(singular, &out));
   // A refused inversion doesn't write its output: the scale of 3 put there beforehand is still in
   // place.
   EXPECT_EQ(out.m[0], 3.0f);

   MatrixF m = MatrixF::fromAxisAngle(Point3F(0, 0, 1), 0.7f);
   // Rotation and translation together: transposing the rotation alone would not give the inverse.
   m.setPosition(Point3F(1, -2, 3));
   MatrixF inv;
   ASSERT_TRUE(gfxInvertMatrix(m, &inv));
   EXPECT_TRUE(near(m * inv, MatrixF()));

   gfxSetViewport(0, 0, 800, 600);
   gfxSetPerspective(60, 800.0f / 600.0f, 0.5f, 100);
   gfxTranslate(kGfxView, 0, 0, -10);
   gfxRotate(kGfxWorld, 30, 0, 1, 0);
   // The rotated point ends up between 7 and 10 units in front of the camera, inside the planes at
   // 0.5 and 100, so its window depth must lie strictly between 0 and 1.
   const Point3F p(1.5f, -0.75f, 2);
   Point3F win, back;
   ASSERT_TRUE(gfxProjectPoint(p, &win));
   EXPECT_GT(win.z, 0);
   EXPECT_LT(win.z, 1);
   const GfxDevice& d = gfxGetDevice();
   // Projecting reads the device's stacks, while unprojecting takes its matrices and viewport as
   // arguments. The round trip works only if both describe the same view.
   ASSERT_TRUE(gfxUnprojectPoint(win, d.matrices[kGfxWorld].top(), d.matrices[kGfxView].top(),
                                 d.matrices[kGfxProjection].top(), gfxGetViewportRect(), &back));
   EXPECT_NEAR(back.x, p.x, 1e-3);
   EXPECT_NEAR(back.y, p.y, 1e-3);
   EXPECT_NEAR(back.z, p.z, 1e-3);

   // The window's top-left origin: a point above the centre lands in the upper half.
   gfxLoadIdentity(kGfxWorld);
   ASSERT_TRUE(gfxProjectPoint(Point3F(0, 1, 0), &win));
   // The x of 0 falls on the middle of the 800 pixel wide viewport. Window y grows downwards, so
   // above the centre means less than 300.
   EXPECT_NEAR(win.x, 400, 1e-3);
   EXPECT_LT(win.y, 300);
   // Clip w of 0: no answer.
   gfxLoadIdentity(kGfxView);
   // With world and view both identity the point sits at the eye, where a perspective projection
   // gives w = 0 and the divide has no result.
   EXPECT_FALSE(gfxProjectPoint(Point3F(0, 0, 0), &win));
}

TEST_F(GfxTest, VertexFormatsLayOutTheirComponents)
{
   struct Case {
      std::uint32_t format;
      // An offset of -1 means that the format lacks the component.
      std::int32_t stride, color, normal, texCoord;
   };
   // Components follow each other without gaps in the order position, colour, normal, texture
   // coordinate. For kGfxFormatPCNT that is 12 bytes of position, 4 of colour at 12, 12 of normal
   // at 16 and 8 of coordinates at 28, 36 in all. kGfxFormat2DT has a position of two floats, so
   // its coordinates start at 8.
   const Case cases[] = {{kGfxFormatP, 12, -1, -1, -1},  {kGfxFormatPC, 16, 12, -1, -1},
                         {kGfxFormatPT, 20, -1, -1, 12}, {kGfxFormatPCN, 28, 12, 16, -1},
                         {kGfxFormatPCT, 24, 12, -1, 16}, {kGfxFormatPNT, 32, -1, 12, 24},
                         {kGfxFormatPCNT, 36, 12, 16, 28}, {kGfxFormat2DT, 16, -1, -1, 8}};
   for (const Case& c : cases) {
      const GfxVertexLayout l = gfxVertexLayout(c.format);
      EXPECT_EQ(gfxVertexStride(c.format), c.stride) << std::hex << c.format;
      EXPECT_EQ(l.color, c.color) << std::hex << c.format;
      EXPECT_EQ(l.normal, c.normal) << std::hex << c.format;
      EXPECT_EQ(l.texCoord, c.texCoord) << std::hex << c.format;
   }
   // A value that is no known format has a stride of 0.
   EXPECT_EQ(gfxVertexStride(0), 0);
   EXPECT_EQ(gfxVertexStride(9), 0);
}

TEST_F(GfxTest, ImmediateModeUsesTheStaticBlockUpTo32Vertices)
{
   const std::uint32_t mark = FrameAllocator::getWaterMark();
   gfxBegin(kGfxPoints, kGfxFormatP, 32);
   // 32 vertices still fit the static block, so the frame allocator's mark doesn't move.
   EXPECT_EQ(FrameAllocator::getWaterMark(), mark);
   for (int i = 0; i < 32; ++i)
      gfxVertex3f(float(i), 0, 0);
   gfxEnd();
   EXPECT_EQ(mGL->named("glDrawArrays"), (Calls{{"glDrawArrays", {GL_POINTS, 0, 32}}}));

   mGL->clear();
   gfxBegin(kGfxPoints, kGfxFormatPC, 33);
   // One vertex more and the batch comes from the frame allocator: 33 vertices of 16 bytes, 528 in
   // all.
   EXPECT_EQ(FrameAllocator::getWaterMark(), mark + 33 * 16);
   for (int i = 0; i < 34; ++i) { // the 34th is refused
      gfxVertex3f(float(i), 0, 0);
      gfxColor4ub(1, 2, 3, 4);
   }
   gfxEnd();
   // Ending the batch gives the memory back, so begin and end must nest properly with other users
   // of the frame allocator.
   EXPECT_EQ(FrameAllocator::getWaterMark(), mark);
   EXPECT_EQ(mGL->named("glDrawArrays"), (Calls{{"glDrawArrays", {GL_POINTS, 0, 33}}}));
}

TEST_F(GfxTest, ImmediateBatchesRestartAtTheBufferStart)
{
   gfxBegin(kGfxTriangleFan, kGfxFormatPC, 4);
   // Fetched once, before the loop: the checks also rely on the flush keeping the same buffer.
   const std::uint8_t* buffer = gfxGetDevice().immediate.buffer;
   ASSERT_NE(buffer, nullptr);
   for (int batch = 0; batch < 2; ++batch) {
      for (int i = 0; i < 4; ++i) {
         // The position comes first because it starts a new vertex; the colour is then written
         // into that vertex.
         gfxVertex3f(float(batch), float(i), 0);
         gfxColor4f(1, 0.5f, 0, 1);
      }
      // The vertices sit at the start of the buffer each time.
      float x;
      // Copied out because the buffer is plain bytes, which may not be read through a float
      // pointer.
      std::memcpy(&x, buffer, sizeof x);
      EXPECT_EQ(x, float(batch));
      EXPECT_EQ(buffer[12], 255);
      // 0.5 * 255 is 127.5, and the fraction is cut off rather than rounded.
      EXPECT_EQ(buffer[13], 127);
      EXPECT_EQ(buffer[14], 0);
      EXPECT_EQ(buffer[15], 255);
      // Draws the four vertices and rewinds, leaving the batch open with its mode and format.
      gfxFlushVertices();
   }
   // Nothing is pending after the second flush, so the end adds no third draw.
   gfxEnd();
   EXPECT_EQ(mGL->named("glDrawArrays"),
             (Calls{{"glDrawArrays", {GL_TRIANGLE_FAN, 0, 4}}, {"glDrawArrays", {GL_TRIANGLE_FAN, 0, 4}}}));
}

TEST_F(GfxTest, Color4fClampsEachComponent)
{
   gfxBegin(kGfxPoints, kGfxFormatPC, 1);
   gfxVertex3f(0, 0, 0);
   // Above 1, below 0, just under 1 and not a number. 0.999 * 255 is 254.7 and becomes 254; the
   // NaN has to end as 0, since converting it to an integer is undefined.
   gfxColor4f(1.5f, -0.5f, 0.999f, std::nanf(""));
   const std::uint8_t* c = gfxGetDevice().immediate.buffer + 12;
   EXPECT_EQ(c[0], 255); // not the low 8 bits of 382
   EXPECT_EQ(c[1], 0);
   EXPECT_EQ(c[2], 254);
   EXPECT_EQ(c[3], 0);
   gfxEnd();
}

TEST_F(GfxTest, ClientArraysChangeOnlyWhatTheFormatChanges)
{
   std::uint8_t data[64] = {};
   // Nothing is known about the arrays at first, so even the unused normal array is switched off
   // explicitly.
   gfxBindClientArrays(24, kGfxFormatPCT, data);
   EXPECT_CALLS(*mGL, {"glEnableClientState", {GL_COLOR_ARRAY}},
                {"glColorPointer", {4, GL_UNSIGNED_BYTE, 24, double(std::uintptr_t(data + 12))}},
                {"glDisableClientState", {GL_NORMAL_ARRAY}}, {"glEnableClientState", {GL_TEXTURE_COORD_ARRAY}},
                {"glTexCoordPointer", {2, GL_FLOAT, 24, double(std::uintptr_t(data + 16))}},
                {"glEnableClientState", {GL_VERTEX_ARRAY}},
                {"glVertexPointer", {3, GL_FLOAT, 24, double(std::uintptr_t(data))}});
   mGL->clear();
   gfxBindClientArrays(16, kGfxFormat2DT, data);
   // Normals are already off and coordinates already on, so neither is switched again. Both
   // pointers are still sent, because stride and offsets differ: the coordinates move from byte 16
   // to byte 8.
   EXPECT_CALLS(*mGL, {"glDisableClientState", {GL_COLOR_ARRAY}},
                {"glTexCoordPointer", {2, GL_FLOAT, 16, double(std::uintptr_t(data + 8))}},
                {"glVertexPointer", {2, GL_FLOAT, 16, double(std::uintptr_t(data))}});
}

TEST_F(GfxTest, BufferDrawsBindOnceAndStayInsideTheBuffer)
{
   // The last argument chooses the storage: false gives a GL buffer object, true gives memory
   // owned by the slot, which is where the index pointer below comes from.
   const GfxHandle vb = gfxCreateVertexBuffer(kGfxFormatP, 8, false);
   const GfxHandle ib = gfxCreateIndexBuffer(kGfxIndex16, 6, true);
   ASSERT_NE(vb, 0u);
   ASSERT_NE(ib, 0u);
   settle();
   gfxSetVertexBuffer(vb);
   EXPECT_EQ(mGL->named("glBindBufferARB"),
             (Calls{{"glBindBufferARB", {GL_ARRAY_BUFFER_ARB, double(gfxGetVertexBufferName(vb))}}}));
   mGL->clear();
   gfxSetVertexBuffer(vb);
   // Setting the buffer that is already current costs no GL call.
   EXPECT_TRUE(calls().empty()) << mGL->dump();

   // Vertices 2 to 7, which ends exactly at the eighth and is still allowed.
   gfxDrawPrimitive(kGfxTriangles, 2, 6);
   EXPECT_CALLS(*mGL, {"glDrawArrays", {GL_TRIANGLES, 2, 6}});
   mGL->clear();
   gfxDrawPrimitive(kGfxTriangles, 4, 6); // past the eighth vertex
   gfxDrawPrimitive(kGfxTriangles, 0, 0);
   EXPECT_TRUE(calls().empty()) << mGL->dump();

   gfxSetIndexBuffer(ib);
   mGL->clear();
   // With an index buffer set, the same call draws by index, and start and count refer to indices.
   gfxDrawPrimitive(kGfxTriangles, 3, 3);
   ASSERT_EQ(mGL->count("glDrawElements"), 1u);
   const GfxSlot* slot = gfxGetHandleTable().lookup(ib);
   // Start 3 times 2 bytes per index puts the pointer 6 bytes into the slot's memory.
   EXPECT_EQ(mGL->named("glDrawElements")[0],
             (GfxGLCall{"glDrawElements",
                        {GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, double(std::uintptr_t(slot->memory + 6))}}));

   // Immediate mode takes the arrays away: the same buffer must be bound again afterwards.
   gfxBegin(kGfxPoints, kGfxFormatP, 1);
   gfxVertex3f(0, 0, 0);
   gfxEnd();
   mGL->clear();
   gfxSetVertexBuffer(vb);
   EXPECT_EQ(mGL->count("glBindBufferARB"), 1u) << mGL->dump();
   EXPECT_EQ(mGL->count("glVertexPointer"), 1u);

   // Without a current vertex buffer nothing draws.
   gfxUnbindBuffers();
   mGL->clear();
   gfxDrawPrimitive(kGfxTriangles, 0, 3);
   EXPECT_TRUE(calls().empty());
}

TEST_F(GfxTest, CallerArraysAndEmptyDraws)
{
   const float points[9] = {};
   const std::uint32_t indices[3] = {0, 1, 2};
   // The stride of 12 is that of three packed floats.
   gfxSetVertexArray(kGfxFormatP, points, 3, 12);
   settle();
   gfxDrawArray(kGfxLines, 0, 0);
   gfxDrawIndexedArray(kGfxLines, kGfxIndex32, indices, 0, 0);
   gfxDrawIndexedArray(kGfxLines, 3, indices, 0, 2); // no such index type
   EXPECT_TRUE(calls().empty());
   // The start index moves the pointer, here by one 32-bit index, and isn't passed to GL
   // separately.
   gfxDrawIndexedArray(kGfxLineStrip, kGfxIndex32, indices, 1, 2);
   EXPECT_CALLS(*mGL, {"glDrawElements", {GL_LINE_STRIP, 2, GL_UNSIGNED_INT, double(std::uintptr_t(indices + 1))}});
}

TEST_F(GfxTest, ClearTurnsScissoringOffAndMarksItDirty)
{
   gfxSetScissorEnable(1);
   settle();
   // GL limits a clear to the scissor rectangle, so scissoring has to go off first for the whole
   // window to be cleared.
   gfxClear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, 0, 0, 0, 1);
   EXPECT_CALLS(*mGL, {"glDisable", {GL_SCISSOR_TEST}}, {"glClearColor", {0, 0, 0, 1}}, {"glClearStencil", {0}},
                {"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT}});
   mGL->clear();
   // The clear changed GL behind the state block, which still wants scissoring; the dirty group
   // makes this flush turn it on again.
   gfxFlushState(kGfxAllFlags);
   EXPECT_EQ(mGL->count("glScissor"), 1u) << mGL->dump();
   EXPECT_EQ(mGL->named("glEnable"), (Calls{{"glEnable", {GL_SCISSOR_TEST}}}));
}

TEST_F(GfxTest, StencilBitsRunOutClearAndStartAgain)
{
   // Eight single bits use up the eight stencil planes, handed out from bit 0 upwards.
   for (int i = 0; i < 8; ++i)
      EXPECT_EQ(gfxAllocStencilBits(1), i);
   EXPECT_EQ(mGL->named("glGetIntegerv"), (Calls{{"glGetIntegerv", {GL_STENCIL_BITS}}}));
   EXPECT_EQ(mGL->count("glClear"), 0u);
   mGL->clear();
   // The ninth bit doesn't fit, so the stencil buffer is cleared and numbering restarts at 0. Bits
   // handed out earlier are no longer reserved after this.
   EXPECT_EQ(gfxAllocStencilBits(1), 0);
   EXPECT_EQ(mGL->named("glClear"), (Calls{{"glClear", {GL_STENCIL_BUFFER_BIT}}}));
   EXPECT_EQ(mGL->count("glGetIntegerv"), 0u); // read once
   // The answer is the first bit of the run: bits 1 to 3 are taken.
   EXPECT_EQ(gfxAllocStencilBits(3), 1);
   gfxResetStencilBits();
   EXPECT_EQ(gfxAllocStencilBits(2), 0);
}

TEST_F(GfxTest, ReadPixelsFlipsRowsAndMakesThemOpaque)
{
   // Three rows of one pixel: GL gives the bottom row first.
   mGL->setPixelSource([](std::int32_t, std::int32_t, std::int32_t w, std::int32_t h, std::uint8_t* out) {
      // The first byte numbers the pixel in GL's order, and an alpha of 7 shows whether it gets
      // overwritten.
      for (std::int32_t i = 0; i < w * h; ++i) {
         out[i * 4] = std::uint8_t(i);
         out[i * 4 + 3] = 7;
      }
   });
   std::uint8_t px[12] = {};
   // The result is in bytes: 1 * 3 pixels of 4 bytes.
   EXPECT_EQ(gfxReadPixels(0, 0, 1, 3, px), 12);
   // GL's last row, number 2, is the top of the image and comes first.
   EXPECT_EQ(px[0], 2);
   EXPECT_EQ(px[4], 1);
   EXPECT_EQ(px[8], 0);
   EXPECT_EQ(px[3], 255);
   EXPECT_EQ(px[7], 255);
   EXPECT_EQ(px[11], 255);
   EXPECT_EQ(gfxReadPixels(0, 0, 0, 3, px), 0);
}

TEST_F(GfxTest, DebugShapes)
{
   gfxSetFillMode(1);
   gfxDrawWireBox(Point3F(0, 0, 0), Point3F(1, 2, 3), 255, 0, 0, 255);
   // Six faces of four corners each.
   EXPECT_EQ(mGL->named("glDrawArrays"), (Calls{{"glDrawArrays", {GL_QUADS, 0, 24}}}));
   mGL->clear();
   const MatrixF world = *gfxGetMatrixRef(kGfxWorld);
   gfxDrawSphere(Point3F(1, 2, 3), 4, 1, 0, 0, 1);
   // The quadric is asked for filled faces even though fill mode 1 is set.
   EXPECT_EQ(mGL->named("gluQuadricDrawStyle")[0].args[1], double(GLU_FILL));
   EXPECT_EQ(mGL->named("gluSphere")[0].args[1], 4.0);
   // Drawing at a centre of its own must not leave the caller's world matrix changed.
   EXPECT_TRUE(near(*gfxGetMatrixRef(kGfxWorld), world));
   gfxDrawLine3D(Point3F(0, 0, 0), Point3F(1, 1, 1), 1, 2, 3, 4);
   EXPECT_EQ(mGL->named("glDrawArrays").back(), (GfxGLCall{"glDrawArrays", {GL_LINES, 0, 2}}));
}

TEST_F(GfxTest, TexGenPlanes)
{
   // A coordinate is the plane's first three numbers times the point, plus the fourth: 1 + 2 + 3 +
   // 4 = 10 for s, and 1 - 1 = 0 for t.
   gfxSetTexGenPlaneS(1, 2, 3, 4);
   gfxSetTexGenPlaneT(0, 0, 1, -1);
   float s = 0, t = 0;
   gfxComputeTexGen(1, 1, 1, &s, &t);
   EXPECT_EQ(s, 10);
   EXPECT_EQ(t, 0);
}

} // namespace
