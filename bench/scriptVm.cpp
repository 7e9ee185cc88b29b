// The interpreter against Lua 5.4 on the code games write: recursion, loops, arithmetic,
// globals, global, local and field arrays, strings and library calls, fields, methods, object
// churn, switch, calls and a game tick over a SimSet. Each pair runs in one process, once over
// the in-memory host (where the program needs nothing the console alone has) and once over the
// real console and Sim objects. Both sides must compute the same result, else the run fails.
// The first run of each side is timed on its own (its arrays, names and objects made anew),
// then the best of seven alternating runs beside it. The ratios (ours / Lua) are counters of
// each benchmark; the geometric means per host, first runs and best runs, are printed last.
// Fresh processes per run: bench_scriptFresh.
//
// MW_BENCH_ONLY=host/name with MW_BENCH_SIDE=ours|lua runs one side of one program once
// (after a warm-up) inside measuredRun, for instruction counts:
//   valgrind --tool=callgrind --toggle-collect='*measuredRun*' bench_scriptVm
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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace Script;

namespace {

// Bit mask, so one row can serve both hosts: kBoth is 1 | 2 = 3, and programsOf keeps a row when
// its mask shares a bit with the host asked for.
enum Hosts : unsigned { kMemory = 1, kConsole = 2, kBoth = 3 };

// One workload written twice, once in each language. A setup text runs while its side is
// constructed. The body is compiled there too and then executed eight times in runPair, once for
// the first run and seven times for the best. Globals and objects survive between those
// executions, so a body has to reset what it changes: fieldsLocal begins with %o.v = 0, without
// which its second run would return 2000000.
struct Program {
   const char* name;
   // An OR of Hosts bits. A row may claim kMemory only if its script can do without functions that
   // Ours does not register; strlen is the single one it adds.
   unsigned hosts;
   const char* setup; // run once
   // Must return a value, since the returned text is what sameResult compares with the Lua side.
   const char* body;  // timed
   const char* luaSetup;
   const char* lua;
};

// The two texts of a row must agree in the result, not just in the work. In words100k our string
// starts empty and SPC puts a space before the first word, so the Lua side prepends ' ' to reach
// the same length. In stringLib a missed strstr gives -1, which Lua matches with (find or 0) - 1.
// In gameTick getObject(7) counts from 0 and is things[8] in Lua; 100 ticks of 0.25 give x = 12.5,
// y = 25 and t = 100, so both return 137.5.
const Program kPrograms[] = {
   {"fib25", kBoth, "function fib(%n) { if (%n < 2) return %n; return fib(%n - 1) + fib(%n - 2); }", "return fib(25);",
    "function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end", "return fib(25)"},
   {"forSum", kBoth, "", "%s = 0; for (%i = 0; %i < 5000000; %i++) %s = %s + %i; return %s;", "",
    "local s = 0 for i = 0, 4999999 do s = s + i end return s"},
   {"forLeVarBound", kBoth, "", "%n = 5000000; %s = 0; for (%i = 1; %i <= %n; %i++) %s = %s + %i * 2; return %s;", "",
    "local n = 5000000 local s = 0 for i = 1, n do s = s + i * 2 end return s"},
   {"whileLoop", kBoth, "", "%s = 0; %i = 0; while (%i < 5000000) { %s = %s + %i; %i = %i + 1; } return %s;", "",
    "local s, i = 0, 0 while i < 5000000 do s = s + i i = i + 1 end return s"},
   {"addAssign10M", kBoth, "", "%s = 0; for (%i = 0; %i < 10000000; %i++) %s += %i; return %s;", "",
    "local s = 0 for i = 0, 9999999 do s = s + i end return s"},
   {"nestedArith", kBoth, "",
    "%s = 0; for (%i = 0; %i < 2000000; %i++) %s = %s + ((%i * 3 + 7) % 11) * (%i & 7) - (%i >> 2); return %s;", "",
    "local s = 0 for i = 0, 1999999 do s = s + ((i * 3 + 7) % 11) * (i & 7) - (i >> 2) end return s"},
   {"floatMath", kBoth, "",
    "%x = 0; %y = 1.5; for (%i = 0; %i < 2000000; %i++) { %x = %x + %y * 0.5 - %x / 1024; %y = %y * 0.999999 + "
    "0.000001; } return %x;",
    "", "local x, y = 0, 1.5 for i = 0, 1999999 do x = x + y * 0.5 - x / 1024 y = y * 0.999999 + 0.000001 end return x"},
   {"globals", kBoth, "",
    "$g = 0; for (%i = 0; %i < 1000000; %i++) { $g = $g + %i; $h = (%i & 1023) * 0.25; } return $g + $h * 4;", "",
    "g = 0 for i = 0, 999999 do g = g + i h = (i & 1023) * 0.25 end return g + h * 4"},
   {"globalBound", kBoth, "$count = 3000000;", "%s = 0; for (%i = 0; %i < $count; %i++) %s = %s + %i; return %s;",
    "count = 3000000", "local s = 0 for i = 0, count - 1 do s = s + i end return s"},
   {"globalArray", kBoth, "",
    "for (%i = 0; %i < 200000; %i++) $arr[%i] = %i * 2; %s = 0; for (%i = 0; %i < 200000; %i++) %s = %s + $arr[%i]; "
    "return %s;",
    "arr = {}", "for i = 0, 199999 do arr[i] = i * 2 end local s = 0 for i = 0, 199999 do s = s + arr[i] end return s"},
   {"localArray", kBoth,
    "function prefixSums(%n) { for (%i = 0; %i < %n; %i++) %a[%i] = %i * 2; "
    "for (%i = 1; %i < %n; %i++) %a[%i] += %a[%i - 1]; return %a[%n - 1]; }",
    "return prefixSums(200000);",
    "function prefixSums(n) local a = {} for i = 0, n - 1 do a[i] = i * 2 end "
    "for i = 1, n - 1 do a[i] = a[i] + a[i - 1] end return a[n - 1] end",
    "return prefixSums(200000)"},
   {"words100k", kBoth, "", "%s = \"\"; for (%i = 0; %i < 100000; %i++) %s = %s SPC \"w\" @ %i; return strlen(%s);", "",
    "local t = {} for i = 0, 99999 do t[#t + 1] = 'w' .. i end return #(' ' .. table.concat(t, ' '))"},
   {"stringLib", kConsole, "",
    "%n = 0; for (%i = 0; %i < 200000; %i++) { %w = \"item\" @ %i; %n = %n + strlen(%w) + strstr(%w, \"9\") + "
    "strlen(getSubStr(%w, 2, 3)); } return %n;",
    "",
    "local n = 0 for i = 0, 199999 do local w = 'item' .. i n = n + #w + ((string.find(w, '9', 1, true) or 0) - 1) + "
    "#string.sub(w, 3, 5) end return n"},
   {"fieldsLocal", kBoth, "$obj = new ScriptObject(Counter) { v = 0; };",
    "%o = $obj; %o.v = 0; for (%i = 0; %i < 1000000; %i++) %o.v = %o.v + 1; return %o.v;", "obj = { v = 0 }",
    "local o = obj o.v = 0 for i = 1, 1000000 do o.v = o.v + 1 end return o.v"},
   {"fieldArray", kBoth, "$fobj = new ScriptObject(FieldArrays) {};",
    "%o = $fobj; for (%i = 0; %i < 100000; %i++) %o.f[%i] = %i * 2; %s = 0; for (%i = 0; %i < 100000; %i++) "
    "%s = %s + %o.f[%i]; return %s;",
    "fobj = { f = {} }",
    "local o = fobj for i = 0, 99999 do o.f[i] = i * 2 end local s = 0 for i = 0, 99999 do s = s + o.f[i] end "
    "return s"},
   {"fieldsByName", kBoth, "new ScriptObject(NamedCounter) { v = 0; };",
    "NamedCounter.v = 0; for (%i = 0; %i < 1000000; %i++) NamedCounter.v = NamedCounter.v + 1; return NamedCounter.v;",
    "named = { v = 0 }", "named.v = 0 for i = 1, 1000000 do named.v = named.v + 1 end return named.v"},
   {"methods1M", kBoth,
    "function Base::step(%this, %x) { return %x + 1; } new ScriptObject(Walker) { class = \"Mid\"; superClass = \"Base\"; };",
    "%o = Walker; %x = 0; for (%i = 0; %i < 1000000; %i++) %x = %o.step(%x); return %x;",
    "Base = {} Base.__index = Base function Base.step(self, x) return x + 1 end "
    "Mid = setmetatable({}, Base) Mid.__index = Mid walker = setmetatable({}, Mid)",
    "local o = walker local x = 0 for i = 1, 1000000 do x = o:step(x) end return x"},
   {"parentCalls", kBoth,
    "function PBase::val(%this, %x) { return %x + 1; } function PMid::val(%this, %x) { return Parent::val(%this, %x) + 1; "
    "} new ScriptObject(PWalker) { class = \"PMid\"; superClass = \"PBase\"; };",
    "%o = PWalker; %x = 0; for (%i = 0; %i < 500000; %i++) %x = %o.val(%x); return %x;",
    "PBase = {} PBase.__index = PBase function PBase.val(self, x) return x + 1 end "
    "PMid = setmetatable({}, PBase) PMid.__index = PMid function PMid.val(self, x) return PBase.val(self, x) + 1 end "
    "pwalker = setmetatable({}, PMid)",
    "local o = pwalker local x = 0 for i = 1, 500000 do x = o:val(x) end return x"},
   {"switchNum", kBoth, "",
    "%s = 0; for (%i = 0; %i < 2000000; %i++) { switch (%i % 6) { case 0: %s = %s + 1; case 1: %s = %s + 3; "
    "case 2: %s = %s - 2; case 3: %s = %s + 7; case 4 or 5: %s = %s + %i % 3; } } return %s;",
    "",
    "local s = 0 for i = 0, 1999999 do local m = i % 6 if m == 0 then s = s + 1 elseif m == 1 then s = s + 3 "
    "elseif m == 2 then s = s - 2 elseif m == 3 then s = s + 7 elseif m == 4 or m == 5 then s = s + i % 3 end end "
    "return s"},
   {"calls4Args", kBoth, "function add4(%a, %b, %c, %d) { return %a + %b * %c - %d; }",
    "%s = 0; for (%i = 0; %i < 1000000; %i++) %s = add4(%s, %i, 2, 1); return %s;",
    "function add4(a, b, c, d) return a + b * c - d end",
    "local s = 0 for i = 0, 999999 do s = add4(s, i, 2, 1) end return s"},
   {"objects100k", kConsole, "", "for (%i = 0; %i < 100000; %i++) { %o = new ScriptObject(); %o.delete(); } return %i;",
    "objects = {} nextId = 4099 Obj = {} Obj.__index = Obj",
    "local i = 0 while i < 100000 do local o = setmetatable({ id = nextId }, Obj) objects[nextId] = o "
    "nextId = nextId + 1 objects[o.id] = nil i = i + 1 end return i"},
   {"gameTick", kConsole,
    "function Thing::tick(%this, %dt) { %this.x = %this.x + %this.vx * %dt; %this.y = %this.y + %dt; "
    "%this.t = %this.t + 1; } new SimSet(Things); for (%i = 0; %i < 1000; %i++) Things.add(new ScriptObject() { "
    "class = \"Thing\"; vx = 0.5; });",
    "for (%i = 0; %i < 1000; %i++) { %o = Things.getObject(%i); %o.x = 0; %o.y = 0; %o.t = 0; } %n = Things.getCount(); "
    "for (%k = 0; %k < 100; %k++) for (%i = 0; %i < %n; %i++) Things.getObject(%i).tick(0.25); "
    "%o = Things.getObject(7); return %o.x + %o.y + %o.t;",
    "Thing = {} Thing.__index = Thing function Thing.tick(self, dt) self.x = self.x + self.vx * dt "
    "self.y = self.y + dt self.t = self.t + 1 end things = {} "
    "for i = 1, 1000 do things[i] = setmetatable({ x = 0, y = 0, t = 0, vx = 0.5 }, Thing) end",
    "for i = 1, #things do local o = things[i] o.x = 0 o.y = 0 o.t = 0 end local n = #things "
    "for k = 1, 100 do for i = 1, n do things[i]:tick(0.25) end end local o = things[8] return o.x + o.y + o.t"},
};

// Stands in for ScriptObject where it does not exist: methods through name, class and superclass.
class BenchObject : public SimObject {
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(BenchObject);
   static void initPersistFields()
   {
      Parent::initPersistFields();
      // The script's class and superClass assignments land in these two members. onAdd reads them
      // to build the namespace chain, so they must be set before the object is added.
      addField("class", TypeString, FieldOf(BenchObject, mClass));
      addField("superClass", TypeString, FieldOf(BenchObject, mSuperClass));
   }
   bool onAdd() override
   {
      if (!Parent::onAdd())
         return false;
      const char* current = "BenchObject";
      // Links from the most general name to the most specific, each under the last one that
      // linked. Walker in methods1M has superClass Base and class Mid, so the chain becomes
      // BenchObject, Base, Mid, Walker. A null or empty name, or a link that fails, is passed over
      // and the next name is tried under the same parent. Another order would let the superclass
      // hide methods of the class.
      for (const char* next : {mSuperClass, mClass, getName()})
         if (next && *next && Con::linkNamespacesByName(current, next))
            current = next;
      // The most specific namespace that linked becomes the object's own, so a call such as
      // %o.step(%x) starts there and climbs to Base::step.
      setNamespace(Con::lookupNamespace(current));
      return true;
   }
   // Null until a script sets it; the loop in onAdd skips null names, so an object without class
   // or superClass still gets a namespace.
   StringTableEntry mClass = nullptr;
   StringTableEntry mSuperClass = nullptr;
};
// Registers the class with the console, so that the scripts rewritten by forConsole can create it
// by name with new.
IMPLEMENT_CONOBJECT(BenchObject);

// Adapts a program's text to the classes that exist. When ScriptObject is registered the text
// comes back unchanged; otherwise each occurrence becomes BenchObject. The constructor of
// OursConsole passes both setup and body through here, after the console has been started.
std::string forConsole(const char* text)
{
   std::string s = text;
   if (AbstractClassRep::findClassRep("ScriptObject"))
      return s;
   // The search starts again from the front after each replacement. It still ends, because
   // BenchObject does not contain the searched word. The 12 is the length of "ScriptObject" and
   // has to change with it.
   for (std::size_t at; (at = s.find("ScriptObject")) != std::string::npos;)
      s.replace(at, 12, "BenchObject");
   return s;
}

// A native in the console's text form: argv[0] is the function name, so the string to measure is
// argv[1], and the count goes back as text.
const char* strlenNative(SimObject*, int, const char** argv)
{
   // The text must outlive this call, so it is written to the console's return buffer and not to a
   // local array. 32 bytes hold any 64-bit count, which has at most 20 digits.
   char* buf = Con::getReturnBuffer(32);
   std::snprintf(buf, 32, "%zu", std::strlen(argv[1]));
   return buf;
}

// The same programs over the real console.
struct OursConsole {
   // Owned through its reference count: the constructor takes one reference and the destructor
   // gives it back.
   CodeBlock* body = nullptr;

   // Runs the setup first and then compiles the body, so that once() measures execution without
   // compilation. The console is shared by the whole process, which means globals, functions and
   // objects from earlier programs are still there; names in the table must not clash.
   explicit OursConsole(const Program& p)
   {
      // A function-local static, so the console and Sim start at the first construction and later
      // programs reuse them.
      static const bool ready = [] {
         Con::init();
         Sim::init();
         Con::setBoolVariable("$Con::logBufferEnabled", false);
         // Registers the substitute only when the global namespace has no strlen yet, so an
         // existing one is what gets measured. The limits 2, 2 count the function name as well,
         // which leaves exactly one script argument.
         if (!Namespace::global()->lookup(StringTable::insert("strlen")))
            Con::addCommand(nullptr, "strlen", &strlenNative, "", 2, 2);
         return true;
      }();
      (void)ready;
      Con::evaluate(forConsole(p.setup).c_str());
      body = new CodeBlock;
      body->incRefCount();
      // A body that does not compile ends the process here, before a meaningless time can enter
      // the means.
      if (!body->compileToMemory(nullptr, forConsole(p.body)))
         std::abort();
   }
   ~OursConsole() { body->decRefCount(); }
   // Turning the result into text is part of the timed work; Lua::once converts inside its timing
   // too.
   std::string once() { return ScriptConsole::vm().execute(*body).toString(); }
};

// The in-memory side. Each instance has its own host and VM, so unlike OursConsole no script state
// passes from one program to the next. It offers the same constructor and once() that runPair
// expects of a Host.
struct Ours {
   MemoryHost host;
   // Holds on to the host declared above it. Members are built in declaration order and destroyed
   // in reverse, so the host exists before the VM and outlasts it; swapping the two lines would
   // break both.
   ScriptVM vm{host};
   CodeBlock* body = nullptr;

   explicit Ours(const Program& p)
   {
      // Registered before the setup runs, so scripts can call it from the start. As in
      // strlenNative the text is argv[1], but the length is returned as a number and needs no
      // conversion to text.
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
   // Runs before the members are destroyed, so the block is released while its VM and host are
   // still alive.
   ~Ours() { body->decRefCount(); }
   // Compiles and executes a text at once, for setups. The reference taken first keeps the block
   // alive through compileExec; after the matching release this struct no longer holds the setup's
   // code.
   void run(const char* text)
   {
      auto* b = new CodeBlock;
      b->incRefCount();
      b->compileExec(nullptr, text, false, vm);
      b->decRefCount();
   }
   std::string once() { return vm.execute(*body).toString(); }
};

// The Lua side, with a state of its own per program. The timed chunk is compiled in the
// constructor and kept in the registry, so once() pays for a lookup and a call, not for parsing.
struct Lua {
   lua_State* L = luaL_newstate();
   int ref = LUA_NOREF;
   explicit Lua(const Program& p)
   {
      // The libraries come first because setups use setmetatable and the timed chunks use table
      // and string functions.
      luaL_openlibs(L);
      // luaL_dostring runs the setup, while luaL_loadstring just compiles the timed chunk and
      // leaves it on the stack as a function. The || stops at the first failure, so the top of the
      // stack is then the error message printed below.
      if (luaL_dostring(L, p.luaSetup) != LUA_OK || luaL_loadstring(L, p.lua) != LUA_OK) {
         std::fprintf(stderr, "%s: Lua side does not load: %s\n", p.name, lua_tostring(L, -1));
         std::abort();
      }
      // Pops the compiled chunk and stores it in the registry, which also keeps the collector from
      // freeing it.
      ref = luaL_ref(L, LUA_REGISTRYINDEX);
   }
   ~Lua() { lua_close(L); }
   std::string once()
   {
      // Pushes the stored chunk again, since lua_call consumes the function it calls. The call
      // leaves one result and the pop at the end removes it, so the stack is level after each run.
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
      // An unprotected call: a runtime error in a chunk reaches Lua's panic handler and ends the
      // process.
      lua_call(L, 0, 1);
      // The characters belong to the value on the stack, so they are copied before lua_pop. A
      // result that is neither string nor number gives null and becomes an empty string.
      std::string r = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
      lua_pop(L, 1);
      return r;
   }
};

// The same result: whole numbers exactly, others to the 6 digits our side prints.
bool sameResult(const std::string& ours, const std::string& lua)
{
   if (ours == lua)
      return true;
   char* endA = nullptr;
   char* endB = nullptr;
   const double a = std::strtod(ours.c_str(), &endA), b = std::strtod(lua.c_str(), &endB);
   // Both texts must be numbers from end to end. Different strings, trailing characters or an
   // empty result on either side count as a mismatch.
   if (ours.empty() || lua.empty() || *endA || *endB)
      return false;
   // Lua writes a whole float as 3.0 where ours may be 3; as text they differ, as doubles they are
   // equal. Whole numbers get no tolerance, so a sum that is off by one is caught.
   if (a == std::trunc(a) && b == std::trunc(b))
      return a == b;
   // Relative to the larger value: around 137.5 a difference of up to about 0.00069 passes. 5e-6
   // is half a unit in the sixth significant digit of a number that starts with 1, the coarsest
   // case of rounding to six digits.
   return std::fabs(a - b) <= 5e-6 * std::max(std::fabs(a), std::fabs(b));
}

// Elapsed wall time of one call, from a clock that does not jump when the system time is changed.
template <typename F>
double secondsOf(F&& f)
{
   const auto t0 = std::chrono::steady_clock::now();
   f();
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Collects the ratios from runPair for main to summarise. The keys join host and kind of run, such
// as "memory first run", and the map's ordering makes main print console before memory.
std::map<std::string, std::vector<double>>& ratiosByHost()
{
   static std::map<std::string, std::vector<double>> r;
   return r;
}

// Programs a host runs, in table order.
std::vector<int> programsOf(unsigned host)
{
   std::vector<int> v;
   // A benchmark argument is a position in this list, not in kPrograms. Programs missing from a
   // host shift the later ones: position 12 is fieldsLocal for the memory host but stringLib for
   // the console.
   for (int i = 0; i < int(std::size(kPrograms)); ++i)
      if (kPrograms[i].hosts & host)
         v.push_back(i);
   return v;
}

// Builds both sides for one program, times them and records the ratios. Host can be any type that
// is constructed from a Program and has once() returning the result as text.
template <class Host>
void runPair(benchmark::State& state, const char* hostName, unsigned host)
{
   const Program& p = kPrograms[programsOf(host)[std::size_t(state.range(0))]];
   // Both constructors finish their setup and compilation here, outside every timed span.
   Host ours(p);
   Lua lua(p);
   const std::string label = std::string(hostName) + "/" + p.name;
   state.SetLabel(label);
   std::string a, b;
   // The first run of each side, timed on its own: arrays, names and objects are made anew.
   double firstMine = 0, firstTheirs = 0;
   // The registrations ask for one iteration, so this is the first execution of the body. With
   // more iterations firstMine would be overwritten by a later, warm run.
   for (auto _ : state)
      firstMine = secondsOf([&] { benchmark::DoNotOptimize(a = ours.once()); });
   firstTheirs = secondsOf([&] { b = lua.once(); });
   // Compared before any ratio is stored. A mismatch ends the process with status 1, so a faster
   // but wrong result cannot pass as a success.
   if (!sameResult(a, b)) {
      state.SkipWithError("results differ");
      std::fprintf(stderr, "%s: results differ: ours %s, Lua %s\n", label.c_str(), a.c_str(), b.c_str());
      std::exit(1);
   }
   // Alternating runs and the best of each: a busy machine slows both sides alike.
   double mine = 1e30, theirs = 1e30;
   for (int round = 0; round < 7; ++round) {
      mine = std::min(mine, secondsOf([&] { a = ours.once(); }));
      theirs = std::min(theirs, secondsOf([&] { b = lua.once(); }));
   }
   // Below 1 means that our side was faster: 50 ms against 100 ms gives 0.50.
   state.counters["first_ratio_vs_lua"] = firstMine / firstTheirs;
   state.counters["ratio_vs_lua"] = mine / theirs;
   state.counters["ours_ms"] = mine * 1e3;
   state.counters["lua_ms"] = theirs * 1e3;
   ratiosByHost()[std::string(hostName) + " first run"].push_back(firstMine / firstTheirs);
   ratiosByHost()[std::string(hostName) + " best of 7"].push_back(mine / theirs);
   std::printf("%-24s first: ours %8.2f ms  lua %8.2f ms  ratio %.2f   best of 7: ours %8.2f ms  lua %8.2f ms  "
               "ratio %.2f  (result %s)\n",
               label.c_str(), firstMine * 1e3, firstTheirs * 1e3, firstMine / firstTheirs, mine * 1e3, theirs * 1e3,
               mine / theirs, a.c_str());
}

void BM_Script(benchmark::State& state)
{
   runPair<Ours>(state, "memory", kMemory);
}

void BM_ScriptConsole(benchmark::State& state)
{
   runPair<OursConsole>(state, "console", kConsole);
}

// Exactly one pointer is expected to be set; m is used when the other two are null. Kept out of
// line so that a function of this name exists for the profiler to match; inlined into runOne, its
// instructions could not be told from the warm-up.
[[gnu::noinline]] std::string measuredRun(OursConsole* c, Ours* m, Lua* l)
{
   return l ? l->once() : c ? c->once() : m->once();
}

// One side of one program, once after a warm-up: for instruction counts under callgrind.
int runOne(const char* only, const char* side)
{
   const std::string what = only;
   const std::size_t slash = what.find('/');
   // Without a slash the name stays empty and matches no row.
   const std::string host = what.substr(0, slash), name = slash == std::string::npos ? "" : what.substr(slash + 1);
   for (const Program& p : kPrograms) {
      // A host text other than "memory" is taken as the console. The row must also support the
      // host, so memory/stringLib finds nothing, even when the Lua side is asked for.
      if (name != p.name || !(p.hosts & (host == "memory" ? kMemory : kConsole)))
         continue;
      std::string r;
      // Any side other than "lua" selects ours. In each branch the plain once() is the warm-up,
      // and the second run goes through measuredRun.
      if (std::strcmp(side, "lua") == 0) {
         Lua l(p);
         l.once();
         r = measuredRun(nullptr, nullptr, &l);
      } else if (host == "memory") {
         Ours m(p);
         m.once();
         r = measuredRun(nullptr, &m, nullptr);
      } else {
         OursConsole c(p);
         c.once();
         r = measuredRun(&c, nullptr, nullptr);
      }
      std::printf("%s %s: %s\n", only, side, r.c_str());
      return 0;
   }
   std::fprintf(stderr, "no program %s\n", only);
   return 2;
}

} // namespace

// DenseRange includes its upper end, hence the size minus 1. programsOf runs here during static
// initialisation, which works because kPrograms is made of constants and is ready before that.
BENCHMARK(BM_Script)->DenseRange(0, int(programsOf(kMemory).size()) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptConsole)
   ->DenseRange(0, int(programsOf(kConsole).size()) - 1)
   ->Iterations(1)
   ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
   // Checked before the benchmark library starts, so a single measured run carries none of its
   // work.
   if (const char* only = std::getenv("MW_BENCH_ONLY")) {
      const char* side = std::getenv("MW_BENCH_SIDE");
      return runOne(only, side ? side : "ours");
   }
   benchmark::Initialize(&argc, argv);
   if (benchmark::ReportUnrecognizedArguments(argc, argv))
      return 1;
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   // Runs after the benchmarks because they fill the map. A host that was filtered out has no
   // entry and prints nothing, so there is no division by zero.
   for (const auto& [host, ratios] : ratiosByHost()) {
      double logSum = 0, worst = 0;
      for (double r : ratios) {
         // The geometric mean is the exponential of the average logarithm. Ratios 0.5 and 2
         // average to 1.00, where an arithmetic mean would say 1.25 and favour one side.
         logSum += std::log(r);
         worst = std::max(worst, r);
      }
      std::printf("%-20s geometric mean of %zu ratios %.2f, worst %.2f\n", host.c_str(), ratios.size(),
                  std::exp(logSum / double(ratios.size())), worst);
   }
   return 0;
}
