/*
 * Numbers texts in order of arrival and finds them both ways: by text through a hash map, by tag
 * through a position in the deque. Texts are never removed, which keeps both the tags and the
 * map's keys valid.
 */
#include "console/taggedStrings.h"

#include <cstdlib>
#include <deque>
#include <unordered_map>

namespace {

struct Table {
   std::deque<std::string> texts; // index tag - 1; a deque keeps the texts in place
   std::unordered_map<std::string_view, std::uint32_t> tags;
};

Table& table()
{
   static Table* sTable = new Table; // tagged texts may be read during static teardown
   return *sTable;
}

} // namespace

namespace TaggedStrings {

std::uint32_t add(std::string_view text)
{
   Table& t = table();
   if (auto it = t.tags.find(text); it != t.tags.end())
      return it->second;
   const std::string& stored = t.texts.emplace_back(text);
   const std::uint32_t tag = std::uint32_t(t.texts.size());
   // The key must view the stored copy, as the caller's text may be gone later.
   t.tags.emplace(std::string_view(stored), tag);
   return tag;
}

const char* lookup(std::uint32_t tag)
{
   Table& t = table();
   if (tag == 0 || tag > t.texts.size())
      return nullptr;
   return t.texts[tag - 1].c_str();
}

std::string makeValue(std::string_view text)
{
   std::string v(1, kTagByte);
   v += std::to_string(add(text));
   return v;
}

std::uint32_t tagOf(const char* value)
{
   if (!value || value[0] != kTagByte)
      return 0;
   char* end = nullptr;
   const unsigned long tag = std::strtoul(value + 1, &end, 10);
   // A tag byte with no digits after it gives 0; text after the digits is ignored, so "12a" gives
   // 12.
   return end == value + 1 || tag > 0xFFFFFFFFul ? 0 : std::uint32_t(tag);
}

} // namespace TaggedStrings
