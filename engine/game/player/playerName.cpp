/*
 * Filters a typed name character by character in one pass and then hands the result to the markup
 * stripper, so the length limit counts characters kept before any markup is removed.
 */
#include "game/player/playerName.h"

#include "gui/controls/guiMLTextStrip.h"

namespace {

bool isSeparator(char c)
{
   return c == ' ' || c == '_';
}

bool isDropped(char c)
{
   return static_cast<unsigned char>(c) < 32 || c == ',' || c == '.' || c == '\'' || c == '`';
}

} // namespace

std::string cleanPlayerName(std::string_view text)
{
   std::size_t i = 0;
   while (i < text.size() && isSeparator(text[i]))
      ++i;
   std::string name;
   for (; i < text.size() && name.size() < kMaxPlayerNameLength; ++i) {
      const char c = text[i];
      if (isDropped(c))
         continue;
      // Only the last kept character is compared, so dropped characters do not split a run: "a .
      // b" gives "a b".
      if (isSeparator(c) && !name.empty() && isSeparator(name.back()))
         continue;
      name.push_back(c);
   }
   const char* stripped = stripMLControlChars(name.c_str());
   return stripped ? stripped : std::string();
}
