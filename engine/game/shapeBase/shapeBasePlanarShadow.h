#pragma once
// The rules of a shape object's planar ground shadow: which lights cast one, how dark it is
// at a distance from the viewer, and where the shadow shader puts the light. Pure functions.

#include "dgl/shader/lightManager.h"
#include "math/mColor.h"
#include "math/mPoint3.h"

namespace PlanarShadowRules {

inline constexpr float kMinBrightness = 0.1f;
inline constexpr float kFullDarkness = 0.5f;
inline constexpr float kFadeStart = 17.0f;
inline constexpr float kFadeEnd = 20.0f;
inline constexpr float kMinDarkness = 0.01f;
inline constexpr float kDirectionalDistance = 1000.0f;

// 0.346 red + 0.588 green + 0.07 blue.
float brightness(const ColorF& colour);
// 0.5 within 17 units, falling linearly to 0 at 20; 0 below 0.01.
float darkness(float distanceToViewer);
// Point, spot and directional lights bright enough; a spot light only when the object lies
// within its cone.
bool castsShadow(const LightRecord& light, const Point3F& objectPosition);
// How dark an object's shadow is for a light and a viewer: 0 when the light casts none.
float shadowDarkness(const LightRecord& light, const Point3F& objectPosition, const Point3F& viewer);
// Where the shadow shader puts the light: a directional light stands 1000 units back.
Point3F shadowLightPosition(const LightRecord& light);

} // namespace PlanarShadowRules
