/*
 * Turns reports of entering and leaving into starting and stopping a named sound event, and queues
 * a box for drawing while the mission is edited. The console method at the end looks up the object
 * a script names and passes it to onTrigger, which decides whether the report counts. Registration
 * sets the box and transforms before the emitter enters the scene.
 */
#include "game/world/fmodEmitter.h"

#include "audio/fmodEventManager.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "dgl/device/gfxDevice.h"
#include "game/view/gameViewSeams.h"
#include "sim/sceneGraphSeam.h"

#include <cstdlib>

IMPLEMENT_CO_NETOBJECT_V1(FMODEmitter);

FMODEmitter::FMODEmitter()
{
   mTypeMask |= kMarkerTypeBit;
   setGhostable(true);
}

FMODEmitter::~FMODEmitter() = default;

void FMODEmitter::initPersistFields()
{
   Parent::initPersistFields();
   addField("FMOD_Event", TypeString, FieldOf(FMODEmitter, mEventName), "Full path of the event to play.");
}

bool FMODEmitter::onAdd()
{
   if (!Parent::onAdd())
      return false;
   const Point3F& s = mObjScale;
   setObjectBox(Box3F(-s.x, -s.y, -s.z, s.x, s.y, s.z));
   updateWorldBox();
   setRenderTransform(mObjToWorld);
   // A named emitter can have script methods of its own: its name is linked to the class
   // namespace, and becomes the object's namespace only if the link succeeds.
   if (const char* name = getName(); name && *name)
      if (Con::linkNamespacesByName(getClassName(), name))
         setNamespace(Con::lookupNamespace(name));
   enterScene();
   return true;
}

void FMODEmitter::onRemove()
{
   leaveScene();
   Parent::onRemove();
}

// Neither this nor unpackUpdate calls the base class, so both ends agree on an empty update.
// Writing anything here needs a matching read there.
std::uint32_t FMODEmitter::packUpdate(NetConnection*, std::uint32_t, BitStream*)
{
   return 0;
}

void FMODEmitter::unpackUpdate(NetConnection*, BitStream*) {}

void FMODEmitter::onTrigger(SceneObject* who, std::int32_t state)
{
   // Without the null test, a null who would match a null control player.
   if (!who || isGhost() || who != GameViewSeams::getControlPlayer())
      return;
   // Only state 1 starts the event; 0, 2 or any other value stops it.
   if (state == kStateEntered) {
      const Point3F at = mObjToWorld.getPosition();
      gFMODEventManager.playEvent(getEventName(), &at);
   }
   else {
      gFMODEventManager.stopEventByName(getEventName());
   }
}

bool FMODEmitter::prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey)
{
   if (!Con::getBoolVariable("$editingMission") || isLastState(stateKey))
      return false;
   setLastState(stateKey);
   if (queue.isObjectVisible(getWorldBox()))
      queue.insertRenderImage({this});
   return false;
}

void FMODEmitter::renderObject(const SceneRenderImage&)
{
   gfxPushState();
   gfxSetCullMode(0);
   // The push and pop calls must stay paired, or the emitter's matrix and cull mode would leak
   // into later drawing.
   gfxPushMatrix(kGfxWorld);
   gfxMultMatrix(kGfxWorld, &mObjToWorld);
   gfxScale(kGfxWorld, mObjScale.x, mObjScale.y, mObjScale.z);
   gfxDrawWireBox(Point3F(-0.5f, -0.5f, -0.5f), Point3F(0.5f, 0.5f, 0.5f), 0, 0, 0, 255);
   gfxPopMatrix(kGfxWorld);
   gfxPopState();
}

// argv[3] is the object and argv[4] the state. atoi turns text that is no number into 0, which
// counts as leaving.
ConsoleMethod(FMODEmitter, onTrigger, void, 5, 5, "(trigger, object, state) - state 1: object entered, else left.")
{
   SceneObject* who = nullptr;
   if (!Sim::findObject(argv[3], who))
      return;
   object->onTrigger(who, std::int32_t(std::atoi(argv[4])));
}
