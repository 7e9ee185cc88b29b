#pragma once
// The script interpreter wired into the console: one interpreter and one ConsoleHost for the
// program, the console's interpreter hooks (evaluation, script functions run from native
// calls, locals of the innermost frame, the current object, the trace indent, code block
// references), the "cs" parser, the script function "trace", running compiled script files
// and the handlers of console-line and script-call game events.
//
// Lifetimes: the interpreter is made on first use and lives until the program ends. The hooks
// are installed before main runs (install may be repeated). Texts returned here stay valid
// until the next console call. Main thread only.
//
// Failures: bad script text or compiled data prints a console line and gives "" or false;
// nothing of a refused compiled file runs.

#include <cstdint>

class SimObject;
class Stream;

namespace Script {
class ScriptVM;
class ConsoleHost;
} // namespace Script

namespace ScriptConsole {

// The program's interpreter and its host.
Script::ScriptVM& vm();
Script::ConsoleHost& host();

// Installs the console's interpreter hooks and registers the "cs" parser.
void install();

// The object whose method runs innermost (or that Con::execute made current); null outside
// methods.
SimObject* thisObject();

// Reads a compiled script from stream (starting with its version word) under scriptName
// and runs it. False, with an error line, when the stream holds no compiled script of this
// version or its data is refused.
bool execCompiled(const char* scriptName, Stream& stream, bool noCalls = false);
// The same for a loose compiled file (e.g. "main.cs.dso"); the script is named after the file
// without its ".dso". False, with an error line, when the file cannot be opened.
bool execCompiledFile(const char* path, bool noCalls = false);

// Console-line game event: hands the line to the script function "eval" through the
// simulation queue (root group, current time), so it runs on the next simulation step.
void postConsoleLine(const char* text);
// Script-call game event: evaluates the text unchanged (never as a format); the result is
// dropped.
void runScriptCall(const char* text);

} // namespace ScriptConsole
