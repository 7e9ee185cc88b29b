/*
 * Draws wire or filled spheres, boxes and capsules through one replaceable device. Each shape
 * function passes its draw calls as a lambda to a shared routine, which sets the render state,
 * runs the lambda once or twice and restores the state. The device sits behind a file-wide pointer
 * that starts at a do-nothing object, so shapes can be drawn before a real one is installed.
 */
#include "physics/physicsDebugDraw.h"

#include <initializer_list>

namespace Physics {

namespace {

// Every pure function of the interface needs an empty body here, or the object below cannot be
// created.
class SilentDevice final : public PhysicsDebugDevice {
public:
   void pushState() override {}
   void popState() override {}
   void setTextureMode(int) override {}
   void setDepthFunc(int) override {}
   void setCullMode(int) override {}
   void setLineWidth(float) override {}
   void setFillMode(int) override {}
   void setBlendMode(int) override {}
   void pushMatrix(int) override {}
   void popMatrix(int) override {}
   void multMatrix(int, const MatrixF&) override {}
   void translate(int, float, float, float) override {}
   void begin() override {}
   void color4f(float, float, float, float) override {}
   void vertex3f(float, float, float) override {}
   void end() override {}
   void drawWireBox(const Point3F&, const Point3F&, const ColorF&) override {}
   void drawSphere(float, const ColorF&) override {}
   void drawCylinder(float, float, float, const ColorF&) override {}
};

SilentDevice gSilentDevice;
// Not null at any time: setDebugDevice swaps null for the silent device, so debugDevice can
// dereference it unchecked.
PhysicsDebugDevice* gDevice = &gSilentDevice;

// Render state shared by the three shapes; draw(colour) draws the shape once.
template <typename Draw>
void drawFilledThenLines(const ColorF& colour, bool fill, const ColorF& fillColour, Draw draw)
{
   // Fetched once, so that the state is pushed and popped on the same device.
   PhysicsDebugDevice& d = debugDevice();
   d.pushState();
   d.setTextureMode(PhysicsDebugDevice::kUntextured);
   d.setDepthFunc(PhysicsDebugDevice::kDepthLessEqual);
   d.setLineWidth(3.0f);
   // The solid pass comes first; the less-or-equal depth test then lets lines at the same depth
   // show on top of it.
   if (fill) {
      d.setFillMode(PhysicsDebugDevice::kFillSolid);
      draw(d, fillColour);
   }
   d.setFillMode(PhysicsDebugDevice::kFillLines);
   draw(d, colour);
   d.popState();
}

} // namespace

PhysicsDebugDevice& debugDevice()
{
   return *gDevice;
}

void setDebugDevice(PhysicsDebugDevice* device)
{
   gDevice = device ? device : &gSilentDevice;
}

void drawDebugSphere(float radius, const ColorF& colour, bool fill, const ColorF& fillColour)
{
   drawFilledThenLines(colour, fill, fillColour,
                       [&](PhysicsDebugDevice& d, const ColorF& c) { d.drawSphere(radius, c); });
}

void drawDebugBox(float halfX, float halfY, float halfZ, const ColorF& colour, bool fill, const ColorF& fillColour)
{
   drawFilledThenLines(colour, fill, fillColour, [&](PhysicsDebugDevice& d, const ColorF& c) {
      d.drawWireBox(Point3F(-halfX, -halfY, -halfZ), Point3F(halfX, halfY, halfZ), c);
   });
}

void drawDebugCapsule(float radius, float height, const ColorF& colour, bool fill, const ColorF& fillColour)
{
   // height excludes the round ends: with radius 0.5 and height 2 the cylinder runs from -1 to 1
   // and the whole capsule from -1.5 to 1.5.
   const float half = height * 0.5f;
   drawFilledThenLines(colour, fill, fillColour, [&](PhysicsDebugDevice& d, const ColorF& c) {
      d.drawCylinder(radius, -half, half, c);
      for (const float z : {-half, half}) {
         // Each sphere gets its own push and pop, so the second offset starts from the capsule's
         // centre and not from the first end.
         d.pushMatrix(PhysicsDebugDevice::kWorldMatrixStack);
         d.translate(PhysicsDebugDevice::kWorldMatrixStack, 0.0f, 0.0f, z);
         d.drawSphere(radius, c);
         d.popMatrix(PhysicsDebugDevice::kWorldMatrixStack);
      }
   });
}

} // namespace Physics
