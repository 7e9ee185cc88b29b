/*
 * Connects the console to one lazily made script interpreter. At static initialisation the
 * installer hands the console a table of plain functions, so console calls such as evaluation or
 * local variable access arrive here and are passed on to the interpreter. Values coming back are
 * copied into the console's return space, because the interpreter's own text may not outlive the
 * call. Compiled scripts and console lines enter through the public functions, the first run at
 * once and the second queued as simulation events.
 */
#include "console/bind/scriptConsole.h"

#include "console/bind/consoleHost.h"
#include "console/bind/simConsoleEvents.h"
#include "console/console.h"
#include "console/consoleNamespace.h"
#include "console/script/codeBlock.h"
#include "console/script/parser.h"
#include "console/script/scriptVM.h"
#include "console/sim/simBase.h"
#include "core/fileStream.h"

#include <cstring>
#include <string>
#include <vector>

using Script::Value;

namespace {

SimObject* gThisObject = nullptr; // made current by Con::execute for a native method

Script::ConsoleHost& theHost()
{
   static Script::ConsoleHost* sHost = new Script::ConsoleHost; // lives until the program ends
   return *sHost;
}

Script::ScriptVM& theVm()
{
   static Script::ScriptVM* sVm = new Script::ScriptVM(theHost());
   return *sVm;
}

// The text may lie in buf, which ends with this function, so it is copied into the return buffer.
// One extra byte holds the terminator: "abc" takes 4 bytes. An empty view may have a null data
// pointer, which memcpy must not be given.
const char* result(const Value& v)
{
   char buf[32];
   const std::string_view text = v.view(buf);
   char* out = Con::getReturnBuffer(text.size() + 1);
   if (!text.empty())
      std::memcpy(out, text.data(), text.size());
   out[text.size()] = '\0';
   return out;
}

const char* hookRunScriptFunction(const Namespace*, CodeBlock* code, std::uint32_t offset, int argc,
                                  const char** argv, SimObject* thisObj)
{
   // A null block or an offset with no function behind it gives "" instead of a call.
   const Script::ScriptFunctionDef* fn = code ? code->functionAt(offset) : nullptr;
   if (!fn || argc < 1)
      return "";
   // argv[0] is the function name and is not passed on: argc 3 becomes two arguments. A null text
   // becomes an empty string.
   std::vector<Value> args;
   args.reserve(std::size_t(argc - 1));
   for (int i = 1; i < argc; ++i)
      args.emplace_back(std::string_view(argv[i] ? argv[i] : ""));
   return result(theVm().callScript(*fn, argc - 1, args.data(), Script::ObjectRef{thisObj}));
}

const char* hookEvaluate(const char* text, const char* fileName)
{
   // The reference keeps the block alive while it runs. The result is held in a string of its own,
   // then copied into the return space before both locals go.
   const CodeBlockRef block = CodeBlockRef::make();
   const std::string r = block->compileExec(fileName, text ? text : "", false, theVm());
   return Con::returnString(r);
}

void hookDropArgumentFrame()
{
   // Arguments of native calls into the console live in the caller's own array and the
   // interpreter's stack is balanced by the call instruction itself: nothing is pending.
}

int hookTraceDepth()
{
   // The print path indents each main-thread line by three spaces per level, so 0 while tracing is
   // off leaves lines at the margin.
   return theVm().isTracing() ? int(theVm().frameCount()) : 0;
}

SimObject* hookSwapThisObject(SimObject* obj)
{
   // Con::execute passes the returned object back in after its call, so nested native methods each
   // restore the object of their caller.
   SimObject* previous = gThisObject;
   gThisObject = obj;
   return previous;
}

const char* hookCurrentScriptName()
{
   return theVm().currentFileName();
}

std::string_view localName(const char* name)
{
   // "%count" and "count" name the same local. An empty name is fine, since its first character is
   // the terminator.
   return name[0] == '%' ? std::string_view(name + 1) : std::string_view(name);
}

const char* hookGetLocalVariable(const char* name)
{
   return result(theVm().getLocalVariable(localName(name)));
}

void hookSetLocalVariable(const char* name, const char* value)
{
   theVm().setLocalVariable(localName(name), Value(std::string_view(value)));
}

bool hookInFunction()
{
   return theVm().inFunction();
}

void hookSetFunctionLocal(const char* name, const char* value)
{
   theVm().setFunctionLocal(localName(name), Value(std::string_view(value)));
}

void hookRetainCode(CodeBlock* code)
{
   code->incRefCount();
}

void hookReleaseCode(CodeBlock* code)
{
   code->decRefCount();
}

struct Installer {
   Installer() { ScriptConsole::install(); }
} gInstaller;

} // namespace

namespace ScriptConsole {

Script::ScriptVM& vm()
{
   return theVm();
}

Script::ConsoleHost& host()
{
   return theHost();
}

void install()
{
   // The table is filled from scratch and replaces the installed one as a whole, so a new hook
   // must be assigned here as well or it will not reach this interpreter.
   Con::InterpreterHooks hooks;
   hooks.runScriptFunction = &hookRunScriptFunction;
   hooks.evaluate = &hookEvaluate;
   hooks.dropArgumentFrame = &hookDropArgumentFrame;
   hooks.traceDepth = &hookTraceDepth;
   hooks.swapThisObject = &hookSwapThisObject;
   hooks.currentScriptName = &hookCurrentScriptName;
   hooks.getLocalVariable = &hookGetLocalVariable;
   hooks.setLocalVariable = &hookSetLocalVariable;
   hooks.inFunction = &hookInFunction;
   hooks.setFunctionLocal = &hookSetFunctionLocal;
   hooks.retainCode = &hookRetainCode;
   hooks.releaseCode = &hookReleaseCode;
   Con::setInterpreterHooks(hooks);
   Script::registerParser("cs", &Script::parseScript, true);
}

SimObject* thisObject()
{
   // The interpreter's own current object comes first. The one set by Con::execute counts only
   // when the interpreter reports none.
   if (SimObject* obj = static_cast<SimObject*>(theVm().currentObject().ptr))
      return obj;
   return gThisObject;
}

bool execCompiled(const char* scriptName, Stream& stream, bool noCalls)
{
   const char* name = scriptName ? scriptName : "";
   // Starts at 0 so the error message below has a defined value to print even when the read stores
   // nothing.
   std::uint32_t version = 0;
   if (!stream.read(&version) || version != CodeBlock::kVersion) {
      Con::printTypedError(Con::Script, "%s: not a compiled script of version %u (found %u).", name,
                           unsigned(CodeBlock::kVersion), unsigned(version));
      return false;
   }
   const CodeBlockRef block = CodeBlockRef::make();
   // The whole block is read before any of it is executed, so data refused halfway has had no
   // effect on the script state.
   const bool ok = block->read(name, stream);
   if (ok)
      theVm().execute(*block, noCalls);
   return ok;
}

bool execCompiledFile(const char* path, bool noCalls)
{
   FileStream stream;
   if (!path || !stream.open(path, File::Read)) {
      Con::printTypedError(Con::Script, "Unable to open compiled script %s.", path ? path : "");
      return false;
   }
   std::string name = path;
   // "main.cs.dso" becomes "main.cs". A path that is just ".dso" keeps its name, since cutting it
   // would leave nothing.
   if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dso") == 0)
      name.resize(name.size() - 4);
   return execCompiled(name.c_str(), stream, noCalls);
}

void postConsoleLine(const char* text)
{
   SimGroup* root = Sim::getRootGroup();
   if (!root) {
      Con::printError("Console line dropped: the simulation is not running.");
      return;
   }
   const char* argv[] = {"eval", text ? text : ""};
   // The event copies the texts, so argv may end with this function. With false the call goes to a
   // global function, and the root group only serves as the object the queue needs.
   Sim::postEvent(root, std::make_unique<SimConsoleEvent>(2, argv, false), Sim::getCurrentTime());
}

void runScriptCall(const char* text)
{
   // Runs at once on the calling thread, unlike postConsoleLine, which waits for the queue.
   Con::evaluate(text ? text : "", false, nullptr);
}

} // namespace ScriptConsole

ConsoleFunction(trace, void, 2, 2, "trace(bool) - prints every script function call and return.")
{
   const bool on = Con::readBool(argv[1]);
   theVm().setTrace(on);
   Con::printMessage("Console trace is %s", on ? "on." : "off.");
}
