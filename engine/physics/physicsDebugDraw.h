#pragma once
// Debug drawing of physics shapes. It goes through PhysicsDebugDevice, the narrow part of the
// GL device layer it needs; the rendering subsystem installs the GL one at graphics start-up,
// and until then the default device draws nothing (tests install a recorder). Main thread only.

#include "math/mColor.h"
#include "math/mMatrix.h"

namespace Physics {

class PhysicsDebugDevice {
public:
   // Device-layer values this code passes.
   static constexpr int kWorldMatrixStack = 2;
   static constexpr int kUntextured = 2;
   static constexpr int kDepthLessEqual = 4;
   static constexpr int kCullNone = 0;
   static constexpr int kFillLines = 1;
   static constexpr int kFillSolid = 2;
   static constexpr int kBlendOff = 0;

   virtual ~PhysicsDebugDevice() = default;

   virtual void pushState() = 0;
   virtual void popState() = 0;
   virtual void setTextureMode(int mode) = 0;
   virtual void setDepthFunc(int func) = 0;
   virtual void setCullMode(int mode) = 0;
   virtual void setLineWidth(float width) = 0;
   virtual void setFillMode(int mode) = 0;
   virtual void setBlendMode(int mode) = 0;

   virtual void pushMatrix(int stack) = 0;
   virtual void popMatrix(int stack) = 0;
   virtual void multMatrix(int stack, const MatrixF& matrix) = 0;
   virtual void translate(int stack, float x, float y, float z) = 0;

   virtual void begin() = 0; // immediate-mode triangles
   virtual void color4f(float r, float g, float b, float a) = 0;
   virtual void vertex3f(float x, float y, float z) = 0;
   virtual void end() = 0;

   // At the current world matrix, wire or filled by the fill mode.
   virtual void drawWireBox(const Point3F& minCorner, const Point3F& maxCorner, const ColorF& colour) = 0;
   virtual void drawSphere(float radius, const ColorF& colour) = 0;
   // Along z from zBottom to zTop.
   virtual void drawCylinder(float radius, float zBottom, float zTop, const ColorF& colour) = 0;
};

// The device in use.
PhysicsDebugDevice& debugDevice();
// Installs device (not owned; it must outlive its use); null puts the silent default back.
void setDebugDevice(PhysicsDebugDevice* device);

// Shapes at the current world matrix: lines in colour, first filled in fillColour when fill.
void drawDebugSphere(float radius, const ColorF& colour, bool fill, const ColorF& fillColour);
// An axis-aligned box centred at the origin, by its half extents.
void drawDebugBox(float halfX, float halfY, float halfZ, const ColorF& colour, bool fill, const ColorF& fillColour);
// A capsule along z: a cylinder from -height/2 to +height/2 and a sphere at each end.
void drawDebugCapsule(float radius, float height, const ColorF& colour, bool fill, const ColorF& fillColour);

} // namespace Physics
