/*
 * Chains native script function records into a linked list while their static constructors run,
 * and lends natives per-thread buffers for text results. Each constructor reaches link directly or
 * by delegating, and link pushes the record at the head without allocating. The list holds the
 * records' own addresses, so a record must neither move nor die while the list is walked.
 */
#include "services/consoleRegistration.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {
// Constant initialisation makes this null before any record's constructor runs, so records in
// other source files can link in whatever order their statics are built.
constinit ConsoleRegistration* gFirst = nullptr;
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

namespace Con {

char* getReturnBuffer(std::size_t size)
{
   thread_local std::array<std::string, 8> ring;
   thread_local std::size_t next = 0;
   std::string& buf = ring[next];
   // The index wraps at 8, so a thread's ninth call reuses the first call's string and ends that
   // result's life.
   next = (next + 1) % ring.size();
   // A size of 0 still yields one writable zero byte, an empty text.
   buf.assign(std::max<std::size_t>(size, 1), '\0');
   return buf.data();
}

const char* returnString(const std::string& s)
{
   char* buf = getReturnBuffer(s.size() + 1);
   std::memcpy(buf, s.c_str(), s.size() + 1);
   return buf;
}

} // namespace Con
