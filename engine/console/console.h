#pragma once
// The console: the system's single text channel and the bridge between native code and
// scripts. Printing may happen from any thread; everything else is main-thread only.
// Texts returned by the call and variable functions stay valid until the next console call
// on the main thread; copy them to keep them.

#include <cstdarg>
#include <cstdint>
#include <initializer_list>
#include <string>

class SimObject;

namespace Con {

enum ConsoleLogLevel { Normal = 0, Warning = 1, Error = 2 };
// Categories of console lines: 0 general, 2 the console's own script-call and script-file lines.
enum ConsoleLogCategory { General = 0, Script = 2 };

using ConsumerCallback = void (*)(ConsoleLogLevel level, const char* text);

// Print path. Format strings are always the caller's own; script text goes through "%s".
void printMessage(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void printWarning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void printError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void printTypedWarning(int category, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void printTypedError(int category, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void printFormatted(const char* fmt, va_list args, ConsoleLogLevel level, int category);

void addOutputConsumer(ConsumerCallback cb);
void removeOutputConsumer(ConsumerCallback cb);

// Global script variables; the leading "$" is optional from native code. Names ignore case.
void setVariable(const char* name, const char* value);
void setBoolVariable(const char* name, bool value);
void setIntVariable(const char* name, std::int32_t value);
void setFloatVariable(const char* name, float value);
// The variable's text; "" when undefined.
const char* getVariable(const char* name);
bool getBoolVariable(const char* name, bool def = false);
std::int32_t getIntVariable(const char* name, std::int32_t def = 0);
float getFloatVariable(const char* name, float def = 0.0f);

// Calls a global function by name; argv[0] is the name. "" when it does not exist.
const char* executeArgv(int argc, const char** argv);
// Calls a global function with text arguments: Con::callFunction("onExit").
const char* callFunction(const char* name, std::initializer_list<const char*> args = {});

// Scratch space for a native function's text result; valid until the next call that uses it.
char* getReturnBuffer(std::size_t size);
// Convenience: a result text made from a std::string.
const char* returnString(const std::string& s);

bool isMainThread();

} // namespace Con
