// Script workloads that grow with their data, against Lua 5.4, each side in a fresh process and
// timed on its first run: global arrays and an object's field array filled and read, objects with a field made and
// deleted, a tree of groups walked, 200 objects ticked from the event queue (Lua: a queue of
// its own in time order). Every name, element and object is made anew in the timed
// run; the loop bounds come from a variable ($N, Lua's N). Both sides give the same result,
// else the run fails. Times are processor time (clock(), as Lua's os.clock) of the run alone,
// the best of five fresh processes a side, taken in turn.
//
// The Lua side runs the lua5.4 interpreter; without it the Lua side is skipped and said so.
// MW_FRESH=name:N runs our side of one workload once and prints "ms result" (the child).
#include "console/bind/scriptConsole.h"
#include "console/console.h"
#include "console/script/codeBlock.h"
#include "console/script/scriptVM.h"
#include "console/sim/simBase.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct Workload {
   const char* name;
   const char* setup; // ours, untimed
   const char* body;  // ours, timed (ticking: the result, read after the timed ticks)
   const char* luaSetup;
   const char* lua; // a function body; N is the bound
   bool ticking = false; // ours: N ticks of 32 ms of the simulation's event queue are timed
};

const Workload kWorkloads[] = {
   {"globalArray", "",
    "for (%i = 0; %i < $N; %i++) $arr[%i] = %i * 2; %s = 0; for (%i = 0; %i < $N; %i++) %s = %s + $arr[%i]; "
    "return %s;",
    "", "arr = {} for i = 0, N - 1 do arr[i] = i * 2 end local s = 0 for i = 0, N - 1 do s = s + arr[i] end return s"},
   {"objectsField", "",
    "%s = 0; for (%i = 0; %i < $N; %i++) { %o = new ScriptObject() { hp = %i; }; %s = %s + %o.hp; %o.delete(); } "
    "return %s;",
    "objects = {} nextId = 4099 Obj = {} Obj.__index = Obj",
    "local s = 0 for i = 0, N - 1 do local o = setmetatable({ id = nextId, hp = i }, Obj) objects[nextId] = o "
    "nextId = nextId + 1 s = s + o.hp objects[o.id] = nil end return s"},
   {"groupTree",
    "new SimGroup(TreeRoot); for (%g = 0; %g < 50; %g++) { %grp = new SimGroup(); TreeRoot.add(%grp); "
    "for (%j = 0; %j < 20; %j++) %grp.add(new ScriptObject() { v = %j; }); }",
    "%s = 0; for (%k = 0; %k < $N; %k++) { %n = TreeRoot.getCount(); for (%g = 0; %g < %n; %g++) { "
    "%grp = TreeRoot.getObject(%g); %m = %grp.getCount(); for (%j = 0; %j < %m; %j++) "
    "%s = %s + %grp.getObject(%j).v; } } return %s;",
    "Group = {} Group.__index = Group function Group:getCount() return #self.items end "
    "function Group:getObject(i) return self.items[i + 1] end "
    "root = setmetatable({ items = {} }, Group) for g = 0, 49 do local grp = setmetatable({ items = {} }, Group) "
    "root.items[#root.items + 1] = grp for j = 0, 19 do grp.items[#grp.items + 1] = { v = j } end end",
    "local s = 0 for k = 0, N - 1 do local n = root:getCount() for g = 0, n - 1 do local grp = root:getObject(g) "
    "local m = grp:getCount() for j = 0, m - 1 do s = s + grp:getObject(j).v end end end return s"},
   {"scheduleTick",
    "function Ticker::tick(%this) { %this.t = %this.t + 1; %this.x = %this.x + %this.vx; %this.schedule(32, \"tick\"); } "
    "for (%i = 0; %i < 200; %i++) { %o = new ScriptObject() { class = \"Ticker\"; vx = %i; t = 0; x = 0; }; "
    "$tickers[%i] = %o; %o.schedule(32, \"tick\"); }",
    "%s = 0; for (%i = 0; %i < 200; %i++) %s = %s + $tickers[%i].t + $tickers[%i].x; return %s;",
    "Ticker = {} Ticker.__index = Ticker queue = {} head = 1 tail = 0 now = 0 "
    "function schedule(o, ms) tail = tail + 1 queue[tail] = { time = now + ms, obj = o } end "
    "function Ticker:tick() self.t = self.t + 1 self.x = self.x + self.vx schedule(self, 32) end "
    "tickers = {} for i = 0, 199 do local o = setmetatable({ vx = i, t = 0, x = 0 }, Ticker) tickers[i] = o "
    "schedule(o, 32) end",
    "for k = 1, N do now = now + 32 while head <= tail and queue[head].time <= now do local e = queue[head] "
    "queue[head] = nil head = head + 1 e.obj:tick() end end local s = 0 for i = 0, 199 do "
    "s = s + tickers[i].t + tickers[i].x end return s",
    true},
   {"fieldArray", "",
    "%o = new ScriptObject(); for (%i = 0; %i < $N; %i++) %o.f[%i] = %i * 2; %s = 0; for (%i = 0; %i < $N; %i++) "
    "%s = %s + %o.f[%i]; return %s;",
    "", "local o = { f = {} } for i = 0, N - 1 do o.f[i] = i * 2 end local s = 0 for i = 0, N - 1 do s = s + o.f[i] end "
    "return s"},
};

struct Series {
   int workload;
   long n;
};
const Series kSeries[] = {{0, 10000}, {0, 500000}, {1, 100000}, {2, 1000}, {3, 2000}, {4, 10000}, {4, 500000}};

constexpr int kRounds = 5;

double cpuMs()
{
   return double(std::clock()) * 1e3 / CLOCKS_PER_SEC;
}

// The child: one workload once in this fresh process.
int runChild(const char* request)
{
   const char* colon = std::strchr(request, ':');
   if (!colon)
      return 2;
   const std::string name(request, colon);
   for (const Workload& w : kWorkloads) {
      if (name != w.name)
         continue;
      Con::init();
      Sim::init();
      Con::setBoolVariable("$Con::logBufferEnabled", false);
      Con::evaluate((std::string("$N = ") + std::to_string(std::atol(colon + 1)) + ";").c_str());
      Con::evaluate(w.setup);
      auto* body = new CodeBlock;
      body->incRefCount();
      if (!body->compileToMemory(nullptr, w.body))
         return 3;
      double ms = 0;
      std::string r;
      if (w.ticking) {
         const long ticks = std::atol(colon + 1);
         const double t0 = cpuMs();
         for (long k = 0; k < ticks; ++k)
            Sim::advanceTime(32);
         ms = cpuMs() - t0;
         r = ScriptConsole::vm().execute(*body).toString();
      } else {
         const double t0 = cpuMs();
         r = ScriptConsole::vm().execute(*body).toString();
         ms = cpuMs() - t0;
      }
      std::printf("%.4f %s\n", ms, r.c_str());
      std::fflush(stdout);
      std::_Exit(0); // teardown is not measured and not needed
   }
   return 2;
}

bool runCommand(const std::string& cmd, double& ms, std::string& result)
{
   FILE* p = popen(cmd.c_str(), "r");
   if (!p)
      return false;
   char line[512] = {};
   const bool got = std::fgets(line, sizeof line, p) != nullptr;
   const int rc = pclose(p);
   if (!got || rc != 0)
      return false;
   char res[256] = {};
   if (std::sscanf(line, "%lf %255s", &ms, res) != 2)
      return false;
   result = res;
   return true;
}

std::string selfPath()
{
   char buf[4096];
   const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
   return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

bool haveLua()
{
   static const bool have = std::system("command -v lua5.4 >/dev/null 2>&1") == 0;
   return have;
}

std::string luaFile(const Workload& w)
{
   const std::string path = "/tmp/mw_bench_fresh_" + std::to_string(getpid()) + "_" + w.name + ".lua";
   std::ofstream out(path, std::ios::trunc);
   out << "N = tonumber(arg[1])\n"
       << w.luaSetup << "\n"
       << "local function run() " << w.lua << " end\n"
       << "local t0 = os.clock()\nlocal r = run()\nlocal t = os.clock() - t0\n"
       << "if math.type(r) == 'float' and r == math.floor(r) then r = math.tointeger(r) or r end\n"
       << "io.write(string.format('%.4f %s\\n', t * 1e3, tostring(r)))\n";
   return path;
}

bool sameResult(const std::string& ours, const std::string& lua)
{
   if (ours == lua)
      return true;
   char* endA = nullptr;
   char* endB = nullptr;
   const double a = std::strtod(ours.c_str(), &endA), b = std::strtod(lua.c_str(), &endB);
   if (ours.empty() || lua.empty() || *endA || *endB)
      return false;
   return std::fabs(a - b) <= 5e-6 * std::max(std::fabs(a), std::fabs(b));
}

std::map<std::string, double>& ratios()
{
   static std::map<std::string, double> r;
   return r;
}

void BM_Fresh(benchmark::State& state)
{
   const Series& s = kSeries[state.range(0)];
   const Workload& w = kWorkloads[s.workload];
   const std::string label = std::string(w.name) + "/" + std::to_string(s.n);
   state.SetLabel(label);
   // Fresh processes in turn, the best first run of each side: a busy machine slows both alike.
   double ours = 1e30, theirs = 1e30;
   std::string a, b;
   const std::string ourCommand = "MW_FRESH=" + std::string(w.name) + ":" + std::to_string(s.n) + " '" + selfPath() + "'";
   const bool lua = haveLua();
   const std::string file = lua ? luaFile(w) : std::string();
   bool ran = true;
   for (auto _ : state) {
      for (int round = 0; round < kRounds && ran; ++round) {
         double ms = 0;
         if (!runCommand(ourCommand, ms, a)) {
            state.SkipWithError("our side failed");
            ran = false;
            break;
         }
         ours = std::min(ours, ms);
         if (lua && !runCommand("lua5.4 '" + file + "' " + std::to_string(s.n), ms, b)) {
            state.SkipWithError("Lua side failed");
            ran = false;
            break;
         }
         theirs = std::min(theirs, ms);
      }
   }
   if (lua)
      std::remove(file.c_str());
   if (!ran)
      return;
   state.counters["ours_ms"] = ours;
   if (!lua) {
      std::printf("%-22s ours %9.2f ms  (lua5.4 not installed: Lua side skipped)\n", label.c_str(), ours);
      return;
   }
   if (!sameResult(a, b)) {
      std::fprintf(stderr, "%s: results differ: ours %s, Lua %s\n", label.c_str(), a.c_str(), b.c_str());
      std::exit(1);
   }
   const double ratio = ours / std::max(theirs, 1e-3);
   state.counters["lua_ms"] = theirs;
   state.counters["ratio_vs_lua"] = ratio;
   ratios()[label] = ratio;
   std::printf("%-22s ours %9.2f ms  lua %9.2f ms  ratio %.2f  (result %s)\n", label.c_str(), ours, theirs, ratio,
               a.c_str());
}

} // namespace

BENCHMARK(BM_Fresh)->DenseRange(0, int(std::size(kSeries)) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
   if (const char* request = std::getenv("MW_FRESH"))
      return runChild(request);
   benchmark::Initialize(&argc, argv);
   if (benchmark::ReportUnrecognizedArguments(argc, argv))
      return 1;
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   if (!ratios().empty()) {
      double logSum = 0;
      for (const auto& [label, r] : ratios())
         logSum += std::log(r);
      std::printf("geometric mean of %zu ratios vs Lua %.2f\n", ratios().size(),
                  std::exp(logSum / double(ratios().size())));
   }
   return 0;
}
