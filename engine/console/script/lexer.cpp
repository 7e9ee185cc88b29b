/*
 * Turns script text into tokens, one per call of next(). Each call first skips blanks and
 * comments, then looks at up to three characters to choose between a name or keyword, a number, a
 * quoted text, a variable and an operator. The helpers share mPos and leave it just past what they
 * consumed, so the next call carries on from there. Only the skipping step counts lines in mLine,
 * which works because no token takes in a newline. Bad input comes back as an Error token, and
 * lexing can go on after it.
 */
#include "console/script/lexer.h"

#include "console/script/stringEscape.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <cstdlib>

namespace Script {
namespace {

// The cast is needed because the <cctype> functions are undefined for negative values, which a
// signed char holds for bytes from 0x80 up.
bool isNameStart(char c) { return std::isalpha((unsigned char)c) || c == '_'; }
bool isNameChar(char c) { return std::isalnum((unsigned char)c) || c == '_'; }

struct Keyword {
   const char* text;
   Tok tok;
};
constexpr Keyword kKeywords[] = {
   {"function", Tok::KwFunction}, {"package", Tok::KwPackage}, {"return", Tok::KwReturn},
   {"if", Tok::KwIf},             {"else", Tok::KwElse},       {"while", Tok::KwWhile},
   {"for", Tok::KwFor},           {"switch", Tok::KwSwitch},   {"case", Tok::KwCase},
   {"default", Tok::KwDefault},   {"break", Tok::KwBreak},     {"continue", Tok::KwContinue},
   {"new", Tok::KwNew},           {"datablock", Tok::KwDatablock}, {"true", Tok::KwTrue},
   {"false", Tok::KwFalse},       {"SPC", Tok::KwSpc},         {"TAB", Tok::KwTab},
   {"NL", Tok::KwNl},
};

bool equalsNoCase(std::string_view a, const char* b)
{
   std::size_t i = 0;
   for (; i < a.size(); ++i)
      if (!b[i] || std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i]))
         return false;
   // A keyword longer than the name must not match: for "ne" against "new" the loop accepts both
   // letters, but b[2] is still 'w'.
   return b[i] == 0;
}

} // namespace

const char* tokenName(Tok t)
{
   static const char* const names[] = {
      "end of file", "error", "name", "local variable", "global variable", "number", "string",
      "tagged string", "'function'", "'package'", "'return'", "'if'", "'else'", "'while'", "'for'",
      "'switch'", "'switch$'", "'case'", "'default'", "'break'", "'continue'", "'new'", "'datablock'",
      "'true'", "'false'", "'SPC'", "'TAB'", "'NL'", "'('", "')'", "'{'", "'}'", "'['", "']'", "','",
      "';'", "':'", "'::'", "'.'", "'?'", "'+'", "'-'", "'*'", "'/'", "'%'", "'++'", "'--'", "'='",
      "'+='", "'-='", "'*='", "'/='", "'%='", "'&='", "'|='", "'^='", "'<<='", "'>>='", "'=='", "'!='",
      "'<'", "'<='", "'>'", "'>='", "'$='", "'!$='", "'&&'", "'||'", "'!'", "'~'", "'&'", "'|'", "'^'",
      "'<<'", "'>>'", "'@'",
   };
   // The assert catches a missing or extra entry but not two swapped ones, so the names must be
   // kept in the order of Tok. Tok::Count itself is no valid argument, as it would index past the
   // end.
   static_assert(std::size(names) == std::size_t(Tok::Count));
   return names[std::size_t(t)];
}

void Lexer::skipSpaceAndComments(Token& err)
{
   while (mPos < mSrc.size()) {
      const char c = mSrc[mPos];
      if (c == '\n') {
         ++mLine;
         ++mPos;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
         ++mPos;
      } else if (c == '/' && mPos + 1 < mSrc.size() && mSrc[mPos + 1] == '/') {
         while (mPos < mSrc.size() && mSrc[mPos] != '\n')
            ++mPos;
      } else if (c == '/' && mPos + 1 < mSrc.size() && mSrc[mPos + 1] == '*') {
         // The error is reported where the comment opened, not at the end of the text where the
         // search gave up.
         const int startLine = mLine;
         mPos += 2;
         while (mPos + 1 < mSrc.size() && !(mSrc[mPos] == '*' && mSrc[mPos + 1] == '/')) {
            if (mSrc[mPos] == '\n')
               ++mLine;
            ++mPos;
         }
         if (mPos + 1 >= mSrc.size()) {
            // Moving to the end makes the following call return End instead of lexing the
            // comment's contents.
            mPos = mSrc.size();
            err.kind = Tok::Error;
            err.line = startLine;
            err.text = "unterminated comment";
            return;
         }
         mPos += 2;
      } else {
         return;
      }
   }
}

// A "::" is taken in only when a name character follows it, so "a::b" is one name, while "a::"
// stops after "a" and leaves the "::" to become its own token.
std::string_view Lexer::lexName(bool allowColons)
{
   const std::size_t start = mPos;
   while (mPos < mSrc.size()) {
      if (isNameChar(mSrc[mPos]))
         ++mPos;
      else if (allowColons && mSrc[mPos] == ':' && mPos + 2 < mSrc.size() + 0 && mSrc[mPos + 1] == ':' &&
               isNameChar(mSrc[mPos + 2]))
         mPos += 2;
      else
         break;
   }
   return mSrc.substr(start, mPos - start);
}

Token Lexer::lexNumber()
{
   Token t;
   t.kind = Tok::Number;
   t.line = mLine;
   const std::size_t start = mPos;
   if (mSrc[mPos] == '0' && mPos + 1 < mSrc.size() && (mSrc[mPos + 1] == 'x' || mSrc[mPos + 1] == 'X')) {
      mPos += 2;
      const std::size_t digits = mPos;
      while (mPos < mSrc.size() && std::isxdigit((unsigned char)mSrc[mPos]))
         ++mPos;
      if (mPos == digits) {
         t.kind = Tok::Error;
         t.text = "bad hexadecimal number";
         return t;
      }
      std::uint64_t v = 0;
      for (std::size_t i = digits; i < mPos; ++i) {
         const char c = char(std::tolower((unsigned char)mSrc[i]));
         // Lower-case letters sort after the digits, so 'f' becomes 'f' - 'a' + 10 = 15. Masking
         // at each step drops higher bits: 0x1ffffffff ends as 4294967295.
         v = (v << 4) | std::uint64_t(c <= '9' ? c - '0' : c - 'a' + 10);
         v &= 0xffffffffull; // hex literals are 32-bit patterns
      }
      t.number = double(std::uint32_t(v));
      t.isInteger = true;
      return t;
   }
   bool isInt = true;
   while (mPos < mSrc.size() && std::isdigit((unsigned char)mSrc[mPos]))
      ++mPos;
   // The dot belongs to the number only if a digit follows, so "5.x" gives 5 and leaves the dot
   // for a Dot token. A text such as ".5" also gets here, with no digits consumed yet.
   if (mPos + 1 < mSrc.size() && mSrc[mPos] == '.' && std::isdigit((unsigned char)mSrc[mPos + 1])) {
      isInt = false;
      ++mPos;
      while (mPos < mSrc.size() && std::isdigit((unsigned char)mSrc[mPos]))
         ++mPos;
   } else if (mPos < mSrc.size() && mSrc[mPos] == '.' && start == mPos) {
      // ".5" handled by the caller only when a digit follows
   }
   if (mPos < mSrc.size() && (mSrc[mPos] == 'e' || mSrc[mPos] == 'E')) {
      // The exponent is tried with a separate position and accepted only once a digit is seen:
      // "1e3" is one number, but "1e+" gives 1 and leaves "e+" to be lexed next.
      std::size_t p = mPos + 1;
      if (p < mSrc.size() && (mSrc[p] == '+' || mSrc[p] == '-'))
         ++p;
      if (p < mSrc.size() && std::isdigit((unsigned char)mSrc[p])) {
         isInt = false;
         mPos = p;
         while (mPos < mSrc.size() && std::isdigit((unsigned char)mSrc[mPos]))
            ++mPos;
      }
   }
   // strtod needs a terminating null, which a view into the source does not have.
   const std::string text(mSrc.substr(start, mPos - start));
   t.number = std::strtod(text.c_str(), nullptr);
   t.isInteger = isInt;
   return t;
}

Token Lexer::lexQuoted(char quote)
{
   Token t;
   t.kind = quote == '"' ? Tok::String : Tok::Tagged;
   t.line = mLine;
   const std::size_t start = ++mPos;
   while (mPos < mSrc.size() && mSrc[mPos] != quote) {
      if (mSrc[mPos] == '\n')
         break;
      // Stepping over the escaped character keeps \" from ending the text. A backslash before a
      // newline gets no such treatment, so the newline still ends the search.
      if (mSrc[mPos] == '\\' && mPos + 1 < mSrc.size() && mSrc[mPos + 1] != '\n')
         ++mPos;
      ++mPos;
   }
   // After a newline mPos stays on it, so the next call counts that line and resumes at the start
   // of the following one.
   if (mPos >= mSrc.size() || mSrc[mPos] != quote) {
      t.kind = Tok::Error;
      t.text = "unterminated string";
      return t;
   }
   t.text = Con::collapseEscape(mSrc.substr(start, mPos - start));
   ++mPos;
   return t;
}

Token Lexer::next()
{
   Token t;
   skipSpaceAndComments(t);
   if (t.kind == Tok::Error)
      return t;
   t.line = mLine;
   if (mPos >= mSrc.size()) {
      t.kind = Tok::End;
      return t;
   }
   const char c = mSrc[mPos];
   const char n1 = mPos + 1 < mSrc.size() ? mSrc[mPos + 1] : 0;
   const char n2 = mPos + 2 < mSrc.size() ? mSrc[mPos + 2] : 0;

   if (isNameStart(c)) {
      const std::string_view name = lexName(true);
      t.kind = Tok::Ident;
      // A name with "::" is never a keyword, so "new::x" stays an Ident. Keywords match in any
      // case: "WHILE" becomes KwWhile, though the token's text keeps the spelling used.
      if (name.find(':') == std::string_view::npos) {
         for (const Keyword& k : kKeywords)
            if (equalsNoCase(name, k.text)) {
               t.kind = k.tok;
               break;
            }
         if (t.kind == Tok::KwSwitch && mPos < mSrc.size() && mSrc[mPos] == '$') {
            ++mPos;
            t.kind = Tok::KwSwitchStr;
         }
      }
      t.text = std::string(name);
      return t;
   }
   if (std::isdigit((unsigned char)c) || (c == '.' && std::isdigit((unsigned char)n1)))
      return lexNumber();
   if (c == '"' || c == '\'')
      return lexQuoted(c);
   // The sign makes a variable only when the name follows directly: "a %b" holds a LocalVar, "a %
   // b" a Percent. The "::" of "%::b" is dropped, so its text equals that of "%b".
   if (c == '%' && (isNameStart(n1) || (n1 == ':' && n2 == ':'))) {
      ++mPos;
      if (mSrc[mPos] == ':')
         mPos += 2;
      t.kind = Tok::LocalVar;
      t.text = std::string(lexName(true));
      return t;
   }
   // "$=" gets past this test because '=' starts no name, and is then found among the operators.
   if (c == '$' && (isNameStart(n1) || (n1 == ':' && n2 == ':'))) {
      ++mPos;
      std::size_t start = mPos;
      if (mSrc[mPos] == ':')
         mPos += 2; // "$::name" is the same variable as "$name"
      if (start != mPos)
         start = mPos;
      t.kind = Tok::GlobalVar;
      t.text = std::string(lexName(true));
      return t;
   }

   struct Punct {
      const char* text;
      Tok tok;
   };
   // Longest first.
   static constexpr Punct kPuncts[] = {
      {"!$=", Tok::StrNe}, {"<<=", Tok::ShlAssign}, {">>=", Tok::ShrAssign}, {"$=", Tok::StrEq},
      {"++", Tok::PlusPlus}, {"--", Tok::MinusMinus}, {"+=", Tok::PlusAssign}, {"-=", Tok::MinusAssign},
      {"*=", Tok::StarAssign}, {"/=", Tok::SlashAssign}, {"%=", Tok::PercentAssign}, {"&=", Tok::AndAssign},
      {"|=", Tok::OrAssign}, {"^=", Tok::XorAssign}, {"==", Tok::Eq}, {"!=", Tok::Ne}, {"<=", Tok::Le},
      {">=", Tok::Ge}, {"<<", Tok::Shl}, {">>", Tok::Shr}, {"&&", Tok::AndAnd}, {"||", Tok::OrOr},
      {"::", Tok::ColonColon}, {"(", Tok::LParen}, {")", Tok::RParen}, {"{", Tok::LBrace},
      {"}", Tok::RBrace}, {"[", Tok::LBracket}, {"]", Tok::RBracket}, {",", Tok::Comma}, {";", Tok::Semi},
      {":", Tok::Colon}, {".", Tok::Dot}, {"?", Tok::Question}, {"+", Tok::Plus}, {"-", Tok::Minus},
      {"*", Tok::Star}, {"/", Tok::Slash}, {"%", Tok::Percent}, {"=", Tok::Assign}, {"<", Tok::Lt},
      {">", Tok::Gt}, {"!", Tok::Not}, {"~", Tok::Tilde}, {"&", Tok::Amp}, {"|", Tok::Pipe},
      {"^", Tok::Caret}, {"@", Tok::At},
   };
   const std::string_view rest = mSrc.substr(mPos);
   // The first match wins, so "<<=" has to stand before "<<", and that before "<". Near the end of
   // the text substr just yields fewer characters, which cannot equal a longer operator.
   for (const Punct& p : kPuncts) {
      const std::string_view pt(p.text);
      if (rest.substr(0, pt.size()) == pt) {
         mPos += pt.size();
         t.kind = p.tok;
         return t;
      }
   }
   t.kind = Tok::Error;
   char buf[64];
   std::snprintf(buf, sizeof buf, "unexpected character 0x%02x", unsigned((unsigned char)c));
   t.text = buf;
   // The bad character is consumed, or each further call would return the same error without
   // moving on.
   ++mPos;
   return t;
}

} // namespace Script
