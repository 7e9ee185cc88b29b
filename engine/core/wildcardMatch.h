#pragma once
// File-name pattern matching for the resource searches: "*" matches any run of characters
// (also none), "?" any one character; letters compare without regard to case. Pure
// functions, safe from any thread.

#include <string_view>

// True when the whole text matches the pattern.
bool wildcardMatch(std::string_view pattern, std::string_view text);
// True when any of the patterns (separated by spaces or tabs) matches the whole text.
bool wildcardMatchMulti(std::string_view patterns, std::string_view text);
