#pragma once
// Replaces the console's interpreter and object hooks for one scope and puts the installed
// ones back when it ends, so a test's stand-in hooks never outlive it (the real interpreter
// and Sim hooks are installed once, before main, and other tests of the binary rely on them).

#include "console/console.h"

class ConsoleHookGuard {
public:
   ConsoleHookGuard() : mInterpreter(Con::interpreterHooks()), mObjects(Con::objectHooks()) {}
   ~ConsoleHookGuard() { restore(); }
   // Puts the saved hooks back now (the destructor does it again).
   void restore() const
   {
      Con::setInterpreterHooks(mInterpreter);
      Con::setObjectHooks(mObjects);
   }
   ConsoleHookGuard(const ConsoleHookGuard&) = delete;
   ConsoleHookGuard& operator=(const ConsoleHookGuard&) = delete;

private:
   Con::InterpreterHooks mInterpreter;
   Con::ObjectHooks mObjects;
};
