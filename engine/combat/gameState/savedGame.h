#pragma once
// Saved games: the current GameState written in the object "save" form (whole or not at all)
// and read back by a reader that accepts that form and nothing else, so that a saved game is
// data, never a script: the object markers around one `new GameState(NAME) {` block of
// `name = "value";` and `name[i] = "value";` lines with the writer's escapes, closed by `};`.
// Anything else (a cut, garbled, empty or foreign file) is refused and the running state is
// kept as it was. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class GameState;

namespace SavedGame {

struct Assignment {
   std::string name;
   std::string index; // "" without an index
   std::string value; // escapes collapsed
};

struct Contents {
   std::string objectName;
   std::vector<Assignment> assignments; // in file order
};

// The largest saved game read (a bigger file is refused as damaged).
inline constexpr std::uint64_t kMaxFileSize = 16u << 20;

// The text a save of state writes.
std::string buildText(GameState& state);
// The contents of a text in the writer's form; false (out unspecified) for anything else.
bool parseText(std::string_view text, Contents& out);
// A new registered GameState from contents replacing the current one; null (nothing
// changed) when the new state could not be registered.
GameState* apply(const Contents& contents);

// Writes the current state to path through the file gate; false with a console error when
// there is no state, the path is refused or the write failed (an older save stays whole).
bool save(const char* path);
// Replaces the current state by the saved one; false with the console error "Saved game %s is
// damaged; the current game is kept." for a file not in the writer's form.
bool load(const char* path);

} // namespace SavedGame
