/*
 * Places markers in the scene while the mission is being edited, and turns groups of them into
 * timed paths. A marker's transform and colour travel to its ghosts through packUpdate and
 * unpackUpdate. Path::rebuildFromMarkers is the one route to the path manager: it sorts the
 * members, copies each marker into a knot and replaces the whole entry. Adding or removing a
 * marker triggers it only once the path has an entry, while pathOnMissionLoadDone and an applied
 * inspector edit call it regardless and so can create that entry.
 */
#include "sim/marker.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "services/scriptNumbers.h"
#include "math/mRandom.h"
#include "net/bitStream.h"
#include "physics/physicsDebugDraw.h"
#include "sim/pathManager.h"
#include "sim/sceneGraphSeam.h"

#include <algorithm>
#include <climits>
#include <deque>

IMPLEMENT_CO_NETOBJECT_V1(BaseMarker);
IMPLEMENT_CO_NETOBJECT_V1(Marker);
IMPLEMENT_CONOBJECT(Path);

namespace {

constexpr EnumTable::Value kKnotTypes[] = {
    {Marker::Normal, "Normal"}, {Marker::PositionOnly, "Position Only"}, {Marker::Kink, "Kink"}};
constexpr EnumTable::Value kSmoothingTypes[] = {{Marker::Spline, "Spline"}, {Marker::Linear, "Linear"}};
const EnumTable kKnotTypeTable(kKnotTypes);
const EnumTable kSmoothingTable(kSmoothingTypes);

// The tetrahedron, before the 0.25 scale, and its four triangles.
constexpr Point3F kTetraVertices[] = {{-1.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {0.0f, -0.75f, 0.5f}};
// Each row holds three indices into kTetraVertices. The winding is not uniform, which does not
// matter because renderShape turns culling off.
constexpr int kTetraTriangles[4][3] = {{0, 3, 1}, {3, 1, 2}, {0, 3, 2}, {0, 2, 1}};

std::uint8_t colourByte(float c)
{
   return ScriptNumbers::unitToByte(c);
}

} // namespace

//------------------------------------------------------------------------------ BaseMarker

BaseMarker::BaseMarker()
{
   // The type mask is replaced, while the collision category keeps the bits the base class has
   // set.
   mTypeMask = kMarkerTypeBit;
   mCollisionCategory |= kMarkerCategoryBit;
}

void BaseMarker::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Display");
   addField("Colour", TypeColorF, FieldOf(BaseMarker, mColour), "Colour of the editor shape.");
   endGroup("Display");
}

bool BaseMarker::isEditingMission()
{
   return Con::getBoolVariable("$editingMission");
}

bool BaseMarker::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A cube 0.5 units wide around the marker's origin; the drawn tetrahedron fits inside it.
   setObjectBox(Box3F(-kHalfSize, -kHalfSize, -kHalfSize, kHalfSize, kHalfSize, kHalfSize));
   // A marker created while the editor is already on must be shown here, through the same hook
   // that runs when the editor is switched on.
   if (isEditingMission())
      onEditorEnable();
   // Only a named marker gets a script namespace of its own, linked to that of its class. It is
   // used only if the link succeeds.
   if (const char* name = getName(); name && *name)
      if (Con::linkNamespacesByName(getClassName(), name))
         setNamespace(Con::lookupNamespace(name));
   return true;
}

void BaseMarker::onRemove()
{
   // The scene is left before Parent::onRemove, the reverse of the order in onAdd.
   if (isEditingMission())
      onEditorDisable();
   else if (getContainer() || isInScene())
      leaveScene(); // the editor went off while this marker was shown
   Parent::onRemove();
}

// The network flags are set before the marker enters the scene, and scope-always makes it reach
// clients wherever they are. onEditorDisable must undo each of these steps.
void BaseMarker::onEditorEnable()
{
   setGhostable(true);
   setScopeAlways(true);
   enterScene();
}

void BaseMarker::onEditorDisable()
{
   leaveScene();
   setGhostable(false);
   setScopeAlways(false);
}

void BaseMarker::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   // Fields set before registration need no update bit, and a client ghost has nobody to send to.
   if (isProperlyAdded() && isServerObject())
      setMaskBits(kEditMask);
}

void BaseMarker::onInspectApplied()
{
   Parent::onInspectApplied();
   if (isServerObject())
      setMaskBits(kEditMask);
}

// Writes the transform and all four colour bytes whatever the mask says. unpackUpdate must read
// the same fields in the same order and widths, or everything after them in the stream is misread.
std::uint32_t BaseMarker::packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream)
{
   const std::uint32_t keep = Parent::packUpdate(conn, mask, stream);
   stream->writeAffineTransform(mObjToWorld);
   stream->writeInt(colourByte(mColour.red), 8);
   stream->writeInt(colourByte(mColour.green), 8);
   stream->writeInt(colourByte(mColour.blue), 8);
   stream->writeInt(colourByte(mColour.alpha), 8);
   return keep;
}

void BaseMarker::unpackUpdate(NetConnection* conn, BitStream* stream)
{
   Parent::unpackUpdate(conn, stream);
   MatrixF m;
   stream->readAffineTransform(&m);
   // Colours arrive in steps of 1/255: a byte of 51 becomes 0.2 and 255 becomes 1.0.
   mColour.red = float(stream->readInt(8)) / 255.0f;
   mColour.green = float(stream->readInt(8)) / 255.0f;
   mColour.blue = float(stream->readInt(8)) / 255.0f;
   mColour.alpha = float(stream->readInt(8)) / 255.0f;
   setWorldTransform(m);
}

bool BaseMarker::prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey)
{
   // The state key stops the marker from being queued twice when one scene pass reaches it more
   // than once.
   if (isLastState(stateKey))
      return false;
   setLastState(stateKey);
   if (isHidden())
      return false;
   queue.insertRenderImage({this, SceneRenderImage::Opaque});
   return false;
}

void BaseMarker::renderObject(const SceneRenderImage&)
{
   renderShape();
}

void BaseMarker::renderShape() const
{
   using Device = Physics::PhysicsDebugDevice;
   Device& d = Physics::debugDevice();
   d.pushState();
   d.setTextureMode(Device::kUntextured);
   d.setCullMode(Device::kCullNone);
   d.setFillMode(Device::kFillLines);
   d.pushMatrix(Device::kWorldMatrixStack);
   d.multMatrix(Device::kWorldMatrixStack, mRenderObjToWorld);
   d.begin();
   d.color4f(mColour.red, mColour.green, mColour.blue, 1.0f);
   for (const auto& triangle : kTetraTriangles)
      for (int v : triangle) {
         // Scaling by 0.25 turns the vertex (1, -1, 0) into (0.25, -0.25, 0).
         const Point3F p = kTetraVertices[v] * kHalfSize;
         d.vertex3f(p.x, p.y, p.z);
      }
   d.end();
   d.popMatrix(Device::kWorldMatrixStack);
   d.popState();
}

//------------------------------------------------------------------------------ Marker

void Marker::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addField("seqNum", TypeS32, FieldOf(Marker, mSeqNum), "Order along the path.");
   addEnumField("type", FieldOf(Marker, mKnotType), kKnotTypeTable, "Kind of knot (for scripts).");
   addField("msToNext", TypeS32, FieldOf(Marker, mMSToNext), "Travel time to the next knot (ms).");
   addEnumField("smoothingType", FieldOf(Marker, mSmoothingType), kSmoothingTable, "Spline or linear.");
   endGroup("Misc");
   // rebuildFromMarkers copies the delays and the animation name from this group into knots, but
   // not the two protection flags.
   addGroup("KORUB");
   addField("MeleeAttackProtected", TypeBool, FieldOf(Marker, mMeleeAttackProtected));
   addField("RangedAttackProtected", TypeBool, FieldOf(Marker, mRangedAttackProtected));
   addField("DelayTimeMS", TypeS32, FieldOf(Marker, mDelayTimeMS), "Dwell time at this knot (ms).");
   addField("DelayTimeVarianceMS", TypeS32, FieldOf(Marker, mDelayTimeVarianceMS), "Random spread of the dwell.");
   addField("AnimationName", TypeString, FieldOf(Marker, mAnimationName), "Animation played at this knot.");
   endGroup("KORUB");
}

void Marker::onGroupAdd()
{
   Parent::onGroupAdd();
   // Joining a group overwrites any earlier number with the group's size. Numbers can repeat: if
   // the first of three markers is removed, the next one added gets the same number as the last.
   if (SimGroup* group = getGroup())
      mSeqNum = std::int32_t(group->size());
}

void Marker::onInspectApplied()
{
   Parent::onInspectApplied();
   if (auto* path = dynamic_cast<Path*>(getGroup()))
      path->rebuildFromMarkers();
}

// The result is spread over delay - variance to delay + variance. With delay 1000, variance 200
// and draw 950, 950 mod 401 is 148, so the result is 948. With delay 100, variance 200 and draw 0
// the sum is -100, which becomes 0.
std::int64_t Marker::delayFromDraw(std::int32_t delayMs, std::int32_t varianceMs, std::uint32_t draw)
{
   const std::int64_t variance = varianceMs > 0 ? varianceMs : 0;
   const std::int64_t delay = std::int64_t(delayMs) + std::int64_t(draw % std::uint64_t(2 * variance + 1)) - variance;
   return delay > 0 ? delay : 0;
}

//------------------------------------------------------------------------------ Path

void Path::initPersistFields()
{
   Parent::initPersistFields();
   addField("isLooping", TypeBool, FieldOf(Path, mIsLooping), "The path starts again after its last knot.");
}

void Path::addObject(SimObject* object)
{
   Parent::addObject(object);
   // Before the first rebuild the index is -1, so markers that arrive one by one during loading do
   // not each cause a rebuild.
   if (mPathIndex != -1 && dynamic_cast<Marker*>(object))
      rebuildFromMarkers();
}

void Path::removeObject(SimObject* object)
{
   Parent::removeObject(object);
   // Skips the rebuild when the path itself has been removed and is only losing its members.
   if (mPathIndex != -1 && !isRemoved() && dynamic_cast<Marker*>(object))
      rebuildFromMarkers();
}

void Path::rebuildFromMarkers()
{
   PathManager* manager = PathManager::get();
   if (!manager)
      return;
   // An index from before a clearPaths may name another path's entry by now.
   if (mPathIndex == -1 || mPathGeneration != manager->getGeneration() ||
       !manager->isValidPath(std::uint32_t(mPathIndex))) {
      mPathIndex = std::int32_t(manager->allocatePath());
      mPathGeneration = manager->getGeneration();
   }
   // Members that are not markers get a key one below the smallest possible sequence number, so
   // they sort to the front. That key does not fit in 32 bits, hence the wider type.
   auto seqKey = [](const SimObject* o) {
      const auto* m = dynamic_cast<const Marker*>(o);
      return m ? std::int64_t(m->mSeqNum) : std::int64_t(INT_MIN) - 1;
   };
   // This reorders the group's own member list. Markers with equal numbers keep their relative
   // order.
   std::stable_sort(mObjects.begin(), mObjects.end(),
                    [&](const SimObject* a, const SimObject* b) { return seqKey(a) < seqKey(b); });

   std::vector<PathKnot> knots;
   for (SimObject* member : mObjects) {
      const auto* m = dynamic_cast<const Marker*>(member);
      if (!m)
         continue;
      PathKnot k;
      k.position = m->getTransform().getPosition();
      k.rotation = QuatF(m->getTransform());
      k.msToNext = m->mMSToNext;
      // The number is passed on unchanged, so the values of Marker::Smoothing must agree with
      // those of PathKnot.
      k.smoothing = m->mSmoothingType;
      // The delay is drawn once per rebuild, so a looping path dwells equally long at this knot on
      // each round.
      k.delayMs = Marker::delayFromDraw(m->mDelayTimeMS, m->mDelayTimeVarianceMS,
                                        std::uint32_t(MRandomLCG::shared().randI()));
      k.animationName = m->mAnimationName ? m->mAnimationName : "";
      knots.push_back(std::move(k));
   }
   manager->updatePath(std::uint32_t(mPathIndex), std::move(knots), mIsLooping);
}

ConsoleMethod(Path, getPathId, std::int32_t, 2, 2, "() - the path manager's entry of this path (-1 before a rebuild).")
{
   return object->getPathIndex();
}

void pathOnMissionLoadDone()
{
   SimGroup* mission = nullptr;
   if (!Sim::findObject("MissionGroup", mission))
      return;
   std::deque<SimGroup*> groups{mission};
   while (!groups.empty()) {
      SimGroup* group = groups.front();
      groups.pop_front();
      // The rebuild sorts the member list, so it has to finish before the loop below iterates over
      // that list.
      if (auto* path = dynamic_cast<Path*>(group))
         path->rebuildFromMarkers();
      for (SimObject* member : *group)
         if (auto* sub = dynamic_cast<SimGroup*>(member))
            groups.push_back(sub);
   }
}

ConsoleFunction(pathOnMissionLoadDone, void, 1, 1, "() - rebuilds every path of the mission.")
{
   pathOnMissionLoadDone();
}
