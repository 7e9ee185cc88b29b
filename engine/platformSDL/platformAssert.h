#pragma once
// Programmer-mistake checks. On in every build (CI included): a failed check prints the
// message with file and line and aborts. Bad data never goes through here; it is reported
// on the console and answered with a default.

namespace PlatformAssert {
// Prints "Fatal: (file @ line) message" to stderr and aborts. Never returns.
[[noreturn]] void fail(const char* file, int line, const char* message);
// True while a failure is being reported (the event dispatch skips events then).
bool processingAssert();
}

#define AssertFatal(cond, message)                                   \
   do {                                                              \
      if (!(cond)) PlatformAssert::fail(__FILE__, __LINE__, message); \
   } while (0)
