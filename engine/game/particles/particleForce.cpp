/*
 * Keeps the registered force sources in one function-local store and works out the push each gives
 * at a point. The store holds self-clearing references, and those of deleted sources are purged
 * before each lookup by the register and unregister calls. getSources turns the rest into plain
 * pointers, which a sprite particle hands one by one to forceAt, adding up the results.
 */
#include "game/particles/particleForce.h"

#include "console/console.h"
#include "sim/sceneObject.h"

#include <algorithm>

namespace {

struct ForceSources {
   std::vector<SimObjectPtr<SceneObject>> refs;
   std::vector<SceneObject*> live;

   void dropDeleted()
   {
      refs.erase(std::remove_if(refs.begin(), refs.end(), [](const SimObjectPtr<SceneObject>& r) { return r.isNull(); }),
                 refs.end());
   }
};

ForceSources& sources()
{
   static ForceSources s;
   return s;
}

} // namespace

void ParticleForce::registerForce(SceneObject* source)
{
   ForceSources& s = sources();
   s.dropDeleted();
   if (std::any_of(s.refs.begin(), s.refs.end(), [&](const SimObjectPtr<SceneObject>& r) { return r.get() == source; })) {
      Con::printError("Force already added.");
      return;
   }
   s.refs.emplace_back(source);
}

void ParticleForce::unregisterForce(SceneObject* source)
{
   ForceSources& s = sources();
   s.dropDeleted();
   const auto it =
       std::find_if(s.refs.begin(), s.refs.end(), [&](const SimObjectPtr<SceneObject>& r) { return r.get() == source; });
   if (it == s.refs.end()) {
      Con::printError("Force not added!");
      return;
   }
   s.refs.erase(it);
}

// The returned vector is shared and refilled on each call, so a caller must not call this again or
// delete a source while walking the result.
const std::vector<SceneObject*>& ParticleForce::getSources()
{
   ForceSources& s = sources();
   s.live.clear();
   for (const SimObjectPtr<SceneObject>& r : s.refs)
      if (!r.isNull())
         s.live.push_back(r.get());
   return s.live;
}

Point3F ParticleForce::forceAt(const SceneObject& source, const Point3F& position, float displacement)
{
   const auto* force = static_cast<const ParticleForce*>(source.getParticleForceData());
   if (!force)
      return Point3F(0, 0, 0);
   Point3F d = position - source.getRenderPosition();
   // Without the height difference the reach becomes a vertical column and the push stays level.
   if (force->twoD)
      d.z = 0.0f;
   const float distSq = d.lenSquared();
   // The radius is compared with the squared distance; a source on top of the particle has
   // no direction to push in.
   if (!(force->radius > distSq) || d.len() < 0.001f)
      return Point3F(0, 0, 0);
   // With the default amount and radius of 3 and no displacement, the push is 3 at distance 1,
   // about 1.33 at 1.5 and zero from about 1.73 on.
   const float strength = (force->amount + displacement) / distSq;
   Point3F push = d;
   push.normalize();
   push *= strength;
   return force->reversed ? -push : push;
}
