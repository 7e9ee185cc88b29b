// Stock text functions of the script library: comparisons, searches, trimming, case, the
// word/field/record families, tags, escapes and file-name parts. Results go through the
// console's return space. Every index argument that is negative or past the end gives an
// empty text (or the text unchanged for the set/remove forms that cannot apply).

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/script/stringEscape.h"
#include "console/taggedStrings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// A newline separates words, fields and records, a tab only words and fields, a blank only words.
// "a b\tc\nd" therefore holds four words, three fields and two records. Order matters within a
// set: its first character is the one setUnit pads with.
constexpr const char* kWordSeparators = " \t\n";
constexpr const char* kFieldSeparators = "\t\n";
constexpr const char* kRecordSeparators = "\n";
// Unlike the word separators this set holds the carriage return: trimming takes a whole "\r\n" off
// a line, while the word functions keep the "\r" as part of a word.
constexpr const char* kTrimBlanks = " \t\n\r";
// Marks a tagged string: the byte, then the tag number.
constexpr char kTagPrefixByte = TaggedStrings::kTagByte;

// atoi gives 0 for text that does not begin with a number and stops at the first other character,
// so "abc" means index 0 and "2.7" means index 2.
int toIndex(const char* text)
{
   return std::atoi(text);
}

// strchr also finds the terminator of the set, so without the first test a '\0' would count as a
// separator.
bool isSeparator(char c, const char* set)
{
   return c != '\0' && std::strchr(set, c) != nullptr;
}

// Offset of the first character of unit index; npos when the text has fewer units. Every
// separator ends one unit, so neighbouring separators hold an empty unit between them.
std::size_t unitStart(std::string_view text, int index, const char* set)
{
   // A negative index would skip the loop and come out as 0, so callers must turn it away first.
   // The result can equal text.size(): in "a " unit 1 starts at offset 2 and is empty, which is
   // not the same as npos.
   std::size_t pos = 0;
   for (int i = 0; i < index; ++i) {
      const std::size_t sep = text.find_first_of(set, pos);
      if (sep == std::string_view::npos)
         return std::string_view::npos;
      pos = sep + 1;
   }
   return pos;
}

std::size_t unitEnd(std::string_view text, std::size_t start, const char* set)
{
   const std::size_t sep = text.find_first_of(set, start);
   return sep == std::string_view::npos ? text.size() : sep;
}

const char* getUnit(const char* text, int index, const char* set)
{
   if (index < 0)
      return "";
   const std::string_view s(text);
   // For "a  b" and index 1 split at blanks, start and end are both 2, so the empty unit between
   // the two blanks is returned.
   const std::size_t start = unitStart(s, index, set);
   if (start == std::string_view::npos)
      return "";
   return Con::returnString(std::string(s.substr(start, unitEnd(s, start, set) - start)));
}

// Units first..last (inclusive) with the separators between them.
const char* getUnits(const char* text, int first, int last, const char* set)
{
   if (first < 0 || last < first)
      return "";
   const std::string_view s(text);
   const std::size_t start = unitStart(s, first, set);
   if (start == std::string_view::npos)
      return "";
   std::size_t end = unitEnd(s, start, set);
   // Each round moves end from one separator to the next. The test against s.size() stops the loop
   // when the text runs out, so a huge last simply means "to the end". "a b c" with 0..1 moves end
   // from 1 to 3 and gives "a b".
   for (int i = first; i < last && end < s.size(); ++i)
      end = unitEnd(s, end + 1, set);
   return Con::returnString(std::string(s.substr(start, end - start)));
}

std::int32_t getUnitCount(const char* text, const char* set)
{
   // The look at the last character further down needs at least one character, so the empty text
   // is settled first.
   if (!*text)
      return 0;
   // Starts at one because n separators divide n + 1 units: "a  b" has two blanks and three units,
   // the middle one empty. "a b " counts up to three and the last step brings it back to two.
   std::int32_t count = 1;
   for (const char* p = text; *p; ++p)
      if (isSeparator(*p, set))
         ++count;
   // A separator at the very end closes the last unit without opening a new one.
   if (isSeparator(text[std::strlen(text) - 1], set))
      --count;
   return count;
}

// Replaces unit index; a text with fewer units is padded with the set's first separator.
const char* setUnit(const char* text, int index, const char* replacement, const char* set)
{
   if (index < 0)
      return text;
   std::string s(text);
   std::size_t pos = 0;
   for (int i = 0; i < index; ++i) {
      const std::size_t sep = s.find_first_of(set, pos);
      if (sep == std::string::npos) {
         // i separators were passed, so index - i are missing. "a b" with index 3 fails at i = 1,
         // gets two blanks and then the replacement x: "a b  x", where x is unit 3.
         s.append(std::size_t(index - i), set[0]);
         s += replacement;
         return Con::returnString(s);
      }
      pos = sep + 1;
   }
   // Only the characters between the separators are swapped. An empty replacement leaves an empty
   // unit behind, and one that holds separators raises the number of units.
   s.replace(pos, unitEnd(s, pos, set) - pos, replacement);
   return Con::returnString(s);
}

// Removes unit index and one separator next to it.
const char* removeUnit(const char* text, int index, const char* set)
{
   if (index < 0)
      return text;
   std::string s(text);
   const std::size_t start = unitStart(s, index, set);
   if (start == std::string::npos)
      return text;
   const std::size_t end = unitEnd(s, start, set);
   // One separator has to go with the unit, or an empty unit would stay behind. "a b c" without
   // unit 1 loses offsets 2 and 3 and becomes "a c"; without unit 2 it is cut from offset 3 and
   // becomes "a b".
   if (end < s.size())
      s.erase(start, end - start + 1); // the unit and the separator after it
   else if (start > 0)
      s.erase(start - 1); // the last unit and the separator before it
   else
      s.clear();
   return Con::returnString(s);
}

const char* trimText(const char* text, bool left, bool right)
{
   // The view is narrowed first and one string is made at the end. In both steps npos means that
   // only blanks are left, so such a text becomes empty whichever side is asked for.
   std::string_view s(text);
   if (left) {
      const std::size_t first = s.find_first_not_of(kTrimBlanks);
      s.remove_prefix(first == std::string_view::npos ? s.size() : first);
   }
   if (right) {
      const std::size_t last = s.find_last_not_of(kTrimBlanks);
      s = s.substr(0, last == std::string_view::npos ? 0 : last + 1);
   }
   return Con::returnString(std::string(s));
}

int sign(int v)
{
   return (v > 0) - (v < 0);
}

} // namespace

//------------------------------------------------------------------------------ comparisons and searches

ConsoleFunction(strcmp, std::int32_t, 3, 3,
                "strcmp(a, b) - <0, 0 or >0 as a sorts before, with or after b; case counts.")
{
   // The C function promises only the sign of its result; sign() brings it to exactly -1, 0 or 1.
   return sign(std::strcmp(argv[1], argv[2]));
}

ConsoleFunction(stricmp, std::int32_t, 3, 3, "stricmp(a, b) - as strcmp, ignoring case.")
{
   return sign(strcasecmp(argv[1], argv[2]));
}

ConsoleFunction(strlen, std::int32_t, 2, 2, "strlen(text) - the number of characters.")
{
   return std::int32_t(std::strlen(argv[1]));
}

ConsoleFunction(strstr, std::int32_t, 3, 3,
                "strstr(text, part) - where part first occurs in text; -1 when it does not.")
{
   const char* hit = std::strstr(argv[1], argv[2]);
   return hit ? std::int32_t(hit - argv[1]) : -1;
}

ConsoleFunction(strpos, std::int32_t, 3, 4,
                "strpos(text, part, [offset]) - where part first occurs at or after offset; -1 when it does not.")
{
   const std::string_view text(argv[1]);
   const int offset = argc == 4 ? toIndex(argv[3]) : 0;
   // An offset equal to the length is allowed: an empty part is then found there, anything else
   // gives -1. Negative numbers must be caught before the cast, which would make them huge.
   if (offset < 0 || std::size_t(offset) > text.size())
      return -1;
   const std::size_t hit = text.find(argv[2], std::size_t(offset));
   return hit == std::string_view::npos ? -1 : std::int32_t(hit);
}

ConsoleFunction(strchr, const char*, 3, 3,
                "strchr(text, char) - the text from the first occurrence of char's first character; \"\" when none.")
{
   if (!argv[2][0])
      return "";
   const char* hit = std::strchr(argv[1], argv[2][0]);
   return hit ? Con::returnString(hit) : "";
}

ConsoleFunction(hasWord, bool, 3, 3, "hasWord(text, word) - true when word occurs anywhere in text.")
{
   // A plain substring test that ignores word separators: "word" is found in "swordfish" as well.
   return std::strstr(argv[1], argv[2]) != nullptr;
}

//------------------------------------------------------------------------------ trimming, case, replacing

ConsoleFunction(ltrim, const char*, 2, 2, "ltrim(text) - without leading blanks, tabs and line ends.")
{
   return trimText(argv[1], true, false);
}

ConsoleFunction(rtrim, const char*, 2, 2, "rtrim(text) - without trailing blanks, tabs and line ends.")
{
   return trimText(argv[1], false, true);
}

ConsoleFunction(trim, const char*, 2, 2, "trim(text) - without blanks, tabs and line ends at either end.")
{
   return trimText(argv[1], true, true);
}

ConsoleFunction(stripTrailingSpaces, const char*, 2, 2,
                "stripTrailingSpaces(text) - without trailing blanks and underscores.")
{
   std::string s(argv[1]);
   while (!s.empty() && (s.back() == ' ' || s.back() == '_'))
      s.pop_back();
   return Con::returnString(s);
}

ConsoleFunction(stripChars, const char*, 3, 3, "stripChars(text, chars) - text without any of the characters in chars.")
{
   std::string s(argv[1]);
   const std::string_view chars(argv[2]);
   // chars is a set of single characters, not a sequence: stripping "ab" from "cabbage" leaves
   // "cge".
   std::erase_if(s, [&](char c) { return chars.find(c) != std::string_view::npos; });
   return Con::returnString(s);
}

ConsoleFunction(stripColorCodes, const char*, 2, 2, "stripColorCodes(text) - text without colour and control codes.")
{
   // The codes are taken out in place, so the work is done on a copy in the return space and the
   // argument stays as it was. The extra byte holds the terminator.
   char* buf = Con::getReturnBuffer(std::strlen(argv[1]) + 1);
   std::strcpy(buf, argv[1]);
   Con::stripColorChars(buf);
   return buf;
}

ConsoleFunction(strlwr, const char*, 2, 2, "strlwr(text) - text in lower case.")
{
   std::string s(argv[1]);
   // The cast is required: where char is signed, bytes above 127 are negative, and tolower is
   // undefined for those.
   for (char& c : s)
      c = char(std::tolower(static_cast<unsigned char>(c)));
   return Con::returnString(s);
}

ConsoleFunction(strupr, const char*, 2, 2, "strupr(text) - text in upper case.")
{
   std::string s(argv[1]);
   for (char& c : s)
      c = char(std::toupper(static_cast<unsigned char>(c)));
   return Con::returnString(s);
}

ConsoleFunction(strreplace, const char*, 4, 4, "strreplace(text, from, to) - every occurrence of from replaced by to.")
{
   const std::string_view from(argv[2]);
   // An empty from would be found at pos again and again without moving it, and the loop below
   // would never end.
   if (from.empty())
      return argv[1];
   std::string out;
   const std::string_view text(argv[1]);
   std::size_t pos = 0;
   // pos jumps past each hit in the source text, so inserted text is not searched again and hits
   // do not overlap: "aaa" with "aa" turned into "b" gives "ba".
   for (std::size_t hit; (hit = text.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
      out.append(text.substr(pos, hit - pos));
      out += argv[3];
   }
   out.append(text.substr(pos));
   return Con::returnString(out);
}

ConsoleFunction(getSubStr, const char*, 4, 4, "getSubStr(text, start, count) - count characters from start.")
{
   const int start = toIndex(argv[2]);
   const int count = toIndex(argv[3]);
   if (start < 0 || count < 0) {
      Con::printTypedError(Con::Script,
                           "getSubStr(...): error, starting position and desired length must be >= 0: (%d, %d)", start,
                           count);
      return "";
   }
   const std::string_view text(argv[1]);
   // substr throws for a start beyond the end, so this test must come first. count may reach too
   // far: "hello" from 3 with count 10 gives "lo".
   if (std::size_t(start) >= text.size())
      return "";
   return Con::returnString(std::string(text.substr(std::size_t(start), std::size_t(count))));
}

//------------------------------------------------------------------------------ words, fields, records

#define MW_UNIT_FUNCTIONS(Unit, Units, separators)                                                                     \
   ConsoleFunction(get##Unit, const char*, 3, 3, "get" #Unit "(text, index) - the unit at index; \"\" past the end.")  \
   {                                                                                                                   \
      return getUnit(argv[1], toIndex(argv[2]), separators);                                                           \
   }                                                                                                                   \
   ConsoleFunction(get##Units, const char*, 3, 4,                                                                      \
                   "get" #Units "(text, first, [last]) - the units first..last (to the end without last).")            \
   {                                                                                                                   \
      return getUnits(argv[1], toIndex(argv[2]), argc == 4 ? toIndex(argv[3]) : 0x7fffffff, separators);               \
   }                                                                                                                   \
   ConsoleFunction(set##Unit, const char*, 4, 4,                                                                       \
                   "set" #Unit "(text, index, replacement) - text with that unit replaced.")                           \
   {                                                                                                                   \
      return setUnit(argv[1], toIndex(argv[2]), argv[3], separators);                                                  \
   }                                                                                                                   \
   ConsoleFunction(remove##Unit, const char*, 3, 3, "remove" #Unit "(text, index) - text without that unit.")          \
   {                                                                                                                   \
      return removeUnit(argv[1], toIndex(argv[2]), separators);                                                        \
   }                                                                                                                   \
   ConsoleFunction(get##Unit##Count, std::int32_t, 2, 2, "get" #Unit "Count(text) - the number of units.")             \
   {                                                                                                                   \
      return getUnitCount(argv[1], separators);                                                                        \
   }

// The three families differ only in their separator set, so a change to one of the unit helpers
// above reaches words, fields and records alike.
MW_UNIT_FUNCTIONS(Word, Words, kWordSeparators)
MW_UNIT_FUNCTIONS(Field, Fields, kFieldSeparators)
MW_UNIT_FUNCTIONS(Record, Records, kRecordSeparators)

#undef MW_UNIT_FUNCTIONS

ConsoleFunction(firstWord, const char*, 2, 2, "firstWord(text) - the text up to the first word separator.")
{
   return getUnit(argv[1], 0, kWordSeparators);
}

ConsoleFunction(restWords, const char*, 2, 2, "restWords(text) - the text after the first word separator.")
{
   // Without a separator strcspn gives the full length, and the character there is the terminator.
   // Just one separator is dropped, so "a  b" gives " b".
   const std::size_t sep = std::strcspn(argv[1], kWordSeparators);
   return argv[1][sep] ? Con::returnString(argv[1] + sep + 1) : "";
}

//------------------------------------------------------------------------------ tags and escapes

ConsoleFunction(detag, const char*, 2, 2, "detag(text) - the text of a tagged string; other texts unchanged.")
{
   if (argv[1][0] != kTagPrefixByte)
      return argv[1];
   // The table is asked first, so its text wins over one sent along with the tag. A tag that has
   // neither gives an empty text.
   if (const char* text = TaggedStrings::lookup(TaggedStrings::tagOf(argv[1])))
      return Con::returnString(text);
   // A tag sent with its text: the byte, the number, a blank, then the text.
   const char* space = std::strchr(argv[1], ' ');
   return space ? Con::returnString(space + 1) : "";
}

ConsoleFunction(getTag, const char*, 2, 2, "getTag(text) - the tag number of a tagged string; other texts unchanged.")
{
   if (argv[1][0] != kTagPrefixByte)
      return argv[1];
   // The number ends at the first blank or at the end of the text. For the tag byte followed by
   // "12 hello" len is 3, and len - 1 leaves out the byte, giving "12".
   const char* space = std::strchr(argv[1], ' ');
   const std::size_t len = space ? std::size_t(space - argv[1]) : std::strlen(argv[1]);
   return Con::returnString(std::string(argv[1] + 1, len - 1));
}

ConsoleFunction(expandEscape, const char*, 2, 2, "expandEscape(text) - text with its special characters escaped.")
{
   return Con::returnString(Con::expandEscape(argv[1]));
}

ConsoleFunction(collapseEscape, const char*, 2, 2, "collapseEscape(text) - text with its escapes turned back.")
{
   return Con::returnString(Con::collapseEscape(argv[1]));
}

//------------------------------------------------------------------------------ tokens

ConsoleFunction(NextToken, const char*, 4, 4,
                "NextToken(text, variable, separators) - stores the first token in variable; gives the rest.")
{
   // The argument text is left alone: the token is cut from a copy.
   const std::string_view text(argv[1]);
   const char* seps = argv[3];
   // Unlike in the word functions, a run of separators counts as one and leading ones are skipped.
   // "a, b" with the separators ", " gives start 0, end 1 and rest 3, so "a" is stored and "b"
   // returned. Each npos is turned into the text size, since substr would throw on it; a text of
   // separators alone gives an empty token and an empty rest.
   std::size_t start = text.find_first_not_of(seps);
   if (start == std::string_view::npos)
      start = text.size();
   std::size_t end = text.find_first_of(seps, start);
   if (end == std::string_view::npos)
      end = text.size();
   const std::string token(text.substr(start, end - start));
   std::size_t rest = text.find_first_not_of(seps, end);
   if (rest == std::string_view::npos)
      rest = text.size();

   // Inside a script function the token is a local of the innermost function (even when a
   // file or text run from it called us); elsewhere it is a global.
   if (!Con::setFunctionLocalVariable(argv[2], token.c_str()))
      Con::setVariable(argv[2], token.c_str());
   return Con::returnString(std::string(text.substr(rest)));
}

//------------------------------------------------------------------------------ file names

ConsoleFunction(fileExt, const char*, 2, 2, "fileExt(path) - the extension with its dot; \"\" when none.")
{
   const char* dot = std::strrchr(argv[1], '.');
   return dot ? Con::returnString(dot) : "";
}

ConsoleFunction(fileBase, const char*, 2, 2, "fileBase(path) - the file name without folder and extension.")
{
   const char* slash = std::strrchr(argv[1], '/');
   std::string name(slash ? slash + 1 : argv[1]);
   // The dot is searched after the folder is cut off, so dots in folder names do not count.
   // "x/a.b.txt" gives "a.b", and ".cfg" gives an empty text.
   const std::size_t dot = name.rfind('.');
   if (dot != std::string::npos)
      name.erase(dot);
   return Con::returnString(name);
}

ConsoleFunction(fileName, const char*, 2, 2, "fileName(path) - the file name without folder.")
{
   const char* slash = std::strrchr(argv[1], '/');
   return Con::returnString(slash ? slash + 1 : argv[1]);
}

ConsoleFunction(filePath, const char*, 2, 2, "filePath(path) - the folder part without the last \"/\"; \"\" when none.")
{
   // "a/b/c.txt" gives "a/b". A path whose only slash is its first character gives an empty text,
   // just as one without a slash does.
   const char* slash = std::strrchr(argv[1], '/');
   return slash ? Con::returnString(std::string(argv[1], std::size_t(slash - argv[1]))) : "";
}
