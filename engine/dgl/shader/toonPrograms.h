#pragma once
// The texts of the toon shader's ARB programs: "toon.vp" and "toon_0.fp" to "toon_5.fp" (for
// 0 to 5 lights), built into the program. A test may hand in its own source to break one.

#include <functional>

namespace ToonPrograms {

inline constexpr int kProgramCount = 7; // slot 0 the vertex program, 1..6 the fragment programs

// The file name of a slot ("toon.vp", "toon_0.fp" ...).
const char* fileName(int slot);
// The text of a slot, from the source in use.
const char* text(int slot);
// The built-in text of a slot.
const char* builtInText(int slot);
// Replaces the source (null puts the built-in one back); the texts must live while in use.
void useSource(std::function<const char*(int slot)> source);

} // namespace ToonPrograms
