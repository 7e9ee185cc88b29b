/*
 * Keeps a group of characters moving along one shared path. addObject fills the slots, reset gives
 * each slot a start time taken from a path knot, and processTick then calls walk for each live
 * slot, which moves that slot's time forward and sends the character to the position at that time.
 * A character and its time share a slot index. clear drops mPrepared, so reset must fill the times
 * again before walking resumes.
 */
#include "combat/behaviour/pathfinder.h"

#include "game/player/player.h"
#include "game/world/npcSpawnMarker.h"
#include "sim/marker.h"
#include "sim/pathManager.h"

IMPLEMENT_CO_NETOBJECT_V1(Pathfinder);

Path* Pathfinder::getPath() const
{
   return mPath;
}

Player* Pathfinder::getCharacter(std::uint32_t slot) const
{
   return slot < mCharacterCount ? mCharacters[slot].get() : nullptr;
}

NPCSpawnMarker* Pathfinder::getSpawnMarker(std::uint32_t slot) const
{
   return slot < mSpawnMarkerCount ? mSpawnMarkers[slot].get() : nullptr;
}

std::uint32_t Pathfinder::getPathTime(std::uint32_t slot) const
{
   return slot < mCharacterCount ? mPathTimes[slot] : 0;
}

void Pathfinder::addObject(SimObject* object)
{
   if (auto* path = dynamic_cast<Path*>(object))
      mPath = path;
   else if (auto* character = dynamic_cast<Player*>(object)) {
      if (mCharacterCount < kMaxCharacters)
         mCharacters[mCharacterCount++] = character;
   }
   else if (auto* marker = dynamic_cast<NPCSpawnMarker*>(object)) {
      if (mSpawnMarkerCount < kMaxSpawnMarkers)
         mSpawnMarkers[mSpawnMarkerCount++] = marker;
   }
}

void Pathfinder::clear()
{
   mPath = nullptr;
   for (std::uint32_t i = 0; i < kMaxCharacters; ++i) {
      mCharacters[i] = nullptr;
      mPathTimes[i] = 0;
   }
   mCharacterCount = 0;
   for (SimObjectPtr<NPCSpawnMarker>& marker : mSpawnMarkers)
      marker = nullptr;
   mSpawnMarkerCount = 0;
   mPrepared = false;
}

void Pathfinder::reset()
{
   PathManager* manager = PathManager::get();
   Path* path = mPath;
   if (!path || !manager)
      return;
   // Spawned characters are appended after those added directly, and only while slots remain.
   for (std::uint32_t i = 0; i < mSpawnMarkerCount && mCharacterCount < kMaxCharacters; ++i)
      if (NPCSpawnMarker* marker = mSpawnMarkers[i].get())
         if (Player* spawned = marker->getSpawnedNPC())
            mCharacters[mCharacterCount++] = spawned;
   const std::int32_t index = path->getPathIndex();
   if (index < 0 || !manager->isValidPath(std::uint32_t(index)))
      return;
   const std::uint32_t knots = manager->getPathKnotCount(std::uint32_t(index));
   // Each character starts at a knot of its own, so the surplus is dropped from the end: with 3
   // knots and 5 characters, slots 4 and 3 are emptied.
   while (mCharacterCount > knots)
      mCharacters[--mCharacterCount] = nullptr;
   for (std::uint32_t i = 0; i < mCharacterCount; ++i)
      mPathTimes[i] = std::uint32_t(manager->getPathKnotTime(std::uint32_t(index), i));
   mPrepared = true;
}

std::uint32_t Pathfinder::advancePathTime(std::uint32_t timeMs, std::uint32_t stepMs, std::int64_t totalMs,
                                          bool looping)
{
   // Summed in 64 bits so that a large time cannot wrap before it is compared with the total.
   const std::int64_t next = std::int64_t(timeMs) + stepMs;
   if (next <= totalMs)
      return std::uint32_t(next);
   if (totalMs <= 0)
      return 0;
   // With a total of 1000, time 990 and step 32 give 1022: a looping path goes on at 22, any other
   // stays at 1000. The check above keeps the modulo from dividing by zero.
   return std::uint32_t(looping ? next % totalMs : totalMs);
}

void Pathfinder::processTick(const Move* move)
{
   Parent::processTick(move);
   PathManager* manager = PathManager::get();
   Path* path = mPath;
   if (isGhost() || !mEnabled || !path || mCharacterCount == 0 || !manager)
      return;
   std::int32_t index = path->getPathIndex();
   if (index < 0 || !manager->isValidPath(std::uint32_t(index))) {
      path->rebuildFromMarkers();
      index = path->getPathIndex();
   }
   if (!mPrepared) {
      reset();
      return;
   }
   if (index < 0)
      return;
   // Sending a character calls script, which may delete the walker.
   const SimObjectId id = getId();
   // Collecting waits until the loop is done, so the slots are not refilled while they are being
   // walked.
   bool lostCharacter = false;
   for (std::uint32_t slot = 0; slot < mCharacterCount; ++slot) {
      if (!mCharacters[slot])
         lostCharacter = true;
      else {
         walk(slot, std::uint32_t(index));
         if (Sim::findObjectById(id) != this)
            return;
      }
   }
   if (lostCharacter)
      collect();
}

void Pathfinder::walk(std::uint32_t slot, std::uint32_t pathIndex)
{
   const PathManager& manager = *PathManager::get();
   Player* character = mCharacters[slot];
   const Point3F at = character->getTransform().getPosition();
   const std::int64_t total = manager.getPathTotalTime(pathIndex);
   const bool looping = manager.isPathLooping(pathIndex);
   std::uint32_t& time = mPathTimes[slot];
   Point3F last;
   QuatF rotation;
   manager.getPathPosition(pathIndex, double(time), last, rotation);
   Point3F target = last;
   // The step itself grows, so a slot starting at 0 tries 32, 96, 192 and so on until the target
   // is more than one unit from the character. It also stops when a step leaves the target
   // unmoved, as at the end of a path that does not loop. The time is a reference into mPathTimes,
   // so the next tick goes on from here.
   for (std::uint32_t step = kFirstStepMs; step < kStepLimitMs; step += kFirstStepMs) {
      time = advancePathTime(time, step, total, looping);
      manager.getPathPosition(pathIndex, double(time), target, rotation);
      if ((target - at).lenSquared() > 1.0f || target == last)
         break;
      last = target;
   }
   character->startMoveToDestination(target, false, true);
}

void Pathfinder::disable()
{
   for (std::uint32_t i = 0; i < mCharacterCount; ++i)
      if (Player* character = mCharacters[i].get())
         character->haltMovement();
   // The slots and their times are kept, so enabling again carries on from the stored times.
   mEnabled = false;
}
