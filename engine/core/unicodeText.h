#pragma once
// UTF-8 to UTF-16 conversion for text that reaches the fonts and the 2-D drawing layer.
// Bytes that do not form a well-formed UTF-8 sequence (stray continuation bytes, overlong
// forms, encoded surrogates, values past U+10FFFF, a sequence cut short by the end of the
// text) become U+FFFD, one for each maximal ill-formed part; nothing is read past the end of
// the given text. Code points above U+FFFF become surrogate pairs. Pure functions, any thread.

#include <cstddef>
#include <string_view>

inline constexpr char16_t kReplacementCharacter = 0xFFFD;

// Converts text until its end, a NUL or maxUnits units written; returns the units written.
// out must hold maxUnits units; no terminator is written.
std::size_t convertUTF8toUTF16(std::string_view text, char16_t* out, std::size_t maxUnits);

// Converts the first n units (fewer at a NUL) to UTF-8 into out, which holds capacity bytes
// (at least 1), and terminates it; a sequence that would not fit is left out whole, so
// 3 x n + 1 bytes always hold the whole text. A lone surrogate becomes U+FFFD. Answers the
// bytes written without the terminator.
std::size_t convertUTF16toUTF8(const char16_t* text, std::size_t n, char* out, std::size_t capacity);

// The number of UTF-16 units of a NUL-terminated text (0 for null).
std::size_t lengthUTF16(const char16_t* text);
