/*
 * Turns the device's top state block into fixed-function GL calls. applyState reads the apply
 * mask, runs one helper for each set bit and clears the mask, so a state change reaches GL only if
 * its bit is set again. The texture helpers also consult one shared cache of what unit 0 was last
 * sent, which must match GL or be made unknown. initDevice has to create the constant texture
 * before mode 0 draws, and resetState has to run before applyState whenever other code has touched
 * GL.
 */
#include "dgl/shader/graphicsShader.h"

#include "core/resourcePath.h"
#include "dgl/device/gfxContextLock.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGL.h"
#include "dgl/device/gfxResources.h"

#include <algorithm>

namespace {

// A bound-texture cache that matches no handle: the next bind always reaches GL.
constexpr GfxHandle kUnknownBinding = ~GfxHandle(0);
// Equal to no texture mode that has a set-up, so the next draw issues its combine calls in full.
constexpr std::int32_t kNoCombine = -1;

// What GL's texture unit 0 currently holds. The combine mode and the binding can be marked
// unknown; the colour has no such value and must be sent again instead.
struct UnitZeroCache {
   std::int32_t combine = kNoCombine; // texture mode whose set-up was last issued
   GfxHandle bound = kUnknownBinding;
   ColorF envColor{1, 1, 1, 1};
   GLuint constantTexture = 0;
};

UnitZeroCache& cache()
{
   static UnitZeroCache c;
   return c;
}

// Indexed by depthFunc - 1, since 0 means no test: depthFunc 4 reads entry 3, GL_LEQUAL.
constexpr GLenum kDepthFuncs[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_LEQUAL, GL_GREATER, GL_GEQUAL, GL_EQUAL, GL_NOTEQUAL};

std::int32_t windowHeight()
{
   std::int32_t w = 0, h = 0;
   gfxGL().GetWindowSize(&w, &h);
   return h;
}

void applyColorWrite(const GfxStateBlock& s)
{
   // Any value other than 1 masks the channels off, unlike the other fields here, where an
   // unlisted value leaves GL as it was.
   const GLboolean c = s.colorWrite == 1, a = s.alphaWrite == 1;
   const GfxGLTable& gl = gfxGL();
   gl.ColorMask(c, c, c, a);
   if (s.alphaTest == 0) {
      gl.Disable(GL_ALPHA_TEST);
   } else if (s.alphaTest == 1 || s.alphaTest == 2) {
      gl.Enable(GL_ALPHA_TEST);
      // The comparison is strict: mode 1 drops only fragments of alpha 0, mode 2 drops those up to
      // and including 0.5.
      gl.AlphaFunc(GL_GREATER, s.alphaTest == 1 ? 0.0f : 0.5f);
   }
}

void applyDepth(const GfxStateBlock& s)
{
   const GfxGLTable& gl = gfxGL();
   if (s.depthWrite == 0)
      gl.DepthMask(GL_FALSE);
   else if (s.depthWrite == 1)
      gl.DepthMask(GL_TRUE);
   // GL writes no depth while the test is disabled, even with the depth mask on. Drawing that must
   // write depth without testing needs depthFunc 1 (GL_ALWAYS) instead of 0.
   if (s.depthFunc == 0) {
      gl.Disable(GL_DEPTH_TEST);
   } else if (s.depthFunc >= 1 && s.depthFunc <= 8) {
      gl.Enable(GL_DEPTH_TEST);
      gl.DepthFunc(kDepthFuncs[s.depthFunc - 1]);
   }
   if (s.polygonOffset == 0) {
      gl.Disable(GL_POLYGON_OFFSET_FILL);
      gl.Disable(GL_POLYGON_OFFSET_LINE);
      gl.Disable(GL_POLYGON_OFFSET_POINT);
   } else if (s.polygonOffset == 1 || s.polygonOffset == 2) {
      gl.Enable(GL_POLYGON_OFFSET_FILL);
      gl.Enable(GL_POLYGON_OFFSET_LINE);
      gl.Enable(GL_POLYGON_OFFSET_POINT);
      // Negative offsets pull the surface towards the viewer. Mode 2 has only the slope factor, so
      // it does not move a polygon that faces the viewer squarely.
      if (s.polygonOffset == 1)
         gl.PolygonOffset(-1.0f, -1.0f);
      else
         gl.PolygonOffset(-4.0f, 0.0f);
   }
}

void applyStencil(const GfxStateBlock& s)
{
   const GfxGLTable& gl = gfxGL();
   // The bit number becomes a value, so bit 3 gives 8. Masking with 31 keeps the shift defined for
   // any input.
   const GLint reference = GLint(1u << (std::uint32_t(s.stencilBit) & 31u));
   switch (s.stencilMode) {
   case 0:
      gl.Disable(GL_STENCIL_TEST);
      gl.StencilMask(255);
      gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
      break;
   // Mode 1 marks: the reference replaces the whole stencil value even where the depth test fails.
   // Mode 2 then draws only where the stored value equals the reference exactly, and changes
   // nothing.
   case 1:
      gl.Enable(GL_STENCIL_TEST);
      gl.StencilMask(255);
      gl.StencilFunc(GL_ALWAYS, reference, 255);
      gl.StencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
      break;
   case 2:
      gl.Enable(GL_STENCIL_TEST);
      gl.StencilMask(255);
      gl.StencilFunc(GL_EQUAL, reference, 255);
      gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
      break;
   default:
      break;
   }
}

void applyScissor(const GfxStateBlock& s)
{
   const GfxGLTable& gl = gfxGL();
   if (s.scissor != 1) {
      if (s.scissor == 0)
         gl.Disable(GL_SCISSOR_TEST);
      return;
   }
   // The rectangle is clipped to the viewport, then turned to GL's bottom-left origin.
   const RectF vp = gfxGetViewportRect();
   const float vx0 = vp.point.x, vx1 = vp.point.x + vp.extent.x;
   const float vy0 = vp.point.y, vy1 = vp.point.y + vp.extent.y;
   const RectF& r = s.scissorRect;
   // Both edges are clamped, not the extent: with a viewport from 0 to 800, a rectangle at x -10
   // and 50 wide gives left 0, right 40 and width 40. One wholly outside collapses to width 0 and
   // hides everything.
   const float left = std::clamp(r.point.x, vx0, vx1), right = std::clamp(r.point.x + r.extent.x, vx0, vx1);
   const float top = std::clamp(r.point.y, vy0, vy1), bottom = std::clamp(r.point.y + r.extent.y, vy0, vy1);
   const float width = std::max(0.0f, right - left), height = std::max(0.0f, bottom - top);
   // In a window 600 high, top 100 and height 50 give a GL y of 600 - 100 - 50 = 450.
   gl.Scissor(GLint(left), GLint(float(windowHeight()) - top - height), GLsizei(width), GLsizei(height));
   gl.Enable(GL_SCISSOR_TEST);
}

void applyRaster(const GfxStateBlock& s)
{
   const GfxGLTable& gl = gfxGL();
   constexpr GLenum kModes[] = {GL_POINT, GL_LINE, GL_FILL};
   if (s.fillMode >= 0 && s.fillMode <= 2)
      gl.PolygonMode(GL_FRONT_AND_BACK, kModes[s.fillMode]);
   if (s.cullMode == 0) {
      gl.Disable(GL_CULL_FACE);
   } else if (s.cullMode == 1 || s.cullMode == 2) {
      gl.Enable(GL_CULL_FACE);
      // Which faces count as front follows the clockwise winding set in resetState.
      gl.CullFace(s.cullMode == 1 ? GL_FRONT : GL_BACK);
   }
}

void applyLineWidth(const GfxStateBlock& s)
{
   const GfxGLTable& gl = gfxGL();
   gl.Disable(GL_POINT_SMOOTH);
   gl.Disable(GL_LINE_SMOOTH);
   // GL rejects a width or size of 0 or less and keeps the old one, so both fields must be
   // positive.
   gl.LineWidth(s.lineWidth);
   gl.PointSize(s.pointSize);
}

void applyBlend(const GfxStateBlock& s)
{
   const GfxGLTable& gl = gfxGL();
   struct Blend {
      GLenum equation, src, dst;
   };
   // Indexed by blendMode - 1: alpha blending, additive, subtractive, multiply. Mode 3 takes the
   // source from the destination: source 0.4 at alpha 0.5 over 0.7 leaves 0.7 - 0.2 = 0.5.
   constexpr Blend kBlends[] = {{GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                                {GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE},
                                {GL_FUNC_REVERSE_SUBTRACT, GL_SRC_ALPHA, GL_ONE},
                                {GL_FUNC_ADD, GL_DST_COLOR, GL_ZERO}};
   if (s.blendMode == 0) {
      gl.Disable(GL_BLEND);
   } else if (s.blendMode >= 1 && s.blendMode <= 4) {
      const Blend& b = kBlends[s.blendMode - 1];
      gl.Enable(GL_BLEND);
      gl.BlendEquation(b.equation);
      gl.BlendFunc(b.src, b.dst);
   }
}

// Sends the colour only when it differs from the cached one, which is why resetState must bring GL
// back in line with the cache.
void sendEnvColor(const ColorF& c)
{
   UnitZeroCache& k = cache();
   if (k.envColor == c)
      return;
   k.envColor = c;
   const GLfloat v[4] = {c.red, c.green, c.blue, c.alpha};
   gfxGL().TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, v);
}

// Skips the bind when the unit already holds the handle. Code that binds on unit 0 by another
// route must call forgetBoundTexture, or the skip leaves the wrong texture in place.
void bindStageTexture(GfxHandle texture)
{
   UnitZeroCache& k = cache();
   if (texture == k.bound)
      return;
   gfxBindTextureHandle(texture);
   k.bound = texture;
}

// Programs unit 0's combiner with one operation for both colour and alpha. The list position picks
// the argument slot, relying on GL numbering its source and operand names consecutively; at most
// three pairs fit.
void setCombine(GLenum op, std::initializer_list<std::pair<GLenum, GLenum>> rgb,
                std::initializer_list<std::pair<GLenum, GLenum>> alpha)
{
   const GfxGLTable& gl = gfxGL();
   gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
   gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GLint(op));
   GLenum source = GL_SOURCE0_RGB, operand = GL_OPERAND0_RGB;
   for (const auto& [src, opd] : rgb) {
      gl.TexEnvi(GL_TEXTURE_ENV, source++, GLint(src));
      gl.TexEnvi(GL_TEXTURE_ENV, operand++, GLint(opd));
   }
   gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GLint(op));
   source = GL_SOURCE0_ALPHA;
   operand = GL_OPERAND0_ALPHA;
   for (const auto& [src, opd] : alpha) {
      gl.TexEnvi(GL_TEXTURE_ENV, source++, GLint(src));
      gl.TexEnvi(GL_TEXTURE_ENV, operand++, GLint(opd));
   }
}

void applyTextureStage(const GfxStateBlock& s)
{
   const GfxGLTable& gl = gfxGL();
   UnitZeroCache& k = cache();
   // Repeated draws in one mode skip the combine calls, but the colour and texture are still
   // compared, as they can change within a mode.
   const bool issued = k.combine == s.textureMode;
   switch (s.textureMode) {
   case 0:
      if (!issued) {
         setCombine(GL_REPLACE, {{GL_CONSTANT, GL_SRC_COLOR}}, {{GL_CONSTANT, GL_SRC_ALPHA}});
         // GL skips a unit's environment unless it has an enabled, complete texture, so a texture
         // is bound even though the combiner reads only the constant colour.
         gl.BindTexture(GL_TEXTURE_2D, k.constantTexture);
         gl.Enable(GL_TEXTURE_2D);
         // This bind bypassed bindStageTexture, so the old cached handle no longer holds; keeping
         // it would let a following mode 1 draw skip its bind.
         k.bound = kUnknownBinding;
      }
      sendEnvColor(s.constantColor);
      break;
   case 1:
      if (!issued)
         setCombine(GL_MODULATE, {{GL_TEXTURE, GL_SRC_COLOR}, {GL_CONSTANT, GL_SRC_COLOR}},
                    {{GL_TEXTURE, GL_SRC_ALPHA}, {GL_CONSTANT, GL_SRC_ALPHA}});
      sendEnvColor(s.constantColor);
      bindStageTexture(s.texture0);
      break;
   case 2:
      if (!issued) {
         gl.Disable(GL_TEXTURE_2D);
         // Texturing is off: what a zero handle's bind leaves behind.
         k.bound = 0;
      }
      break;
   case 3:
   case 4:
      if (!issued)
         gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, s.textureMode == 3 ? GL_REPLACE : GL_MODULATE);
      bindStageTexture(s.texture0);
      break;
   default:
      return; // 5 leaves the stage (and the cache) alone
   }
   // Mode 5 returns before this, so the sequence 1, 5, 1 issues the mode 1 set-up only once.
   k.combine = s.textureMode;
}

// The transpose call takes the matrix row by row, where GL's plain load expects columns. The
// matrix mode stays changed afterwards.
void loadMatrix(GLenum mode, const MatrixF& m)
{
   const GfxGLTable& gl = gfxGL();
   gl.MatrixMode(mode);
   gl.LoadTransposeMatrixf(m.m);
}

} // namespace

GraphicsShader::~GraphicsShader()
{
   releaseIfActive();
}

std::uint32_t GraphicsShader::getTypeId() const
{
   static const std::uint32_t id = hashPath("GraphicsShader");
   return id;
}

// Makes no assumption about what ran before: all mask bits are set and the unit 0 caches emptied,
// so the next applyState sends everything.
void GraphicsShader::resetState()
{
   GfxDevice& d = gfxGetDevice();
   d.applyMask = kGfxApplyAll;
   UnitZeroCache& k = cache();
   k.combine = kNoCombine;
   k.bound = kUnknownBinding;
   const GfxGLTable& gl = gfxGL();
   gl.FrontFace(GL_CW);
   gl.Disable(GL_LIGHTING);
   // The texture calls in this code act on the active unit, and the cache describes unit 0 alone.
   gl.ActiveTexture(GL_TEXTURE0);
   // Sent unconditionally, because sendEnvColor would skip a colour equal to the cached one even
   // if GL holds another.
   const GLfloat v[4] = {k.envColor.red, k.envColor.green, k.envColor.blue, k.envColor.alpha};
   gl.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, v);
}

// One pass does all the work, so the pass number is ignored.
bool GraphicsShader::applyState(std::int32_t)
{
   GfxDevice& d = gfxGetDevice();
   const GfxStateBlock& s = d.top();
   const std::uint32_t mask = d.applyMask;
   if (mask & kGfxApplyColorWrite)
      applyColorWrite(s);
   if (mask & kGfxApplyDepth)
      applyDepth(s);
   if (mask & kGfxApplyStencil)
      applyStencil(s);
   if (mask & kGfxApplyScissor)
      applyScissor(s);
   if (mask & kGfxApplyRaster)
      applyRaster(s);
   if (mask & kGfxApplyLineWidth)
      applyLineWidth(s);
   if (mask & kGfxApplyBlend)
      applyBlend(s);
   if (mask & kGfxApplyTexture)
      applyTextureStage(s);
   // The viewport travels with the projection bit, so a viewport change has to set that bit. Y is
   // flipped as for the scissor: window 600, y 50, height 200 gives 350.
   if (mask & kGfxApplyProjection) {
      loadMatrix(GL_PROJECTION, d.matrices[kGfxProjection].top());
      const RectF vp = gfxGetViewportRect();
      gfxGL().Viewport(GLint(vp.point.x), GLint(float(windowHeight()) - vp.point.y - vp.extent.y),
                       GLsizei(vp.extent.x), GLsizei(vp.extent.y));
   }
   // GL keeps one matrix for both, so a change of either view or world must set this bit. World
   // applies first, then view.
   if (mask & kGfxApplyModelView)
      loadMatrix(GL_MODELVIEW, d.matrices[kGfxView].top() * d.matrices[kGfxWorld].top());
   if (mask & kGfxApplyTextureMatrix)
      loadMatrix(GL_TEXTURE, d.matrices[kGfxTextureMatrix].top());
   d.applyMask = 0;
   return true;
}

// Puts GL back to fixed defaults without updating the caches or the apply mask; resetState must
// come before the next applyState.
void GraphicsShader::setDefaultState()
{
   const GfxGLTable& gl = gfxGL();
   gl.CullFace(GL_BACK);
   gl.Enable(GL_CULL_FACE);
   gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
   gl.Disable(GL_POLYGON_OFFSET_FILL);
   gl.Disable(GL_POLYGON_OFFSET_LINE);
   gl.Disable(GL_POLYGON_OFFSET_POINT);
   gl.BindTexture(GL_TEXTURE_2D, 0);
   gl.Disable(GL_TEXTURE_2D);
   gl.Disable(GL_ALPHA_TEST);
   gl.Disable(GL_BLEND);
   gl.Enable(GL_DEPTH_TEST);
   gl.DepthMask(GL_TRUE);
   gl.DepthFunc(GL_LEQUAL);
   gl.Disable(GL_STENCIL_TEST);
   gl.Disable(GL_SCISSOR_TEST);
   gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

GraphicsShader& GraphicsShader::instance()
{
   static GraphicsShader shader;
   return shader;
}

void GraphicsShader::initDevice()
{
   UnitZeroCache& k = cache();
   // Opaque black, white, white, opaque black; mode 0 never shows the texels.
   static constexpr GLuint kTexels[4] = {0x000000FFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x000000FFu};
   const GfxGLTable& gl = gfxGL();
   {
      GfxContextLock lock;
      // A repeated call keeps the existing name and only uploads again.
      if (!k.constantTexture)
         gl.GenTextures(1, &k.constantTexture);
      gl.BindTexture(GL_TEXTURE_2D, k.constantTexture);
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      // GL's default minifying filter expects mipmaps; with level 0 alone the texture would be
      // incomplete and the unit would be skipped.
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      if (gfxGetDevice().anisotropicFiltering)
         gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
      // The packed type puts red in the top byte whatever the machine's byte order, so 0x000000FF
      // is black with alpha 255.
      gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8, kTexels);
      gl.BindTexture(GL_TEXTURE_2D, 0);
   }
   // Only the cache is set here; GL gets this white when resetState next runs.
   k.envColor = ColorF(1, 1, 1, 1);
   gfxGetDevice().applyMask = kGfxApplyAll;
   k.combine = kNoCombine;
   k.bound = kUnknownBinding;
}

void GraphicsShader::releaseDevice()
{
   UnitZeroCache& k = cache();
   if (k.constantTexture) {
      GfxContextLock lock;
      gfxGL().DeleteTextures(1, &k.constantTexture);
   }
   // Zero makes a later initDevice generate a new name, and the emptied caches stop a deleted name
   // from passing as bound.
   k.constantTexture = 0;
   forgetTextureCaches();
}

void GraphicsShader::forgetBoundTexture()
{
   cache().bound = kUnknownBinding;
}

void GraphicsShader::forgetTextureCaches()
{
   UnitZeroCache& k = cache();
   k.combine = kNoCombine;
   k.bound = kUnknownBinding;
}

std::uint32_t GraphicsShader::constantTexture()
{
   return cache().constantTexture;
}
