#pragma once
// Pathfinder: a behaviour that walks up to eight characters along one path of its group.
// It takes the group's last Path, its first eight characters and its first eight NPC spawn
// markers (whose spawned characters fill the free character slots); character i starts at
// the time of knot i and each tick is sent a little ahead of itself along the path.
//
// Lifetimes: the Sim layer's; everything taken is referenced and goes null on deletion (a
// deleted character makes the walker collect again on its next tick). Main thread only.

#include "combat/behaviour/behaviourBase.h"

#include <cstdint>

class NPCSpawnMarker;
class Path;
class Player;

class Pathfinder : public BehaviourBase {
   typedef BehaviourBase Parent;

public:
   static constexpr std::uint32_t kMaxCharacters = 8;
   static constexpr std::uint32_t kMaxSpawnMarkers = 8;
   static constexpr std::uint32_t kFirstStepMs = 32;
   static constexpr std::uint32_t kStepLimitMs = 1000;

   DECLARE_CONOBJECT(Pathfinder);

   void addObject(SimObject* object) override;
   void clear() override;
   void reset() override;
   void processTick(const Move* move) override;

   // Halts every held character that still exists and clears Enabled.
   void disable();

   Path* getPath() const;
   std::uint32_t getCharacterCount() const { return mCharacterCount; }
   // Null for a deleted character or a slot beyond the count.
   Player* getCharacter(std::uint32_t slot) const;
   std::uint32_t getSpawnMarkerCount() const { return mSpawnMarkerCount; }
   NPCSpawnMarker* getSpawnMarker(std::uint32_t slot) const;
   // The slot's path time in ms; 0 beyond the count.
   std::uint32_t getPathTime(std::uint32_t slot) const;
   bool isPrepared() const { return mPrepared; }

   // The time after one look-ahead step: past the end a looping path wraps (a looping path
   // of no length stays at 0) and any other stops at the end.
   static std::uint32_t advancePathTime(std::uint32_t timeMs, std::uint32_t stepMs, std::int64_t totalMs,
                                        bool looping);

private:
   void walk(std::uint32_t slot, std::uint32_t pathIndex);

   SimObjectPtr<Path> mPath;
   SimObjectPtr<Player> mCharacters[kMaxCharacters];
   std::uint32_t mCharacterCount = 0;
   SimObjectPtr<NPCSpawnMarker> mSpawnMarkers[kMaxSpawnMarkers];
   std::uint32_t mSpawnMarkerCount = 0;
   std::uint32_t mPathTimes[kMaxCharacters] = {};
   bool mPrepared = false;
};
