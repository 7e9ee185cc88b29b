/*
 * Runs the marker's exchange with script: spawn and despawn requests go out as callbacks, script
 * hands the character back through the setSpawnedNPC console method, and the marker then reads its
 * own reference to answer the caller. Since a callback can delete the marker, both paths look it
 * up again by id before they touch a member. A field watch is refreshed on registration and after
 * later field edits, so it follows what the fields currently name. The rest publishes the editable
 * fields and draws the marker as a wire double pyramid.
 */
#include "game/world/npcSpawnMarker.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "game/world/contextDatablock.h"
#include "game/world/gameBase.h"
#include "game/player/player.h"
#include "physics/physicsDebugDraw.h"

IMPLEMENT_CO_NETOBJECT_V1(NPCSpawnMarker);

namespace {

// Shrinks the unit corners and apexes: (1, 1, 0) becomes (0.25, 0.25, 0), so the square is half a
// unit wide and the tips lie 0.25 above and below the origin.
constexpr float kPyramidScale = 0.25f;
// Corner pairs of the square; each pair makes a triangle with either apex.
constexpr Point3F kCornerPairs[4][2] = {
    {{-1, -1, 0}, {-1, 1, 0}}, {{-1, -1, 0}, {1, -1, 0}}, {{1, 1, 0}, {-1, 1, 0}}, {{1, 1, 0}, {1, -1, 0}}};
constexpr Point3F kApexes[2] = {{0, 0, 1}, {0, 0, -1}};

} // namespace

NPCSpawnMarker::NPCSpawnMarker()
{
   mColour = ColorF(1.0f, 1.0f, 0.0f, 1.0f);
   setCanSaveDynamicFields(false);
}

void NPCSpawnMarker::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("NPC");
   addField("PlayerDatablock", TypeGameBaseDataPtr, FieldOf(NPCSpawnMarker, mPlayerDatablock),
            "Data block of the character to spawn.");
   addField("testAgainstThisGuyForCombat", TypeBool, FieldOf(NPCSpawnMarker, testAgainstThisGuyForCombat));
   addField("manualDeathAnimation", TypeBool, FieldOf(NPCSpawnMarker, manualDeathAnimation));
   addField("combatProximityRadius", TypeF32, FieldOf(NPCSpawnMarker, combatProximityRadius));
   addField("combatItemDistributor", TypeString, FieldOf(NPCSpawnMarker, combatItemDistributor));
   addField("adventureItemDistributor", TypeString, FieldOf(NPCSpawnMarker, adventureItemDistributor));
   addField("combatProxyPositionMarker", TypeString, FieldOf(NPCSpawnMarker, combatProxyPositionMarker));
   addField("wanderingPathName", TypeString, FieldOf(NPCSpawnMarker, wanderingPathName));
   addField("Contexts", TypeContextDatablockPtr, FieldOf(NPCSpawnMarker, mContexts), "Click-to-interact options.");
   endGroup("NPC");
   addGroup("SpawnControl");
   addField("SpawnTiny", TypeBool, FieldOf(NPCSpawnMarker, mSpawnTiny), "Passed to onSpawnNPC.");
   addField("SpawnAsleep", TypeBool, FieldOf(NPCSpawnMarker, mSpawnAsleep));
   addField("SpawnImmediately", TypeBool, FieldOf(NPCSpawnMarker, mSpawnImmediately));
   addField("ManualSpawn", TypeBool, FieldOf(NPCSpawnMarker, mManualSpawn), "Fights do not spawn it.");
   endGroup("SpawnControl");
}

bool NPCSpawnMarker::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The first refresh. onStaticModified skips it until the marker is registered, so fields set
   // before that are picked up here.
   mFieldWatch.refresh();
   return true;
}

void NPCSpawnMarker::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   if (isProperlyAdded())
      mFieldWatch.refresh();
}

void NPCSpawnMarker::onWatchedObjectDeleted(SimObject* object)
{
   Parent::onWatchedObjectDeleted(object);
   mFieldWatch.onDeleted(object);
}

void NPCSpawnMarker::onGroupAdd()
{
   Parent::onGroupAdd();
   Con::callMethod(this, "onGroupPlacement");
   // The constructor has already turned this off. Repeating it after the callback means the flag
   // ends up off whatever ran in between.
   setCanSaveDynamicFields(false);
}

Player* NPCSpawnMarker::getSpawnedNPC() const
{
   // The static cast relies on setSpawnedNPC, which stores only what passed a dynamic cast to
   // Player. Any new code that writes mSpawnedNPC must keep that rule.
   return static_cast<Player*>(mSpawnedNPC.get());
}

void NPCSpawnMarker::setSpawnedNPC(SimObject* object)
{
   // The cast gives null for a null object or another type, so a wrong argument clears an earlier
   // character instead of leaving it in place.
   mSpawnedNPC = dynamic_cast<Player*>(object);
}

// A marker without a group is left alone. Spawn and despawn call this only after their script
// callback, on the pointer they looked up again.
void NPCSpawnMarker::readdToGroup()
{
   if (SimGroup* group = getGroup())
      group->addObject(this);
}

Player* NPCSpawnMarker::onSpawnNPC()
{
   // Tested before the data block, so a repeated request returns the existing character without
   // calling script, even if the data block has gone since.
   if (Player* spawned = getSpawnedNPC())
      return spawned;
   if (!mPlayerDatablock) {
      Con::printWarning("NPCSpawnMarker %s couldn't spawn because it couldn't find a datablock for spawning the "
                        "character.  Is it in the correct mission script?",
                        getDeclaredName() ? getDeclaredName() : "");
      return nullptr;
   }
   // Script may delete the marker: hold it by id.
   const SimObjectId id = getId();
   // The callback's return value is ignored. The character counts only if script calls
   // setSpawnedNPC on this marker before the callback returns.
   Con::callMethod(this, "onSpawnNPC", {mSpawnTiny ? "1" : "0"});
   // From here on, members may be reached only through self. If the marker is gone, the caller
   // gets null even when script did create a character.
   auto* self = dynamic_cast<NPCSpawnMarker*>(Sim::findObjectById(id));
   if (!self)
      return nullptr;
   self->readdToGroup();
   return self->getSpawnedNPC();
}

void NPCSpawnMarker::onDespawnNPC()
{
   Player* spawned = getSpawnedNPC();
   if (!spawned)
      return;
   const SimObjectId id = getId();
   // The id text is copied so that the argument stays valid if script deletes the character during
   // the callback.
   const std::string npcId = spawned->getIdString();
   Con::callMethod(this, "onDespawnNPC", {npcId.c_str()});
   auto* self = dynamic_cast<NPCSpawnMarker*>(Sim::findObjectById(id));
   if (!self)
      return;
   // Cleared even when script left the character alive: the marker then counts as empty, and the
   // next onSpawnNPC calls script again.
   self->mSpawnedNPC = nullptr;
   self->readdToGroup();
}

void NPCSpawnMarker::renderObject(const SceneRenderImage&)
{
   renderMarker();
}

void NPCSpawnMarker::renderMarker() const
{
   using Device = Physics::PhysicsDebugDevice;
   Device& d = Physics::debugDevice();
   // The state and matrix pushed here are popped in reverse order at the end, so line mode and the
   // marker's transform do not carry over to later drawing.
   d.pushState();
   d.setTextureMode(Device::kUntextured);
   d.setCullMode(Device::kCullNone);
   d.setFillMode(Device::kFillLines);
   d.pushMatrix(Device::kWorldMatrixStack);
   d.multMatrix(Device::kWorldMatrixStack, mRenderObjToWorld);
   d.begin();
   d.color4f(mColour.red, mColour.green, mColour.blue, 1.0f);
   // Four corner pairs times two apexes make 8 triangles, or 24 vertices. In line mode the edges
   // they share are drawn more than once.
   for (const auto& pair : kCornerPairs)
      for (const Point3F& apex : kApexes)
         for (const Point3F& corner : {pair[0], pair[1], apex}) {
            const Point3F p = corner * kPyramidScale;
            d.vertex3f(p.x, p.y, p.z);
         }
   d.end();
   d.popMatrix(Device::kWorldMatrixStack);
   d.popState();
}

ConsoleMethod(NPCSpawnMarker, spawnNPC, std::int32_t, 2, 2, "() - the spawned character's id, 0 when none.")
{
   Player* spawned = object->onSpawnNPC();
   return spawned ? std::int32_t(spawned->getId()) : 0;
}

ConsoleMethod(NPCSpawnMarker, despawnNPC, void, 2, 2, "() - asks script to remove the character.")
{
   object->onDespawnNPC();
}

ConsoleMethod(NPCSpawnMarker, setSpawnedNPC, void, 3, 3, "(character) - the character script spawned.")
{
   object->setSpawnedNPC(Sim::findObjectByPath(argv[2]));
}

ConsoleMethod(NPCSpawnMarker, getSpawnedNPC, std::int32_t, 2, 2, "() - the character's id, 0 when none.")
{
   Player* spawned = object->getSpawnedNPC();
   return spawned ? std::int32_t(spawned->getId()) : 0;
}

ConsoleMethod(NPCSpawnMarker, isSpawned, bool, 2, 2, "() - whether a character is spawned.")
{
   return object->isSpawned();
}
