/*
 * Edits the text in UTF-16 units and keeps the terminator as the vector's last element; UTF-8
 * input is converted first and then goes through insert at the end of the text.
 */
#include "core/wideStringBuffer.h"

#include "core/unicodeText.h"

#include <algorithm>

void WideStringBuffer::set(std::string_view utf8)
{
   clear();
   append(utf8);
}

void WideStringBuffer::append(std::string_view utf8)
{
   // One unit per byte is enough, since no sequence yields more units than it has bytes.
   std::vector<char16_t> units(utf8.size());
   const std::size_t n = convertUTF8toUTF16(utf8, units.data(), units.size());
   insert(length(), units.data(), n);
}

void WideStringBuffer::insert(std::size_t pos, const char16_t* units, std::size_t count)
{
   if (!units || count == 0)
      return;
   pos = std::min(pos, length());
   mUnits.insert(mUnits.begin() + std::ptrdiff_t(pos), units, units + count);
}

void WideStringBuffer::erase(std::size_t pos, std::size_t count)
{
   pos = std::min(pos, length());
   // With pos clamped first, length() - pos cannot wrap, and a count of npos means the rest.
   count = std::min(count, length() - pos);
   mUnits.erase(mUnits.begin() + std::ptrdiff_t(pos), mUnits.begin() + std::ptrdiff_t(pos + count));
}

std::string WideStringBuffer::getUTF8(std::size_t pos, std::size_t count) const
{
   pos = std::min(pos, length());
   count = std::min(count, length() - pos);
   std::string out(count * 3 + 1, '\0');
   // The resize drops the terminator and the unused part of the estimate of three bytes per unit.
   out.resize(convertUTF16toUTF8(data() + pos, count, out.data(), out.size()));
   return out;
}
