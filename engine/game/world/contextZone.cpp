/*
 * Joins a polyhedron to mRegion, the helper built on it, which does the work for shape changes,
 * transform changes, convex queries and the shape's network data. Registration applies the shape
 * before the zone enters the scene, and removal clears the convexes before it leaves. Drawing
 * takes two steps: prepRenderImage queues the zone while it is shown, and renderObject draws it.
 */
#include "game/world/contextZone.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "net/bitStream.h"
#include "sim/sceneGraphSeam.h"

IMPLEMENT_CO_NETOBJECT_V1(ContextZone);

namespace {

const ColorF kZoneColour(0.2f, 0.6f, 1.0f, 0.3f);

} // namespace

ContextZone::ContextZone()
{
   // A unit cube centred on the origin: from the corner at -0.5, edges of length 1 reach 0.5 on
   // each axis.
   mPolyhedron.buildParallelepiped(Point3F(-0.5f, -0.5f, -0.5f), Point3F(1.0f, 0.0f, 0.0f), Point3F(0.0f, 1.0f, 0.0f),
                                   Point3F(0.0f, 0.0f, 1.0f));
   setGhostable(true);
   setScopeAlways(false);
   addTypeMask(kGameBaseTypeBit);
}

void ContextZone::initPersistFields()
{
   Parent::initPersistFields();
   addField("polyhedron", TypeTriggerPolyhedron, FieldOf(ContextZone, mPolyhedron), "Shape in object space.");
   addField("contextIconsOnMouse", TypeBool, FieldOf(ContextZone, mContextIconsOnMouse), "For the scripts.");
}

bool ContextZone::onAdd()
{
   if (!Parent::onAdd())
      return false;
   Con::callMethod(this, "onAdd", {getIdString()});
   // mRegion is built on mPolyhedron itself, so a copy keeps source and target apart. It is taken
   // after the script's onAdd, so a polyhedron set there counts.
   setPolyhedron(TriggerPolyhedron(mPolyhedron));
   enterScene();
   return true;
}

void ContextZone::onRemove()
{
   Con::callMethod(this, "onRemove", {getIdString()});
   mRegion.clearConvexes();
   leaveScene();
   Parent::onRemove();
}

void ContextZone::onEditorEnable()
{
   setScopeAlways(true);
   mShown = true;
}

void ContextZone::onEditorDisable()
{
   setScopeAlways(false);
   mShown = false;
}

void ContextZone::setWorldTransform(const MatrixF& transform)
{
   Parent::setWorldTransform(transform);
   if (isServerObject()) {
      mRegion.updateClipTransform(*this);
      setMaskBits(kShapeMask);
   }
}

void ContextZone::setPolyhedron(const TriggerPolyhedron& polyhedron)
{
   mRegion.setPolyhedron(*this, polyhedron);
}

void ContextZone::buildConvex(const Box3F& queryBox, ConvexWorkingList& list)
{
   mRegion.buildConvex(*this, queryBox, list);
}

bool ContextZone::prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey)
{
   // A second call with the same state key must not queue the zone twice.
   if (isLastState(stateKey))
      return false;
   setLastState(stateKey);
   if (mShown)
      queue.insertRenderImage({this, SceneRenderImage::Translucent});
   return false;
}

void ContextZone::renderObject(const SceneRenderImage&)
{
   renderPolyhedron(*this, mPolyhedron, kZoneColour);
}

std::uint32_t ContextZone::packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream)
{
   Parent::packUpdate(conn, mask, stream);
   // Written whatever the mask says, so the reader expects no flag announcing this part.
   stream->writeFlag(mContextIconsOnMouse);
   mRegion.writeShape(*this, stream);
   return 0;
}

void ContextZone::unpackUpdate(NetConnection* conn, BitStream* stream)
{
   Parent::unpackUpdate(conn, stream);
   // After an error the base class may have stopped early, and the bits that follow would be
   // misread.
   if (!stream->isValid())
      return;
   mContextIconsOnMouse = stream->readFlag();
   mRegion.readShape(*this, stream);
}
