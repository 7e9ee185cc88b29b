// 1,000 shape objects with a mounted weapon stepped through their image states every tick:
// a held trigger cycles Ready -> Fire (100 ms) -> Ready, with a state script, a spin ramp and
// a fire count per shot, as the server's tick does it.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/resourceManager.h"
#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeBaseData.h"
#include "ts/tsShape.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kOwners = 1000;

// Takes console output and drops it.
void quiet(Con::ConsoleLogLevel, const char*) {}

// Builds the shape in memory and registers it under the path both data blocks name, so the
// benchmark needs no shape file.
void installShape()
{
   auto* shape = new TSShape;
   for (const char* name : {"root", "mount0", "mountPoint", "MountFX", "ejectPoint"}) {
      TSShape::Node node;
      node.nameIndex = shape->addName(name);
      // The first node becomes the root with parent -1; the later ones all hang from node 0.
      node.parentIndex = shape->nodes.empty() ? -1 : 0;
      shape->nodes.push_back(node);
   }
   for (const auto& [name, flags] :
        {std::pair{"fire", 0u}, std::pair{"spin", std::uint32_t(TSShape::Sequence::Cyclic)}}) {
      TSShape::Sequence sequence;
      sequence.nameIndices.push_back(shape->addName(name));
      sequence.duration = 0.1f;
      sequence.flags = flags;
      shape->sequences.push_back(sequence);
   }
   shape->bounds = Box3F(-1, -1, 0, 1, 1, 2);
   shape->setPath("bench/gun.dts");
   ResourceMgr::getShared()->addResource(shape);
   // Gives up the reference from new once the resource manager has the shape.
   RefCountedObj::release(shape);
}

std::vector<ShapeBase*> makeWorld()
{
   // The library may call the benchmark function several times while it settles the iteration
   // count. The console and shape are set up once, while Sim starts anew on each call and is shut
   // down at its end.
   static bool once = [] {
      Con::init();
      Con::addOutputConsumer(&quiet);
      installShape();
      return true;
   }();
   (void)once;
   Sim::init();
   // With the trigger held, Ready goes to SpinUp for 0.064 s, then Fire for 0.1 s, then back to
   // Ready, so a cycle lasts at least 0.164 s. onFire is empty, which leaves the cost of the call
   // itself.
   Con::evaluate("datablock ShapeBaseData(Owner) { shapeFile = \"bench/gun.dts\"; };"
                 "datablock ShapeBaseImageData(Gun) { shapeFile = \"bench/gun.dts\";"
                 " stateName[0] = \"Ready\"; stateTransitionOnTriggerDown[0] = \"SpinUp\";"
                 " stateName[1] = \"SpinUp\"; stateSpinThread[1] = \"SpinUp\"; stateTimeoutValue[1] = 0.064;"
                 " stateTransitionOnTimeout[1] = \"Fire\";"
                 " stateName[2] = \"Fire\"; stateFire[2] = true; stateTimeoutValue[2] = 0.1;"
                 " stateSequence[2] = \"fire\"; stateScript[2] = \"onFire\"; stateTransitionOnTimeout[2] = \"Ready\";"
                 " stateAllowImageChange[2] = false; stateSpinThread[2] = \"FullSpeed\"; };"
                 "function Gun::onFire(%db, %obj, %slot) { }");
   std::vector<ShapeBase*> owners;
   for (int i = 0; i < kOwners; ++i) {
      auto* owner = new ShapeBase;
      // The data block is set before registration, and the script call below needs the id of a
      // registered object.
      owner->writeField(StringTable::insert("dataBlock"), nullptr, "Owner");
      owner->registerObject();
      Con::evaluate((std::string(owner->getIdString()) + ".mountImage(Gun, 0);").c_str());
      // Never released, so the cycle keeps repeating for the whole measurement.
      owner->setImageTriggerState(0, true);
      owners.push_back(owner);
   }
   return owners;
}

void BM_StepMountedImages(benchmark::State& state)
{
   const std::vector<ShapeBase*> owners = makeWorld();
   for (auto _ : state) {
      for (ShapeBase* owner : owners)
         owner->stepImages(ShapeBase::kTickSeconds);
      benchmark::ClobberMemory();
   }
   // One item is one owner stepped once.
   state.SetItemsProcessed(state.iterations() * kOwners);
   Sim::shutdown();
}
BENCHMARK(BM_StepMountedImages)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
