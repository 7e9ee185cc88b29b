#pragma once
// ShapeBaseDrawing: what a shape object's passes hand to the device: its shape instances'
// opaque and translucent parts and motion trails, the node axes of the skeleton view, the
// lights chosen for the object, the planar shadow and the state billboard quads of its
// images. The shared default draws through the shape instances behind ShapeBaseInstance and
// the device; tests install a recording one. Main thread only.

#include "math/mColor.h"
#include "math/mMatrix.h"
#include "math/mPoint3.h"

#include <array>
#include <cstdint>

class ShapeBase;
class ShapeBaseInstance;
class PlanarShadowShader;

class ShapeBaseDrawing {
public:
   // ShadowParts: the opaque parts at the detail level chosen before the shadow's flattening
   // went onto the world stack (chosen under it, the projected size would be meaningless).
   enum Pass : std::int32_t { OpaqueParts = 0, TranslucentParts = 1, ShadowParts = 2 };
   struct Billboard {
      std::array<Point3F, 4> corners; // counter-clockwise, seen from the camera
      ColorI colour{255, 255, 255, 255};
      std::uint32_t texture = 0;
   };

   virtual ~ShapeBaseDrawing() = default;
   virtual void selectLights(const ShapeBase& object);
   virtual void drawInstance(const ShapeBaseInstance& instance, const MatrixF& transform, const Point3F& scale,
                             Pass pass);
   // Ages the trails by the frame time, then draws them.
   virtual void drawMotionTrails(const ShapeBaseInstance& instance, const MatrixF& transform, const Point3F& scale,
                                 float frameTime);
   virtual void drawNodeAxes(const ShapeBaseInstance& instance, const MatrixF& transform, const Point3F& scale);
   virtual void drawBillboard(const Billboard& billboard);
   // An instance flattened through the shadow shader (plane and light already set, in world
   // space): the projection and the shader are pushed around the instance's opaque parts.
   virtual void drawShadow(PlanarShadowShader& shader, const ShapeBaseInstance&, const MatrixF&, const Point3F&);

   // The one in use; install(nullptr) restores the shared default.
   static ShapeBaseDrawing& current();
   static void install(ShapeBaseDrawing* drawing);
};
