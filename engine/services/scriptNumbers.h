#pragma once
// The one rule for script numbers that become integers, for every script face (functions,
// methods, fields): a number is truncated toward zero and held to the range its receiver
// takes; NaN, which stands for no integer, gives the receiver's fallback. A text is read as
// the integer it starts with (decimal, an optional sign; "12abc" is 12, "" is 0) and held the
// same way, so no text or number reaches an out-of-range conversion. Callers that refuse
// such values rather than hold them ask numberFits first and print their own warning.
//
// Pure functions; any thread.

#include <cstdint>
#include <limits>

namespace ScriptNumbers {

inline constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// True for a finite number inside [lo, hi] (false for NaN and the infinities).
constexpr bool numberFits(double value, double lo = kInt32Min, double hi = kInt32Max)
{
   return value >= lo && value <= hi;
}

// value truncated toward zero and held to [lo, hi]; NaN gives fallback.
std::int64_t numberToInt(double value, std::int64_t lo, std::int64_t hi, std::int64_t fallback = 0);
inline std::int32_t numberToInt32(double value, std::int32_t fallback = 0)
{
   return std::int32_t(numberToInt(value, kInt32Min, kInt32Max, fallback));
}

// The integer a text starts with, held to [lo, hi]; a text without one gives 0.
std::int64_t textToInt(const char* text, std::int64_t lo, std::int64_t hi);
inline std::int32_t textToInt32(const char* text)
{
   return std::int32_t(textToInt(text, kInt32Min, kInt32Max));
}

// A fraction of 0..1 as a byte of 0..255 (value times 255, truncated); NaN gives fallback.
std::uint8_t unitToByte(double value, std::uint8_t fallback = 0);

} // namespace ScriptNumbers
