// Initiative timer banks of a full fight: 24 characters, each with a bank of 6 timers (four
// attacks, a special attack, a team-up attack) in "InitiativeTimerGroup". Each character's
// hit-point maximum asks "TestGameStateFlag" through the interpreter (a stat bonus for hit
// points), and each expiry calls back into script, which refills that timer. Timed: one
// catch-up pass of 32 ticks through the tick lists (goal: at most 2 ms) and the lookup of the
// last character's bank among the 24 (goal: at most 1 µs).
#include "combat/director/directorCombatRules.h"
#include "combat/initiative/initiativeTimerBank.h"
#include "console/console.h"
#include "console/sim/simBase.h"
#include "game/player/player.h"
#include "physics/physicsWorld.h"
#include "sim/tickable.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void quiet(Con::ConsoleLogLevel, const char*) {}

struct Banks {
   Banks()
   {
      Con::init();
      Con::addOutputConsumer(&quiet);
      Sim::init();
      Physics::initPhysicsWorld();
      CombatRules::install(std::make_unique<DirectorCombatRules>());
      Con::evaluate("new SimGroup(LevelStatObjects) {"
                    "  new LevelStats() { name = \"hero\"; level = 1; XP = 0; hitPoints = 50; }; };"
                    "datablock PlayerData(Fighter) { boundingBox = \"1 1 2\"; characterType = \"hero\"; };"
                    "new GameStateBonusCalculator(Blessing) { gameStateField1 = \"Blessed\"; statBonusCategory1 = \"HP\";"
                    "   bonusAmount1 = 10; };"
                    "function TestGameStateFlag(%field) { return %field $= \"Blessed\"; }"
                    "function findGUIDatablock(%id) { return 1; }"
                    "function InitiativeTimerBank::onTimerExpiration(%this, %object, %menu, %handle)"
                    "   { %this.resetSingleTimerInitiative(%handle); }"
                    "new Attack(A1) { initiativePoints = 1; }; new Attack(A2) { initiativePoints = 2; };"
                    "new Attack(A3) { initiativePoints = 3; }; new SingleTargetAttack(A4) { initiativePoints = 4; };"
                    "new ArcAttack(Sweep); new TeamUpSpecialAttack(Duo);"
                    "new SimSet(InitiativeTimerGroup);");
      for (int i = 0; i < 24; ++i) {
         auto* player = new Player;
         player->writeField(StringTable::insert("dataBlock"), nullptr, "Fighter");
         if (!player->registerObject()) {
            delete player;
            continue;
         }
         players.push_back(player);
         const std::string who = player->getIdString();
         const std::string n = std::to_string(i);
         std::string script = who + ".setStatBonusObj(Blessing); new Inventory(Kit" + n + ");";
         for (const char* action : {"A1", "A2", "A3", "A4", "Sweep", "Duo"})
            script += "Kit" + n + ".addObject(" + action + ");";
         Con::evaluate((script + "new InitiativeTimerBank(Bank" + n + "); InitiativeTimerGroup.add(Bank" + n + ");"
                        "Bank" + n + ".attachToInventory(Kit" + n + ", " + who + "); Bank" + n + ".activate();")
                           .c_str());
      }
      // The banks join the tick lists.
      ITickable::advanceTime(ITickable::kTickMs);
   }
   std::vector<Player*> players;
};

Banks& banks()
{
   static Banks* b = new Banks;
   return *b;
}

void BM_CatchUpOf32Ticks(benchmark::State& state)
{
   Banks& b = banks();
   const InitiativeTimerBank* first = b.players.front()->findInitiativeTimerBank();
   if (!first || first->getTimers().size() != 6) {
      state.SkipWithError("the banks were not set up");
      return;
   }
   for (auto _ : state)
      benchmark::DoNotOptimize(ITickable::advanceTime(32 * ITickable::kTickMs));
   state.SetItemsProcessed(state.iterations() * 24 * 32);
}
BENCHMARK(BM_CatchUpOf32Ticks)->Unit(benchmark::kMicrosecond);

void BM_FindTheLastBankAmong24(benchmark::State& state)
{
   Banks& b = banks();
   const Player* last = b.players.back();
   for (auto _ : state)
      benchmark::DoNotOptimize(last->findInitiativeTimerBank());
}
BENCHMARK(BM_FindTheLastBankAmong24);

} // namespace

BENCHMARK_MAIN();
