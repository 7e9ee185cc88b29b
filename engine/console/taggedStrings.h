#pragma once
// Tagged strings: texts that scripts write as 'text' and pass around by number. A tagged
// value is the byte 1 followed by the decimal tag ("\x01" "12"); the table maps tags back to
// their texts. Tags start at 1 and are never reused while the program runs; the same text
// always gets the same tag. Main-thread only. Unknown tags read as null.

#include <cstdint>
#include <string>
#include <string_view>

namespace TaggedStrings {

constexpr char kTagByte = 1;

// The tag of text, added when new.
std::uint32_t add(std::string_view text);
// The text of a tag; null when no text has it.
const char* lookup(std::uint32_t tag);
// The tagged value of text: "\x01" followed by its tag.
std::string makeValue(std::string_view text);
// The tag in a tagged value ("\x01" "12" gives 12); 0 when value is not tagged.
std::uint32_t tagOf(const char* value);

} // namespace TaggedStrings
