#include "sim/sceneGraphSeam.h"

#include <algorithm>

bool RecordingSceneGraph::addObjectToScene(SceneObject* object)
{
   if (!isMember(object))
      mMembers.push_back(object);
   return true;
}

void RecordingSceneGraph::removeObjectFromScene(SceneObject* object)
{
   std::erase(mMembers, object);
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
   i.client = clientGraph ? clientGraph : &i.clientStandIn;
   i.server = serverGraph ? serverGraph : &i.serverStandIn;
}

} // namespace SceneGraphs
