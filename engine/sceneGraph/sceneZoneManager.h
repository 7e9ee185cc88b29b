#pragma once
// SceneZoneManager: an object that divides space into zones of its own (an interior with
// rooms) and opens portals between them. It registers its zones with a scene graph
// (SceneGraph::registerZones), which numbers them after the outdoor zone 0, and answers the
// graph's zone questions in its own numbering (0 .. its zone count - 1).
//
// Lifetime: registered from its scene-add to its scene-remove; it unregisters before it goes.
// Main thread only.

#include "math/mPoint3.h"

#include <cstdint>
#include <vector>

class SceneObject;
class SceneState;

class SceneZoneManager {
public:
   virtual ~SceneZoneManager() = default;

   // Its name for messages.
   virtual const char* getZoneManagerName() const = 0;
   // The local zone holding point; false when point is outside every zone of it.
   virtual bool findZone(const Point3F& point, std::uint32_t& localZone) const = 0;
   // Appends the local zones that object's world box reaches.
   virtual void findObjectZones(const SceneObject& object, std::vector<std::uint32_t>& localZones) const = 0;
   // Portal set-up and close around the drawing of a state seen through its portal.
   virtual void setupPortal(std::uint32_t portalIndex, SceneState& state, SceneState& parent) = 0;
   virtual void closePortal(std::uint32_t portalIndex, SceneState& state, SceneState& parent) = 0;
};
