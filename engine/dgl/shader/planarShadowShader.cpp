/*
 * Darkens the screen under flattened geometry using fixed-function GL state. When this kind of
 * shader takes over, resetState sets the blend, stencil, depth and offset state; each draw then
 * goes through applyState, which reloads only the matrices whose change counter has moved. The
 * polygon offset and those counters are shared by all instances, while stencil bit, darkness,
 * plane and light belong to each object. Draws that should be flattened belong between
 * pushProjection and popProjection, which must be paired to keep the world stack balanced.
 */
#include "dgl/shader/planarShadowShader.h"

#include "core/resourcePath.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGL.h"

namespace {

struct Shared {
   float offsetFactor = 0.0f;
   float offsetUnits = -500.0f;
   // Change counters of the matrices last uploaded; 0 never matches a stack's counter.
   std::uint32_t projectionCount = 0;
   std::uint32_t modelViewCount = 0;
};

Shared& shared()
{
   static Shared s;
   return s;
}

} // namespace

// A point V becomes (P . L) V - (P . V) L, which is where the line from the light through V meets
// the plane. With plane (0, 0, 1, 0) and light (0, 0, 100, 1), the point (10, 0, 50, 1) becomes
// (1000, 0, 0, 50), or (20, 0, 0) after the divide by w.
MatrixF buildPlanarShadowMatrix(const std::array<float, 4>& plane, const std::array<float, 4>& light)
{
   const float dot = plane[0] * light[0] + plane[1] * light[1] + plane[2] * light[2] + plane[3] * light[3];
   MatrixF m;
   for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
         m.m[i * 4 + j] = (i == j ? dot : 0.0f) - light[std::size_t(i)] * plane[std::size_t(j)];
   return m;
}

PlanarShadowShader::~PlanarShadowShader()
{
   // Must happen in this destructor: ending the active shader calls the virtual setDefaultState,
   // which no longer reaches this class once the base destructor runs.
   releaseIfActive();
}

std::uint32_t PlanarShadowShader::getTypeId() const
{
   static const std::uint32_t id = hashPath("PlanarShadowShader");
   return id;
}

void PlanarShadowShader::resetState()
{
   const GfxGLTable& gl = gfxGL();
   const Shared& k = shared();
   gl.Enable(GL_CULL_FACE);
   gl.FrontFace(GL_CW);
   gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
   gl.PolygonOffset(k.offsetFactor, k.offsetUnits);
   gl.Enable(GL_POLYGON_OFFSET_FILL);
   gl.ActiveTexture(GL_TEXTURE0);
   gl.Disable(GL_TEXTURE_2D);
   gl.Enable(GL_DEPTH_TEST);
   gl.DepthFunc(GL_LEQUAL);
   gl.DepthMask(GL_FALSE);
   const GLuint r = 1u << (std::uint32_t(mStencilBit) & 31u);
   // Reference and mask are the same bit, so a fragment passes only while that bit is clear. A
   // fragment that fails the depth test leaves the bit alone and does not use up the pixel.
   gl.StencilFunc(GL_NOTEQUAL, GLint(r), r);
   gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
   gl.Enable(GL_STENCIL_TEST);
   gl.StencilMask(~0u);
   gl.Disable(GL_ALPHA_TEST);
   // The source colour is dropped and the destination is scaled by the constant: darkness 0.25
   // keeps 0.75, so a pixel of 0.8 becomes 0.6.
   gl.BlendFunc(GL_ZERO, GL_CONSTANT_COLOR);
   gl.Enable(GL_BLEND);
   const float keep = 1.0f - mDarkness;
   gl.BlendColor(keep, keep, keep, 1.0f);
   gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

bool PlanarShadowShader::applyState(std::int32_t)
{
   const GfxGLTable& gl = gfxGL();
   Shared& k = shared();
   const std::uint32_t projection = gfxGetMatrixChangeCount(kGfxProjection);
   if (projection != k.projectionCount) {
      gl.MatrixMode(GL_PROJECTION);
      gl.LoadTransposeMatrixf(gfxGetMatrixRef(kGfxProjection)->m);
      std::int32_t w = 0, h = 0;
      gl.GetWindowSize(&w, &h);
      const RectF vp = gfxGetViewportRect();
      // The rectangle counts y from the top and GL from the bottom: in a window 600 high, y 100
      // with height 200 becomes 300.
      gl.Viewport(GLint(vp.point.x), GLint(float(h) - vp.point.y - vp.extent.y), GLsizei(vp.extent.x),
                  GLsizei(vp.extent.y));
      k.projectionCount = projection;
   }
   const std::uint32_t modelView = gfxGetMatrixChangeCount(kGfxModelView);
   if (modelView != k.modelViewCount) {
      gl.MatrixMode(GL_MODELVIEW);
      gl.LoadTransposeMatrixf(gfxGetMatrixRef(kGfxModelView)->m);
      k.modelViewCount = modelView;
   }
   return true;
}

void PlanarShadowShader::setDefaultState()
{
   const GfxGLTable& gl = gfxGL();
   gl.Disable(GL_POLYGON_OFFSET_FILL);
   // A depth mask left off would also stop later depth clears from writing.
   gl.DepthMask(GL_TRUE);
   gl.Disable(GL_STENCIL_TEST);
   gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   gl.Disable(GL_BLEND);
}

void PlanarShadowShader::pushProjection() const
{
   gfxPushMatrix(kGfxWorld);
   const MatrixF m = buildPlanarShadowMatrix(mPlane, {mLight.x, mLight.y, mLight.z, 1.0f});
   gfxMultMatrix(kGfxWorld, &m);
}

void PlanarShadowShader::popProjection()
{
   gfxPopMatrix(kGfxWorld);
}

void PlanarShadowShader::setPolygonOffset(float factor, float units)
{
   shared().offsetFactor = factor;
   shared().offsetUnits = units;
}

std::pair<float, float> PlanarShadowShader::getPolygonOffset()
{
   return {shared().offsetFactor, shared().offsetUnits};
}

void PlanarShadowShader::resetMatrixCaches()
{
   shared().projectionCount = 0;
   shared().modelViewCount = 0;
}
