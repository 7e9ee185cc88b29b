#pragma once
// AI behaviour modifiers: how computer-controlled characters pick their attacks.
// AIBehaviourModifierData holds the attack odds, one row per number of attacks a character
// offers (1 to 6) and one column per attack slot, in percent; script sets a row as the text
// "%d %d %d %d %d %d" (missing numbers count 0) and the table is read again on every field
// assignment. "DefaultAIBehaviour" is the one every character takes when it is made.
// AIBehaviourModifier is a behaviour that hands its data block to the characters of its
// group whose names pass its filter; the combat director activates it during a fight.
//
// Lifetimes: the Sim layer's; characters and spawn markers are only referenced. Main thread
// only. Odds outside the table read 0.

#include "combat/behaviour/behaviourBase.h"

#include <cstdint>

class NPCSpawnMarker;
class Player;

class AIBehaviourModifierData : public BehaviourBaseData {
   typedef BehaviourBaseData Parent;

public:
   static constexpr int kRows = 6;
   static constexpr int kColumns = 6;

   AIBehaviourModifierData();
   DECLARE_CONOBJECT(AIBehaviourModifierData);
   static void initPersistFields();
   void onStaticModified(const char* fieldName) override;
   void packData(BitStream* stream) override;
   // Takes the row texts as sent, without reading them into the table.
   void unpackData(BitStream* stream) override;

   // The odds for a character offering attackCount (1..6) attacks in column 0..5; 0 outside.
   std::int32_t getAttackProbability(std::int32_t attackCount, std::int32_t column) const;
   // Reads every row text that is set into its table row.
   void parseRows();
   // The default table (each row sums to 100).
   static const std::int32_t kDefaultTable[kRows][kColumns];

   StringTableEntry attackProbabilities[kRows] = {};

private:
   std::int32_t mTable[kRows][kColumns];
};

class AIBehaviourModifier : public BehaviourBase {
   typedef BehaviourBase Parent;

public:
   static constexpr std::uint32_t kMaxCharacters = 8;
   static constexpr std::uint32_t kMaxSpawnMarkers = 8;

   AIBehaviourModifier();
   DECLARE_CONOBJECT(AIBehaviourModifier);

   bool onNewDataBlock(GameBaseData* dataBlock) override;
   void addObject(SimObject* object) override;
   void clear() override;
   void reset() override;
   void processTick(const Move* move) override;

   // Every held character that passes the name filter takes the data block as its odds.
   void applyToCharacters();
   // Every held character that passes the filter chooses its next attack with its own bank.
   void chooseAttacks();

   AIBehaviourModifierData* getModifierData() const { return mData; }
   std::uint32_t getCharacterCount() const { return mCharacterCount; }
   Player* getCharacter(std::uint32_t slot) const;
   std::uint32_t getSpawnMarkerCount() const { return mSpawnMarkerCount; }
   bool isApplied() const { return mApplied; }

private:
   SimObjectPtr<Player> mCharacters[kMaxCharacters];
   std::uint32_t mCharacterCount = 0;
   SimObjectPtr<NPCSpawnMarker> mSpawnMarkers[kMaxSpawnMarkers];
   std::uint32_t mSpawnMarkerCount = 0;
   AIBehaviourModifierData* mData = nullptr;
   bool mApplied = true;
};
