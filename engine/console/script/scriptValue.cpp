#include "console/script/scriptValue.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <new>

namespace Script {

StrRep* StrRep::make(std::string_view text, std::uint32_t extra)
{
   const std::size_t cap = text.size() + extra;
   auto* r = static_cast<StrRep*>(std::malloc(sizeof(StrRep) + cap));
   if (!r)
      throw std::bad_alloc();
   r->refs = 1;
   r->len = std::uint32_t(text.size());
   r->cap = std::uint32_t(cap);
   if (!text.empty())
      std::memcpy(r->data, text.data(), text.size());
   r->data[text.size()] = 0;
   return r;
}

void StrRep::destroy(StrRep* r)
{
   std::free(r);
}

int formatNumber(double n, char* buf)
{
   if (isPrintedWhole(n)) {
      auto res = std::to_chars(buf, buf + 31, static_cast<long long>(n));
      *res.ptr = 0;
      return int(res.ptr - buf);
   }
   if (std::isnan(n)) {
      std::memcpy(buf, "nan", 4);
      return 3;
   }
   auto res = std::to_chars(buf, buf + 31, n, std::chars_format::general, 6);
   *res.ptr = 0;
   return int(res.ptr - buf);
}

namespace {

constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// printedNumber without text for numbers printed without an exponent, where the rounding to
// six digits is certain: the scaled number is no tie and all the factors are exact, so the
// quotient is the double nearest the printed decimal, as reading the text back gives. Answers
// false when the text path must decide.
bool printedNumberFast(double n, double& out)
{
   const double a = std::fabs(n);
   if (!(a >= 1e-4 && a < 1e6))
      return false;
   // The decimal exponent e (10^e <= a < 10^(e+1)) from the binary one: log10(2) * e2 is
   // within one of it, and one comparison settles which.
   static constexpr double kTenToThe[] = {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
   const int e2 = int(std::bit_cast<std::uint64_t>(a) >> 52) - 1023; // a is normal and positive
   int e = (e2 * 1233) >> 12; // floor(e2 * log10(2)), or one less
   if (a >= kTenToThe[e + 6])
      ++e;
   const int k = 5 - e;
   const double p = a * kPow10[k];
   if (p < 1e5 || p >= 999999.5)
      return false;
   const double whole = double(std::int64_t(p)); // p > 0: truncation is the floor
   if (std::fabs(p - whole - 0.5) < 1e-6)
      return false;
   const double m = double(std::int64_t(p + 0.5));
   const double v = m / kPow10[k];
   out = n < 0 ? -v : v;
   return true;
}

} // namespace

Value printedNumber(double n)
{
   if (isPrintedWhole(n))
      return Value(n);
   if (double fast; printedNumberFast(n, fast))
      return Value(fast);
   char buf[32];
   const int len = formatNumber(n, buf);
   const std::string_view text(buf, std::size_t(len));
   if (!std::isfinite(n))
      return Value(text);
   // "1e+06" reads back as a whole number that prints differently: it stays a text.
   const double back = parseNumber(text);
   if (isPrintedWhole(back) && text.find('e') != std::string_view::npos)
      return Value(text);
   return Value(back);
}

bool printedAsNumber(double n, double& out)
{
   if (isPrintedWhole(n)) {
      out = n;
      return true;
   }
   if (printedNumberFast(n, out))
      return true;
   const Value v = printedNumber(n);
   out = v.toNumber();
   return v.isNumber();
}

double parseNumber(std::string_view t)
{
   std::size_t i = 0;
   while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r'))
      ++i;
   if (i == t.size())
      return 0;
   const char c = t[i];
   if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+'))
      return 0;
   if (c == '+')
      ++i;
   double v = 0;
   auto res = std::from_chars(t.data() + i, t.data() + t.size(), v, std::chars_format::general);
   if (res.ec == std::errc::result_out_of_range) {
      // Keep the sign of an overflowing number.
      return (i < t.size() && t[i] == '-') ? -HUGE_VAL : HUGE_VAL;
   }
   return res.ec == std::errc() ? v : 0.0;
}

bool textToBool(std::string_view t)
{
   if (t.size() == 4 && (t[0] | 32) == 't' && (t[1] | 32) == 'r' && (t[2] | 32) == 'u' && (t[3] | 32) == 'e')
      return true;
   return parseNumber(t) != 0;
}

void Value::append(std::string_view text)
{
   if (text.empty() && mKind == Text)
      return;
   if (mKind == Text && mStr && mStr->refs == 1 && mStr->cap >= mStr->len + text.size()) {
      std::memcpy(mStr->data + mStr->len, text.data(), text.size());
      mStr->len += std::uint32_t(text.size());
      mStr->data[mStr->len] = 0;
      return;
   }
   char buf[32];
   const std::string_view cur = view(buf);
   const std::size_t total = cur.size() + text.size();
   StrRep* r = StrRep::make(cur, std::uint32_t(text.size() + total / 2 + 8));
   if (!text.empty()) // an empty view may have no data at all
      std::memcpy(r->data + r->len, text.data(), text.size());
   r->len = std::uint32_t(total);
   r->data[total] = 0;
   clear();
   mStr = r;
}

} // namespace Script
