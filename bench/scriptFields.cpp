// Script field access over the real console: a million iterations of each loop, from one
// field touched over and over to several fields in turn and text fields read into locals.
#include "console/bind/scriptConsole.h"
#include "console/console.h"
#include "console/script/codeBlock.h"
#include "console/script/scriptVM.h"
#include "console/sim/simBase.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iterator>

namespace {

struct FieldLoop {
   const char* name;
   const char* body;
};

// $fieldBench is a ScriptObject with dynamic fields v, x, y, z and s (text) set.
const FieldLoop kLoops[] = {
   {"oneField", "%o = $fieldBench; for (%i = 0; %i < 1000000; %i++) %o.v = %o.v + 1;"},
   {"threeFields",
    "%o = $fieldBench; for (%i = 0; %i < 1000000; %i++) { %o.x = %o.x + %o.y; %o.y = %o.y + 1; %o.z = %o.x; }"},
   {"textRead", "%o = $fieldBench; for (%i = 0; %i < 1000000; %i++) %t = %o.s;"},
   {"persistentRead", "%o = $fieldBench; for (%i = 0; %i < 1000000; %i++) %t = %o.canSaveDynamicFields;"},
};

void BM_ScriptFields(benchmark::State& state)
{
   static const bool ready = [] {
      Con::init();
      Sim::init();
      Con::setBoolVariable("$Con::logBufferEnabled", false);
      Con::evaluate("$fieldBench = new ScriptObject() { v = 0; x = 0; y = 1; z = 0; s = \"some text\"; };");
      return true;
   }();
   (void)ready;
   const FieldLoop& loop = kLoops[state.range(0)];
   CodeBlock* body = new CodeBlock;
   body->incRefCount();
   if (!body->compileToMemory(nullptr, loop.body))
      std::abort();
   for (auto _ : state)
      benchmark::DoNotOptimize(ScriptConsole::vm().execute(*body));
   body->decRefCount();
   state.SetLabel(loop.name);
}

} // namespace

BENCHMARK(BM_ScriptFields)->DenseRange(0, int(std::size(kLoops)) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
