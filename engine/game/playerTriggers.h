#pragma once
// The seam through which tests watch the effects the named triggers start: the observer (none
// by default) hears each effect call with its name and argument just before it is made.
// Main thread only.

#include <cstdint>
#include <functional>

namespace PlayerTriggers {

using EffectObserver = std::function<void(const char* effect, std::int32_t argument)>;
// Installs an observer (empty: none) and hands back the previous one.
EffectObserver setEffectObserver(EffectObserver observer);

} // namespace PlayerTriggers
