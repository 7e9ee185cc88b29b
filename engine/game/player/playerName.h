#pragma once
// The cleaned form of a typed player name: leading spaces and underscores skipped, control
// characters and , . ' ` dropped, runs of spaces and underscores collapsed to their first
// character, at most 16 characters, markup removed.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kMaxPlayerNameLength = 16;

std::string cleanPlayerName(std::string_view text);
