#pragma once
// ParticleForce: the settings of a particle force source (characters carry one in their data
// block), the program's one list of registered sources, and the push a source gives a sprite
// particle. Sources answer SceneObject::getParticleForceData with their record.
//
// The list holds references that clear themselves: a source deleted while registered leaves
// it silently. Double registration and removal of an absent source print an error and leave
// the list as it is. Main thread only.

#include "console/sim/simBase.h"
#include "math/mPoint3.h"

#include <vector>

class SceneObject;

class ParticleForce {
public:
   virtual ~ParticleForce() = default;

   static void registerForce(SceneObject* source);
   static void unregisterForce(SceneObject* source);
   // The registered sources still alive, in registration order (valid until the next
   // registration change).
   static const std::vector<SceneObject*>& getSources();
   // The contribution of one source at position for a particle with that displacement value;
   // zero for a source without a force record or out of reach.
   static Point3F forceAt(const SceneObject& source, const Point3F& position, float displacement);

   bool active = false;
   bool reversed = false;
   bool twoD = true;
   float amount = 3.0f;
   float radius = 3.0f;
};
