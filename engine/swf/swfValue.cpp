/*
 * Makes the script engine's values and converts them to text, numbers and truth values. as_value
 * carries a type tag that selects which member counts, and the conversions switch on it. They take
 * the movie's version because undefined, null and strings convert differently from version 7 on.
 * Text goes through flashStringToNumber, numbers through number_to_string.
 */
#include "swf/swfValue.h"

#include "core/stringFunctions.h"
#include "swf/swfKit.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gameswf {

// Leaves out untouched when it returns false.
bool flashStringToNumber(const char* text, double& out)
{
   if (!text)
      return false;
   char* end = nullptr;
   // Decimal only: strtod would also take "0x1F", "inf" and "nan", which are not.
   const char* p = text;
   while (*p == ' ' || *p == '\t')
      ++p;
   const char* q = p;
   if (*q == '+' || *q == '-')
      ++q;
   const bool decimalStart = std::isdigit(static_cast<unsigned char>(*q)) || (*q == '.' && std::isdigit(static_cast<unsigned char>(q[1])));
   const bool hexPrefix = q[0] == '0' && (q[1] == 'x' || q[1] == 'X');
   if (decimalStart && !hexPrefix) {
      const double v = std::strtod(text, &end);
      // The whole text has to be a number: "12" and "1e3" pass, "12px" does not.
      if (end != text && *end == '\0') {
         out = v;
         return true;
      }
   }
   if (isHexNumberText(text)) {
      out = double(parseHexNumberText(text));
      return true;
   }
   return false;
}

std::string number_to_string(double v)
{
   if (std::isnan(v))
      return "NaN";
   if (std::isinf(v))
      return v > 0 ? "Infinity" : "-Infinity";
   // Whole numbers print without point or exponent. Minus zero would come out as "-0" and is
   // turned into "0".
   if (v == std::floor(v) && std::fabs(v) < 1e15) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.0f", v);
      return std::strcmp(buf, "-0") == 0 ? "0" : buf;
   }
   char buf[40];
   // Fifteen digits hide binary rounding: 0.1 + 0.2 gives "0.3".
   std::snprintf(buf, sizeof buf, "%.15g", v);
   return buf;
}

as_value as_value::from_number(double v)
{
   as_value r;
   r.type = NUMBER;
   r.number = v;
   return r;
}

as_value as_value::from_bool(bool v)
{
   as_value r;
   r.type = BOOLEAN;
   r.boolean = v;
   return r;
}

as_value as_value::from_string(std::string v)
{
   as_value r;
   r.type = STRING;
   r.text = std::move(v);
   return r;
}

as_value as_value::from_object(std::shared_ptr<as_object> o)
{
   as_value r;
   r.type = OBJECT;
   r.object = std::move(o);
   return r;
}

as_value as_value::null_value()
{
   as_value r;
   r.type = NULL_VALUE;
   return r;
}

std::string as_value::to_string(int version) const
{
   switch (type) {
   case UNDEFINED:
      return version >= 7 ? "undefined" : "";
   case NULL_VALUE:
      return "null";
   case BOOLEAN:
      return boolean ? "true" : "false";
   case NUMBER:
      return number_to_string(number);
   case STRING:
      return text;
   case OBJECT:
      return object && object->clip ? "_level0" : "[object Object]";
   case FUNCTION:
      return "[type Function]";
   }
   return {};
}

double as_value::to_number(int version) const
{
   switch (type) {
   case UNDEFINED:
   case NULL_VALUE:
      // Before version 7 a missing value counts as 0, so sums with it still work; from 7 on it
      // makes them NaN.
      return version >= 7 ? std::nan("") : 0.0;
   case BOOLEAN:
      return boolean ? 1.0 : 0.0;
   case NUMBER:
      return number;
   case STRING: {
      double v = 0;
      if (flashStringToNumber(text.c_str(), v))
         return v;
      return std::nan("");
   }
   default:
      return std::nan("");
   }
}

bool as_value::to_bool(int version) const
{
   switch (type) {
   case UNDEFINED:
   case NULL_VALUE:
      return false;
   case BOOLEAN:
      return boolean;
   case NUMBER:
      return number != 0 && !std::isnan(number);
   case STRING:
      // From version 7 on, any text that is not empty is true, even "0". Before that the text must
      // be a nonzero number: "1" is true, while "0" and "true" (NaN) are false.
      if (version >= 7)
         return !text.empty();
      return to_number(version) != 0 && !std::isnan(to_number(version));
   default:
      return true;
   }
}

} // namespace gameswf
