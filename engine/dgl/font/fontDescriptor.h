#pragma once
// The ".fnt" font descriptor: plain text, one record a line (at most 511 characters are kept
// of a line; LF ends it, CR is dropped):
//    line 1           face="NAME" size=N bold=0|1 italic=0|1
//    line 2           pages=N lineHeight=N base=N
//    pages lines      id=K file="SHEET.png"          (K = 0, 1, ... in order)
//    next             count=N
//    count lines      id=CHAR x= y= width= height= xoffset= yoffset= xadvance= page= chnl=
// A key is the first occurrence of its text with "=" on the line, followed at once by a
// decimal integer; "face=" and "file=" take the text between the next two double quotes.
// Other keys are ignored; every listed key is required.
//
// Descriptors are outside data: the parser checks every value that sizes or indexes anything
// and answers false with a message naming the line. Pure parsing, any thread.

#include <cstdint>
#include <string>
#include <vector>

class Stream;

struct FontDescriptor {
   static constexpr std::size_t kMaxLineLength = 511;
   static constexpr std::size_t kMaxFaceLength = 127;
   static constexpr std::int32_t kMaxGlyphCount = 65536;
   static constexpr std::int32_t kMaxPageCount = 32767; // pages are indexed by 16 bits

   struct Glyph {
      std::int32_t id = 0; // 16-bit character code
      std::int32_t x = 0, y = 0, width = 0, height = 0;
      std::int32_t xOffset = 0, yOffset = 0, xAdvance = 0;
      std::int32_t page = 0;
   };

   std::string face;
   std::int32_t size = 0;
   bool bold = false, italic = false;
   std::int32_t lineHeight = 0, base = 0;
   std::vector<std::string> pageFiles;
   std::vector<Glyph> glyphs;
};

struct FontDescriptorError {
   std::uint32_t line = 0; // 1-based; 0 when the error concerns no line
   std::string message;
};

// Reads a descriptor; false with the error filled on anything malformed (a missing key, a
// page id out of order, a size of 0 or less, a count past 65,536, a glyph id outside
// 0..65535, a glyph page outside the sheets, too few lines).
bool parseFontDescriptor(Stream& stream, FontDescriptor& out, FontDescriptorError& error);
