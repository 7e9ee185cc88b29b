#pragma once
// The object browser's icons: which icon index a class shows and the names of the default
// icon textures. Pure tables; no state.

#include <cstdint>
#include <string>
#include <vector>

namespace TreeIcons {

constexpr std::int32_t kSlotCount = 32;
constexpr std::int32_t kNone = 29;   // a class the table does not name
constexpr std::int32_t kHidden = 11; // drawn before the icon of a hidden object
constexpr std::int32_t kLocked = 14; // drawn before the icon of a locked object
constexpr std::int32_t kGroupOpen = 1, kGroupClosed = 2, kInstantOpen = 3, kInstantClosed = 4;

// The icon of a class name (case-sensitive); kNone for a name the table does not hold or null.
std::int32_t forClass(const char* className);

// The default list: 30 texture names joined by colons (indices 0 to 29).
const char* defaultList();

// The names of a list cut at its first tab and split at colons, at most kSlotCount.
std::vector<std::string> splitList(const char* list);

} // namespace TreeIcons
