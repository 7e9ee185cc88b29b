#pragma once
// One queued attack of the combat director. Texts are kept whole as given (ids separated by
// blanks in `attackers`), so longer texts than the usual 24 characters come back unchanged.

#include <cstdint>
#include <string>

struct CombatQueueItem {
   std::int32_t buttonId = 0;
   std::string attackers;
   std::string extraText;
   std::string target;
   bool scriptFlag = false;
   bool isAI = false;
   bool isFleeing = false;
   bool isImmediate = false;
   bool isEffect = false;
   bool isPriority = false;
   std::string attackName;
   std::int32_t effectGroup = 0;

   // An effect item of that group.
   bool inEffectGroup(std::int32_t group) const { return isEffect && effectGroup == group; }
};
