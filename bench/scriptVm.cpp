// The interpreter against Lua 5.4 on the same small programs. Each pair runs in one process;
// the ratio (ours / Lua) is printed as a counter of the script benchmark.
#include "console/codeBlock.h"
#include "console/script/memoryHost.h"
#include "console/script/scriptVM.h"

#include <benchmark/benchmark.h>
#include <lua5.4/lua.hpp>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

using namespace Script;

namespace {

struct Program {
   const char* name;
   const char* setup; // run once
   const char* body;  // timed
   const char* luaSetup;
   const char* lua;
};

const Program kPrograms[] = {
   {"fib25", "function fib(%n) { if (%n < 2) return %n; return fib(%n - 1) + fib(%n - 2); }", "return fib(25);",
    "function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end", "return fib(25)"},
   {"add10M", "", "%s = 0; for (%i = 0; %i < 10000000; %i++) %s += %i; return %s;", "",
    "local s = 0 for i = 0, 9999999 do s = s + i end return s"},
   {"words100k", "", "%s = \"\"; for (%i = 0; %i < 100000; %i++) %s = %s SPC \"w\" @ %i; return strlen(%s);", "",
    "local s = '' for i = 0, 99999 do s = s .. ' w' .. i end return #s"},
   {"fields1M", "$obj = new ScriptObject(Counter) { v = 0; };",
    "%o = $obj; for (%i = 0; %i < 1000000; %i++) %o.v = %o.v + 1; return %o.v;", "obj = { v = 0 }",
    "local o = obj for i = 1, 1000000 do o.v = o.v + 1 end return o.v"},
   {"methods1M",
    "function Base::step(%this, %x) { return %x + 1; } new ScriptObject(Walker) { class = \"Mid\"; superClass = \"Base\"; };",
    "%o = Walker; %x = 0; for (%i = 0; %i < 1000000; %i++) %x = %o.step(%x); return %x;",
    "Base = {} Base.__index = Base function Base.step(self, x) return x + 1 end "
    "Mid = setmetatable({}, Base) Mid.__index = Mid walker = setmetatable({}, Mid)",
    "local o = walker local x = 0 for i = 1, 1000000 do x = o:step(x) end return x"},
};

struct Ours {
   MemoryHost host;
   ScriptVM vm{host};
   CodeBlock* body = nullptr;

   explicit Ours(const Program& p)
   {
      host.addFunction(nullptr, "strlen", [](ObjectRef, int, const Value* argv) {
         char buf[32];
         return Value(double(argv[1].view(buf).size()));
      });
      run(p.setup);
      body = new CodeBlock;
      body->incRefCount();
      if (!body->compileToMemory(nullptr, p.body))
         std::abort();
   }
   ~Ours() { body->decRefCount(); }
   void run(const char* text)
   {
      auto* b = new CodeBlock;
      b->incRefCount();
      b->compileExec(nullptr, text, false, vm);
      b->decRefCount();
   }
   std::string once() { return vm.execute(*body).toString(); }
};

struct Lua {
   lua_State* L = luaL_newstate();
   int ref = LUA_NOREF;
   explicit Lua(const Program& p)
   {
      luaL_openlibs(L);
      if (luaL_dostring(L, p.luaSetup) != LUA_OK || luaL_loadstring(L, p.lua) != LUA_OK)
         std::abort();
      ref = luaL_ref(L, LUA_REGISTRYINDEX);
   }
   ~Lua() { lua_close(L); }
   std::string once()
   {
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
      lua_call(L, 0, 1);
      std::string r = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
      lua_pop(L, 1);
      return r;
   }
};

template <typename F>
double secondsOf(F&& f, int reps)
{
   double best = 1e30;
   for (int i = 0; i < reps; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      f();
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      best = std::min(best, s);
   }
   return best;
}

void BM_Script(benchmark::State& state)
{
   const Program& p = kPrograms[state.range(0)];
   Ours ours(p);
   Lua lua(p);
   state.SetLabel(p.name);
   std::string a, b;
   for (auto _ : state)
      benchmark::DoNotOptimize(a = ours.once());
   const double mine = secondsOf([&] { a = ours.once(); }, 3);
   const double theirs = secondsOf([&] { b = lua.once(); }, 3);
   state.counters["ratio_vs_lua"] = mine / theirs;
   state.counters["ours_ms"] = mine * 1e3;
   state.counters["lua_ms"] = theirs * 1e3;
   std::printf("%-10s ours %8.2f ms  lua %8.2f ms  ratio %.2f  (results %s / %s)\n", p.name, mine * 1e3,
               theirs * 1e3, mine / theirs, a.c_str(), b.c_str());
}

} // namespace

BENCHMARK(BM_Script)->DenseRange(0, int(std::size(kPrograms)) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
