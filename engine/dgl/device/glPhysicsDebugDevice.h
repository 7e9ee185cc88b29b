#pragma once
// The physics debug drawing's device in the program: collision shapes, marker and camera
// editor boxes and test objects draw through the GL device layer at the current world
// matrix. Installed by the rendering subsystem's graphics start-up. Main thread only.

#include "physics/physicsDebugDraw.h"

#include <vector>

class GLPhysicsDebugDevice final : public Physics::PhysicsDebugDevice {
public:
   // The one the rendering subsystem installs.
   static GLPhysicsDebugDevice& shared();

   void pushState() override;
   void popState() override;
   void setTextureMode(int mode) override;
   void setDepthFunc(int func) override;
   void setCullMode(int mode) override;
   void setLineWidth(float width) override;
   void setFillMode(int mode) override;
   void setBlendMode(int mode) override;

   void pushMatrix(int stack) override;
   void popMatrix(int stack) override;
   void multMatrix(int stack, const MatrixF& matrix) override;
   void translate(int stack, float x, float y, float z) override;

   // The device layer wants the vertex count up front: the triangles are gathered until end.
   void begin() override;
   void color4f(float r, float g, float b, float a) override;
   void vertex3f(float x, float y, float z) override;
   void end() override;

   void drawWireBox(const Point3F& minCorner, const Point3F& maxCorner, const ColorF& colour) override;
   void drawSphere(float radius, const ColorF& colour) override;
   void drawCylinder(float radius, float zBottom, float zTop, const ColorF& colour) override;

private:
   struct Vertex {
      Point3F position;
      ColorF colour;
   };
   ColorF mColour{1, 1, 1, 1};
   std::vector<Vertex> mVertices;
};
