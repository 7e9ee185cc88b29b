// Rounds of the sample's kind of fight: 4 heroes against 4 enemies (real characters with level
// stats, inventories and initiative timer banks), the director dequeuing one attack per
// fighter to a script "AttackDequeued" as the sample's, which resolves the attack and asks for
// the next (goal: at most 2 ms a round), and one attack resolution alone: trigger, block,
// damage computed and applied (goal: at most 100 us).
#include "combat/attack/attack.h"
#include "combat/director/combatDirector.h"
#include "combat/director/directorCombatRules.h"
#include "combat/initiative/initiativeTimerBank.h"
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
   Fight()
   {
      Con::init();
      Con::addOutputConsumer(&quiet);
      Sim::init();
      Physics::initPhysicsWorld();
      DirectorCombatRules::installForProgram();
      // The very high hit points keep the fighters standing over many rounds, and zero toughness
      // and critical chance keep the attacks alike. AttackDequeued takes the same steps as
      // BM_AttackResolution, then asks for the next attack. The party it passes is the target's:
      // Heroes when the AI attacks, otherwise Foes.
      Con::evaluate(
          "new SimGroup(LevelStatObjects) { new LevelStats() { name = \"fighter\"; level = 1; XP = 0;"
          "  hitPoints = 1000000; toughness = 0; criticalHitProbability = 0; attackInitiativePoints = 2; }; };"
          "datablock PlayerData(Fighter) { boundingBox = \"1 1 2\"; characterType = \"fighter\"; };"
          "new Party(Heroes); new Party(Foes); Foes.setEnemyParty(true);"
          "new CombatDirector(Director); Director.setParties(Heroes, Foes); Director.minTimeBetweenAttacks = 0;"
          "new SingleTargetAttack(Strike); new SimSet(InitiativeTimerGroup);"
          "function findGUIDatablock(%object) { return 0; }"
          "function InitiativeTimerBank::onTimerExpiration(%this, %object, %menu, %handle) {}"
          "function AttackDequeued(%button, %attackers, %target, %extra, %flag, %ai, %name) {"
          "   $turn++;"
          "   Strike.setTargetPosition(%target);"
          "   Strike.attackTrigger(%attackers, %ai ? Heroes : Foes, 0);"
          "   Strike.attemptBlock(0, 1);"
          "   Strike.calculateDamage(10, 100, 0, 0, 1, 1);"
          "   Strike.applyDamage();"
          "   Director.doNextAttack(); }");
      for (int i = 0; i < 8; ++i) {
         auto* player = new Player;
         player->writeField(StringTable::insert("dataBlock"), nullptr, "Fighter");
         if (!player->registerObject()) {
            delete player;
            continue;
         }
         player->applyLevelStats();
         // Has to follow applyLevelStats, so that the maximum asked for already comes from the
         // level stats.
         player->changeHitPoints(player->getMaxHitPoints(), false);
         MatrixF at;
         // Two rows of four facing each other, 2 apart in x and 4 in y: fighter 5 stands at (2, 4,
         // 0).
         at.setPosition(Point3F(float(i % 4) * 2.0f, i < 4 ? 0.0f : 4.0f, 0));
         player->setWorldTransform(at);
         const std::string id = player->getIdString();
         // Gives each fighter an inventory holding the one shared Strike and a timer bank of its
         // own. The bank goes into InitiativeTimerGroup, which is where the loop below finds it.
         Con::evaluate(("%inventory = new Inventory(); %inventory.addObject(Strike);"
                        "%bank = new InitiativeTimerBank(); InitiativeTimerGroup.add(%bank);"
                        "%bank.attachToInventory(%inventory, " + id + "); %bank.activate();" +
                        (i < 4 ? "Heroes" : "Foes") + ".addMember(" + id + ");")
                           .c_str());
         fighters.push_back(player);
      }
      // Collects the banks as typed pointers, so that a round can tick them directly; an object in
      // the group that is no bank is passed over.
      if (SimSet* group = dynamic_cast<SimSet*>(Sim::findObjectByPath("InitiativeTimerGroup")))
         for (SimObject* object : *group)
            if (auto* bank = dynamic_cast<InitiativeTimerBank*>(object))
               banks.push_back(bank);
      Sim::findObject("Director", director);
      Sim::findObject("Strike", strike);
      Sim::findObject("Foes", foes);
      // Combat is switched on last, when both parties have their members and each bank is
      // attached.
      Con::evaluate("Director.setCombatActive(1);");
   }
   std::vector<Player*> fighters;
   std::vector<InitiativeTimerBank*> banks;
   CombatDirector* director = nullptr;
   Attack* strike = nullptr;
   Party* foes = nullptr;
};

// Both benchmarks share this one fight, which is never deleted, so damage dealt in one is still
// there in the other.
Fight& fight()
{
   static Fight* f = new Fight;
   return *f;
}

// One round: every fighter's attack queued (heroes' as the player's, enemies' as the AI's), the
// banks ticked and the queue played out.
void BM_RoundOfEightFighters(benchmark::State& state)
{
   Fight& f = fight();
   // The library may call this function several times. Starting again from 0 makes "turns" count
   // only the rounds of the current call.
   Con::setIntVariable("turn", 0);
   for (auto _ : state) {
      for (std::size_t i = 0; i < f.fighters.size(); ++i) {
         const std::string attacker = f.fighters[i]->getIdString();
         // Adding 4 modulo 8 picks the opposite number on the other side: fighter 1 attacks 5, and
         // fighter 6 attacks 2.
         const std::string target = f.fighters[(i + 4) % 8]->getIdString();
         CombatQueueItem item;
         item.attackers = attacker;
         item.target = target;
         item.isAI = i >= 4;
         item.attackName = "Strike";
         f.director->insertQueueItem(std::move(item));
      }
      for (InitiativeTimerBank* bank : f.banks)
         bank->processTick();
      // Zeroing the delay before each tick makes the next attack due at once. The loop ends only
      // when the queue is empty, so it depends on AttackDequeued calling doNextAttack; a script
      // change that drops that call can keep it from ending.
      while (!f.director->getQueue().empty()) {
         f.director->attackDelay = 0.0f;
         f.director->processTick();
      }
   }
   state.SetItemsProcessed(state.iterations() * 8);
   // Attacks resolved per round, counted by the script. It is 8 when each queued attack has
   // reached AttackDequeued, so a lower figure means the measured time covers less than a full
   // round.
   state.counters["turns"] = double(Con::getIntVariable("turn")) / double(state.iterations());
}
BENCHMARK(BM_RoundOfEightFighters)->Unit(benchmark::kMicrosecond);

void BM_AttackResolution(benchmark::State& state)
{
   Fight& f = fight();
   for (auto _ : state) {
      // Hero 0 strikes fighter 4, the first of the foes. The steps build on one another: the
      // target is chosen before the trigger, and the damage is computed before it is applied.
      // Calling them directly leaves out the director, the queue and the script.
      f.strike->selectTarget(f.fighters[4]);
      f.strike->attackTrigger(f.fighters[0], f.foes, false, nullptr, nullptr);
      benchmark::DoNotOptimize(f.strike->attemptBlock(0, true));
      benchmark::DoNotOptimize(f.strike->calculateDamage(10, 100, 0, false, 1.0f, 1.0f));
      f.strike->applyDamage();
   }
   // Read after the last pass, to show how many targets the measured attack had.
   state.counters["targets"] = double(f.strike->getTargetCount());
}
BENCHMARK(BM_AttackResolution)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
