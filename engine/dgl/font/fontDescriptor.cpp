/*
 * Parses a text font descriptor in one forward pass. LineReader supplies one line at a time, and
 * intValue and quotedValue search that line for a key, so keys may stand in any order within their
 * line. Parser fixes the order of the lines themselves: face, common values, pages, glyph count,
 * glyphs. The first failure ends the parse and records its message with the number of the last
 * line read.
 */
#include "dgl/font/fontDescriptor.h"

#include "core/stream.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

namespace {

// Reads lines of at most kMaxLineLength characters; the rest of a longer line is skipped.
class LineReader {
public:
   explicit LineReader(Stream& stream) : mStream(stream) {}

   // False at the end of the stream with nothing read.
   bool next(std::string& line)
   {
      line.clear();
      // Tells an empty line from the end of the stream: an empty line still counts and returns
      // true. A last line without LF is also delivered.
      bool any = false;
      char c = 0;
      while (mStream.read(1, &c)) {
         any = true;
         if (c == '\n')
            break;
         if (c != '\r' && line.size() < FontDescriptor::kMaxLineLength)
            line.push_back(c);
      }
      if (any)
         ++mNumber;
      return any;
   }
   std::uint32_t number() const { return mNumber; }

private:
   Stream& mStream;
   std::uint32_t mNumber = 0;
};

// The decimal integer right after the first occurrence of key; none when the key is absent,
// no digits follow or the value does not fit 32 bits.
std::optional<std::int32_t> intValue(std::string_view line, std::string_view key)
{
   const std::size_t at = line.find(key);
   if (at == std::string_view::npos)
      return std::nullopt;
   const char* first = line.data() + at + key.size();
   const char* last = line.data() + line.size();
   // from_chars does not accept a leading plus, so it is stepped over. It does not skip spaces
   // either, so "x= 5" has no value.
   if (first < last && *first == '+')
      ++first;
   std::int64_t value = 0;
   const auto [end, ec] = std::from_chars(first, last, value);
   // "12abc" yields 12, because parsing stops at the first non-digit. 3000000000 parses in 64 bits
   // but is refused by the range test, and a number too long for 64 bits is refused through ec.
   if (ec != std::errc() || end == first || value < std::numeric_limits<std::int32_t>::min() ||
       value > std::numeric_limits<std::int32_t>::max())
      return std::nullopt;
   return std::int32_t(value);
}

// The text between the first two double quotes after the key.
std::optional<std::string> quotedValue(std::string_view line, std::string_view key)
{
   const std::size_t at = line.find(key);
   if (at == std::string_view::npos)
      return std::nullopt;
   const std::size_t open = line.find('"', at + key.size());
   if (open == std::string_view::npos)
      return std::nullopt;
   const std::size_t close = line.find('"', open + 1);
   if (close == std::string_view::npos)
      return std::nullopt;
   // Two adjacent quotes give an empty string, which counts as present.
   return std::string(line.substr(open + 1, close - open - 1));
}

class Parser {
public:
   Parser(Stream& stream, FontDescriptorError& error) : mLines(stream), mError(error) {}

   // Expects a freshly reset descriptor, since page files are appended without clearing. After a
   // failure d keeps whatever was read up to that point.
   bool run(FontDescriptor& d)
   {
      if (!nextLine("the face line"))
         return false;
      const auto face = quotedValue(mLine, "face=");
      if (!face)
         return fail("missing key face=");
      d.face = face->substr(0, FontDescriptor::kMaxFaceLength);
      std::int32_t bold = 0, italic = 0;
      // The chain stops at the first missing key, so the error names that key.
      if (!read("size=", d.size) || !read("bold=", bold) || !read("italic=", italic))
         return false;
      if (d.size <= 0)
         return fail("size must be above 0");
      d.bold = bold != 0;
      d.italic = italic != 0;

      std::int32_t pages = 0;
      if (!nextLine("the common line") || !read("pages=", pages) || !read("lineHeight=", d.lineHeight) ||
          !read("base=", d.base))
         return false;
      if (pages < 0 || pages > FontDescriptor::kMaxPageCount)
         return fail("pages out of range");
      for (std::int32_t k = 0; k < pages; ++k) {
         std::int32_t id = 0;
         if (!nextLine("a page line") || !read("id=", id))
            return false;
         // A sheet is later found by its position in pageFiles, so ids must match positions: with
         // pages=2, ids 0 and 2 fail at the second line.
         if (id != k)
            return fail("page id " + std::to_string(id) + " where " + std::to_string(k) + " belongs");
         const auto file = quotedValue(mLine, "file=");
         if (!file)
            return fail("missing key file=");
         d.pageFiles.push_back(*file);
      }

      std::int32_t count = 0;
      if (!nextLine("the count line") || !read("count=", count))
         return false;
      // Checked before the reserve below, so a damaged count cannot demand a huge allocation.
      if (count < 0 || count > FontDescriptor::kMaxGlyphCount)
         return fail("count out of range");
      d.glyphs.clear();
      d.glyphs.reserve(std::size_t(count));
      for (std::int32_t i = 0; i < count; ++i) {
         FontDescriptor::Glyph g;
         std::int32_t channel = 0;
         // The channel must be present, but its value is not kept.
         if (!nextLine("a glyph line") || !read("id=", g.id) || !read("x=", g.x) || !read("y=", g.y) ||
             !read("width=", g.width) || !read("height=", g.height) || !read("xoffset=", g.xOffset) ||
             !read("yoffset=", g.yOffset) || !read("xadvance=", g.xAdvance) || !read("page=", g.page) ||
             !read("chnl=", channel))
            return false;
         // GFont uses the id directly as an index into its character table.
         if (g.id < 0 || g.id > 0xFFFF)
            return fail("glyph id outside 0..65535");
         // With pages=0 no glyph can pass, so such a descriptor is valid only with count=0.
         if (g.page < 0 || g.page >= pages)
            return fail("glyph page outside the sheets");
         d.glyphs.push_back(g);
      }
      return true;
   }

private:
   bool nextLine(const char* what)
   {
      if (mLines.next(mLine))
         return true;
      return fail(std::string("the file ends before ") + what);
   }
   bool read(std::string_view key, std::int32_t& out)
   {
      const auto v = intValue(mLine, key);
      if (!v)
         return fail("missing key " + std::string(key));
      out = *v;
      return true;
   }
   bool fail(std::string message)
   {
      // When the stream has ended this is still the last line delivered, or 0 for an empty stream.
      mError.line = mLines.number();
      mError.message = std::move(message);
      return false;
   }

   LineReader mLines;
   FontDescriptorError& mError;
   std::string mLine;
};

} // namespace

bool parseFontDescriptor(Stream& stream, FontDescriptor& out, FontDescriptorError& error)
{
   // Both outputs are reset first, so nothing from an earlier parse survives, even on failure.
   out = FontDescriptor{};
   error = FontDescriptorError{};
   return Parser(stream, error).run(out);
}
