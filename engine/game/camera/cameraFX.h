#pragma once
// Camera effects: short-lived transforms that move the view without moving the camera.
// The camera query right-multiplies the camera transform by the manager's combined
// transform, so effects act in camera space. The one effect kind is CameraShake, an
// oscillation of rotation and position on three axes that fades over its duration; the GUI
// effect controls also use CameraShake on its own as an oscillator.
//
// Lifetimes: CameraFXManager::shared() lives for the whole run and owns every effect handed
// to addFX until the effect expires in an update or clear() drops it.
// Threads: main thread only.
// Failure: none. Bad numbers (zero, negative or non-finite durations, falloffs, frequencies)
// give an effect that does nothing; no transform here ever holds NaN or infinity.

#include "math/mMatrix.h"
#include "math/mPoint3.h"

#include <cstddef>
#include <list>
#include <memory>

class CameraFX {
public:
   virtual ~CameraFX() = default;

   // Advances elapsed by a frame (seconds); effect kinds also recompute transform.
   virtual void update(float frameSeconds);
   // True once elapsed reaches duration (and always for a NaN duration, which never would).
   bool isExpired() const { return !(elapsed < duration); }

   float elapsed = 0.0f;  // seconds since the start
   float duration = 1.0f; // seconds
   MatrixF transform;
};

class CameraShake : public CameraFX {
public:
   // Restarts the shake: elapsed 0, x phase 0, y and z phases drawn (y first) from the
   // shared random generator, each in [0, 1).
   void init();
   void update(float frameSeconds) override;
   // Sets amplitude from amplitudeBase for the time elapsed so far.
   void fadeAmplitude();

   Point3F frequency{0.0f, 0.0f, 0.0f};     // cycles per second
   Point3F amplitudeBase{0.0f, 0.0f, 0.0f}; // at the start
   Point3F amplitude{0.0f, 0.0f, 0.0f};     // after the fade, as of the last update
   Point3F phase{0.0f, 0.0f, 0.0f};         // seconds
   float falloff = 10.0f;
};

class CameraFXManager {
public:
   // The one manager of the program.
   static CameraFXManager& shared();

   // Appends effect to the list; the manager owns it from now on. Null is ignored.
   void addFX(std::unique_ptr<CameraFX> effect);
   // Once per frame: updates every effect in the order they were added, combines their
   // transforms (earlier ones on the left) and deletes the ones that have expired.
   void update(float frameSeconds);
   // Deletes every effect. The combined transform stays as it is until the next update.
   void clear();

   // The product of the effects' transforms as of the last update (identity at the start).
   const MatrixF& getCombinedTransform() const { return mCombined; }
   std::size_t getCount() const { return mEffects.size(); }

private:
   std::list<std::unique_ptr<CameraFX>> mEffects;
   MatrixF mCombined;
};
