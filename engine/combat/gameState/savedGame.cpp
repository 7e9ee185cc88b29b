/*
 * Turns a GameState into marked text and rebuilds a state from such text. Saving runs from save
 * through buildText to a writer that receives the whole text at once. Loading runs from
 * readWholeFile through parseText, which fills a Contents without touching any game object, to
 * apply, which builds a second GameState and retires the current one only after the new one is
 * registered. That order is what lets a refused file leave the running game in place.
 */
#include "combat/gameState/savedGame.h"

#include "combat/gameState/gameState.h"
#include "console/console.h"
#include "console/script/stringEscape.h"
#include "core/safeFileWriter.h"
#include "platformSDL/platformFile.h"
#include "platformSDL/scriptFileGate.h"

#include <cctype>

namespace {

constexpr std::string_view kBeginMarker = "//--- OBJECT WRITE BEGIN ---";
constexpr std::string_view kEndMarker = "//--- OBJECT WRITE END ---";
constexpr std::string_view kClassOpen = "new GameState(";

bool isNameStart(char c)
{
   return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool isNameChar(char c)
{
   return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Splits text into lines without their line ends (a "\r\n" or a "\n").
std::vector<std::string_view> splitLines(std::string_view text)
{
   // A line end at the very end of the text yields no extra empty line, so parseText can expect
   // the end marker as the last entry. The returned views point into text, which must outlive
   // them.
   std::vector<std::string_view> lines;
   std::size_t start = 0;
   while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos)
         end = text.size();
      std::size_t stop = end;
      if (stop > start && text[stop - 1] == '\r')
         --stop;
      lines.push_back(text.substr(start, stop - start));
      start = end + 1;
   }
   return lines;
}

std::string_view trimBlanks(std::string_view line)
{
   while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
      line.remove_prefix(1);
   while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
   return line;
}

// A name: a letter or "_", then letters, digits and "_".
bool takeName(std::string_view& rest, std::string& out)
{
   if (rest.empty() || !isNameStart(rest.front()))
      return false;
   std::size_t n = 1;
   while (n < rest.size() && isNameChar(rest[n]))
      ++n;
   out.assign(rest.substr(0, n));
   rest.remove_prefix(n);
   return true;
}

// `name = "value";` or `name[i] = "value";`
bool parseAssignment(std::string_view line, SavedGame::Assignment& out)
{
   std::string_view rest = line;
   if (!takeName(rest, out.name))
      return false;
   out.index.clear();
   if (!rest.empty() && rest.front() == '[') {
      rest.remove_prefix(1);
      std::size_t n = 0;
      // At most nine digits are taken, so the index stays below one billion and fits a 32-bit
      // integer.
      while (n < rest.size() && n < 9 && std::isdigit(static_cast<unsigned char>(rest[n])))
         ++n;
      if (n == 0 || n >= rest.size() || rest[n] != ']')
         return false;
      out.index.assign(rest.substr(0, n));
      rest.remove_prefix(n + 1);
   }
   constexpr std::string_view kOpen = " = \"";
   if (rest.substr(0, kOpen.size()) != kOpen)
      return false;
   rest.remove_prefix(kOpen.size());
   // The value runs to the first quote that no backslash escapes.
   std::size_t n = 0;
   // A backslash skips the character after it. For a\"b"; the position goes 0, 1, 3, 4 and stops
   // at the closing quote; a value that ends in a lone backslash runs past the end and is refused
   // below.
   while (n < rest.size() && rest[n] != '"')
      n += rest[n] == '\\' ? 2 : 1;
   if (n >= rest.size() || rest.substr(n) != "\";")
      return false;
   out.value = Con::collapseEscape(rest.substr(0, n));
   return true;
}

enum class ReadResult { Missing, Unreadable, Read };

ReadResult readWholeFile(const char* path, std::string& text)
{
   File file;
   if (file.open(path, File::Read) != File::Ok)
      return ReadResult::Missing;
   const std::uint64_t size = file.getSize();
   if (size > SavedGame::kMaxFileSize)
      return ReadResult::Unreadable;
   text.assign(std::size_t(size), '\0');
   std::uint64_t got = 0;
   // An empty file is not an error here; parseText refuses it for having fewer than four lines.
   if (size && file.read(size, text.data(), &got) != File::Ok)
      return ReadResult::Unreadable;
   return got == size ? ReadResult::Read : ReadResult::Unreadable;
}

} // namespace

namespace SavedGame {

std::string buildText(GameState& state)
{
   std::string text;
   text += kBeginMarker;
   text += "\r\n";
   state.write(text, 0, 0);
   text += kEndMarker;
   text += "\r\n";
   return text;
}

bool parseText(std::string_view text, Contents& out)
{
   out.objectName.clear();
   out.assignments.clear();
   if (text.find('\0') != std::string_view::npos)
      return false;
   const std::vector<std::string_view> lines = splitLines(text);
   // Marker, header, assignments, "};", marker: nothing before or after.
   if (lines.size() < 4 || lines.front() != kBeginMarker || lines.back() != kEndMarker)
      return false;
   std::string_view header = lines[1];
   if (header.substr(0, kClassOpen.size()) != kClassOpen)
      return false;
   header.remove_prefix(kClassOpen.size());
   // The name may be absent, as in new GameState() {, and objectName then stays empty.
   if (!header.empty() && header.front() != ')' && !takeName(header, out.objectName))
      return false;
   if (header != ") {")
      return false;
   if (lines[lines.size() - 2] != "};")
      return false;
   // The check for at least four lines above keeps this subtraction from wrapping around.
   out.assignments.reserve(lines.size() - 4);
   for (std::size_t i = 2; i + 2 < lines.size(); ++i) {
      Assignment a;
      if (!parseAssignment(trimBlanks(lines[i]), a))
         return false;
      out.assignments.push_back(std::move(a));
   }
   return true;
}

GameState* apply(const Contents& contents)
{
   // Until registration succeeds the new object is unregistered, so the failure path may delete it
   // directly, whereas the old, registered one goes through deleteObject.
   auto* fresh = new GameState;
   for (const Assignment& a : contents.assignments)
      fresh->writeField(StringTable::insert(a.name.c_str()), a.index.empty() ? nullptr : a.index.c_str(),
                        a.value.c_str());

   GameState* old = GameState::current();
   // The old state gives up its name first so that it cannot stop the new one's registration.
   const StringTableEntry oldName = old ? old->getDeclaredName() : nullptr;
   // The group is read while the old object still exists, so that the new one can join the same
   // group.
   SimGroup* group = old ? old->getGroup() : nullptr;
   if (old && oldName)
      old->assignName(nullptr);
   const bool registered = contents.objectName.empty() ? fresh->registerObject()
                                                       : fresh->registerObjectWithName(contents.objectName.c_str());
   // A failed registration gives the old state its name back before returning null.
   if (!registered) {
      if (old && oldName)
         old->assignName(oldName);
      delete fresh;
      return nullptr;
   }
   (group ? group : Sim::getRootGroup())->addObject(fresh);
   if (old)
      old->deleteObject();
   // Writing the fields may have set the dirty flag; a state just loaded has no unsaved changes.
   fresh->setDirty(false);
   fresh->takeUpdateBits();
   return fresh;
}

bool save(const char* path)
{
   GameState* state = GameState::current();
   if (!path || !*path) {
      Con::printError("saveGame: no file name given.");
      return false;
   }
   if (!state) {
      Con::printError("saveGame: there is no game state to save.");
      return false;
   }
   // Asked before the text is built, so a refused path ends the call before any write.
   if (!Platform::allowScriptFileChange("saveGame", path))
      return false;
   const std::string text = buildText(*state);
   return SafeFileWriter::writeWhole(path, text.data(), text.size());
}

bool load(const char* path)
{
   const char* shown = path ? path : "";
   std::string text;
   const ReadResult read = path && *path ? readWholeFile(path, text) : ReadResult::Missing;
   if (read == ReadResult::Missing) {
      Con::printError("Saved game %s was not found; the current game is kept.", shown);
      return false;
   }
   Contents contents;
   // The conditions run left to right, so apply sees only contents that parsed completely.
   if (read != ReadResult::Read || !parseText(text, contents) || !apply(contents)) {
      Con::printError("Saved game %s is damaged; the current game is kept.", shown);
      return false;
   }
   return true;
}

} // namespace SavedGame
