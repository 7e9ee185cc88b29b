#include "console/consoleRegistration.h"

#include "console/console.h"
#include "console/consoleNamespace.h"

namespace {
constinit ConsoleRegistration* gFirst = nullptr;

void addIntArgs(const ConsoleRegistration& r)
{
   if (!r.intArgs)
      return;
   if (Namespace::Entry* e = Con::lookupNamespace(r.className)->lookupLocal(StringTable::insert(r.functionName)))
      e->mIntArgsCallback = r.intArgs;
}
} // namespace

#define MW_REGISTRATION_CTOR(CallbackType, member, kindValue)                                                          \
   ConsoleRegistration::ConsoleRegistration(const char* cls, const char* name, CallbackType cb, const char* use,       \
                                            int minA, int maxA)                                                        \
       : className(cls), functionName(name), usage(use ? use : ""), minArgs(minA), maxArgs(maxA), kind(kindValue)      \
   {                                                                                                                   \
      member = cb;                                                                                                     \
      link();                                                                                                          \
   }

MW_REGISTRATION_CTOR(StringCallback, sc, Kind::String)
MW_REGISTRATION_CTOR(IntCallback, ic, Kind::Int)
MW_REGISTRATION_CTOR(FloatCallback, fc, Kind::Float)
MW_REGISTRATION_CTOR(VoidCallback, vc, Kind::Void)
MW_REGISTRATION_CTOR(BoolCallback, bc, Kind::Bool)

ConsoleRegistration::ConsoleRegistration(const char* cls, const char* name, IntCallback cb, IntArgsCallback numbers,
                                         const char* use, int minA, int maxA)
    : ConsoleRegistration(cls, name, cb, use, minA, maxA)
{
   intArgs = numbers;
}

ConsoleRegistration::ConsoleRegistration(Kind k, const char* cls, const char* name, const char* use)
    : className(cls), functionName(name), usage(use ? use : ""), kind(k)
{
   link();
}

void ConsoleRegistration::link()
{
   next = gFirst;
   gFirst = this;
}

ConsoleRegistration* ConsoleRegistration::first()
{
   return gFirst;
}

void ConsoleRegistration::registerAll()
{
   for (ConsoleRegistration* r = gFirst; r; r = r->next) {
      switch (r->kind) {
      case Kind::String:
         Con::addCommand(r->className, r->functionName, r->sc, r->usage, r->minArgs, r->maxArgs);
         break;
      case Kind::Int:
         Con::addCommand(r->className, r->functionName, r->ic, r->usage, r->minArgs, r->maxArgs);
         addIntArgs(*r);
         break;
      case Kind::Float:
         Con::addCommand(r->className, r->functionName, r->fc, r->usage, r->minArgs, r->maxArgs);
         break;
      case Kind::Void:
         Con::addCommand(r->className, r->functionName, r->vc, r->usage, r->minArgs, r->maxArgs);
         break;
      case Kind::Bool:
         Con::addCommand(r->className, r->functionName, r->bc, r->usage, r->minArgs, r->maxArgs);
         break;
      case Kind::Group:
         Con::markCommandGroup(r->className, r->functionName, r->usage);
         break;
      case Kind::Overload:
         Con::addOverload(r->className, r->functionName, r->usage);
         break;
      }
   }
}
