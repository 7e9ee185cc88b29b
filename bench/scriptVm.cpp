// The interpreter against Lua 5.4 on the same small programs, once over the in-memory host
// and once over the real console and Sim objects. Each pair runs in one process; the ratio
// (ours / Lua) is printed as a counter of the script benchmark.
#include "console/bind/scriptConsole.h"
#include "console/console.h"
#include "console/consoleNamespace.h"
#include "console/consoleTypes.h"
#include "console/script/codeBlock.h"
#include "console/script/memoryHost.h"
#include "console/script/scriptVM.h"
#include "console/sim/simBase.h"

#include <benchmark/benchmark.h>
#include <lua5.4/lua.hpp>

#include <chrono>
#include <cstring>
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
    "%o = $obj; %o.v = 0; for (%i = 0; %i < 1000000; %i++) %o.v = %o.v + 1; return %o.v;", "obj = { v = 0 }",
    "local o = obj o.v = 0 for i = 1, 1000000 do o.v = o.v + 1 end return o.v"},
   {"methods1M",
    "function Base::step(%this, %x) { return %x + 1; } new ScriptObject(Walker) { class = \"Mid\"; superClass = \"Base\"; };",
    "%o = Walker; %x = 0; for (%i = 0; %i < 1000000; %i++) %x = %o.step(%x); return %x;",
    "Base = {} Base.__index = Base function Base.step(self, x) return x + 1 end "
    "Mid = setmetatable({}, Base) Mid.__index = Mid walker = setmetatable({}, Mid)",
    "local o = walker local x = 0 for i = 1, 1000000 do x = o:step(x) end return x"},
   {"objects100k", "", "for (%i = 0; %i < 100000; %i++) { %o = new ScriptObject(); %o.delete(); } return %i;",
    "objects = {} nextId = 4099 Obj = {} Obj.__index = Obj",
    "local i = 0 while i < 100000 do local o = setmetatable({ id = nextId }, Obj) objects[nextId] = o "
    "nextId = nextId + 1 objects[o.id] = nil i = i + 1 end return i"},
};

// Stands in for ScriptObject until it exists: methods through name, class and superclass.
class BenchObject : public SimObject {
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(BenchObject);
   static void initPersistFields()
   {
      Parent::initPersistFields();
      addField("class", TypeString, FieldOf(BenchObject, mClass));
      addField("superClass", TypeString, FieldOf(BenchObject, mSuperClass));
   }
   bool onAdd() override
   {
      if (!Parent::onAdd())
         return false;
      const char* current = "BenchObject";
      for (const char* next : {mSuperClass, mClass, getName()})
         if (next && *next && Con::linkNamespacesByName(current, next))
            current = next;
      setNamespace(Con::lookupNamespace(current));
      return true;
   }
   StringTableEntry mClass = nullptr;
   StringTableEntry mSuperClass = nullptr;
};
IMPLEMENT_CONOBJECT(BenchObject);

std::string forConsole(const char* text)
{
   std::string s = text;
   if (AbstractClassRep::findClassRep("ScriptObject"))
      return s;
   for (std::size_t at; (at = s.find("ScriptObject")) != std::string::npos;)
      s.replace(at, 12, "BenchObject");
   return s;
}

const char* strlenNative(SimObject*, int, const char** argv)
{
   char* buf = Con::getReturnBuffer(32);
   std::snprintf(buf, 32, "%zu", std::strlen(argv[1]));
   return buf;
}

// The same programs over the real console.
struct OursConsole {
   CodeBlock* body = nullptr;

   explicit OursConsole(const Program& p)
   {
      static const bool ready = [] {
         Con::init();
         Sim::init();
         Con::setBoolVariable("$Con::logBufferEnabled", false);
         if (!Namespace::global()->lookup(StringTable::insert("strlen")))
            Con::addCommand(nullptr, "strlen", &strlenNative, "", 2, 2);
         return true;
      }();
      (void)ready;
      Con::evaluate(forConsole(p.setup).c_str());
      body = new CodeBlock;
      body->incRefCount();
      if (!body->compileToMemory(nullptr, forConsole(p.body)))
         std::abort();
   }
   ~OursConsole() { body->decRefCount(); }
   std::string once() { return ScriptConsole::vm().execute(*body).toString(); }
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
double secondsOf(F&& f)
{
   const auto t0 = std::chrono::steady_clock::now();
   f();
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

template <class Host>
void runPair(benchmark::State& state, const char* hostName)
{
   const Program& p = kPrograms[state.range(0)];
   Host ours(p);
   Lua lua(p);
   const std::string label = std::string(hostName) + "/" + p.name;
   state.SetLabel(label);
   std::string a, b;
   for (auto _ : state)
      benchmark::DoNotOptimize(a = ours.once());
   // Alternating runs and the best of each: a busy machine slows both sides alike.
   double mine = 1e30, theirs = 1e30;
   for (int round = 0; round < 7; ++round) {
      mine = std::min(mine, secondsOf([&] { a = ours.once(); }));
      theirs = std::min(theirs, secondsOf([&] { b = lua.once(); }));
   }
   state.counters["ratio_vs_lua"] = mine / theirs;
   state.counters["ours_ms"] = mine * 1e3;
   state.counters["lua_ms"] = theirs * 1e3;
   std::printf("%-20s ours %8.2f ms  lua %8.2f ms  ratio %.2f  (results %s / %s)\n", label.c_str(), mine * 1e3,
               theirs * 1e3, mine / theirs, a.c_str(), b.c_str());
}

void BM_Script(benchmark::State& state)
{
   runPair<Ours>(state, "memory");
}

void BM_ScriptConsole(benchmark::State& state)
{
   runPair<OursConsole>(state, "console");
}

} // namespace

BENCHMARK(BM_Script)->DenseRange(0, int(std::size(kPrograms)) - 2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptConsole)
   ->DenseRange(0, int(std::size(kPrograms)) - 1)
   ->Iterations(1)
   ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
