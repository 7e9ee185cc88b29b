#pragma once
// Flattens what the shape meshes draw onto a plane, away from a light, as a shadow: each
// covered pixel is multiplied by 1 - darkness exactly once, because the first shadow fragment
// sets a stencil bit that later fragments of the pixel fail. The flattening goes on the world
// stack ahead of the drawn object's transform, so plane and light are in the space of the
// world stack as it stands at pushProjection (world space in a scene pass). Main thread only.

#include "dgl/shader/shader.h"
#include "math/mMatrix.h"
#include "math/mPoint3.h"

#include <array>

// M[i][j] = (P . L) when i = j, minus L[i] x P[j] (row-major).
MatrixF buildPlanarShadowMatrix(const std::array<float, 4>& plane, const std::array<float, 4>& light);

class PlanarShadowShader final : public Shader {
public:
   ~PlanarShadowShader() override;
   Shader* clone() const override { return new PlanarShadowShader(*this); }
   const char* getName() const override { return "PlanarShadowShader"; }
   std::uint32_t getTypeId() const override;
   void resetState() override;
   bool applyState(std::int32_t pass) override;
   void setDefaultState() override;
   void setParameter(std::uint32_t, const ShaderParamValue&) override {}
   bool queryParameter(ShaderParamValue&, std::uint32_t) const override { return false; }

   void setStencilBit(std::int32_t bit) { mStencilBit = bit; }
   void setPlane(float a, float b, float c, float d) { mPlane = {a, b, c, d}; }
   void setLightPosition(const Point3F& p) { mLight = p; }
   void setDarkness(float darkness) { mDarkness = darkness; }
   std::int32_t getStencilBit() const { return mStencilBit; }
   const std::array<float, 4>& getPlane() const { return mPlane; }
   const Point3F& getLightPosition() const { return mLight; }
   float getDarkness() const { return mDarkness; }

   // Pushes the world stack and multiplies the flattening onto it; what is multiplied on
   // after (the object's transform) is applied to the vertices first.
   void pushProjection() const;
   static void popProjection();

   // The polygon offset shared by every planar shadow (factor 0, units -500 at start).
   static void setPolygonOffset(float factor, float units);
   static std::pair<float, float> getPolygonOffset();
   // Forgets the matrices last uploaded, so the next apply loads them.
   static void resetMatrixCaches();

private:
   Point3F mLight{0, 0, 100};
   std::array<float, 4> mPlane{0, 0, 1, 0};
   float mDarkness = 0.5f;
   std::int32_t mStencilBit = 0;
};
