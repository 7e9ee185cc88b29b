/*
 * Replays the linked registration records into the console's namespaces. Each record's kind
 * selects the callback member to read and the addCommand call that takes it, while groups and
 * overloads are passed on as notes. Int records take a second step, which attaches the
 * whole-number callback to the entry just created.
 */
#include "console/consoleRegistration.h"

#include "console/console.h"
#include "console/consoleNamespace.h"

namespace {

void addIntArgs(const ConsoleRegistration& r)
{
   if (!r.intArgs)
      return;
   // Interning functionName gives the pointer that entries are keyed by. lookupLocal keeps the
   // search out of the parents, so an inherited entry of the same name is left untouched.
   if (Namespace::Entry* e = Con::lookupNamespace(r.className)->lookupLocal(StringTable::insert(r.functionName)))
      e->mIntArgsCallback = r.intArgs;
}

} // namespace

namespace Con {

void registerAll()
{
   for (const ConsoleRegistration* r = ConsoleRegistration::first(); r; r = r->next) {
      switch (r->kind) {
      case ConsoleRegistration::Kind::String:
         addCommand(r->className, r->functionName, r->sc, r->usage, r->minArgs, r->maxArgs);
         break;
      case ConsoleRegistration::Kind::Int:
         addCommand(r->className, r->functionName, r->ic, r->usage, r->minArgs, r->maxArgs);
         addIntArgs(*r);
         break;
      case ConsoleRegistration::Kind::Float:
         addCommand(r->className, r->functionName, r->fc, r->usage, r->minArgs, r->maxArgs);
         break;
      case ConsoleRegistration::Kind::Void:
         addCommand(r->className, r->functionName, r->vc, r->usage, r->minArgs, r->maxArgs);
         break;
      case ConsoleRegistration::Kind::Bool:
         addCommand(r->className, r->functionName, r->bc, r->usage, r->minArgs, r->maxArgs);
         break;
      case ConsoleRegistration::Kind::Group:
         markCommandGroup(r->className, r->functionName, r->usage);
         break;
      case ConsoleRegistration::Kind::Overload:
         addOverload(r->className, r->functionName, r->usage);
         break;
      }
   }
}

} // namespace Con
