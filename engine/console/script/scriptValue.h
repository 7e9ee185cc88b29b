#pragma once
// Script values: a number or a text. Numbers stay numbers until a text is needed; texts are
// reference-counted byte strings shared between copies. Main-thread only (the counts are
// not atomic). An empty text is the value of everything undefined.

#include <cstdint>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace Script {

// Shared text storage; data is always terminated.
struct StrRep {
   std::uint32_t refs;
   std::uint32_t len;
   std::uint32_t cap;
   char data[1];

   static StrRep* make(std::string_view text, std::uint32_t extra = 0);
   static void release(StrRep* r)
   {
      if (--r->refs == 0)
         destroy(r);
   }
   static void destroy(StrRep* r);
};

// The longest text a script can build; a concatenation past it ends the script's run.
constexpr std::size_t kMaxTextLength = std::size_t(64) << 20;

// True for a whole number small enough to print exactly as an integer (|n| < 1e15).
inline bool isPrintedWhole(double n)
{
   return std::fabs(n) < 1e15 && double(std::int64_t(n)) == n;
}

// Text form of a number: integers without a fraction, others like "%g". Returns the length.
int formatNumber(double n, char* buf32);
// Number form of a text: its leading decimal number (blanks skipped), 0 when there is none.
double parseNumber(std::string_view text);
// Truth of a text: "true" in any case or a non-zero number.
bool textToBool(std::string_view text);

class Value {
public:
   enum Kind : std::uint8_t { Text = 0, Number = 1 };

   Value() : mStr(nullptr), mKind(Text) {}
   Value(double n) : mNum(n), mKind(Number) {}
   explicit Value(std::string_view text) : mStr(text.empty() ? nullptr : StrRep::make(text)), mKind(Text) {}
   // Takes over one reference of rep.
   static Value adopt(StrRep* rep)
   {
      Value v;
      v.mStr = rep;
      return v;
   }
   // Adds a reference to rep.
   static Value share(StrRep* rep)
   {
      if (rep)
         ++rep->refs;
      return adopt(rep);
   }
   Value(const Value& o) : mKind(o.mKind)
   {
      if (mKind == Text) {
         mStr = o.mStr;
         if (mStr)
            ++mStr->refs;
      } else
         mNum = o.mNum;
   }
   Value(Value&& o) noexcept : mKind(o.mKind)
   {
      if (mKind == Text) {
         mStr = o.mStr;
         o.mStr = nullptr;
      } else
         mNum = o.mNum;
   }
   Value& operator=(const Value& o)
   {
      if (o.mKind == Number) {
         if (mKind == Text && mStr)
            StrRep::release(mStr);
         mKind = Number;
         mNum = o.mNum;
      } else {
         StrRep* r = o.mStr;
         if (r)
            ++r->refs;
         if (mKind == Text && mStr)
            StrRep::release(mStr);
         mKind = Text;
         mStr = r;
      }
      return *this;
   }
   Value& operator=(Value&& o) noexcept
   {
      if (this != &o) {
         clear();
         mKind = o.mKind;
         if (mKind == Text) {
            mStr = o.mStr;
            o.mStr = nullptr;
         } else
            mNum = o.mNum;
      }
      return *this;
   }
   ~Value() { clear(); }

   void swap(Value& o) noexcept
   {
      std::swap(mKind, o.mKind);
      char tmp[sizeof(double)];
      std::memcpy(tmp, &mNum, sizeof tmp);
      std::memcpy(&mNum, &o.mNum, sizeof tmp);
      std::memcpy(&o.mNum, tmp, sizeof tmp);
   }
   // Inlined always: the interpreter's loop calls these on nearly every instruction.
   [[gnu::always_inline]] void clear()
   {
      if (mKind == Text && mStr) {
         StrRep::release(mStr);
         mStr = nullptr;
      }
      mKind = Text;
      mStr = nullptr;
   }
   [[gnu::always_inline]] void setNumber(double n)
   {
      if (mKind == Text && mStr)
         StrRep::release(mStr);
      mKind = Number;
      mNum = n;
   }

   bool isNumber() const { return mKind == Number; }
   bool isText() const { return mKind == Text; }
   Kind kind() const { return mKind; }
   StrRep* rep() const { return mKind == Text ? mStr : nullptr; }
   // The number of a value that isNumber().
   double number() const { return mNum; }

   double toNumber() const { return mKind == Number ? mNum : (mStr ? parseNumber({mStr->data, mStr->len}) : 0.0); }
   bool toBool() const { return mKind == Number ? mNum != 0 : (mStr && textToBool({mStr->data, mStr->len})); }
   // Text view; numbers are formatted into buf (32 bytes), which must outlive the view.
   std::string_view view(char* buf32) const
   {
      if (mKind == Number)
         return {buf32, std::size_t(formatNumber(mNum, buf32))};
      return mStr ? std::string_view(mStr->data, mStr->len) : std::string_view();
   }
   std::string toString() const
   {
      char buf[32];
      return std::string(view(buf));
   }
   bool isEmptyText() const { return mKind == Text && (!mStr || mStr->len == 0); }

   // Appends text, in place when this value is the only holder of its storage.
   void append(std::string_view text);

private:
   union {
      double mNum;
      StrRep* mStr;
   };
   Kind mKind;
};

// What a number stored where scripts read it back as text (a global, a field) reads back as:
// a whole number itself, any other its printed text's number (a text for "inf" and "nan").
Value printedNumber(double n);
// printedAsNumber for a number that is not printed whole.
bool printedFractionAsNumber(double n, double& out);
// The number printedNumber gives, when it gives one (false: it gives a text).
inline bool printedAsNumber(double n, double& out)
{
   if (isPrintedWhole(n)) {
      out = n;
      return true;
   }
   return printedFractionAsNumber(n, out);
}
// Stores value where scripts read it back as text: numbers that are not whole as printedNumber.
inline void storePrinted(Value& storage, const Value& value)
{
   if (value.isNumber() && !isPrintedWhole(value.number())) [[unlikely]]
      storage = printedNumber(value.number());
   else
      storage = value;
}

} // namespace Script
