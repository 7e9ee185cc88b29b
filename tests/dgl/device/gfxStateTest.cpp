// Render-state blocks: setters, the stack, flush, ownership and the apply tables.
#include "gfxTestSupport.h"

namespace {

using gfxtest::Calls;
using gfxtest::GfxTest;

// Checks render state from the setter to GL. A setter writes the top block of the state stack and
// marks one of eight dirty groups, and gfxFlushState later sends the marked groups and clears
// their marks. Values outside a setter's range are refused, and the setters answer the value from
// before the call. Most tests call settle() first, so that only their own changes are left to be
// flushed. While a shader owns the state the marks wait, and the first flush after the ownership
// ends sends them.
struct IntSetterCase {
   const char* name;
   std::int32_t (*set)(std::int32_t);
   // Names the member of the block that the setter writes, so one test body can read it for every
   // row.
   std::int32_t GfxStateBlock::*field;
   // The highest value accepted; the range starts at 0.
   std::int32_t max;
   // The one bit in dirtyGroups that a change must set.
   std::uint32_t group;
};

// Joins the device fixture with the table rows, so the test runs once per row.
class IntSetters : public GfxTest, public ::testing::WithParamInterface<IntSetterCase> {};

TEST_P(IntSetters, StoreOnlyInRangeChangesAndMarkTheirGroup)
{
   const IntSetterCase& c = GetParam();
   GfxDevice& d = gfxGetDevice();
   const std::int32_t start = d.top().*c.field;
   // One past the top and two negative values. The answer is then the stored value, unchanged.
   for (const std::int32_t bad : {c.max + 1, -1, -100}) {
      d.dirtyGroups = 0;
      EXPECT_EQ(c.set(bad), start) << c.name << " " << bad;
      EXPECT_EQ(d.top().*c.field, start) << c.name;
      EXPECT_EQ(d.dirtyGroups, 0u) << c.name;
   }
   // The same value marks nothing; another in range marks exactly the field's group.
   EXPECT_EQ(c.set(start), start);
   EXPECT_EQ(d.dirtyGroups, 0u) << c.name;
   // Picks a value that surely differs from the start: the maximum, or 0 if the start is already
   // the maximum. The blend mode starts at 1 and goes to 4.
   const std::int32_t other = start == c.max ? 0 : c.max;
   EXPECT_EQ(c.set(other), start);
   EXPECT_EQ(d.top().*c.field, other);
   // Compared for equality, so a setter that marked a second group would fail as well.
   EXPECT_EQ(d.dirtyGroups, c.group) << c.name;
   EXPECT_EQ(c.set(start), other);
}

// Groups run from bit 0 to bit 7. Bit 5, 0x20, has no row because line width and point size are
// floats; the next test covers it.
INSTANTIATE_TEST_SUITE_P(
    Device, IntSetters,
    ::testing::Values(IntSetterCase{"colorWrite", gfxSetColorWrite, &GfxStateBlock::colorWrite, 1, 0x1},
                      IntSetterCase{"alphaWrite", gfxSetAlphaWrite, &GfxStateBlock::alphaWrite, 1, 0x1},
                      IntSetterCase{"alphaTest", gfxSetAlphaTest, &GfxStateBlock::alphaTest, 2, 0x1},
                      IntSetterCase{"depthWrite", gfxSetDepthWrite, &GfxStateBlock::depthWrite, 1, 0x2},
                      IntSetterCase{"depthFunc", gfxSetDepthFunc, &GfxStateBlock::depthFunc, 8, 0x2},
                      IntSetterCase{"polygonOffset", gfxSetPolygonOffset, &GfxStateBlock::polygonOffset, 2, 0x2},
                      IntSetterCase{"stencilMode", gfxSetStencilMode, &GfxStateBlock::stencilMode, 2, 0x4},
                      IntSetterCase{"scissor", gfxSetScissorEnable, &GfxStateBlock::scissor, 1, 0x8},
                      IntSetterCase{"fillMode", gfxSetFillMode, &GfxStateBlock::fillMode, 2, 0x10},
                      IntSetterCase{"cullMode", gfxSetCullMode, &GfxStateBlock::cullMode, 2, 0x10},
                      IntSetterCase{"blendMode", gfxSetBlendMode, &GfxStateBlock::blendMode, 4, 0x40},
                      IntSetterCase{"textureMode", gfxSetTextureMode, &GfxStateBlock::textureMode, 5, 0x80}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GfxTest, DefaultsAndAlwaysStoredSetters)
{
   // A reference to the top block and not a copy, so the checks further down see what the setters
   // stored.
   const GfxStateBlock& s = gfxGetState();
   EXPECT_EQ(s.depthFunc, 4);
   EXPECT_EQ(s.blendMode, 1);
   EXPECT_EQ(s.textureMode, 2);
   EXPECT_EQ(s.constantColor, ColorF(1, 1, 1, 1));
   GfxDevice& d = gfxGetDevice();
   // All eight groups start dirty, because nothing is known yet about what GL holds.
   EXPECT_EQ(d.dirtyGroups, 0xFFu);

   // Setting the depth function to 9 leaves 4 in place and answers 4.
   d.dirtyGroups = 0;
   EXPECT_EQ(gfxSetDepthFunc(9), 4);
   EXPECT_EQ(s.depthFunc, 4);

   // Stencil bit, scissor rectangle and constant colour mark even an equal value.
   EXPECT_EQ(gfxSetStencilBit(0), 0);
   EXPECT_EQ(d.dirtyGroups, 0x4u);
   d.dirtyGroups = 0;
   EXPECT_EQ(gfxSetScissorRect(RectF(0, 0, 0, 0)), RectF(0, 0, 0, 0));
   EXPECT_EQ(d.dirtyGroups, 0x8u);
   EXPECT_EQ(gfxGetScissorRect(), RectF(0, 0, 0, 0));
   d.dirtyGroups = 0;
   EXPECT_EQ(gfxSetConstantColor(ColorF(1, 1, 1, 1)), ColorF(1, 1, 1, 1));
   EXPECT_EQ(d.dirtyGroups, 0x80u);

   // Widths and sizes must be above 0.
   d.dirtyGroups = 0;
   EXPECT_EQ(gfxSetLineWidth(0.0f), 1.0f);
   EXPECT_EQ(gfxSetPointSize(-2.0f), 1.0f);
   EXPECT_EQ(d.dirtyGroups, 0u);
   // The answer of 1 shows that the refused -2 was never stored.
   EXPECT_EQ(gfxSetPointSize(3.0f), 1.0f);
   EXPECT_EQ(d.dirtyGroups, 0x20u);

   // Textures: stages 0 and 1 only.
   d.dirtyGroups = 0;
   EXPECT_EQ(gfxSetTexture(77, 2), 0u);
   EXPECT_EQ(d.dirtyGroups, 0u);
   // The handle is stored without being looked up: no texture 77 is created here, and the next
   // call still answers 77.
   EXPECT_EQ(gfxSetTexture(77, 1), 0u);
   EXPECT_EQ(gfxSetTexture(78, 1), 77u);
   EXPECT_EQ(s.texture1, 78u);
   EXPECT_EQ(d.dirtyGroups, 0x80u);
}

TEST_F(GfxTest, LineWidthChangeReachesGLAtTheNextFlush)
{
   settle();
   gfxSetLineWidth(3.0f);
   gfxFlushState(kGfxAllFlags);
   // A group is sent as a whole: the width alone changed, yet the smoothing switches and the point
   // size go along.
   EXPECT_CALLS(*mGL, {"glDisable", {GL_POINT_SMOOTH}}, {"glDisable", {GL_LINE_SMOOTH}}, {"glLineWidth", {3}},
                {"glPointSize", {1}});
   mGL->clear();
   // The first flush cleared the mark, so a second one has nothing to send.
   gfxFlushState(kGfxAllFlags);
   EXPECT_TRUE(calls().empty()) << mGL->dump();
}

TEST_F(GfxTest, StackHoldsEightBlocksAndPopAtTheBaseDoesNothing)
{
   GfxDevice& d = gfxGetDevice();
   d.dirtyGroups = 0;
   // The base block can't be popped, and an ignored pop marks no group.
   gfxPopState();
   EXPECT_EQ(d.stateDepth, 1);
   EXPECT_EQ(d.dirtyGroups, 0u);

   // The stack starts at depth 1, so seven pushes fill it and the last two are ignored. The setter
   // still runs each time, and the eighth block ends with the value from i = 8.
   for (int i = 0; i < 9; ++i) {
      gfxPushState();
      gfxSetBlendMode(i % 5);
   }
   EXPECT_EQ(d.stateDepth, 8);
   EXPECT_EQ(d.dirtyGroups, 0x40u); // pushes mark nothing
   // The ninth push changed nothing: its setter wrote the eighth block.
   EXPECT_EQ(gfxGetState().blendMode, 8 % 5);
   gfxPopState();
   EXPECT_EQ(gfxGetState().blendMode, 5 % 5); // the seventh block
   // The uncovered block may differ from GL in any field, so a pop marks all groups without
   // comparing.
   EXPECT_EQ(d.dirtyGroups, 0xFFu);
}

TEST_F(GfxTest, PopReissuesEveryGroupInBitOrder)
{
   settle();
   gfxPushState();
   // The block is the same as before; the pop alone is what makes the groups dirty.
   gfxPopState();
   gfxFlushState(kGfxAllFlags);
   // Groups go out from the lowest bit up: colour mask and alpha test, depth, stencil, scissor,
   // polygon mode and culling, lines and points, blending. No matrix call appears, since matrices
   // aren't part of the block.
   const Calls expected = {
       {"glColorMask", {1, 1, 1, 1}},
       {"glDisable", {GL_ALPHA_TEST}},
       {"glDepthMask", {1}},
       {"glEnable", {GL_DEPTH_TEST}},
       {"glDepthFunc", {GL_LEQUAL}},
       {"glDisable", {GL_POLYGON_OFFSET_FILL}},
       {"glDisable", {GL_POLYGON_OFFSET_LINE}},
       {"glDisable", {GL_POLYGON_OFFSET_POINT}},
       {"glDisable", {GL_STENCIL_TEST}},
       {"glStencilMask", {255}},
       {"glStencilOp", {GL_KEEP, GL_KEEP, GL_KEEP}},
       {"glDisable", {GL_SCISSOR_TEST}},
       {"glPolygonMode", {GL_FRONT_AND_BACK, GL_FILL}},
       {"glDisable", {GL_CULL_FACE}},
       {"glDisable", {GL_POINT_SMOOTH}},
       {"glDisable", {GL_LINE_SMOOTH}},
       {"glLineWidth", {1}},
       {"glPointSize", {1}},
       {"glEnable", {GL_BLEND}},
       {"glBlendEquationEXT", {GL_FUNC_ADD}},
       {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
       // Texture mode 2 was already issued, so group 7 costs nothing.
   };
   EXPECT_CALLS(*mGL, expected);
}

TEST_F(GfxTest, FirstFlushBeginsTheFixedFunctionShaderAndAppliesEverything)
{
   // Deliberately without settle(): this is the flush that finds everything dirty.
   gfxFlushState(kGfxAllFlags);
   EXPECT_EQ(Shader::getActive(), &GraphicsShader::instance());
   // Stops the test here if the log is too short for the entries read next.
   ASSERT_GE(calls().size(), 4u);
   EXPECT_EQ(calls()[0], (GfxGLCall{"glFrontFace", {GL_CW}}));
   EXPECT_EQ(calls()[1], (GfxGLCall{"glDisable", {GL_LIGHTING}}));
   EXPECT_EQ(calls()[2], (GfxGLCall{"glActiveTextureARB", {GL_TEXTURE0}}));
   EXPECT_EQ(mGL->count("glLoadTransposeMatrixfARB"), 3u); // projection, model-view, texture
   EXPECT_EQ(mGL->count("glViewport"), 1u);
   // Nothing may be left waiting once the flush is done.
   EXPECT_EQ(gfxGetDevice().applyMask, 0u);
}

TEST_F(GfxTest, OwnedStateIssuesNoStateCallsAndStaysDirty)
{
   settle();
   // From here a shader answers for both halves, render state and matrices.
   gfxSetShaderOwnsState(kGfxRenderState | kGfxMatrices);
   gfxSetBlendMode(2);
   gfxTranslate(kGfxWorld, 1, 2, 3);
   // With no shader active, an ordinary flush would start the fixed-function one; the draw below
   // must not.
   Shader::setActive(nullptr, 0);
   mGL->clear();
   gfxBegin(kGfxTriangles, kGfxFormatP, 3);
   for (int i = 0; i < 3; ++i)
      gfxVertex3f(float(i), 0, 0);
   gfxEnd();
   EXPECT_EQ(Shader::getActive(), nullptr);
   // Setting up the vertex arrays and drawing are still allowed, because ownership covers only
   // state and matrices.
   for (const GfxGLCall& c : calls())
      EXPECT_TRUE(c.name == "glDrawArrays" || c.name.find("ClientState") != std::string::npos ||
                  c.name.find("Pointer") != std::string::npos || c.name == "glBindBufferARB")
          << c.toString();
   EXPECT_EQ(mGL->count("glDrawArrays"), 1u);
   // The blend group keeps its mark, so the change is postponed and not lost.
   EXPECT_EQ(gfxGetDevice().dirtyGroups, 0x40u);

   // Ownership ends: the next draw applies the waiting group and the matrix.
   gfxClearShaderOwnsState(kGfxRenderState | kGfxMatrices);
   mGL->clear();
   gfxFlushState(kGfxAllFlags);
   EXPECT_EQ(mGL->count("glBlendFunc"), 1u);
   EXPECT_EQ(mGL->named("glBlendFunc")[0], (GfxGLCall{"glBlendFunc", {GL_SRC_ALPHA, GL_ONE}}));
   // The world translation made during ownership was waiting too.
   EXPECT_GE(mGL->count("glLoadTransposeMatrixfARB"), 1u);
}

TEST_F(GfxTest, ScissorIsClippedToTheViewportAndTurnedUpsideDown)
{
   // The window height is needed to turn rectangles over: they count from the top, while GL counts
   // from the bottom.
   mGL->setWindowSize(100, 100);
   gfxSetViewport(0, 0, 100, 100);
   settle();
   struct Case {
      RectF rect;
      Calls expected;
   };
   // In the first case 50 by 50 at -10, -10 keeps 40 by 40 inside the viewport. Its lower edge is
   // at 40 from the top, so GL's y is 100 - 40 = 60.
   const Case cases[] = {
       {RectF(-10, -10, 50, 50), {{"glScissor", {0, 60, 40, 40}}, {"glEnable", {GL_SCISSOR_TEST}}}},
       {RectF(10, 20, 30, 40), {{"glScissor", {10, 40, 30, 40}}, {"glEnable", {GL_SCISSOR_TEST}}}},
       // Entirely outside: nothing is left of it.
       {RectF(150, 10, 20, 20), {{"glScissor", {100, 70, 0, 20}}, {"glEnable", {GL_SCISSOR_TEST}}}},
   };
   // Once is enough: each new rectangle marks the scissor group, and its flush enables the test
   // again.
   gfxSetScissorEnable(1);
   for (const Case& c : cases) {
      gfxSetScissorRect(c.rect);
      mGL->clear();
      gfxFlushState(kGfxAllFlags);
      EXPECT_EQ(calls(), c.expected) << gfxtest::show(calls());
   }
}

TEST_F(GfxTest, TextureModesBindOnlyWhatTheyDraw)
{
   const GfxHandle texture = gfxCreateTexture(kGfxTexRGBA, 4, 4, 1, 1);
   const std::uint32_t name = gfxGetTextureName(texture);
   GraphicsShader::initDevice();
   settle();

   // Mode 0: the constant colour through the stand-in texture, whatever handle is set.
   gfxSetTexture(texture, 0);
   gfxSetTextureMode(0);
   gfxSetConstantColor(ColorF(0.25f, 0.5f, 0.75f, 1));
   gfxFlushState(kGfxAllFlags);
   EXPECT_EQ(mGL->named("glBindTexture"),
             (Calls{{"glBindTexture", {GL_TEXTURE_2D, double(GraphicsShader::constantTexture())}}}));
   // The colour reaches GL as the texture environment's constant colour.
   EXPECT_EQ(mGL->named("glTexEnvfv"),
             (Calls{{"glTexEnvfv", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, 0.25, 0.5, 0.75, 1}}}));
   EXPECT_EQ(mGL->named("glEnable"), (Calls{{"glEnable", {GL_TEXTURE_2D}}}));

   // Mode 4 binds the block's texture once; an unchanged block costs nothing more.
   mGL->clear();
   gfxSetTextureMode(4);
   gfxFlushState(kGfxAllFlags);
   EXPECT_EQ(mGL->named("glBindTexture"), (Calls{{"glBindTexture", {GL_TEXTURE_2D, double(name)}}}));
   mGL->clear();
   // The pair marks every group, so the flush looks at the texture group again and has to notice
   // by itself that GL already matches.
   gfxPushState();
   gfxPopState();
   gfxFlushState(kGfxAllFlags);
   EXPECT_EQ(mGL->count("glBindTexture"), 0u) << mGL->dump();
   EXPECT_EQ(mGL->count("glTexEnvi"), 0u);

   // Mode 2 disables texturing and binds nothing.
   mGL->clear();
   gfxSetTextureMode(2);
   gfxFlushState(kGfxAllFlags);
   EXPECT_CALLS(*mGL, {"glDisable", {GL_TEXTURE_2D}});

   // Back to mode 0 after mode 2, then a replace with texture 0: GL must not keep drawing
   // with the stand-in texture.
   gfxSetTextureMode(0);
   gfxFlushState(kGfxAllFlags);
   gfxSetTexture(0, 0);
   gfxSetTextureMode(3);
   mGL->clear();
   gfxFlushState(kGfxAllFlags);
   EXPECT_CALLS(*mGL, {"glTexEnvi", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE}},
                {"glBindTexture", {GL_TEXTURE_2D, 0}}, {"glDisable", {GL_TEXTURE_2D}});
   GraphicsShader::releaseDevice();
}

TEST_F(GfxTest, ApplyTablesOfTheOtherGroups)
{
   settle();
   struct Case {
      // A plain function pointer is enough, since the lambdas below capture nothing.
      void (*set)();
      Calls expected;
   };
   // The cases run in this order on one device and nothing is reset in between. The setters of a
   // case mark a single group, so earlier cases don't show up in its calls.
   const Case cases[] = {
       {[] { gfxSetAlphaTest(2); },
        {{"glColorMask", {1, 1, 1, 1}}, {"glEnable", {GL_ALPHA_TEST}}, {"glAlphaFunc", {GL_GREATER, 0.5}}}},
       {[] {
           // Depth function 0 turns the test off, and then no comparison function is sent.
           gfxSetDepthFunc(0);
           gfxSetPolygonOffset(2);
        },
        {{"glDepthMask", {1}},
         {"glDisable", {GL_DEPTH_TEST}},
         {"glEnable", {GL_POLYGON_OFFSET_FILL}},
         {"glEnable", {GL_POLYGON_OFFSET_LINE}},
         {"glEnable", {GL_POLYGON_OFFSET_POINT}},
         {"glPolygonOffset", {-4, 0}}}},
       {[] {
           // Mode 2 compares and keeps the buffer as it is, with the bit as reference: 35 is 32 +
           // 3, so bit 3 remains and the value is 1 << 3 = 8.
           gfxSetStencilMode(2);
           gfxSetStencilBit(35); // the reference takes the bit's low five bits
        },
        {{"glEnable", {GL_STENCIL_TEST}},
         {"glStencilMask", {255}},
         {"glStencilFunc", {GL_EQUAL, 8, 255}},
         {"glStencilOp", {GL_KEEP, GL_KEEP, GL_KEEP}}}},
       {[] {
           // Fill mode 1 draws lines, and cull mode 1 removes front faces.
           gfxSetFillMode(1);
           gfxSetCullMode(1);
        },
        {{"glPolygonMode", {GL_FRONT_AND_BACK, GL_LINE}}, {"glEnable", {GL_CULL_FACE}}, {"glCullFace", {GL_FRONT}}}},
       {[] { gfxSetBlendMode(3); },
        {{"glEnable", {GL_BLEND}},
         {"glBlendEquationEXT", {GL_FUNC_REVERSE_SUBTRACT}},
         {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE}}}},
       {[] { gfxSetBlendMode(0); }, {{"glDisable", {GL_BLEND}}}},
   };
   for (const Case& c : cases) {
      c.set();
      mGL->clear();
      gfxFlushState(kGfxAllFlags);
      EXPECT_EQ(calls(), c.expected) << gfxtest::show(calls());
   }
}

TEST_F(GfxTest, InvalidateMarksTheChosenHalves)
{
   settle();
   GfxDevice& d = gfxGetDevice();
   // Only the matrix half: the render-state groups must stay clean.
   gfxInvalidateState(kGfxMatrices);
   EXPECT_EQ(d.dirtyGroups, 0u);
   for (const GfxMatrixStack& m : d.matrices)
      EXPECT_TRUE(m.dirty);
   // The vertex array setup is forgotten along with the matrices, so the next bind states it in
   // full.
   EXPECT_FALSE(d.clientFormatValid);
   // Cleans the matrix stacks again; otherwise the last loop could not tell that the second call
   // leaves them alone.
   gfxFlushState(kGfxAllFlags);
   mGL->clear();
   gfxInvalidateState(kGfxRenderState);
   // The other half marks all eight groups.
   EXPECT_EQ(d.dirtyGroups, 0xFFu);
   for (const GfxMatrixStack& m : d.matrices)
      EXPECT_FALSE(m.dirty);
}

} // namespace
