/*
 * Turns physics debug drawing calls into calls on the shared gfx device. State and matrix calls
 * pass straight through, so they act on the same stacks as all other gfx drawing. Loose triangles
 * take a longer path: begin empties a list, color4f sets the colour that following vertex3f calls
 * store with each position, and end sends the list out in batches. Boxes, spheres and cylinders
 * skip that list and go directly to the gfx shape functions.
 */
#include "dgl/device/glPhysicsDebugDevice.h"

#include "dgl/device/gfxDevice.h"

#include <algorithm>
#include <cstdint>

namespace {

// Triangles per immediate-mode batch: a whole number of them within the device's own buffer.
constexpr std::size_t kBatchVertices = std::size_t(kGfxStaticVertices / 3 * 3);

} // namespace

GLPhysicsDebugDevice& GLPhysicsDebugDevice::shared()
{
   static GLPhysicsDebugDevice device;
   return device;
}

void GLPhysicsDebugDevice::pushState()
{
   gfxPushState();
}

void GLPhysicsDebugDevice::popState()
{
   gfxPopState();
}

void GLPhysicsDebugDevice::setTextureMode(int mode)
{
   // The previous value returned by the gfx setter is dropped here and in the setters below;
   // callers restore state with pushState and popState.
   gfxSetTextureMode(mode);
}

void GLPhysicsDebugDevice::setDepthFunc(int func)
{
   gfxSetDepthFunc(func);
}

void GLPhysicsDebugDevice::setCullMode(int mode)
{
   gfxSetCullMode(mode);
}

void GLPhysicsDebugDevice::setLineWidth(float width)
{
   gfxSetLineWidth(width);
}

void GLPhysicsDebugDevice::setFillMode(int mode)
{
   gfxSetFillMode(mode);
}

void GLPhysicsDebugDevice::setBlendMode(int mode)
{
   gfxSetBlendMode(mode);
}

void GLPhysicsDebugDevice::pushMatrix(int stack)
{
   gfxPushMatrix(stack);
}

void GLPhysicsDebugDevice::popMatrix(int stack)
{
   gfxPopMatrix(stack);
}

void GLPhysicsDebugDevice::multMatrix(int stack, const MatrixF& matrix)
{
   gfxMultMatrix(stack, &matrix);
}

void GLPhysicsDebugDevice::translate(int stack, float x, float y, float z)
{
   gfxTranslate(stack, x, y, z);
}

void GLPhysicsDebugDevice::begin()
{
   // Only the vertices are dropped; the current colour carries over from the previous batch of
   // triangles.
   mVertices.clear();
}

void GLPhysicsDebugDevice::color4f(float r, float g, float b, float a)
{
   mColour = ColorF(r, g, b, a);
}

void GLPhysicsDebugDevice::vertex3f(float x, float y, float z)
{
   mVertices.push_back({Point3F(x, y, z), mColour});
}

void GLPhysicsDebugDevice::end()
{
   // One or two trailing vertices that form no triangle are left out: 8 gathered vertices draw 6.
   // With fewer than 3, gfxBegin is not called at all.
   const std::size_t whole = mVertices.size() - mVertices.size() % 3;
   for (std::size_t first = 0; first < whole; first += kBatchVertices) {
      // The last batch takes what remains. Since both the batch size and the total are multiples
      // of three, no triangle is split between two batches.
      const std::size_t count = std::min(kBatchVertices, whole - first);
      gfxBegin(kGfxTriangles, kGfxFormatPC, std::int32_t(count));
      // Each vertex in the format's order: position, then colour.
      for (std::size_t i = first; i < first + count; ++i) {
         const Vertex& v = mVertices[i];
         gfxVertex3f(v.position.x, v.position.y, v.position.z);
         const ColorI c = v.colour.toColorI();
         gfxColor4ub(c.red, c.green, c.blue, c.alpha);
      }
      gfxEnd();
   }
   mVertices.clear();
}

void GLPhysicsDebugDevice::drawWireBox(const Point3F& minCorner, const Point3F& maxCorner, const ColorF& colour)
{
   const ColorI c = colour.toColorI();
   gfxDrawWireBox(minCorner, maxCorner, c.red, c.green, c.blue, c.alpha);
}

void GLPhysicsDebugDevice::drawSphere(float radius, const ColorF& colour)
{
   // Always centred on the origin; position comes from the matrices the caller has set up.
   gfxDrawSphere(Point3F(0, 0, 0), radius, colour.red, colour.green, colour.blue, colour.alpha);
}

void GLPhysicsDebugDevice::drawCylinder(float radius, float zBottom, float zTop, const ColorF& colour)
{
   // The two ends become a start point and a height: zBottom -1 and zTop 3 give z -1 and height 4.
   gfxDrawCylinder(Point3F(0, 0, zBottom), radius, zTop - zBottom, colour.red, colour.green, colour.blue,
                   colour.alpha);
}
