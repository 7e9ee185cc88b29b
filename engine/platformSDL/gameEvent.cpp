/*
 * Stores a console line and sets the record's size to the bytes used; null gives an empty line of
 * size 5.
 */
#include "platformSDL/gameEvent.h"


#include <algorithm>
#include <cstring>

void ConsoleEvent::setText(const char* text)
{
   const std::size_t n = text ? std::min(std::strlen(text), kMaxLine - 1) : 0;
   std::memcpy(data, text ? text : "", n);
   data[n] = '\0';
   size = std::uint16_t(4 + n + 1);
}
