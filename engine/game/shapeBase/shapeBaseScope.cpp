// Network scoping from a control object: its eye, the server scene's visible distance and the
// scene's own scoping.
#include "game/shapeBase/shapeBase.h"

#include "net/netConnection.h"
#include "sceneGraph/sceneGraph.h"

void ShapeBase::onCameraScopeQuery(NetConnection* conn, CameraScopeQuery* query)
{
   MatrixF eye;
   computeEyeTransform(&eye);
   query->pos = eye.getPosition();
   query->orientation = eye.getColumn(1);
   // Without the rendering subsystem's graph (tests of this layer) only the control object and
   // the always-scoped objects are in scope.
   if (!gServerSceneGraph)
      return;
   query->visibleDistance = gServerSceneGraph->getVisibleDistance();
   gServerSceneGraph->scopeScene(query->pos, query->visibleDistance, conn);
}
