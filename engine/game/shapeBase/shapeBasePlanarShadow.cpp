/*
 * Decides whether a light throws an object's ground shadow, how dark it is and where the shader's
 * light stands. shadowDarkness joins the steps: castsShadow filters by type, brightness and cone,
 * then darkness fades the result with the viewer's distance. The functions share constants but
 * keep no state.
 */
#include "game/shapeBase/shapeBasePlanarShadow.h"

#include "math/mMathFn.h"

#include <cmath>

namespace PlanarShadowRules {

float brightness(const ColorF& colour)
{
   return 0.346f * colour.red + 0.588f * colour.green + 0.07f * colour.blue;
}

float darkness(float distanceToViewer)
{
   float value = kFullDarkness;
   // At 18.5 units this gives 0.5 * 1.5 / 3 = 0.25. Past 20 it turns negative, and the minimum
   // below makes that 0.
   if (distanceToViewer > kFadeStart)
      value = kFullDarkness * (kFadeEnd - distanceToViewer) / (kFadeEnd - kFadeStart);
   return value < kMinDarkness ? 0.0f : value;
}

bool castsShadow(const LightRecord& light, const Point3F& objectPosition)
{
   if (light.type != LightRecord::Point && light.type != LightRecord::Spot && light.type != LightRecord::Vector)
      return false;
   if (brightness(light.color) < kMinBrightness)
      return false;
   if (light.type != LightRecord::Spot)
      return true;
   Point3F toLight = light.position - objectPosition;
   // An object exactly at the light has no direction to normalize, so it counts as lit.
   if (toLight.lenSquared() == 0.0f)
      return true;
   toLight.normalize();
   // The spot shines along its basis y.
   const Point3F reversed = -light.basis[1];
   // toLight runs from the object to the light, hence the reversed axis. The cosine falls as the
   // angle grows, so spotAngle is measured from the axis: 60 degrees needs a dot product of at
   // least 0.5.
   return std::cos(mDegToRad(light.spotAngle)) <= mDot(reversed, toLight);
}

float shadowDarkness(const LightRecord& light, const Point3F& objectPosition, const Point3F& viewer)
{
   return castsShadow(light, objectPosition) ? darkness((objectPosition - viewer).len()) : 0.0f;
}

Point3F shadowLightPosition(const LightRecord& light)
{
   if (light.type == LightRecord::Vector)
      return light.basis[1] * -kDirectionalDistance;
   return light.position;
}

} // namespace PlanarShadowRules
