#pragma once
// The part of the scene graph that scene objects reach: joining and leaving it, re-zoning
// after a move, and the scene state that a traversal hands to prepRenderImage. The scene
// graphs of the rendering layer implement it; while none is installed (tests of this layer,
// before game start-up) each side (client, server) has a recording stand-in that keeps the
// members and counts the calls.
//
// Lifetimes: the two stand-ins live for the program; setSceneGraphs installs others (not
// owned, they must outlive their members). Main thread only.

#include "math/mBox.h"
#include "math/mPoint3.h"

#include <cstdint>
#include <vector>

class SceneObject;
struct LightRecord;

// One queued drawing of an object. Drawing order: opaque images in queue order, then shadow
// images, then decals, then the other translucent images back to front by reference point.
struct SceneRenderImage {
   enum SortKind : std::int32_t { Normal = 0, Point = 1, Opaque = 2, Translucent = 3, Decal = 6 };
   SceneObject* object = nullptr;
   std::int32_t sortKind = Normal;
   bool isTranslucent = false;
   bool isShadow = false;         // an object's shadow cast by light
   LightRecord* light = nullptr;  // the light of a shadow image
   bool hasRefPoint = false;      // else the owner's world-box centre sorts it
   Point3F refPoint{0, 0, 0};
   std::int32_t part = -1;        // the owner's own meaning (a mounted image's slot)
};

// A scene state as the objects see it while they queue and draw their images.
class SceneRenderQueue {
public:
   virtual ~SceneRenderQueue() = default;
   virtual void insertRenderImage(const SceneRenderImage& image) = 0;
   // Unique per traversal, never 0.
   virtual std::uint32_t getStateKey() const = 0;
   // False when the box lies wholly outside the view.
   virtual bool isObjectVisible(const Box3F& worldBox) const = 0;
   // The state's projection and viewport on the device.
   virtual void setupBaseProjection() const = 0;
   virtual void setupObjectProjection(const SceneObject& object) const = 0;
};

class SceneGraphSeam {
public:
   virtual ~SceneGraphSeam() = default;
   // The object's scene-add result (false: it has no scene graph).
   virtual bool addObjectToScene(SceneObject* object) = 0;
   // The object's scene-remove result; false for an object in no scene graph.
   virtual bool removeObjectFromScene(SceneObject* object) = 0;
   // Zone membership, kept from the object's scene-add and scene-remove.
   virtual void zoneInsert(SceneObject* object) = 0;
   virtual void zoneRemove(SceneObject* object) = 0;
   // The object moved: find its zones again.
   virtual void zoneObject(SceneObject* object) = 0;
};

// The stand-in: records membership and re-zonings.
class RecordingSceneGraph final : public SceneGraphSeam {
public:
   bool addObjectToScene(SceneObject* object) override;
   bool removeObjectFromScene(SceneObject* object) override;
   void zoneInsert(SceneObject*) override {}
   void zoneRemove(SceneObject*) override {}
   void zoneObject(SceneObject* object) override { ++mZoneCalls; }

   bool isMember(const SceneObject* object) const;
   const std::vector<SceneObject*>& members() const { return mMembers; }
   std::uint32_t zoneCalls() const { return mZoneCalls; }

private:
   std::vector<SceneObject*> mMembers;
   std::uint32_t mZoneCalls = 0;
};

namespace SceneGraphs {
// The scene graph ghosts join, and the one server objects join.
SceneGraphSeam& client();
SceneGraphSeam& server();
// Installs the real graphs (null puts the stand-in of that side back).
void setSceneGraphs(SceneGraphSeam* client, SceneGraphSeam* server);
} // namespace SceneGraphs
