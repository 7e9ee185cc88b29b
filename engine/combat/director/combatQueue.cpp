// The attack queue of the combat director: insertion rules, the dequeue tick, removal and
// the queries.
#include "combat/director/combatDirector.h"

#include "console/console.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Must match the length of a tick, as processTick subtracts it once per call to count attackDelay
// in seconds.
constexpr float kTickSeconds = 0.032f;

// Calls f with each id of an attackers text split at any of the separators.
template <class F>
void forEachId(const std::string& text, const char* separators, F&& f)
{
   // For "12  34" the pieces end at 2, 3 and 6: the first gives 12, the second is empty and
   // skipped, the third gives 34. The start then becomes 7, past the size of 6, and the loop ends.
   // Empty text yields no id.
   std::size_t start = 0;
   while (start <= text.size()) {
      std::size_t end = text.find_first_of(separators, start);
      if (end == std::string::npos)
         end = text.size();
      // Two separators in a row name nothing.
      if (end > start) {
         const std::string token = text.substr(start, end - start);
         // A false from f ends the walk early, which lets a search stop at its first match.
         if (!f(std::int32_t(std::strtol(token.c_str(), nullptr, 10))))
            return;
      }
      start = end + 1;
   }
}

// Compares whole numbers, so 12 is not found in "123", as a plain text search would find it.
bool namesId(const std::string& attackers, SimObjectId id)
{
   bool found = false;
   forEachId(attackers, " \t\n", [&](std::int32_t token) {
      found = std::uint32_t(token) == id;
      return !found;
   });
   return found;
}

const char* flag(bool on)
{
   return on ? "1" : "0";
}

} // namespace

void CombatDirector::insertQueueItem(CombatQueueItem item)
{
   auto& queue = mAttackQueue;
   if (item.isEffect) {
      const std::int32_t group = item.effectGroup;
      std::size_t p = 0;
      // Steps on while this item or the one before it belongs to the group. For group 7 and a
      // queue of E7, E7, A, B it passes both effects and A and inserts before B. If the front item
      // is not of the group, the new one goes to the very front.
      while (p < queue.size() && (queue[p].inEffectGroup(group) || (p > 0 && queue[p - 1].inEffectGroup(group))))
         ++p;
      queue.insert(queue.begin() + std::ptrdiff_t(p), std::move(item));
      return;
   }
   // Each such item goes ahead of earlier ones, so of two immediate items the later leaves first.
   if (item.isFleeing || item.isImmediate) {
      queue.push_front(std::move(item));
      return;
   }
   if (item.isAI) {
      queue.push_back(std::move(item));
      return;
   }
   // With P1, N1, AI1 waiting, a priority item lands after P1 and an ordinary one after N1. Both
   // searches stop at the first item to stay behind, so equals keep their order of arrival; with
   // no such item the new one goes last.
   const auto at = item.isPriority
                       ? std::find_if(queue.begin(), queue.end(), [](const CombatQueueItem& q) { return !q.isPriority; })
                       : std::find_if(queue.begin(), queue.end(), [](const CombatQueueItem& q) { return q.isAI; });
   queue.insert(at, std::move(item));
}

void CombatDirector::addCounterattackItem(CombatQueueItem item)
{
   mAttackQueue.push_front(std::move(item));
   // Drops the rest of the running pause, so the counterattack can leave on the next free tick.
   attackDelay = 0.0f;
}

// Only waiting items go. An attack already handed to script keeps attackInProgress set until
// script ends it.
void CombatDirector::flushCombatQueue()
{
   while (!mAttackQueue.empty())
      mAttackQueue.pop_back();
}

void CombatDirector::processTick()
{
   if (attackInProgress || combatPaused)
      return;
   // Counts down even with an empty queue, so an item added after a long quiet spell leaves on the
   // next tick.
   if (attackDelay > 0.0f)
      attackDelay -= kTickSeconds;
   if (mAttackQueue.empty() || attackDelay > 0.0f)
      return;
   // Set before the callback because script may call doNextAttack inside it; setting it afterwards
   // would undo that and block the queue.
   attackInProgress = true;
   // Out of the queue before script sees it: the callback may flush or end the fight.
   const CombatQueueItem item = std::move(mAttackQueue.front());
   mAttackQueue.pop_front();

   SimObjectPtr<SimObject> self(this);
   char button[16];
   std::snprintf(button, sizeof button, "%d", int(item.buttonId));
   // Effect items also carry isImmediate and so take the second branch.
   if (item.isFleeing)
      Con::callFunction("FleeCombat");
   else if (item.isImmediate)
      Con::callFunction("ImmediateAttackStart", {button, item.attackers.c_str(), item.target.c_str(), flag(item.isAI)});
   else
      Con::callFunction("AttackDequeued", {button, item.attackers.c_str(), item.target.c_str(), item.extraText.c_str(),
                                           flag(item.scriptFlag), flag(item.isAI), item.attackName.c_str()});
   if (!self)
      return;
   // Tested after the callback, so script may still skip the pause from inside it. Otherwise the
   // default 0.5 seconds lasts 16 free ticks: 15 take off 0.48, and the sixteenth brings it below
   // zero.
   if (eraseAttackDelayFlag)
      eraseAttackDelayFlag = false;
   else
      attackDelay = minTimeBetweenAttacks;
}

void CombatDirector::removePlayerAttacks(SimObjectId id)
{
   struct Removed {
      std::int32_t id;
      bool existed;
   };
   // Callbacks wait until the walk is done, since script may change the queue or delete the
   // director. The announcing loop uses only this local list.
   std::vector<Removed> removed;
   for (std::size_t i = 0; i < mAttackQueue.size();) {
      std::vector<std::int32_t> ids;
      bool hit = false;
      // Goes on after a hit to gather the partners too: removing 12 from an item of "12 34"
      // announces both 12 and 34.
      forEachId(mAttackQueue[i].attackers, " ", [&](std::int32_t token) {
         ids.push_back(token);
         hit = hit || std::uint32_t(token) == id;
         return true;
      });
      if (!hit) {
         ++i;
         continue;
      }
      // Each id is listed once however many items named it, with a note of whether its object
      // existed at removal.
      for (std::int32_t each : ids)
         if (std::none_of(removed.begin(), removed.end(), [&](const Removed& r) { return r.id == each; }))
            removed.push_back({each, Sim::findObjectById(SimObjectId(each)) != nullptr});
      // The index stays put, as the next item has moved into this place.
      mAttackQueue.erase(mAttackQueue.begin() + std::ptrdiff_t(i));
   }
   for (const Removed& r : removed) {
      // A character deleted by an earlier callback is not announced.
      if (r.existed && !Sim::findObjectById(SimObjectId(r.id)))
         continue;
      char text[16];
      std::snprintf(text, sizeof text, "%d", int(r.id));
      Con::callFunction("onAttackRemovedFromQueue", {text});
   }
}

bool CombatDirector::isAttackInQueue(SimObjectId attacker, const SimObject* target) const
{
   // A null target accepts any item of the attacker. Otherwise the stored target text must be a
   // numeric id; a name would read as 0 and not match.
   for (const CombatQueueItem& item : mAttackQueue)
      if (namesId(item.attackers, attacker) &&
          (!target || std::uint32_t(std::strtol(item.target.c_str(), nullptr, 10)) == target->getId()))
         return true;
   return false;
}

bool CombatDirector::queueMentionsId(SimObjectId id) const
{
   for (const CombatQueueItem& item : mAttackQueue)
      if (!item.isEffect && namesId(item.attackers, id))
         return true;
   return false;
}
