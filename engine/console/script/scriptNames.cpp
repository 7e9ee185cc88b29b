#include "console/script/scriptNames.h"

#include <cctype>
#include <deque>
#include <string>
#include <unordered_map>

namespace Script {
namespace {

struct CaseHash {
   std::size_t operator()(std::string_view s) const
   {
      std::size_t h = 2166136261u;
      for (unsigned char c : s)
         h = (h ^ std::size_t(std::tolower(c))) * 16777619u;
      return h;
   }
};
struct CaseEq {
   bool operator()(std::string_view a, std::string_view b) const
   {
      if (a.size() != b.size())
         return false;
      for (std::size_t i = 0; i < a.size(); ++i)
         if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i]))
            return false;
      return true;
   }
};

struct Table {
   std::deque<std::string> storage;
   std::unordered_map<std::string_view, const char*, CaseHash, CaseEq> map;
};

Table& table()
{
   static Table* t = new Table; // outlives every static user
   return *t;
}

} // namespace

Name intern(std::string_view text)
{
   Table& t = table();
   auto it = t.map.find(text);
   if (it != t.map.end())
      return it->second;
   const std::string& s = t.storage.emplace_back(text);
   t.map.emplace(std::string_view(s), s.c_str());
   return s.c_str();
}

Name findName(std::string_view text)
{
   Table& t = table();
   auto it = t.map.find(text);
   return it == t.map.end() ? nullptr : it->second;
}

} // namespace Script
