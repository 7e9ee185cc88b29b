#pragma once
// WideStringBuffer: an editable text of 16-bit characters, always zero-terminated, filled from
// and read back as UTF-8. Positions and counts are in 16-bit units and are clamped to the
// text, so no operation reads or writes past it. Not locked; one owner.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class WideStringBuffer {
public:
   WideStringBuffer() : mUnits(1, u'\0') {}

   void set(std::string_view utf8);
   void append(std::string_view utf8);
   // Inserts units at pos (clamped to the length).
   void insert(std::size_t pos, const char16_t* units, std::size_t count);
   // Removes count units from pos (both clamped).
   void erase(std::size_t pos, std::size_t count);
   void clear() { mUnits.assign(1, u'\0'); }

   std::size_t length() const { return mUnits.size() - 1; }
   bool empty() const { return length() == 0; }
   const char16_t* data() const { return mUnits.data(); }
   // Units [pos, pos + count) as UTF-8 (both clamped).
   std::string getUTF8(std::size_t pos = 0, std::size_t count = std::string::npos) const;

private:
   std::vector<char16_t> mUnits; // the last unit is the terminator
};
