// Attacks gathering targets over two full parties (24 real characters) and a prop group of
// 2,000 objects, and the damage steps over 8 targets with the callbacks answered by script.
#include "combat/attack/attack.h"
#include "combat/attack/attackKinds.h"
#include "combat/director/directorCombatRules.h"
#include "combat/party/party.h"
#include "console/console.h"
#include "console/sim/simBase.h"
#include "game/player/player.h"
#include "physics/physicsWorld.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Takes console lines and drops them, so they don't mix with the benchmark's report.
void quiet(Con::ConsoleLogLevel, const char*) {}

// The scene shared by the three benchmarks, built once. The script runs first because the players
// refer to its datablock and stats, and the parties must exist before members are added.
struct Field {
   Field()
   {
      Con::init();
      Con::addOutputConsumer(&quiet);
      Sim::init();
      Physics::initPhysicsWorld();
      DirectorCombatRules::installForProgram();
      // The large hitPoints value lets applyDamage run many times over the same targets. The Storm
      // functions answer the attack's callbacks with no weakness and no resistance, so the
      // measured damage steps include calls into script.
      Con::evaluate("new SimGroup(LevelStatObjects) { new ScriptObject() { name = \"hero\"; level = 1; XP = 0;"
                    "  hitPoints = 1000000; toughness = 0; criticalHitProbability = 0; }; };"
                    "datablock PlayerData(Fighter) { boundingBox = \"1 1 2\"; characterType = \"hero\"; };"
                    "new Party(Heroes); new Party(Foes); new CombatDirector(Director); Director.setParties(Heroes, Foes);"
                    "new SimGroup(Props);"
                    "new ArcAttack(Sweep) { canDamageFriends = true; }; new AreaAttack(Blast) { canDamageFriends = true; radius = 30; };"
                    "new PartyAttack(Storm) { damageModifier = 1.5; };"
                    "function Storm::exploitsWeakness(%this, %db, %target) { return 0; }"
                    "function Storm::isResisted(%this, %db, %target) { return \"\"; }"
                    "function Storm::onTargetDamaged(%this, %target) {}"
                    "function Storm::onDamageApplied(%this) {}");
      for (int i = 0; i < 24; ++i) {
         auto* player = new Player;
         player->writeField(StringTable::insert("dataBlock"), nullptr, "Fighter");
         // A player that fails to register belongs to nobody yet, so it is deleted here and its
         // party ends up one member short.
         if (!player->registerObject()) {
            delete player;
            continue;
         }
         player->applyLevelStats();
         // Filled up after applyLevelStats, so that the maximum read here is the one from the
         // level stats.
         player->changeHitPoints(player->getMaxHitPoints(), false);
         MatrixF at;
         // Six columns from x = -5 to 5. The first twelve stand at y = -4; the others form two
         // rows through integer division, so i = 12 stands at (-5, 8) and i = 18 at (-5, 9).
         at.setPosition(Point3F(float(i % 6) * 2.0f - 5.0f, i < 12 ? -4.0f : 6.0f + float(i / 6), 0));
         player->setWorldTransform(at);
         Con::evaluate((std::string(i < 12 ? "Heroes" : "Foes") + ".addMember(" + player->getIdString() + ");").c_str());
         if (i == 0)
            attacker = player;
      }
      // Plain script objects with no character among them, so the triggers have 2,000 candidates
      // to go through besides the parties.
      for (int i = 0; i < 2000; ++i)
         Con::evaluate("Props.add(new ScriptObject());");
      Sim::findObject("Foes", foes);
      Sim::findObject("Props", props);
      Sim::findObject("Sweep", sweep);
      Sim::findObject("Blast", blast);
      Sim::findObject("Storm", storm);
      sweep->aimAtPoint(Point3F(0, 10, 0));
      // Aimed at the middle of the nearer foe row. The farthest character is about 13 units from
      // this point, well within the radius of 30.
      blast->aimAtPoint(Point3F(0, 8, 0));
   }
   Player* attacker = nullptr;
   Party* foes = nullptr;
   SimGroup* props = nullptr;
   Attack* sweep = nullptr;
   Attack* blast = nullptr;
   Attack* storm = nullptr;
};

Field& field()
{
   // Allocated and never deleted, so no engine objects are torn down during program exit.
   static Field* f = new Field;
   return *f;
}

void BM_ArcTrigger(benchmark::State& state)
{
   Field& f = field();
   // Each trigger gathers its targets again, and that is the work being timed. The counter below
   // shows what the last trigger found.
   for (auto _ : state)
      f.sweep->attackTrigger(f.attacker, f.foes, false, f.props);
   state.counters["targets"] = double(f.sweep->getTargetCount());
}
BENCHMARK(BM_ArcTrigger)->Unit(benchmark::kMicrosecond);

void BM_AreaTrigger(benchmark::State& state)
{
   Field& f = field();
   for (auto _ : state)
      f.blast->attackTrigger(f.attacker, f.foes, false, f.props);
   state.counters["targets"] = double(f.blast->getTargetCount());
}
BENCHMARK(BM_AreaTrigger)->Unit(benchmark::kMicrosecond);

void BM_CalculateAndApplyOverEightTargets(benchmark::State& state)
{
   Field& f = field();
   // Triggered once, outside the loop, so gathering is not timed and each iteration works on the
   // same targets.
   f.storm->attackTrigger(f.attacker, f.foes, false, f.props);
   for (auto _ : state) {
      // applyDamage takes no arguments and relies on what this call left in the attack, so the two
      // must stay in this order.
      benchmark::DoNotOptimize(f.storm->calculateDamage(30, 10, 0, false, 1.0f, 1.0f));
      f.storm->applyDamage();
   }
   state.counters["targets"] = double(f.storm->getTargetCount());
}
BENCHMARK(BM_CalculateAndApplyOverEightTargets)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
