/*
 * Animates three colour controls and folds them into one matrix for the toon shaders. Console
 * functions only alter the controls; advanceColorMatrix then moves each one by the elapsed seconds
 * and rebuilds the matrix, raising a version number with it. All of this lives in one
 * function-local static, which the ToonColor accessors hand out by reference. A control changed
 * through such a reference therefore shows in the matrix only after the next build.
 */
#include "dgl/shader/toonColor.h"

#include "console/consoleRegistration.h"
#include "dgl/shader/toonShader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void ToonAnimatedValue::setNormal(float value)
{
   *this = ToonAnimatedValue(value);
}

// The ramp-in starts from the current value, not from normal, so interrupting a running animation
// causes no jump. With normal and current 1, target 0, ramp-in 2 and ramp-out 4, the rates are
// -0.5 and +0.25 per second. Without a ramp-out the value stays at the target after the hold.
void ToonAnimatedValue::animate(float targetValue, float rampIn, float hold, float rampOut)
{
   target = targetValue;
   // Without a ramp-in the target is reached at once; rates exist only for positive durations.
   if (rampIn > 0.0f) {
      rampInLeft = rampIn;
      rampInRate = (targetValue - current) / rampIn;
   } else {
      rampInLeft = 0.0f;
      rampInRate = 0.0f;
      current = targetValue;
   }
   holdLeft = hold > 0.0f ? hold : 0.0f;
   if (rampOut > 0.0f) {
      rampOutLeft = rampOut;
      rampOutRate = (normal - targetValue) / rampOut;
   } else {
      rampOutLeft = 0.0f;
      rampOutRate = 0.0f;
   }
}

void ToonAnimatedValue::advance(float dt)
{
   // Written as a negated test so that NaN is turned away along with zero and negative steps.
   if (!(dt > 0.0f))
      return;
   if (rampInLeft > 0.0f) {
      // Limiting the step to the time left stops the ramp from overshooting: with 0.1 s left, a dt
      // of 0.25 moves the value by 0.1 s worth.
      const float step = std::min(dt, rampInLeft);
      rampInLeft -= step;
      current += step * rampInRate;
   } else if (holdLeft > 0.0f) {
      holdLeft -= std::min(dt, holdLeft);
   } else if (rampOutLeft > 0.0f) {
      const float step = std::min(dt, rampOutLeft);
      rampOutLeft -= step;
      current += step * rampOutRate;
   }
}

namespace {

struct ColorControls {
   ToonAnimatedValue intensity{1.0f};
   ToonAnimatedValue saturation{1.0f};
   ToonAnimatedValue hue{0.0f};
   MatrixF matrix;
   // Raised by every build, even when the values did not change, so a reader can compare it with
   // the version it last used.
   std::uint32_t version = 1;
   ToonColor::PolygonOffset outline;
};

ColorControls& controls()
{
   static ColorControls c;
   return c;
}

// The engine's rotation formula with the axis taken as given (not normalised).
MatrixF rotateAboutAxis(const Point3F& axis, float angle)
{
   // For the axis (1, 1, 1) the diagonal is 1 at any angle and each row sums to 1 + 2t. At 90
   // degrees the first row is (1, 2, 0), so a grey comes out three times as bright; at 0 the
   // result is the identity.
   MatrixF r;
   const float x = axis.x, y = axis.y, z = axis.z;
   const float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
   r.m[0] = c + t * x * x;
   r.m[1] = t * x * y + s * z;
   r.m[2] = t * x * z - s * y;
   r.m[4] = t * x * y - s * z;
   r.m[5] = c + t * y * y;
   r.m[6] = t * y * z + s * x;
   r.m[8] = t * x * z + s * y;
   r.m[9] = t * y * z - s * x;
   r.m[10] = c + t * z * z;
   return r;
}

float argFloat(const char* text)
{
   return float(std::atof(text));
}

} // namespace

namespace ToonColor {

ToonAnimatedValue& intensity()
{
   return controls().intensity;
}
ToonAnimatedValue& saturation()
{
   return controls().saturation;
}
ToonAnimatedValue& hue()
{
   return controls().hue;
}

const MatrixF& colorMatrix()
{
   return controls().matrix;
}

std::uint32_t colorMatrixVersion()
{
   return controls().version;
}

// The factors are multiplied as scale, saturation, hue, and the colour is a column vector, so the
// hue turn acts first and the scale last. Saturation 0 therefore gives grey whatever the hue.
MatrixF computeColorMatrix(float i, float s, float hueDegrees)
{
   MatrixF m;
   m.mul(MatrixF::fromScale({i, i, i}));
   const float t = 1.0f - s;
   MatrixF sat;
   // The three weights add up to 1, so each row does too and greys keep their brightness. For s =
   // 0.5 the first row is (0.6543, 0.3047, 0.041); s = 1 gives the identity and s = 0 three equal
   // rows.
   const float rows[3][3] = {{0.3086f * t + s, 0.6094f * t, 0.0820f * t},
                             {0.3086f * t, 0.6094f * t + s, 0.0820f * t},
                             {0.3086f * t, 0.6094f * t, 0.0820f * t + s}};
   for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
         sat.m[r * 4 + c] = rows[r][c];
   m.mul(sat);
   // The factor is pi / 180, turning degrees into radians.
   m.mul(rotateAboutAxis({1, 1, 1}, float(double(hueDegrees) * 0.017453292519943295)));
   return m;
}

PolygonOffset& outlineOffset()
{
   return controls().outline;
}

void reset()
{
   // The version returns to 1 as well, so it does not rise across a reset.
   controls() = ColorControls{};
}

} // namespace ToonColor

void ToonShader::advanceColorMatrix(float seconds)
{
   ColorControls& c = controls();
   c.intensity.advance(seconds);
   c.saturation.advance(seconds);
   c.hue.advance(seconds);
   buildColorMatrix();
}

void ToonShader::buildColorMatrix()
{
   ColorControls& c = controls();
   c.matrix = ToonColor::computeColorMatrix(c.intensity.current, c.saturation.current, c.hue.current);
   ++c.version;
}

// Besides setting the resting value, this cancels any intensity animation in progress.
ConsoleFunction(setToonShaderNormalIntensity, void, 2, 2, "( float value )")
{
   ToonColor::intensity().setNormal(argFloat(argv[1]));
}

ConsoleFunction(setToonShaderIntensity, void, 5, 5, "( float target, float rampIn, float hold, float rampOut )")
{
   ToonColor::intensity().animate(argFloat(argv[1]), argFloat(argv[2]), argFloat(argv[3]), argFloat(argv[4]));
}

ConsoleFunction(setToonShaderNormalSaturation, void, 2, 2, "( float value )")
{
   ToonColor::saturation().setNormal(argFloat(argv[1]));
}

ConsoleFunction(setToonShaderSaturation, void, 5, 5, "( float target, float rampIn, float hold, float rampOut )")
{
   ToonColor::saturation().animate(argFloat(argv[1]), argFloat(argv[2]), argFloat(argv[3]), argFloat(argv[4]));
}

ConsoleFunction(setToonShaderNormalHue, void, 2, 2, "( float degrees )")
{
   ToonColor::hue().setNormal(argFloat(argv[1]));
}

ConsoleFunction(setToonShaderHue, void, 5, 5, "( float target, float rampIn, float hold, float rampOut )")
{
   ToonColor::hue().animate(argFloat(argv[1]), argFloat(argv[2]), argFloat(argv[3]), argFloat(argv[4]));
}

ConsoleFunction(setToonShaderPolygonOffset, void, 3, 3, "( float factor, float units )")
{
   ToonColor::outlineOffset() = {argFloat(argv[1]), argFloat(argv[2])};
}
