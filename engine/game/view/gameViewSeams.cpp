/*
 * Passes world drawing to the client scene graph once that exists, and answers the control player
 * from an installed source when there is one.
 */
#include "game/view/gameViewSeams.h"

#include "game/player/player.h"
#include "sceneGraph/sceneGraph.h"

namespace GameViewSeams {
namespace {

std::function<SceneObject*()>& controlPlayerSource()
{
   static std::function<SceneObject*()> source;
   return source;
}

} // namespace

void renderClientSceneGraph(std::uint32_t typeMask)
{
   if (gClientSceneGraph)
      gClientSceneGraph->renderScene(typeMask);
}

SceneObject* getControlPlayer()
{
   const std::function<SceneObject*()>& source = controlPlayerSource();
   // The leading :: is needed: without it the name would resolve to this function and recurse
   // forever.
   return source ? source() : ::getControlPlayer();
}

void setControlPlayerSource(std::function<SceneObject*()> source)
{
   controlPlayerSource() = std::move(source);
}

} // namespace GameViewSeams
