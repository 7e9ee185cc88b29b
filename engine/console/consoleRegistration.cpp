#include "console/consoleRegistration.h"

namespace {
constinit ConsoleRegistration* gFirst = nullptr;
}

#define MW_REGISTRATION_CTOR(CallbackType, member, kindValue)                                            \
   ConsoleRegistration::ConsoleRegistration(const char* cls, const char* name, CallbackType cb,            \
                                            const char* use, int minA, int maxA)                          \
      : className(cls), functionName(name), usage(use ? use : ""), minArgs(minA), maxArgs(maxA),          \
        kind(kindValue)                                                                                    \
   {                                                                                                       \
      member = cb;                                                                                         \
      link();                                                                                              \
   }

MW_REGISTRATION_CTOR(StringCallback, sc, Kind::String)
MW_REGISTRATION_CTOR(IntCallback, ic, Kind::Int)
MW_REGISTRATION_CTOR(FloatCallback, fc, Kind::Float)
MW_REGISTRATION_CTOR(VoidCallback, vc, Kind::Void)
MW_REGISTRATION_CTOR(BoolCallback, bc, Kind::Bool)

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
