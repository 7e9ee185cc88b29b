/*
 * Matches names against wildcard patterns without recursion, remembering only the latest star; the
 * multi-pattern form cuts its list into words and stops at the first one that matches.
 */
#include "core/wildcardMatch.h"

#include <cctype>

namespace {
// tolower is undefined for most negative values, so bytes above 0x7F are made unsigned first.
bool sameChar(char a, char b)
{
   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}
} // namespace

bool wildcardMatch(std::string_view pattern, std::string_view text)
{
   // Greedy walk that backtracks only to the last "*": linear in practice, never exponential.
   std::size_t p = 0, t = 0;
   std::size_t starP = std::string_view::npos, starT = 0;
   while (t < text.size()) {
      if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && sameChar(pattern[p], text[t])))) {
         ++p;
         ++t;
      }
      else if (p < pattern.size() && pattern[p] == '*') {
         starP = p++;
         starT = t;
      }
      else if (starP != std::string_view::npos) {
         // The last star takes one character more: "*ab" on "aab" fails at the second "a", then
         // matches from text position 1.
         p = starP + 1;
         t = ++starT;
      }
      else {
         return false;
      }
   }
   // With the text used up, only stars can match the empty rest.
   while (p < pattern.size() && pattern[p] == '*')
      ++p;
   return p == pattern.size();
}

bool wildcardMatchMulti(std::string_view patterns, std::string_view text)
{
   std::size_t i = 0;
   while (i < patterns.size()) {
      while (i < patterns.size() && (patterns[i] == ' ' || patterns[i] == '\t'))
         ++i;
      std::size_t j = i;
      while (j < patterns.size() && patterns[j] != ' ' && patterns[j] != '\t')
         ++j;
      if (j > i && wildcardMatch(patterns.substr(i, j - i), text))
         return true;
      i = j;
   }
   return false;
}
