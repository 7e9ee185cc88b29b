// The combat director with two full parties (24 real characters) and a queue of 24 items
// whose script callback calls doNextAttack: a tick with nothing due, a dequeue with its
// script call, and a fight started from a 12-enemy group (24 "onPlayerCombatStart" calls).
#include "combat/behaviour/aiBehaviourModifier.h"
#include "combat/director/combatDirector.h"
#include "combat/director/directorCombatRules.h"
#include "combat/party/party.h"
#include "console/console.h"
#include "console/sim/simBase.h"
#include "game/player/player.h"
#include "physics/physicsWorld.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void quiet(Con::ConsoleLogLevel, const char*) {}

struct Fight {
   // Everything here depends on order. The console, the simulation, the physics world and the
   // rules are up before the script makes its objects, and the data blocks exist before the loop
   // sets them on the players. Only when the heroes have joined their party and the enemies their
   // group does beginCombat start the fight.
   Fight()
   {
      Con::init();
      Con::addOutputConsumer(&quiet);
      Sim::init();
      Physics::initPhysicsWorld();
      CombatRules::install(std::make_unique<DirectorCombatRules>());
      Con::evaluate("new SimGroup(LevelStatObjects) {"
                    "  new LevelStats() { name = \"hero\"; level = 1; XP = 0; hitPoints = 50; attack1 = Slash; }; };"
                    "new ScriptObject(Slash); datablock AIBehaviourModifierData(Odds) { AttackProbabilities[0] = \"100 0 0 0 0 0\"; };"
                    "datablock PlayerData(Fighter) { boundingBox = \"1 1 2\"; characterType = \"hero\"; };"
                    "new Party(Heroes); new Party(Enemies); new SimGroup(Camp);"
                    "new CombatDirector(Director); Director.setParties(Heroes, Enemies);"
                    "function CombatDirector::onPlayerCombatStart(%this, %who, %index, %enemy, %alone, %announce) {"
                    "   $started = %who; }"
                    "function CombatDirector::onCombatStart(%this) {}"
                    "function AttackDequeued(%button, %attackers, %target, %extra, %flag, %ai, %name) {"
                    "   Director.doNextAttack(); }");
      auto* odds = dynamic_cast<AIBehaviourModifierData*>(Sim::findObjectByName(StringTable::insert("Odds")));
      // Players 0 to 11 become members of Heroes. Players 12 to 23 go into the plain group Camp,
      // which beginCombat is then given as the enemies.
      for (int i = 0; i < 24; ++i) {
         auto* player = new Player;
         player->writeField(StringTable::insert("dataBlock"), nullptr, "Fighter");
         if (!player->registerObject()) {
            delete player;
            continue;
         }
         player->setAIBehaviour(odds);
         Con::evaluate((std::string(i < 12 ? "Heroes.addMember(" : "Camp.add(") + player->getIdString() + ");").c_str());
         players.push_back(player);
      }
      Sim::findObject("Director", director);
      Con::evaluate("Director.beginCombat(Camp);");
   }
   // Needs all 24 players. Attacker i aims at player 23 - i, so the sides always cross: hero 0
   // attacks player 23, and enemy 12 attacks hero 11. The first argument runs from 1 to 24, and
   // the sixth is 0 for heroes and 1 for enemies.
   void fillQueue()
   {
      for (int i = 0; i < 24; ++i) {
         const std::string attacker = players[std::size_t(i)]->getIdString();
         const std::string target = players[std::size_t(23 - i)]->getIdString();
         Con::evaluate(("Director.addCombatQueueItem(" + std::to_string(i + 1) + ", " + attacker + ", " + target +
                        ", \"\", 0, " + (i < 12 ? "0" : "1") + ", 0);")
                           .c_str());
      }
   }
   // In order of creation, heroes first; fillQueue relies on that order to tell the sides apart.
   std::vector<Player*> players;
   CombatDirector* director = nullptr;
};

// Built on the first call, then shared by the three benchmarks and never deleted. Queue, delay and
// flags therefore carry over from one benchmark to the next, and a benchmark that uses the queue
// has to reset them itself.
Fight& fight()
{
   static Fight* f = new Fight;
   return *f;
}

void BM_TickWithNothingDue(benchmark::State& state)
{
   Fight& f = fight();
   // The library may call this function several times with growing iteration counts; without the
   // flush, each call would add 24 more items to those left over.
   f.director->flushCombatQueue();
   f.fillQueue();
   f.director->attackInProgress = false;
   for (auto _ : state) {
      f.director->attackDelay = 1.0e9f; // a long pause runs: nothing is due
      f.director->processTick();
   }
   benchmark::DoNotOptimize(f.director->attackDelay);
}
BENCHMARK(BM_TickWithNothingDue);

void BM_DequeueWithScriptCallback(benchmark::State& state)
{
   Fight& f = fight();
   f.director->flushCombatQueue();
   f.director->attackInProgress = false;
   for (auto _ : state) {
      // The refill runs with the timer paused, so that building the script strings does not count
      // as dequeue time.
      if (f.director->getQueue().empty()) {
         state.PauseTiming();
         f.fillQueue();
         state.ResumeTiming();
      }
      // Set to zero on each pass, so that a delay left by the attack before cannot turn this tick
      // into an idle one.
      f.director->attackDelay = 0.0f;
      f.director->processTick();
   }
   state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DequeueWithScriptCallback)->Unit(benchmark::kMicrosecond);

void BM_BeginCombatOfTwelveEnemies(benchmark::State& state)
{
   Fight& f = fight();
   SimGroup* camp = nullptr;
   Sim::findObject("Camp", camp);
   for (auto _ : state)
      benchmark::DoNotOptimize(f.director->beginCombat(camp));
   // An item is one start callback, not one fight: divide the reported rate by 24 to get fights
   // per second.
   state.SetItemsProcessed(state.iterations() * 24);
}
BENCHMARK(BM_BeginCombatOfTwelveEnemies)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
