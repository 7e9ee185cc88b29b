// The script face of the character effects: sprays, blood, sleep and stun, decals, camera
// shakes, the particle force, selection and node positions. Sprays belong to the client
// player; called on the server player they reach it through the pairing link.
#include "game/player/player.h"

#include "console/console.h"
#include "game/particles/particleEmitter.h"
#include "game/player/playerData.h"
#include "game/stateProp/statePropInstance.h"
#include "platformSDL/platformStrings.h"
#include "sceneGraph/decalData.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cstdio>
#include <cstdlib>

namespace {

Point3F readPoint(const char* text)
{
   Point3F point;
   std::sscanf(text, "%g %g %g", &point.x, &point.y, &point.z);
   return point;
}

const char* formatPoint(const Point3F& point)
{
   // The text goes into the console's return buffer because a local array would be gone by the
   // time the script reads it. %g keeps six significant digits, so 1234.5678 is returned as
   // 1234.57.
   char* buffer = Con::getReturnBuffer(96);
   std::snprintf(buffer, 96, "%g %g %g", double(point.x), double(point.y), double(point.z));
   return buffer;
}

NewParticleEmitterDataBlock* findEmitterData(const char* name)
{
   // Stays null for an empty or unknown name. Nothing is printed here, which lets callers word
   // their own message or stay silent.
   NewParticleEmitterDataBlock* data = nullptr;
   if (name && *name)
      Sim::findObject(name, data);
   return data;
}

NewParticleEmitterDataBlock* findSprayData(const char* name)
{
   NewParticleEmitterDataBlock* data = findEmitterData(name);
   if (!data)
      Con::printError("Could not find generic spray emitter data: %s", name);
   return data;
}

std::int32_t reportMissingNode(const char* name)
{
   // Returns the -1 that the spray methods give their scripts on failure, so a caller can report
   // and leave in one statement.
   Con::printError("Could not find node %s for generic spray emitter", name);
   return -1;
}

} // namespace

//------------------------------------------------------------------------------ generic sprays

ConsoleMethod(Player, doGenericSprayEmitter, std::int32_t, 4, 6, "(emitter, node, [useBloodColor], [mountId]) - a spray at a node.")
{
   Player* client = object->findClientPlayer();
   // Looked up before the client is tested, so a wrong emitter name is reported even when there is
   // no client player.
   NewParticleEmitterDataBlock* data = findSprayData(argv[2]);
   if (!data || !client)
      return -1;
   // argv[0] and argv[1] are the method name and the object, so script arguments begin at argv[2].
   // An argc above 4 means the third one was given.
   const bool blood = argc > 4 && stringToBool(argv[4]);
   // Leaving the argument out gives -1, the character's own shape. Text that is not a number reads
   // as 0, which counts as a mount.
   const std::int32_t mountId = argc > 5 ? std::atoi(argv[5]) : -1;
   std::int32_t node = -1;
   if (mountId >= 0) {
      const StatePropInstance* prop = client->findEffectStateProp(mountId);
      if (!prop) {
         Con::printError("Could not find state prop for mount ID %d", int(mountId));
         return -1;
      }
      const TSShapeInstance* instance = prop->getInstanceShape();
      // A node index is valid only for the shape it was found in, so with a mount it comes from
      // the prop's shape. An empty name or a prop without a shape gives -1 and is reported below.
      node = instance && *argv[3] ? instance->getShape()->findNode(argv[3]) : -1;
   }
   else
      node = client->findShapeNode(argv[3]);
   if (node < 0)
      return reportMissingNode(argv[3]);
   // Passing mountId along tells the spray which shape the node index refers to.
   return client->startSpray(data, node, Point3F(0, 0, 1), Point3F(0, 0, 0), true, mountId, blood);
}

ConsoleMethod(Player, doDirectionalGenericSprayEmitter, std::int32_t, 5, 6,
              "(emitter, node, direction, [useNodeOrientation]) - a spray at a node along a direction.")
{
   Player* client = object->findClientPlayer();
   NewParticleEmitterDataBlock* data = findSprayData(argv[2]);
   if (!data || !client)
      return -1;
   const std::int32_t node = client->findShapeNode(argv[3]);
   if (node < 0)
      return reportMissingNode(argv[3]);
   // An omitted flag means the node's orientation is used.
   const bool orient = argc > 5 ? stringToBool(argv[5]) : true;
   // These sprays sit on the character's own shape (mount -1) and do not use the blood colour.
   return client->startSpray(data, node, readPoint(argv[4]), Point3F(0, 0, 0), orient, -1, false);
}

ConsoleMethod(Player, doGenericSprayEmitterNoOrient, std::int32_t, 4, 5,
              "(emitter, node, [imageSlot]) - a spray at a node of the character or of a mounted image.")
{
   Player* client = object->findClientPlayer();
   NewParticleEmitterDataBlock* data = findSprayData(argv[2]);
   if (!data || !client)
      return -1;
   // An image slot of 0 or more moves the node lookup to the mounted image, and -1 keeps it on the
   // character.
   const std::int32_t imageSlot = argc > 4 ? std::atoi(argv[4]) : -1;
   std::int32_t node = -1;
   if (imageSlot >= 0) {
      const MountedImage* image = client->getImageSlot(std::uint32_t(imageSlot));
      const TSShapeInstance* instance =
          image && image->shapeInstance ? image->shapeInstance->getTSInstance() : nullptr;
      // An empty slot or an image without a shape also ends as -1, and is reported as a missing
      // node.
      node = instance ? instance->getShape()->findNode(argv[3]) : -1;
   }
   else
      node = client->findShapeNode(argv[3]);
   if (node < 0)
      return reportMissingNode(argv[3]);
   const std::int32_t slot = client->startSpray(data, node, Point3F(0, 0, 1), Point3F(0, 0, 0), false, -1, false);
   // The node index came from the image's shape, so the spray has to be told which image that is.
   // This can only follow startSpray, which hands out the slot.
   if (imageSlot >= 0)
      client->setSprayImageSlot(slot, imageSlot);
   return slot;
}

ConsoleMethod(Player, stopGenericSprayEmitter, void, 3, 3, "(slot) - stops the spray of that slot.")
{
   // Without a client player there are no sprays to stop, and the call does nothing.
   if (Player* client = object->findClientPlayer())
      client->stopSpray(std::atoi(argv[2]));
}

ConsoleMethod(Player, setSprayEmissionWhenHidden, void, 4, 4, "(slot, flag) - whether the spray emits while hidden.")
{
   if (Player* client = object->findClientPlayer())
      client->setSprayEmissionWhenHidden(std::atoi(argv[2]), stringToBool(argv[3]));
}

ConsoleMethod(Player, PlayHypnoEffect, std::int32_t, 4, 4, "(emitter, node) - the hypnosis spray at a node.")
{
   Player* client = object->findClientPlayer();
   // Uses the silent lookup because this effect prints a message of its own.
   NewParticleEmitterDataBlock* data = findEmitterData(argv[2]);
   if (!data) {
      Con::printError("Could not find hypno particle effect data.");
      return -1;
   }
   // The data block is needed for the offset in the call below.
   if (!client || !client->getPlayerData())
      return -1;
   const std::int32_t node = client->findShapeNode(argv[3]);
   // Unlike the generic sprays, a missing node gives -1 without a message.
   if (node < 0)
      return -1;
   // stunEffectOffset shifts the spray from the node, and the spray does not take on the node's
   // orientation.
   return client->startSpray(data, node, Point3F(0, 0, 1), client->getPlayerData()->stunEffectOffset, false, -1, false);
}

ConsoleMethod(Player, StopGenericParticleEffect, void, 3, 3, "(n) - stops generic particle effect n (1..5).")
{
   // The number is passed on as given, without a range check here.
   if (Player* client = object->findClientPlayer())
      client->stopGenericParticleEffect(std::atoi(argv[2]));
}

//------------------------------------------------------------------------------ blood

ConsoleMethod(Player, doBloodSprayAt, void, 5, 5, "(direction, offset, node) - the blood spray at a node.")
{
   Player* client = object->findClientPlayer();
   if (!client || !client->getPlayerData())
      return;
   // The emitter is chosen by the character's data block, so the script passes only direction,
   // offset and node.
   const char* name = client->getPlayerData()->bloodName;
   NewParticleEmitterDataBlock* data = findEmitterData(name);
   if (!data) {
      // A null name is replaced, because printing null through %s is undefined.
      Con::printError("Could not find blood data: %s", name ? name : "");
      return;
   }
   const std::int32_t node = client->findShapeNode(argv[4]);
   // A character without the node simply does not bleed there, and no error is printed.
   if (node >= 0)
      client->startSpray(data, node, readPoint(argv[2]), readPoint(argv[3]), true, -1, true);
}

ConsoleMethod(Player, doBloodGeyser, void, 2, 2, "() - the blood geyser at the default hit joint.")
{
   Player* client = object->findClientPlayer();
   const PlayerData* db = client ? client->getPlayerData() : nullptr;
   // An empty name means the character has no geyser, which is no error. A name that is set but
   // cannot be found is reported below.
   if (!db || !db->bloodGeyserName || !*db->bloodGeyserName)
      return;
   NewParticleEmitterDataBlock* data = findEmitterData(db->bloodGeyserName);
   if (!data) {
      Con::printError("Could not find blood data: %s", db->bloodGeyserName);
      return;
   }
   const std::int32_t node = client->findShapeNode(db->defaultHitJoint);
   // The last argument asks for the blood colour. The spray goes straight up and ignores the
   // node's orientation.
   if (node >= 0)
      client->startSpray(data, node, Point3F(0, 0, 1), Point3F(0, 0, 0), false, -1, true);
}

ConsoleMethod(Player, doGibs, void, 2, 2, "() - gibs at the default hit joint.")
{
   Player* client = object->findClientPlayer();
   // The emitter name is fixed for all characters, and the lookup precedes any use of the client,
   // so missing data is reported in either case.
   NewParticleEmitterDataBlock* data = findEmitterData("GibsEmitter");
   if (!data) {
      Con::printError("Could not find GIBS data: %s", "GibsEmitter");
      return;
   }
   const PlayerData* db = client ? client->getPlayerData() : nullptr;
   // A missing client or data block also becomes -1, so the single test below covers those and a
   // missing joint.
   const std::int32_t node = db ? client->findShapeNode(db->defaultHitJoint) : -1;
   if (node >= 0)
      client->startSpray(data, node, Point3F(0, 0, 1), Point3F(0, 0, 0), false, -1, true);
}

ConsoleMethod(Player, doBasicHitEffect, void, 3, 4, "(attacker, [near]) - blood toward the attacker and on the ground.")
{
   // Called on the object itself, without a switch to the client player here. The near flag is
   // false when left out.
   object->doBasicHitEffect(Sim::findObjectByPath(argv[2]), argc > 3 && stringToBool(argv[3]));
}

ConsoleMethod(Player, doGoryHitEffect, void, 3, 3, "(attacker) - sprayback and droplets toward the attacker.")
{
   // The cast gives null when the object is not found or is not a Player, and that null is passed
   // on.
   object->doGoryHitEffect(dynamic_cast<Player*>(Sim::findObjectByPath(argv[2])));
}

//------------------------------------------------------------------------------ sleep, stun, decals, shakes

ConsoleMethod(Player, showZZZs, void, 2, 2, "() - the sleep spray.")
{
   object->showZZZs();
}

ConsoleMethod(Player, wakeUp, void, 2, 2, "() - ends the sleep; a dead-looking sleeper gets up.")
{
   object->wakeUp();
}

ConsoleMethod(Player, setStunned, void, 3, 3, "(flag) - stuns the character or ends the stun.")
{
   object->setStunned(stringToBool(argv[2]));
}

ConsoleMethod(Player, isStunned, bool, 2, 2, "() - whether the character is stunned.")
{
   return object->isStunned();
}

ConsoleMethod(Player, dropDecalUnderPlayer, void, 3, 3, "(decalData) - a decal on the ground under the character.")
{
   // Starts as null and stays so for an unknown name, in which case Player::dropDecalUnderPlayer
   // returns without doing anything.
   DecalData* decal = nullptr;
   Sim::findObject(argv[2], decal);
   object->dropDecalUnderPlayer(decal);
}

ConsoleMethod(Player, doCameraShake, void, 3, 3, "(shakeData) - shakes the camera.")
{
   object->doCameraShake(argv[2]);
}

ConsoleMethod(Player, activeateParticleForce, void, 3, 3, "(flag) - the data block's particle force on or off.")
{
   // The console name is spelled differently from this method, and scripts must use the registered
   // spelling.
   object->activateParticleForce(stringToBool(argv[2]));
}

//------------------------------------------------------------------------------ selection and nodes

ConsoleMethod(Player, markAsSelected, void, 4, 4, "(selected, friendly) - the selection ring.")
{
   // Both flags are set before the state is marked dirty, so one mark covers the pair.
   object->mSelected = stringToBool(argv[2]);
   object->mSelectedFriendly = stringToBool(argv[3]);
   object->markCombatStateDirty();
}

ConsoleMethod(Player, showSelectibleHighlight, void, 3, 3, "(flag) - the green outline of a selectable character.")
{
   // Only records the request on this object. Unlike markAsSelected, it does not mark the combat
   // state dirty.
   object->mHighlightRequested = stringToBool(argv[2]);
}

ConsoleMethod(Player, getNeckJointPosition, const char*, 2, 2, "() - world position of the neck node.")
{
   // The same lookup as getJointPositionByName with the node name fixed. The result is an "x y z"
   // string.
   return formatPoint(object->getNodeWorldPosition("neck_JNT"));
}

ConsoleMethod(Player, getJointPositionByName, const char*, 3, 3, "(node) - world position of a node.")
{
   // The string is in the console's return buffer, so C++ code that needs it for longer should
   // copy it.
   return formatPoint(object->getNodeWorldPosition(argv[2]));
}
