/*
 * Turns a line-based text project into an EventProjectDesc. parseEventProject() cuts the text into
 * lines, has splitWords() break them up and expects 'fev 1', then the project name, then category
 * and event lines. A wrong header or project line ends the parse with false, whereas a bad
 * category or event line is recorded in out.errors and skipped, so a true result can still come
 * with errors. The sets of known names catch repeats and let an event use only a category declared
 * above it.
 */
#include "audio/eventProject.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace Audio {
namespace {

// Holds references to the caller's result and file name, so it mustn't outlive the call. The parse
// loop advances lineNo, and messages come out as "name(3): text".
struct LineParser {
   std::string_view fileName;
   std::uint32_t lineNo = 0;
   EventProjectDesc& out;

   void error(const std::string& message)
   {
      out.errors.push_back(std::string(fileName) + "(" + std::to_string(lineNo) + "): " + message);
   }
};

// Splits a line into words; a double-quoted stretch stays one word. False on an open quote.
bool splitWords(std::string_view line, std::vector<std::string>& words)
{
   words.clear();
   std::size_t i = 0;
   while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
         ++i;
      // A # starts a comment only where a word would begin, so a#b stays one word.
      if (i >= line.size() || line[i] == '#')
         break;
      std::string word;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
         // The quotes are dropped and the stretch joins whatever touches it: sound="my file.wav"
         // becomes the single word sound=my file.wav. An empty pair of quotes gives an empty word.
         if (line[i] == '"') {
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos)
               return false;
            word.append(line.substr(i + 1, close - i - 1));
            i = close + 1;
         }
         else
            word.push_back(line[i++]);
      }
      words.push_back(std::move(word));
   }
   return true;
}

bool parseFloat(const std::string& text, float& value)
{
   const char* end = text.data() + text.size();
   auto [ptr, ec] = std::from_chars(text.data(), end, value);
   // The whole text must be used up, so "0.5x" fails. from_chars accepts "inf" and "nan", which
   // isfinite then refuses.
   return ec == std::errc() && ptr == end && std::isfinite(value);
}

bool parseUnsigned(const std::string& text, std::uint32_t& value)
{
   const char* end = text.data() + text.size();
   auto [ptr, ec] = std::from_chars(text.data(), end, value);
   // from_chars takes no minus sign for unsigned types and reports overflow, so both "-1" and
   // "4294967296" fail.
   return ec == std::errc() && ptr == end;
}

bool validPathPart(std::string_view part)
{
   return !part.empty() && part.find_first_of("\\\"\r\n") == std::string_view::npos && part != "." && part != "..";
}

bool validPath(std::string_view path)
{
   std::size_t start = 0;
   while (true) {
      const std::size_t slash = path.find('/', start);
      // On the last part slash is npos, and substr cuts the oversized count to what is left. Empty
      // parts fail, so "a//b", "/a" and "a/" are all refused.
      if (!validPathPart(path.substr(start, slash - start)))
         return false;
      if (slash == std::string_view::npos)
         return true;
      start = slash + 1;
   }
}

// A sound file stays below the media path: relative, no "..".
bool validSoundFile(std::string_view file)
{
   return !file.empty() && file[0] != '/' && validPath(file);
}

void addCategory(EventProjectDesc& out, std::set<std::string>& known, const std::string& path)
{
   // Missing parents are added before the path itself, so "a/b/c" appends "a", "a/b" and "a/b/c",
   // and a parent always precedes its children. Paths already known are not appended again.
   for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
      const std::string parent = path.substr(0, slash);
      if (known.insert(parent).second)
         out.categories.push_back(parent);
   }
   if (known.insert(path).second)
      out.categories.push_back(path);
}

void parseEvent(LineParser& lp, const std::vector<std::string>& words, std::set<std::string>& knownEvents,
                const std::set<std::string>& knownCategories)
{
   EventProjectDesc& out = lp.out;
   if (words.size() < 2) {
      lp.error("event needs a path");
      return;
   }
   // The event is built in a local and appended only after the last check, so an error return
   // leaves out.events as it was.
   EventDesc ev;
   ev.path = words[1];
   const std::string prefix = out.name + "/";
   // The path must start with the project name and hold at least two slashes. In project "game",
   // "game/ui/click" passes and "game/click" doesn't.
   if (!validPath(ev.path) || ev.path.compare(0, prefix.size(), prefix) != 0 ||
       std::count(ev.path.begin(), ev.path.end(), '/') < 2) {
      lp.error("bad event path '" + ev.path + "' (want " + prefix + "group/name)");
      return;
   }
   if (knownEvents.count(ev.path)) {
      lp.error("event '" + ev.path + "' defined twice; the first one stays");
      return;
   }
   if (out.events.size() >= kMaxProjectEvents) {
      lp.error("too many events");
      return;
   }
   for (std::size_t i = 2; i < words.size(); ++i) {
      const std::string& word = words[i];
      // Only the first '=' splits the word, so a value may contain more of them.
      const std::size_t eq = word.find('=');
      if (eq == std::string::npos || eq == 0) {
         lp.error("expected key=value, got '" + word + "'");
         return;
      }
      const std::string key = word.substr(0, eq);
      const std::string value = word.substr(eq + 1);
      bool ok = true;
      if (key == "sound") {
         // A second sound key replaces the earlier list instead of adding to it.
         ev.sounds.clear();
         std::size_t start = 0;
         // Each piece between commas must be a valid file, so "a.wav,,b.wav" and a trailing comma
         // both fail the entire event.
         while (ok) {
            const std::size_t comma = value.find(',', start);
            const std::string file = value.substr(start, comma - start);
            ok = validSoundFile(file);
            if (ok)
               ev.sounds.push_back(file);
            if (comma == std::string::npos)
               break;
            start = comma + 1;
         }
      }
      else if (key == "category") {
         ev.category = value;
         if (value != "master" && !knownCategories.count(value)) {
            lp.error("unknown category '" + value + "'");
            return;
         }
      }
      else if (key == "volume")
         ok = parseFloat(value, ev.volume) && ev.volume >= 0.0f && ev.volume <= 1.0f;
      else if (key == "loop") {
         ok = value == "0" || value == "1";
         ev.loop = value == "1";
      }
      else if (key == "mode") {
         ok = value == "2d" || value == "3d";
         ev.is3d = value == "3d";
      }
      else if (key == "min")
         ok = parseFloat(value, ev.minDistance) && ev.minDistance > 0.0f;
      else if (key == "max")
         ok = parseFloat(value, ev.maxDistance) && ev.maxDistance > 0.0f;
      else if (key == "playbacks")
         ok = parseUnsigned(value, ev.maxPlaybacks) && ev.maxPlaybacks >= 1 && ev.maxPlaybacks <= 64;
      else {
         lp.error("unknown key '" + key + "'");
         return;
      }
      if (!ok) {
         lp.error("bad value for " + key + ": '" + value + "'");
         return;
      }
   }
   if (ev.sounds.empty()) {
      lp.error("event '" + ev.path + "' has no sound");
      return;
   }
   // This waits until all keys are read, because min and max may come in either order, or one may
   // keep its default.
   if (ev.maxDistance < ev.minDistance) {
      lp.error("event '" + ev.path + "': max distance below min distance");
      return;
   }
   // The path is stored before the move, which may leave ev.path empty. Rejected events never get
   // here, so a later line may still define the same path.
   knownEvents.insert(ev.path);
   out.events.push_back(std::move(ev));
}

} // namespace

bool parseEventProject(std::string_view text, std::string_view fileName, EventProjectDesc& out)
{
   // Clearing out first drops results of an earlier parse. For that reason text and fileName must
   // not view strings held in out.
   out = EventProjectDesc{};
   LineParser lp{fileName, 0, out};
   if (text.size() > kMaxProjectBytes) {
      lp.error("file too large");
      return false;
   }
   bool haveHeader = false;
   std::set<std::string> knownCategories{"master"};
   std::set<std::string> knownEvents;
   std::vector<std::string> words;
   std::size_t pos = 0;
   while (pos < text.size()) {
      // A last line without a newline ends at the text's end; pos then passes the size and the
      // loop stops.
      std::size_t end = text.find('\n', pos);
      if (end == std::string_view::npos)
         end = text.size();
      std::string_view line = text.substr(pos, end - pos);
      pos = end + 1;
      ++lp.lineNo;
      if (!line.empty() && line.back() == '\r')
         line.remove_suffix(1);
      if (!splitWords(line, words)) {
         lp.error("unclosed quote");
         continue;
      }
      if (words.empty())
         continue;
      const std::string& directive = words[0];
      // Blank and comment lines have been skipped by now, so the header need only be the first
      // line with words.
      if (!haveHeader) {
         if (directive != "fev" || words.size() != 2 || words[1] != "1") {
            lp.error("not an event project (expected 'fev 1')");
            return false;
         }
         haveHeader = true;
         continue;
      }
      // The empty name doubles as the "no project line yet" state. That works because
      // validPathPart() refuses an empty name.
      if (out.name.empty()) {
         if (directive != "project" || words.size() != 2 || !validPathPart(words[1]) ||
             words[1].find('/') != std::string::npos) {
            lp.error("expected 'project NAME'");
            return false;
         }
         out.name = words[1];
         continue;
      }
      if (directive == "category") {
         // "master" is known from the start and is not listed in out.categories, so declaring it
         // is an error.
         if (words.size() != 2 || !validPath(words[1]) || words[1] == "master")
            lp.error("expected 'category PATH'");
         else
            addCategory(out, knownCategories, words[1]);
      }
      else if (directive == "event")
         parseEvent(lp, words, knownEvents, knownCategories);
      else
         lp.error("unknown directive '" + directive + "'");
   }
   // Reached with something lacking when the text runs out early. A file of only comments reports
   // "empty file" too.
   if (!haveHeader || out.name.empty()) {
      lp.error(haveHeader ? "no project line" : "empty file");
      return false;
   }
   return true;
}

} // namespace Audio
