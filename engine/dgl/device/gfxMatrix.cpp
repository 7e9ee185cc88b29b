// Matrix stacks, the viewport stack and projections of the device.
#include "dgl/device/gfxDevice.h"

#include <cmath>
#include <numbers>

namespace {

// Null for indices without a stack (4..10 pass the range test but have no storage).
GfxMatrixStack* stackOf(std::int32_t n)
{
   if (n < 0 || n > 3)
      return nullptr;
   return &gfxGetDevice().matrices[std::size_t(n)];
}

// Edits to the top of a stack end here; skipping this call would leave the count and the flag
// describing the old matrix.
void changed(GfxMatrixStack& s)
{
   ++s.changeCount;
   s.dirty = true;
}

MatrixF modelView()
{
   const GfxDevice& d = gfxGetDevice();
   // Points are columns, so the right-hand factor acts first: world, then view.
   return d.matrices[kGfxView].top() * d.matrices[kGfxWorld].top();
}

MatrixF fullTransform()
{
   return gfxGetDevice().matrices[kGfxProjection].top() * modelView();
}

MatrixF rows(std::initializer_list<float> values)
{
   MatrixF m;
   std::size_t i = 0;
   for (float v : values)
      m.m[i++] = v;
   return m;
}

} // namespace

// The top entry is copied, so the current matrix keeps its value and changed() isn't called. A
// full stack ignores the push.
void gfxPushMatrix(std::int32_t n)
{
   GfxMatrixStack* s = stackOf(n);
   if (!s)
      return;
   if (s->depth < std::int32_t(s->entries.size())) {
      s->entries[std::size_t(s->depth)] = s->top();
      ++s->depth;
   }
   GfxDevice& d = gfxGetDevice();
   // The viewport stack moves with the projection stack but checks its own depth, so that the pop
   // brings back the rectangle together with its projection.
   if (n == kGfxProjection && d.viewportDepth < std::int32_t(d.viewports.size())) {
      d.viewports[std::size_t(d.viewportDepth)] = d.viewports[std::size_t(d.viewportDepth - 1)];
      ++d.viewportDepth;
   }
}

// The bottom entry of either stack stays, because the top is read at depth minus one. A pop that
// removes nothing doesn't count as a change.
void gfxPopMatrix(std::int32_t n)
{
   GfxMatrixStack* s = stackOf(n);
   if (!s)
      return;
   bool popped = false;
   if (s->depth > 1) {
      --s->depth;
      popped = true;
   }
   GfxDevice& d = gfxGetDevice();
   if (n == kGfxProjection && d.viewportDepth > 1) {
      --d.viewportDepth;
      popped = true;
   }
   if (popped)
      changed(*s);
}

void gfxLoadIdentity(std::int32_t n)
{
   if (GfxMatrixStack* s = stackOf(n)) {
      s->top() = MatrixF();
      changed(*s);
   }
}

bool gfxLoadMatrix(std::int32_t n, const MatrixF* m)
{
   if (!m)
      return false;
   if (GfxMatrixStack* s = stackOf(n)) {
      s->top() = *m;
      changed(*s);
   }
   return true;
}

bool gfxMultMatrix(std::int32_t n, const MatrixF* m)
{
   if (!m)
      return false;
   if (GfxMatrixStack* s = stackOf(n)) {
      // The new matrix goes on the right and so acts before what the stack holds: after a
      // translate and then a scale, points are scaled first and moved second.
      s->top() = s->top() * *m;
      changed(*s);
   }
   return true;
}

void gfxTranslate(std::int32_t n, float x, float y, float z)
{
   const MatrixF t = MatrixF::fromTranslation(Point3F(x, y, z));
   gfxMultMatrix(n, &t);
}

void gfxScale(std::int32_t n, float x, float y, float z)
{
   const MatrixF s = MatrixF::fromScale(Point3F(x, y, z));
   gfxMultMatrix(n, &s);
}

void gfxRotate(std::int32_t n, float degrees, float ax, float ay, float az)
{
   // The matrix of glRotate for a unit axis.
   const float a = degrees * std::numbers::pi_v<float> / 180.0f;
   // The axis isn't normalised here, so any other length distorts the result. For 90 degrees about
   // (0, 0, 1), c is 0 and s and k are 1: the first rows become (0, -1, 0) and (1, 0, 0), which
   // turns +x into +y.
   const float c = std::cos(a), s = std::sin(a), k = 1.0f - c;
   const MatrixF r = rows({ax * ax * k + c, ax * ay * k - az * s, ax * az * k + ay * s, 0,
                           ay * ax * k + az * s, ay * ay * k + c, ay * az * k - ax * s, 0,
                           az * ax * k - ay * s, az * ay * k + ax * s, az * az * k + c, 0,
                           0, 0, 0, 1});
   gfxMultMatrix(n, &r);
}

bool gfxGetMatrix(std::int32_t n, MatrixF* out)
{
   const MatrixF* m = gfxGetMatrixRef(n);
   if (!m || !out)
      return false;
   *out = *m;
   return true;
}

// A pointer for a stack index refers to the live entry, so later loads show through it. Composites
// are copies in static storage, rebuilt on each call and overwritten by the next request for the
// same index.
const MatrixF* gfxGetMatrixRef(std::int32_t n)
{
   if (GfxMatrixStack* s = stackOf(n))
      return &s->top();
   static MatrixF modelViewComposite, fullComposite;
   if (n == kGfxModelView) {
      modelViewComposite = modelView();
      return &modelViewComposite;
   }
   // This composite includes the world matrix as well: projection * view * world.
   if (n == kGfxViewProjection) {
      fullComposite = fullTransform();
      return &fullComposite;
   }
   return nullptr;
}

std::uint32_t gfxGetMatrixChangeCount(std::int32_t n)
{
   const GfxDevice& d = gfxGetDevice();
   if (n >= 0 && n <= 3)
      return d.matrices[std::size_t(n)].changeCount;
   // changed() adds one each time, so an edit of either matrix moves the sum: counts 3 and 5 give
   // 8, and one more world edit gives 9.
   const std::uint32_t viewWorld = d.matrices[kGfxView].changeCount + d.matrices[kGfxWorld].changeCount;
   if (n == kGfxModelView)
      return viewWorld;
   if (n == kGfxViewProjection)
      return viewWorld + d.matrices[kGfxProjection].changeCount;
   return 0;
}

// Maps x from l..r, y from b..t and z from -n..-f to -1..1. With l = 0 and r = 800, x = 400 gives
// 2 / 800 * 400 - 1 = 0. The ends of a range must differ, as their difference is a divisor.
void gfxSetOrtho(float l, float r, float b, float t, float n, float f)
{
   const MatrixF m = rows({2 / (r - l), 0, 0, -(r + l) / (r - l),
                           0, 2 / (t - b), 0, -(t + b) / (t - b),
                           0, 0, -2 / (f - n), -(f + n) / (f - n),
                           0, 0, 0, 1});
   gfxLoadMatrix(kGfxProjection, &m);
}

void gfxSetFrustum(float l, float r, float b, float t, float n, float f)
{
   // The last row makes w equal to -z, the distance in front of the eye, so the later division by
   // w gives perspective. At z = -n the third row yields -n and w is n, so depth is -1; at z = -f
   // it is 1.
   const MatrixF m = rows({2 * n / (r - l), 0, (r + l) / (r - l), 0,
                           0, 2 * n / (t - b), (t + b) / (t - b), 0,
                           0, 0, -(f + n) / (f - n), -2 * f * n / (f - n),
                           0, 0, -1, 0});
   gfxLoadMatrix(kGfxProjection, &m);
}

void gfxSetPerspective(float fovYDegrees, float aspect, float nearZ, float farZ)
{
   // Dividing by 360 halves the angle and converts it to radians in one step: 90 degrees with
   // nearZ 1 gives tan(45 degrees) = 1, so top is 1.
   const float top = nearZ * std::tan(fovYDegrees * std::numbers::pi_v<float> / 360.0f);
   const float right = top * aspect;
   gfxSetFrustum(-right, right, -top, top, nearZ, farZ);
}

void gfxSetViewport(float x, float y, float w, float h)
{
   GfxDevice& d = gfxGetDevice();
   d.viewports[std::size_t(d.viewportDepth - 1)] = RectF(x, y, w, h);
   // The projection counts as changed although its matrix is the same, so code that watches its
   // count or flag also notices a new viewport.
   changed(d.matrices[kGfxProjection]);
}

void gfxGetViewport(float* x, float* y, float* w, float* h)
{
   const RectF r = gfxGetViewportRect();
   *x = r.point.x;
   *y = r.point.y;
   *w = r.extent.x;
   *h = r.extent.y;
}

RectF gfxGetViewportRect()
{
   const GfxDevice& d = gfxGetDevice();
   return d.viewports[std::size_t(d.viewportDepth - 1)];
}

// Gauss-Jordan elimination with the largest remaining pivot: as the left half of a becomes the
// identity, the right half becomes the inverse. A singular matrix returns false before out is
// written. A null out just tests for an inverse, and out may be m itself, since a holds a copy.
bool gfxInvertMatrix(const MatrixF& m, MatrixF* out)
{
   double a[4][8];
   for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
         a[i][j] = m.m[i * 4 + j];
         a[i][j + 4] = i == j ? 1.0 : 0.0;
      }
   for (int col = 0; col < 4; ++col) {
      int pivot = col;
      for (int r = col + 1; r < 4; ++r)
         if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
            pivot = r;
      if (a[pivot][col] == 0.0)
         return false;
      if (pivot != col)
         for (int j = 0; j < 8; ++j)
            std::swap(a[pivot][j], a[col][j]);
      const double inv = 1.0 / a[col][col];
      for (int j = 0; j < 8; ++j)
         a[col][j] *= inv;
      for (int r = 0; r < 4; ++r) {
         if (r == col || a[r][col] == 0.0)
            continue;
         const double f = a[r][col];
         for (int j = 0; j < 8; ++j)
            a[r][j] -= f * a[col][j];
      }
   }
   if (out)
      for (int i = 0; i < 4; ++i)
         for (int j = 0; j < 4; ++j)
            out->m[i * 4 + j] = float(a[i][j + 4]);
   return true;
}

namespace {

// in and out must be different arrays: out[0] is written before in[0] is read for the later rows.
void transform4(const MatrixF& m, const float in[4], float out[4])
{
   for (int i = 0; i < 4; ++i)
      out[i] = m.m[i * 4] * in[0] + m.m[i * 4 + 1] * in[1] + m.m[i * 4 + 2] * in[2] + m.m[i * 4 + 3] * in[3];
}

} // namespace

// Window y runs down from the top of the viewport. In one of 800 by 600 at the origin, normalised
// (0, 0.5) gives x = 400 and y = 600 - 600 * 0.75 = 150. Depth goes from -1..1 to 0..1.
bool gfxProjectPointWith(const Point3F& point, const MatrixF& world, const MatrixF& view, const MatrixF& projection,
                         const RectF& viewport, Point3F* out)
{
   const MatrixF full = projection * view * world;
   const float p[4] = {point.x, point.y, point.z, 1.0f};
   float clip[4];
   transform4(full, p, clip);
   if (clip[3] == 0.0f)
      return false;
   const float nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
   out->x = viewport.point.x + viewport.extent.x * (nx / 2 + 0.5f);
   out->y = viewport.point.y + viewport.extent.y - viewport.extent.y * (ny / 2 + 0.5f);
   out->z = nz / 2 + 0.5f;
   return true;
}

bool gfxProjectPoint(const Point3F& point, Point3F* out)
{
   const GfxDevice& d = gfxGetDevice();
   return gfxProjectPointWith(point, d.matrices[kGfxWorld].top(), d.matrices[kGfxView].top(),
                              d.matrices[kGfxProjection].top(), gfxGetViewportRect(), out);
}

bool gfxUnprojectPoint(const Point3F& window, const MatrixF& world, const MatrixF& view, const MatrixF& projection,
                       const RectF& viewport, Point3F* out)
{
   if (viewport.extent.x == 0.0f || viewport.extent.y == 0.0f)
      return false;
   MatrixF inverse;
   if (!gfxInvertMatrix(projection * view * world, &inverse))
      return false;
   // Reverses the mapping of gfxProjectPointWith: y = 150 in that 600 high viewport gives 2 * 450
   // / 600 - 1 = 0.5.
   const float ndc[4] = {2 * (window.x - viewport.point.x) / viewport.extent.x - 1,
                         2 * (viewport.point.y + viewport.extent.y - window.y) / viewport.extent.y - 1,
                         2 * window.z - 1, 1.0f};
   float p[4];
   transform4(inverse, ndc, p);
   if (p[3] == 0.0f)
      return false;
   out->x = p[0] / p[3];
   out->y = p[1] / p[3];
   out->z = p[2] / p[3];
   return true;
}

void gfxSetTexGenPlaneS(float a, float b, float c, float d)
{
   gfxGetDevice().texGenS = {a, b, c, d};
}

void gfxSetTexGenPlaneT(float a, float b, float c, float d)
{
   gfxGetDevice().texGenT = {a, b, c, d};
}

// Each coordinate is its plane's dot product with (x, y, z, 1): plane (0.5, 0, 0, 0.25) at x = 2
// gives 1.25.
void gfxComputeTexGen(float x, float y, float z, float* s, float* t)
{
   const GfxDevice& dev = gfxGetDevice();
   const auto& ps = dev.texGenS;
   const auto& pt = dev.texGenT;
   *s = ps[0] * x + ps[1] * y + ps[2] * z + ps[3];
   *t = pt[0] * x + pt[1] * y + pt[2] * z + pt[3];
}
