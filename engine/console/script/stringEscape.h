#pragma once
// The console's escape rules, shared by the script lexer, the object writer, the script-call
// builder and the "expandEscape"/"collapseEscape" script functions.
//
//   \n \r \t \\ \" \'   line feed, carriage return, tab, backslash, quotes
//   \xHH                the byte with that hexadecimal value (one or two digits)
//   \c0 .. \c9          colour codes: bytes 1-7, 11, 12, 14
//   \cr \cp \co         colour reset, push and pop: bytes 15, 16, 17

#include <string>
#include <string_view>

namespace Con {

// Raw text to escaped text that, read back between double quotes, gives the raw text again.
std::string expandEscape(std::string_view raw);
// Escaped text to raw text. An unknown escape keeps the character after the backslash.
std::string collapseEscape(std::string_view escaped);

} // namespace Con
