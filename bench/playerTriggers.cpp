// The named-trigger pass of 200 characters a frame: each character's actor shape has fired a
// footstep, a trail, a script call and a hit since the last frame, and the pass tests all
// thirty trigger names (hashed once) on each. Reports the time per character and frame.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/resourceManager.h"
#include "game/player/player.h"
#include "physics/physicsWorld.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Creates players from a datablock whose shape is made in memory with four triggers in use. Each
// iteration raises those four bits on a player's shape instance and then calls
// processNamedTriggers on that player, for all players in turn. Afterwards the players are deleted
// first, and physics, simulation and console are shut down in the reverse of their set-up order.
void quiet(Con::ConsoleLogLevel, const char*) {}

// The datablock text in BM_NamedTriggers repeats this path as a literal, and the two must match
// for the players to find the shape.
constexpr const char* kShapePath = "art/bench/actor.dts";
// The position in this list serves as trigger slot, state bit and loop index alike.
constexpr const char* kFired[] = {"leftStep", "startTrail", "doScriptCall", "hit"};

void installShape()
{
   auto* shape = new TSShape;
   TSShape::Node root;
   root.nameIndex = shape->addName("root_JNT");
   root.parentIndex = -1;
   shape->nodes.push_back(root);
   TSShape::Sequence sequence;
   sequence.nameIndices.push_back(shape->addName("root"));
   sequence.duration = 1.0f;
   sequence.flags = TSShape::Sequence::Cyclic;
   sequence.numKeyframes = 2;
   shape->sequences.push_back(sequence);
   for (std::size_t k = 0; k < std::size(kFired); ++k) {
      shape->triggerHashes[k] = TSShape::hashTriggerName(kFired[k]);
      shape->triggerUsed[k] = true;
      // Using the slot number as the state bit lets the benchmark raise trigger k with
      // setNamedTriggerBit(k).
      shape->triggers[k].stateBit = std::uint32_t(k);
      // Slot 2 is doScriptCall, whose argument names the script function defined on BenchActor;
      // the other three get "1".
      shape->triggers[k].firstArgument = StringTable::insert(k == 2 ? "onStep" : "1");
   }
   shape->bounds = Box3F(-0.5f, -0.5f, 0, 0.5f, 0.5f, 2);
   shape->setPath(kShapePath);
   ResourceMgr::getShared()->addResource(shape);
   RefCountedObj::release(shape);
}

void BM_NamedTriggers(benchmark::State& state)
{
   Con::init();
   Con::addOutputConsumer(&quiet);
   Sim::init();
   Physics::initPhysicsWorld();
   installShape();
   // Runs after installShape so that the shape is found. onStep has an empty body, which leaves
   // the cost of the call itself and no script work.
   Con::evaluate("datablock PlayerData(BenchActor) { shapeFile = \"art/bench/actor.dts\"; boundingBox = \"1 1 2\"; };"
                 "function BenchActor::onStep(%db, %player) {}");
   const int count = int(state.range(0));
   std::vector<Player*> players;
   for (int i = 0; i < count; ++i) {
      auto* player = new Player;
      player->writeField(StringTable::insert("dataBlock"), nullptr, "BenchActor");
      player->registerObject();
      players.push_back(player);
   }
   for (auto _ : state) {
      for (Player* player : players) {
         TSShapeInstance* instance = player->getShapeInstance()->getTSInstance();
         // Raised again before each pass, so that every frame has all four to handle whatever the
         // previous pass left. This loop is part of the measured time.
         for (std::size_t k = 0; k < std::size(kFired); ++k)
            instance->setNamedTriggerBit(std::int32_t(k), true);
         player->processNamedTriggers();
      }
   }
   state.SetItemsProcessed(state.iterations() * count);
   // kIsRate divides by the time and kInvert turns the result over into seconds per character: 200
   // characters over 1,000 iterations in 0.1 s give 0.5 microseconds.
   state.counters["per character and frame"] = benchmark::Counter(
       double(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
   for (Player* player : players)
      player->deleteObject();
   Physics::shutdownPhysicsWorld();
   Sim::shutdown();
   Con::removeOutputConsumer(&quiet);
   Con::shutdown();
}

} // namespace

BENCHMARK(BM_NamedTriggers)->Arg(200);
BENCHMARK_MAIN();
