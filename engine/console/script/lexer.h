#pragma once
// The script lexer: text to tokens, with line numbers. Never fails hard: a bad character or an
// unterminated string or comment becomes an Error token carrying the message.

#include <cstdint>
#include <string>
#include <string_view>

namespace Script {

enum class Tok : std::uint8_t {
   End, Error,
   Ident,     // name, possibly with "::" parts
   LocalVar,  // %name (text without "%")
   GlobalVar, // $name (text without "$")
   Number, String, Tagged,
   // keywords
   KwFunction, KwPackage, KwReturn, KwIf, KwElse, KwWhile, KwFor, KwSwitch, KwSwitchStr, KwCase,
   KwDefault, KwBreak, KwContinue, KwNew, KwDatablock, KwTrue, KwFalse, KwSpc, KwTab, KwNl,
   // punctuation and operators
   LParen, RParen, LBrace, RBrace, LBracket, RBracket, Comma, Semi, Colon, ColonColon, Dot, Question,
   Plus, Minus, Star, Slash, Percent, PlusPlus, MinusMinus,
   Assign, PlusAssign, MinusAssign, StarAssign, SlashAssign, PercentAssign, AndAssign, OrAssign,
   XorAssign, ShlAssign, ShrAssign,
   Eq, Ne, Lt, Le, Gt, Ge, StrEq, StrNe,
   AndAnd, OrOr, Not, Tilde, Amp, Pipe, Caret, Shl, Shr, At,
   Count
};

struct Token {
   Tok kind = Tok::End;
   int line = 1;
   std::string text; // names, collapsed string texts, error messages
   double number = 0;
   bool isInteger = false;
};

class Lexer {
public:
   explicit Lexer(std::string_view src) : mSrc(src) {}
   // The next token; End at the end of the text, Error (with text) on bad input.
   Token next();

private:
   void skipSpaceAndComments(Token& err);
   Token lexNumber();
   Token lexQuoted(char quote);
   std::string_view lexName(bool allowColons);

   std::string_view mSrc;
   std::size_t mPos = 0;
   int mLine = 1;
};

// A name for a token kind, for error messages.
const char* tokenName(Tok t);

} // namespace Script
