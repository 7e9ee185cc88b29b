#pragma once
// The path hash and split shared by the resource dictionaries and the archive format.
// Pure functions; safe from any thread.

#include <cstdint>
#include <string_view>

// 32-bit hash of every byte of the text: bytes as signed 8-bit values, A-Z folded to lower
// case, h = h * 31 + value from h = 0, modulo 2^32. "/" and "\" stay different characters.
std::uint32_t hashPath(std::string_view text);
// The same over a zero-terminated text; 0 for null.
std::uint32_t hashPath(const char* text);

// Longest path the resource layer keeps; longer paths are cut to this many characters.
inline constexpr std::size_t kMaxResourcePath = 1023;

struct SplitPath {
   std::string_view folder; // everything before the last "/"; empty when there is none
   std::string_view file;   // everything after it
};
// Cuts the path (at most kMaxResourcePath characters) at its last "/". Backslashes are not
// separators. The views point into the given text.
SplitPath splitPath(std::string_view path);

// True when the two texts are equal with A-Z folded (the folding hashPath uses).
bool equalsNoCase(std::string_view a, std::string_view b);
