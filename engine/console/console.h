#pragma once
// The console: the system's single text channel and the bridge between native code and
// scripts.
//
// Threads: printing may happen from any thread. Prints are serialised by one lock; the
// backlog and "console.log" are written under it at once. Output consumers registered as
// main-thread-only (the default) see lines printed on other threads later, on the main
// thread, at its next print or Con::flushPending(). Everything else is main-thread only;
// Con::executeArgv called on another thread is handed to the main thread (see
// ObjectHooks::crossThreadCall).
//
// Lifetimes: texts returned by the call and variable functions stay valid until the next
// console call on the main thread; copy them to keep them.
//
// Failures: bad input prints a console line and gives "" (or false); nothing here throws.
//
// The interpreter and the object layer plug in through InterpreterHooks and ObjectHooks;
// until they do, script functions, evaluation and method calls do nothing and give "".

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/consoleRegistration.h"

class SimObject;
class Namespace;
class CodeBlock;
class ConsoleBaseType;
struct EnumTable;

namespace Con {

enum ConsoleLogLevel { Normal = 0, Warning = 1, Error = 2 };
// Categories of console lines: 0 general, 2 the console's own script-call and script-file lines.
enum ConsoleLogCategory { General = 0, Script = 2 };

using ConsumerCallback = void (*)(ConsoleLogLevel level, const char* text);

// Which threads an output consumer may be called on.
enum class ConsumerThreads : std::uint8_t {
   MainOnly, // lines printed elsewhere are queued and handed over on the main thread
   Any,      // called on the printing thread, under the print lock
};

} // namespace Con

// One line of the backlog; the text has no line end.
struct ConsoleLogLine {
   Con::ConsoleLogLevel mLevel;
   int mCategory;
   const char* mString;
};

namespace Con {

// Hooks the script interpreter installs. Any may be null.
struct InterpreterHooks {
   // Runs a script function entry with its arguments (argv[0] the function name).
   const char* (*runScriptFunction)(const Namespace* ns, CodeBlock* code, std::uint32_t offset, int argc,
                                    const char** argv, SimObject* thisObj) = nullptr;
   // Compiles and runs script text under a file name (null: none); gives the result.
   const char* (*evaluate)(const char* text, const char* fileName) = nullptr;
   // Drops the argument frame the interpreter pushed for a call that found nothing.
   void (*dropArgumentFrame)() = nullptr;
   // Script frames to indent prints by while tracing; 0 when the trace is off.
   int (*traceDepth)() = nullptr;
   // Makes obj the current object for a method call; gives the previous one.
   SimObject* (*swapThisObject)(SimObject* obj) = nullptr;
   // Name of the script file being executed, or null.
   const char* (*currentScriptName)() = nullptr;
   // Locals of the innermost running frame.
   const char* (*getLocalVariable)(const char* name) = nullptr;
   void (*setLocalVariable)(const char* name, const char* value) = nullptr;
   // Whether a script function runs at any depth, and a local of the innermost one.
   bool (*inFunction)() = nullptr;
   void (*setFunctionLocal)(const char* name, const char* value) = nullptr;
   // Reference counting of code blocks held by script function entries.
   void (*retainCode)(CodeBlock* code) = nullptr;
   void (*releaseCode)(CodeBlock* code) = nullptr;
};
void setInterpreterHooks(const InterpreterHooks& hooks);
const InterpreterHooks& interpreterHooks();

// Hooks the object layer installs. Any may be null.
struct ObjectHooks {
   // The object's namespace (null when it has none) and id.
   Namespace* (*getNamespace)(SimObject* obj) = nullptr;
   std::uint32_t (*getId)(SimObject* obj) = nullptr;
   // Runs a call on the main thread for another thread and waits for its result: a global
   // function when obj is null, else a method of obj (argv[1] is a free slot).
   const char* (*crossThreadCall)(SimObject* obj, int argc, const char** argv) = nullptr;
   // The text of field of the object named objectName (by name, id or path); null when the
   // object or the field is missing.
   const char* (*getObjectField)(const char* objectName, const char* field) = nullptr;
   // Field and method names of an object (by name or id) for tab completion, with its id;
   // false when there is no such object.
   bool (*getObjectMembers)(const char* objectName, std::vector<std::string>& names, std::uint32_t& objectId) = nullptr;
   // Builds the class registry; run by Con::init after the console types.
   void (*initClassRegistry)() = nullptr;
};
void setObjectHooks(const ObjectHooks& hooks);
const ObjectHooks& objectHooks();

// Start-up and shutdown. shutdown drops every namespace entry (releasing the code blocks of
// script functions) and every global variable; init is safe to call again after it.
void init();
void shutdown();
bool isActive();
// True on the thread that ran init (before init: the thread that started the program).
bool isMainThread();

// Print path. Format strings are always the caller's own; script text goes through "%s".
void printMessage(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void printWarning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void printError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void printTypedWarning(int category, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void printTypedError(int category, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void printFormatted(const char* fmt, va_list args, ConsoleLogLevel level, int category)
    __attribute__((format(printf, 1, 0)));

void addOutputConsumer(ConsumerCallback cb, ConsumerThreads threads = ConsumerThreads::MainOnly);
void removeOutputConsumer(ConsumerCallback cb);
// Hands lines printed on other threads to the main-thread-only consumers. Main thread; does
// nothing elsewhere.
void flushPending();

// Log file "console.log": low two bits 0 off, 1 append per line, 2 kept open; 4 writes the
// backlog before the first line. Script function "setLogMode".
void setLogMode(int mode);
int getLogMode();
// The backlog keeps the newest lines, at most this many, so a long run's memory stays flat.
inline constexpr std::uint32_t kBacklogLineLimit = 10000;
// Hands out the backlog and stops it from growing until unlockLogBacklog.
void lockLogBacklog(const ConsoleLogLine*& lines, std::uint32_t& count);
void unlockLogBacklog();
// Empties the backlog unless it is locked.
void clearLogBacklog();

// Script text. Both give "" while no interpreter is installed.
const char* evaluate(const char* text, bool echo = false, const char* fileName = nullptr);
const char* evaluateFormatted(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Calls a global function by name; argv[0] is the name. "" when it does not exist.
const char* executeArgv(int argc, const char** argv);
// Calls a global function with text arguments: Con::callFunction("onExit").
const char* callFunction(const char* name, std::initializer_list<const char*> args = {});
// Calls a method of obj; argv[0] is the method name, argv[1] a free slot (the object's id
// is passed there). "" when the object has no such method.
const char* execute(SimObject* obj, int argc, const char** argv);
const char* callMethod(SimObject* obj, const char* method, std::initializer_list<const char*> args = {});

// Global script variables; the leading "$" is optional from native code. Names ignore case.
void setVariable(const char* name, const char* value);
void setBoolVariable(const char* name, bool value);
void setIntVariable(const char* name, std::int32_t value);
void setFloatVariable(const char* name, float value);
// The variable's text; "" when undefined. "obj.field" names read an object's field.
const char* getVariable(const char* name);
bool getBoolVariable(const char* name, bool def = false);
std::int32_t getIntVariable(const char* name, std::int32_t def = 0);
float getFloatVariable(const char* name, float def = 0.0f);
// Locals of the running script; "" (and nothing set) while no script runs.
void setLocalVariable(const char* name, const char* value);
const char* getLocalVariable(const char* name);
// True while a script function runs (not just a file's or a text's top level).
bool inScriptFunction();
// Sets a local of the innermost running script function; false (nothing set) when none runs.
bool setFunctionLocalVariable(const char* name, const char* value);
// Binds a native variable; false for an unknown type id or a null address.
bool bindVariable(const char* name, std::int32_t typeId, void* address);
// Removes a global variable; true when it existed.
bool removeVariable(const char* name);

// Registration of native commands (nsName null: the global namespace).
void addCommand(const char* nsName, const char* name, StringCallback cb, const char* usage, int minArgs, int maxArgs);
void addCommand(const char* nsName, const char* name, IntCallback cb, const char* usage, int minArgs, int maxArgs);
void addCommand(const char* nsName, const char* name, FloatCallback cb, const char* usage, int minArgs, int maxArgs);
void addCommand(const char* nsName, const char* name, VoidCallback cb, const char* usage, int minArgs, int maxArgs);
void addCommand(const char* nsName, const char* name, BoolCallback cb, const char* usage, int minArgs, int maxArgs);
void markCommandGroup(const char* nsName, const char* name, const char* usage);
void addOverload(const char* nsName, const char* name, const char* usage);

// The namespace of that name, created when missing; null or "" gives the global one.
Namespace* lookupNamespace(const char* name);
// Class linkage: false with an error line on a conflict.
bool linkNamespaces(Namespace* parent, Namespace* child);
bool unlinkNamespaces(Namespace* parent, Namespace* child);
bool linkNamespacesByName(const char* parent, const char* child);
bool unlinkNamespacesByName(const char* parent, const char* child);

// Native value at base + index * type size to and from texts through a console type. An
// unknown type id prints an error and changes nothing (get gives "").
void setTypedData(std::int32_t typeId, void* base, std::uint32_t index, int argc, const char** argv,
                  const EnumTable* tbl = nullptr, std::uint32_t flag = 0);
const char* getTypedData(std::int32_t typeId, const void* base, std::uint32_t index, const EnumTable* tbl = nullptr,
                         std::uint32_t flag = 0);

// Expands a path relative to the running script ("./", "../", "~/", ":"). False (dest
// untouched or "") when ".." climbs above a script without folder or the result does not fit.
bool expandScriptPath(char* dest, std::size_t size, const char* src);
// Removes colour and other control bytes (keeps 8, 9, 10, 13) and bytes above 127, in place.
void stripColorChars(char* text);
// Completes the name before the cursor in line (capacity bytes, at most 4096); gives the
// new cursor position, the old one when nothing matches. Repeating on the produced line
// moves to the next (forward) or previous candidate.
int tabComplete(char* line, int cursorPos, int capacity, bool forward);

// getReturnBuffer and returnString, the natives' result space, sit with the registration
// records (services/consoleRegistration.h).

// The platform's text-to-bool rule: "true" in any case, or a non-zero number.
bool readBool(const char* text);
// Wildcard match ("*" any run, "?" one character), ignoring case.
bool matchPattern(const char* pattern, const char* text);

} // namespace Con
