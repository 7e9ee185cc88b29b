#pragma once
// Loose files the resource layer writes (listings). Written whole: a temporary file beside
// the target, then a rename, so a failed write never leaves a half file behind.

#include <string_view>

namespace LooseFiles {
// Writes text as the whole content of the file; false when it cannot (nothing is changed).
bool writeWhole(const char* path, std::string_view text);
} // namespace LooseFiles
