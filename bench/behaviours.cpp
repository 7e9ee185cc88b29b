// Behaviours over a large group: a choreographer in a group of 200 members (markers,
// characters and spawn markers) collecting it again (goal: at most 50 us), and a modifier's
// eight characters choosing their attacks by its odds.
#include "combat/behaviour/aiBehaviourModifier.h"
#include "combat/behaviour/combatChoreographer.h"
#include "combat/director/directorCombatRules.h"
#include "console/console.h"
#include "console/sim/simBase.h"
#include "game/player/player.h"
#include "physics/physicsWorld.h"
#include "sim/pathManager.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void quiet(Con::ConsoleLogLevel, const char*) {}

// A scene built once for both benchmarks. One script declares the stats, attack objects and
// datablocks ahead of the group, because the members name them as they are created.
struct Camp {
   Camp()
   {
      Con::init();
      Con::addOutputConsumer(&quiet);
      Sim::init();
      Physics::initPhysicsWorld();
      PathManager::create();
      // Installed before the script runs, so the rules are in place when the characters are
      // created.
      CombatRules::install(std::make_unique<DirectorCombatRules>());
      std::string script = "new SimGroup(LevelStatObjects) {"
                           "  new LevelStats() { name = \"grunt\"; level = 1; XP = 0; hitPoints = 50; attack1 = Slash;"
                           "     attack2 = Kick; attack3 = Bite; }; };"
                           "new ScriptObject(Slash); new ScriptObject(Kick); new ScriptObject(Bite);"
                           "datablock PlayerData(Grunt) { boundingBox = \"1 1 2\"; characterType = \"grunt\"; };"
                           "datablock BehaviourBaseData(Staging) {};"
                           "datablock AIBehaviourModifierData(Odds) {};"
                           "new SimGroup(Camp) {";
      // Three members per round make 198; the modifier and the choreographer added below bring the
      // group to 200. The players are named G0 to G65, which the choreographer's pattern "G*"
      // matches.
      for (int i = 0; i < 66; ++i)
         script += "new Marker(); new Player(G" + std::to_string(i) + ") { dataBlock = Grunt; }; new NPCSpawnMarker();";
      script += "new AIBehaviourModifier(Picky) { dataBlock = Odds; };"
                "new CombatChoreographer(Stage) { dataBlock = Staging; Name = \"G*\"; }; };";
      Con::evaluate(script.c_str());
      // The pointers are looked up by the names in the script, so renaming an object there means
      // renaming it here.
      Sim::findObject("Stage", stage);
      Sim::findObject("Picky", modifier);
   }
   CombatChoreographer* stage = nullptr;
   AIBehaviourModifier* modifier = nullptr;
};

Camp& camp()
{
   // Never deleted, so the engine objects are not torn down at program exit.
   static Camp* c = new Camp;
   return *c;
}

void BM_CollectTwoHundredMembers(benchmark::State& state)
{
   Camp& c = camp();
   // The group stays unchanged between iterations, so each call collects the same members again.
   for (auto _ : state)
      c.stage->collect();
   benchmark::DoNotOptimize(c.stage->getCharacterCount());
   // Counts group members looked through, not characters collected, so the item rate is per
   // member.
   state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_CollectTwoHundredMembers)->Unit(benchmark::kMicrosecond);

void BM_ModifierChoosesEightAttacks(benchmark::State& state)
{
   Camp& c = camp();
   for (auto _ : state)
      c.modifier->chooseAttacks();
   // Uses the modifier's own count, so the rate remains per character if the modifier takes a
   // different number.
   state.SetItemsProcessed(state.iterations() * c.modifier->getCharacterCount());
}
BENCHMARK(BM_ModifierChoosesEightAttacks)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
