#include "services/scriptNumbers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace ScriptNumbers {

std::int64_t numberToInt(double value, std::int64_t lo, std::int64_t hi, std::int64_t fallback)
{
   if (std::isnan(value))
      return fallback;
   if (value <= double(lo))
      return lo;
   if (value >= double(hi))
      return hi;
   // Inside (lo, hi): the conversion is defined.
   return std::clamp(std::int64_t(value), lo, hi);
}

std::int64_t textToInt(const char* text, std::int64_t lo, std::int64_t hi)
{
   if (!text)
      return std::clamp<std::int64_t>(0, lo, hi);
   // strtoll holds what overflows to its own limits (errno aside), unlike atoi.
   const int saved = errno;
   const long long n = std::strtoll(text, nullptr, 10);
   errno = saved;
   return std::clamp<std::int64_t>(n, lo, hi);
}

std::uint8_t unitToByte(double value, std::uint8_t fallback)
{
   if (std::isnan(value))
      return fallback;
   return std::uint8_t(numberToInt(value * 255.0, 0, 255));
}

} // namespace ScriptNumbers
