#pragma once
// Registration records for native script functions and methods, below the platform so that
// any layer may declare its script functions. Each record is a static object built before
// main; the console hands them to its namespaces at start-up (Con::registerAll, called by
// Con::init). Argument counts include the function name (argument 0) and, for a method, the
// object (argument 1); a maximum of 0 means no upper bound.
//
//   ConsoleFunction(getBuildChangeList, const char*, 1, 1, "")
//   {
//      return "UNKNOWN";
//   }
//   ConsoleMethod(SimObject, getId, std::int32_t, 2, 2, "")
//   {
//      return object->getId();
//   }
//
// Threads: records link themselves before main; the list is read-only after that. A native's
// text result lives in Con::getReturnBuffer's ring, one per thread.

#include "services/scriptNumbers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

class SimObject;

using StringCallback = const char* (*)(SimObject* obj, int argc, const char** argv);
using IntCallback = std::int32_t (*)(SimObject* obj, int argc, const char** argv);
using FloatCallback = float (*)(SimObject* obj, int argc, const char** argv);
using VoidCallback = void (*)(SimObject* obj, int argc, const char** argv);
using BoolCallback = bool (*)(SimObject* obj, int argc, const char** argv);
// A native's body over whole-number arguments: args[i] is what the text argv[i] reads as with
// ScriptNumbers::textToInt (args[0], the name, is 0). Called instead of the text form when every argument
// is a whole number, so no argument is formatted and parsed again.
using IntArgsCallback = std::int64_t (*)(SimObject* obj, int argc, const std::int64_t* args);

struct ConsoleRegistration {
   enum class Kind : std::uint8_t { String, Int, Float, Void, Bool, Group, Overload };

   const char* className = nullptr; // null: the global namespace
   const char* functionName = nullptr;
   const char* usage = "";
   int minArgs = 0;
   int maxArgs = 0;
   Kind kind = Kind::Void;
   StringCallback sc = nullptr;
   IntCallback ic = nullptr;
   FloatCallback fc = nullptr;
   VoidCallback vc = nullptr;
   BoolCallback bc = nullptr;
   IntArgsCallback intArgs = nullptr; // Int kind only
   ConsoleRegistration* next = nullptr;
   // The most arguments (name and object included) a whole-number native takes.
   static constexpr int kMaxIntArgs = 8;

   ConsoleRegistration(const char* cls, const char* name, StringCallback cb, const char* usage, int minA, int maxA);
   ConsoleRegistration(const char* cls, const char* name, IntCallback cb, const char* usage, int minA, int maxA);
   ConsoleRegistration(const char* cls, const char* name, FloatCallback cb, const char* usage, int minA, int maxA);
   ConsoleRegistration(const char* cls, const char* name, VoidCallback cb, const char* usage, int minA, int maxA);
   ConsoleRegistration(const char* cls, const char* name, BoolCallback cb, const char* usage, int minA, int maxA);
   // An Int native that also takes whole-number arguments as numbers.
   ConsoleRegistration(const char* cls, const char* name, IntCallback cb, IntArgsCallback numbers, const char* usage,
                       int minA, int maxA);
   // A command group (kind Group) or an alternative usage (kind Overload).
   ConsoleRegistration(Kind kind, const char* cls, const char* name, const char* usage);

   // Head of the list of every record, newest first.
   static ConsoleRegistration* first();

private:
   void link();
};

namespace Con {
// Scratch space for a native function's text result; valid until several more calls have
// used it (a small ring per thread).
char* getReturnBuffer(std::size_t size);
// Convenience: a result text made from a std::string.
const char* returnString(const std::string& s);
} // namespace Con

#define MW_CONSOLE_CAT2(a, b) a##b
#define MW_CONSOLE_CAT(a, b) MW_CONSOLE_CAT2(a, b)

// A global script function; the body sees argc and argv.
#define ConsoleFunction(name, returnType, minArgs, maxArgs, usage)                                                     \
   static returnType cf_##name(SimObject*, [[maybe_unused]] int argc, [[maybe_unused]] const char** argv);             \
   static ConsoleRegistration cr_##name(nullptr, #name, &cf_##name, usage, minArgs, maxArgs);                          \
   static returnType cf_##name(SimObject*, [[maybe_unused]] int argc, [[maybe_unused]] const char** argv)

// A script method of className; the body sees object (a className*), argc and argv.
#define ConsoleMethod(className, name, returnType, minArgs, maxArgs, usage)                                            \
   static returnType cm_##className##_##name(className* object, int argc, const char** argv);                          \
   static returnType cm_##className##_##name##_caller(SimObject* obj, int argc, const char** argv)                     \
   {                                                                                                                   \
      return cm_##className##_##name(static_cast<className*>(obj), argc, argv);                                        \
   }                                                                                                                   \
   static ConsoleRegistration cr_##className##_##name(#className, #name, &cm_##className##_##name##_caller, usage,     \
                                                      minArgs, maxArgs);                                               \
   static returnType cm_##className##_##name([[maybe_unused]] className* object, [[maybe_unused]] int argc,            \
                                             [[maybe_unused]] const char** argv)

// A global script function whose arguments are whole numbers (an id, a count); the body sees
// argc and args as in ConsoleMethodIntArgs below.
#define ConsoleFunctionIntArgs(name, returnType, minArgs, maxArgs, usage)                                              \
   static returnType cfi_##name(int argc, const std::int64_t* args);                                                   \
   static returnType cf_##name##_caller(SimObject*, int argc, const char** argv)                                       \
   {                                                                                                                   \
      std::int64_t args[ConsoleRegistration::kMaxIntArgs + 1] = {};                                                    \
      for (int i = 1; i < argc && i <= ConsoleRegistration::kMaxIntArgs; ++i)                                          \
         args[i] = ScriptNumbers::textToInt(argv[i], INT64_MIN, INT64_MAX);                                           \
      return cfi_##name(argc, args);                                                                                   \
   }                                                                                                                   \
   static std::int64_t cf_##name##_numbers(SimObject*, int argc, const std::int64_t* args)                             \
   {                                                                                                                   \
      return std::int64_t(cfi_##name(argc, args));                                                                     \
   }                                                                                                                   \
   static_assert((maxArgs) > 0 && (maxArgs) <= ConsoleRegistration::kMaxIntArgs, "whole-number natives have bounds");  \
   static ConsoleRegistration cr_##name(nullptr, #name, &cf_##name##_caller, &cf_##name##_numbers, usage, minArgs,     \
                                        maxArgs);                                                                      \
   static returnType cfi_##name([[maybe_unused]] int argc, [[maybe_unused]] const std::int64_t* args)

// A script method whose arguments are whole numbers (an index, a count); the body sees object,
// argc and args (args[i] for argv[i]: the text argument read by ScriptNumbers::textToInt). Scripts passing
// numbers reach it without any text. The return type is an integer type.
#define ConsoleMethodIntArgs(className, name, returnType, minArgs, maxArgs, usage)                                     \
   static returnType cmi_##className##_##name(className* object, int argc, const std::int64_t* args);                  \
   static returnType cm_##className##_##name##_caller(SimObject* obj, int argc, const char** argv)                     \
   {                                                                                                                   \
      std::int64_t args[ConsoleRegistration::kMaxIntArgs + 1] = {};                                                    \
      for (int i = 1; i < argc && i <= ConsoleRegistration::kMaxIntArgs; ++i)                                          \
         args[i] = ScriptNumbers::textToInt(argv[i], INT64_MIN, INT64_MAX);                                           \
      return cmi_##className##_##name(static_cast<className*>(obj), argc, args);                                       \
   }                                                                                                                   \
   static std::int64_t cm_##className##_##name##_numbers(SimObject* obj, int argc, const std::int64_t* args)           \
   {                                                                                                                   \
      return std::int64_t(cmi_##className##_##name(static_cast<className*>(obj), argc, args));                         \
   }                                                                                                                   \
   static_assert((maxArgs) > 0 && (maxArgs) <= ConsoleRegistration::kMaxIntArgs, "whole-number natives have bounds");  \
   static ConsoleRegistration cr_##className##_##name(#className, #name, &cm_##className##_##name##_caller,            \
                                                      &cm_##className##_##name##_numbers, usage, minArgs, maxArgs);    \
   static returnType cmi_##className##_##name([[maybe_unused]] className* object, [[maybe_unused]] int argc,           \
                                              [[maybe_unused]] const std::int64_t* args)
