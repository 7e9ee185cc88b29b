#pragma once
// The named triggers of a character's animation, tested by a name hash made once, and the seam
// through which tests watch the effects they start: the observer (none by default) hears each
// effect call with its name and argument just before it is made. Main thread only.

#include <cstdint>
#include <functional>

class TSShapeInstance;

namespace PlayerTriggers {

// One fired trigger of the instance with its two text arguments.
struct FiredTrigger {
   const char* first = nullptr;
   const char* second = nullptr;
};

// Whether a trigger whose name hashes to `hash` fired (clearing its bit when asked); the first
// fired one's arguments go to `out`.
bool testTrigger(TSShapeInstance& instance, std::int32_t hash, bool clear, FiredTrigger* out = nullptr);

using EffectObserver = std::function<void(const char* effect, std::int32_t argument)>;
// Installs an observer (empty: none) and hands back the previous one.
EffectObserver setEffectObserver(EffectObserver observer);

} // namespace PlayerTriggers
