// Minimal stand-in for the console until the console core lands: printing reaches stdout
// and the output consumers, variables live in a plain map, calls find nothing.
#include "console/console.h"

#include "console/consoleRegistration.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::mutex gPrintLock;
std::vector<Con::ConsumerCallback> gConsumers;
std::map<std::string, std::string> gVariables;
std::string gReturn;
const std::thread::id gMainThread = std::this_thread::get_id();

std::string variableKey(const char* name)
{
   std::string key = name && *name == '$' ? name + 1 : (name ? name : "");
   std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
   return key;
}

} // namespace

namespace Con {

void printFormatted(const char* fmt, va_list args, ConsoleLogLevel level, int)
{
   char line[4096];
   std::vsnprintf(line, sizeof line, fmt, args);
   std::lock_guard lock(gPrintLock);
   for (ConsumerCallback cb : gConsumers)
      cb(level, line);
   std::printf("%s\n", line);
}

#define MW_PRINT_BODY(level, category)           \
   va_list args;                                 \
   va_start(args, fmt);                          \
   printFormatted(fmt, args, level, category);   \
   va_end(args)

void printMessage(const char* fmt, ...) { MW_PRINT_BODY(Normal, General); }
void printWarning(const char* fmt, ...) { MW_PRINT_BODY(Warning, General); }
void printError(const char* fmt, ...) { MW_PRINT_BODY(Error, General); }
void printTypedWarning(int category, const char* fmt, ...) { MW_PRINT_BODY(Warning, category); }
void printTypedError(int category, const char* fmt, ...) { MW_PRINT_BODY(Error, category); }

void addOutputConsumer(ConsumerCallback cb)
{
   std::lock_guard lock(gPrintLock);
   gConsumers.push_back(cb);
}

void removeOutputConsumer(ConsumerCallback cb)
{
   std::lock_guard lock(gPrintLock);
   std::erase(gConsumers, cb);
}

void setVariable(const char* name, const char* value) { gVariables[variableKey(name)] = value ? value : ""; }
void setBoolVariable(const char* name, bool value) { setVariable(name, value ? "1" : "0"); }
void setIntVariable(const char* name, std::int32_t value) { setVariable(name, std::to_string(value).c_str()); }
void setFloatVariable(const char* name, float value)
{
   char buf[64];
   std::snprintf(buf, sizeof buf, "%g", value);
   setVariable(name, buf);
}

const char* getVariable(const char* name)
{
   auto it = gVariables.find(variableKey(name));
   return it == gVariables.end() ? "" : it->second.c_str();
}

bool getBoolVariable(const char* name, bool def)
{
   const char* v = getVariable(name);
   return *v ? (std::atof(v) != 0 || std::string(v) == "true") : def;
}
std::int32_t getIntVariable(const char* name, std::int32_t def)
{
   const char* v = getVariable(name);
   return *v ? std::atoi(v) : def;
}
float getFloatVariable(const char* name, float def)
{
   const char* v = getVariable(name);
   return *v ? float(std::atof(v)) : def;
}

const char* executeArgv(int argc, const char** argv)
{
   if (argc > 0)
      printTypedWarning(Script, "%s: Unknown command.", argv[0]);
   return "";
}

const char* callFunction(const char* name, std::initializer_list<const char*> args)
{
   std::vector<const char*> argv{name};
   argv.insert(argv.end(), args.begin(), args.end());
   return executeArgv(int(argv.size()), argv.data());
}

char* getReturnBuffer(std::size_t size)
{
   gReturn.assign(size, '\0');
   return gReturn.data();
}

const char* returnString(const std::string& s)
{
   char* buf = getReturnBuffer(s.size() + 1);
   std::copy(s.begin(), s.end(), buf);
   return buf;
}

bool isMainThread()
{
   return std::this_thread::get_id() == gMainThread;
}

} // namespace Con

void ConsoleRegistration::registerAll() {}
