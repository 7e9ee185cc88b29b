/*
 * Supplies the client and server scene graphs, each a recording graph with a plain member list
 * until setSceneGraphs installs another.
 */
#include "sim/sceneGraphSeam.h"

#include "sim/sceneObject.h"

#include <algorithm>

bool RecordingSceneGraph::addObjectToScene(SceneObject* object)
{
   if (!isMember(object))
      mMembers.push_back(object);
   // Runs for an existing member too; only the list entry is kept single.
   return object->onSceneAdd(this);
}

bool RecordingSceneGraph::removeObjectFromScene(SceneObject* object)
{
   // Goes by the graph the object itself names, not by mMembers.
   if (object->getSceneGraph() != this)
      return false;
   std::erase(mMembers, object);
   return object->onSceneRemove();
}

bool RecordingSceneGraph::isMember(const SceneObject* object) const
{
   return std::find(mMembers.begin(), mMembers.end(), object) != mMembers.end();
}

namespace SceneGraphs {

namespace {
struct Installed {
   RecordingSceneGraph clientStandIn;
   RecordingSceneGraph serverStandIn;
   // Points into this same struct, so an Installed must not be copied or moved.
   SceneGraphSeam* client = &clientStandIn;
   SceneGraphSeam* server = &serverStandIn;
};
Installed& installed()
{
   static Installed sInstalled;
   return sInstalled;
}
} // namespace

SceneGraphSeam& client()
{
   return *installed().client;
}

SceneGraphSeam& server()
{
   return *installed().server;
}

void setSceneGraphs(SceneGraphSeam* clientGraph, SceneGraphSeam* serverGraph)
{
   Installed& i = installed();
   // Null brings the recording graph back.
   i.client = clientGraph ? clientGraph : &i.clientStandIn;
   i.server = serverGraph ? serverGraph : &i.serverStandIn;
}

} // namespace SceneGraphs
