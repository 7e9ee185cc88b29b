#include "game/camera/cameraFX.h"

#include "math/mMathFn.h"
#include "math/mRandom.h"

#include <algorithm>
#include <cmath>

namespace {

// Degrees of view rotation per unit of shake offset.
constexpr float kDegreesPerOffset = 10.0f;

bool isFinite(const MatrixF& m)
{
   return std::all_of(std::begin(m.m), std::end(m.m), [](float v) { return std::isfinite(v); });
}

// A huge amplitude or frequency must not leave NaN or infinity in the view.
float finiteOrZero(float v)
{
   return std::isfinite(v) ? v : 0.0f;
}

} // namespace

//------------------------------------------------------------------------------ CameraFX

void CameraFX::update(float frameSeconds)
{
   elapsed += frameSeconds;
}

//------------------------------------------------------------------------------ CameraShake

void CameraShake::init()
{
   elapsed = 0.0f;
   MRandomLCG& random = MRandomLCG::shared();
   phase.x = 0.0f;
   phase.y = random.randF();
   phase.z = random.randF();
}

void CameraShake::fadeAmplitude()
{
   // A shake without a positive duration is at its end from the start (no division by 0).
   const float t = duration > 0.0f ? std::min(elapsed / duration, 1.0f) : 1.0f;
   const float k = falloff * t + 1.0f;
   if (!(k > 0.0f) || !std::isfinite(k)) {
      amplitude.set(0.0f, 0.0f, 0.0f);
      return;
   }
   const float kk = k * k;
   amplitude.set(amplitudeBase.x / kk, amplitudeBase.y / kk, amplitudeBase.z / kk);
}

void CameraShake::update(float frameSeconds)
{
   CameraFX::update(frameSeconds);
   fadeAmplitude();

   const auto offset = [this](float phaseSeconds, float cyclesPerSecond, float amp) {
      return finiteOrZero(std::sin((phaseSeconds + elapsed) * M_2PI_F * cyclesPerSecond) * amp);
   };
   const Point3F v(offset(phase.x, frequency.x, amplitude.x), offset(phase.y, frequency.y, amplitude.y),
                   offset(phase.z, frequency.z, amplitude.z));
   transform = MatrixF::fromEuler(v * mDegToRad(kDegreesPerOffset));
   transform.setPosition(v);
}

//------------------------------------------------------------------------------ CameraFXManager

CameraFXManager& CameraFXManager::shared()
{
   static CameraFXManager manager;
   return manager;
}

void CameraFXManager::addFX(std::unique_ptr<CameraFX> effect)
{
   if (effect)
      mEffects.push_back(std::move(effect));
}

void CameraFXManager::update(float frameSeconds)
{
   mCombined.identity();
   for (auto it = mEffects.begin(); it != mEffects.end();) {
      CameraFX& effect = **it;
      effect.update(frameSeconds);
      // Products of large offsets can overflow; such a frame leaves that effect out.
      const MatrixF combined = mCombined * effect.transform;
      if (isFinite(combined))
         mCombined = combined;
      // Step on before the expired entry goes, so the walk never touches a freed node.
      it = effect.isExpired() ? mEffects.erase(it) : std::next(it);
   }
}

void CameraFXManager::clear()
{
   mEffects.clear();
}
