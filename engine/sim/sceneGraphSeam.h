#pragma once
// The part of the scene graph that scene objects reach: joining and leaving it, re-zoning
// after a move, and the queue that a traversal hands to prepRenderImage. Until the scene
// graph exists, each side (client, server) has a recording stand-in that keeps the members
// and counts the calls, so the scene layer's use of it can be checked.
//
// Lifetimes: the two stand-ins live for the program; setSceneGraphs installs others (not
// owned, they must outlive their members). Main thread only.

#include <cstdint>
#include <vector>

class SceneObject;

// One queued drawing of an object.
struct SceneRenderImage {
   enum SortKind : std::int32_t { Normal = 0, Point = 1, Opaque = 2, Translucent = 3 };
   SceneObject* object = nullptr;
   std::int32_t sortKind = Normal;
};

class SceneRenderQueue {
public:
   virtual ~SceneRenderQueue() = default;
   virtual void insertRenderImage(const SceneRenderImage& image) = 0;
};

class SceneGraphSeam {
public:
   virtual ~SceneGraphSeam() = default;
   // False when the object could not be added (it then has no scene graph).
   virtual bool addObjectToScene(SceneObject* object) = 0;
   virtual void removeObjectFromScene(SceneObject* object) = 0;
   // The object moved: find its zones again.
   virtual void zoneObject(SceneObject* object) = 0;
};

// The stand-in: records membership and re-zonings.
class RecordingSceneGraph final : public SceneGraphSeam {
public:
   bool addObjectToScene(SceneObject* object) override;
   void removeObjectFromScene(SceneObject* object) override;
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
