#pragma once
// The global colour grade of every toon shader: intensity, saturation and hue, each a value
// that script can ramp to a target, hold and ramp back, and the colour matrix built from them
// every frame. The outline polygon offset of the ARB toon shader sits here too. All of it
// keeps its value for the whole run. Main thread only.

#include "math/mMatrix.h"

#include <cstdint>

struct ToonAnimatedValue {
   float normal = 0.0f;
   float target = 0.0f;
   float current = 0.0f;
   float rampInLeft = 0.0f; // seconds
   float rampInRate = 0.0f; // per second
   float holdLeft = 0.0f;
   float rampOutLeft = 0.0f;
   float rampOutRate = 0.0f;

   explicit ToonAnimatedValue(float value = 0.0f) : normal(value), target(value), current(value) {}
   // normal = target = current = value; no animation.
   void setNormal(float value);
   // Ramp to target over rampIn seconds, hold, ramp back to normal over rampOut. A phase of 0
   // or less is skipped; a ramp-in of 0 sets the value to the target at once.
   void animate(float targetValue, float rampIn, float hold, float rampOut);
   // Advances one phase by dt seconds (time left over is not carried into the next phase).
   void advance(float dt);
};

namespace ToonColor {

ToonAnimatedValue& intensity(); // normal 1
ToonAnimatedValue& saturation(); // normal 1
ToonAnimatedValue& hue();        // degrees, normal 0

// The colour matrix (row-major; rows 0..2 act on red, green and blue) and its version.
const MatrixF& colorMatrix();
std::uint32_t colorMatrixVersion();
// Identity x scale(i) x saturation(s) x rotation about (1, 1, 1) (not normalised) by the hue.
MatrixF computeColorMatrix(float intensity, float saturation, float hueDegrees);

struct PolygonOffset {
   float factor = 0.0f;
   float units = 200.0f;
};
// The outline's polygon offset.
PolygonOffset& outlineOffset();

// Puts every control back to its start (tests).
void reset();

} // namespace ToonColor
