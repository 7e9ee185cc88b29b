/*
 * Turns a line-based text description of a movie into the bytes of an SWF file. Bitmaps, sounds,
 * shapes, buttons, placements and scripts are appended as finished tags to one shared buffer in
 * the order they are read. Fonts and texts are held back: reading a text only collects the glyphs
 * it needs, and after the last line the entry point writes the fonts, then the texts, ahead of the
 * other tags. Geometry, transforms and scripts have their own encoders on top of a bit writer that
 * has to be flushed before its bytes are taken. Errors below the entry point are thrown as one
 * private exception, which is caught there and reported with the movie name and line number.
 */
#include "swfBuild.h"

#include "audio/wavFile.h"
#include "core/fileStream.h"
#include "dgl/bitmap/gBitmap.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace MwSwf {

namespace {

// Caught in buildMovie, which puts the movie name and the current line in front, so a message
// needs no position of its own.
struct BuildError {
   std::string message;
};

// Being marked noreturn lets a function with a result, such as resolve, end in a call to this
// without a return statement.
[[noreturn]] void fail(const std::string& message) { throw BuildError{message}; }

// ---- byte and bit output ----

class Bytes {
public:
   // Holds whole bytes only. Up to seven bits may still wait in m_acc, so flush has to run before
   // this vector or its size is read after bit writes.
   std::vector<std::uint8_t> data;
   // The byte writers flush first, here or through this call, so a byte value never starts in the
   // middle of a byte left open by bit fields.
   void u8(unsigned v) { flush(); data.push_back(std::uint8_t(v)); }
   // Low byte first: 0x1234 goes out as 34 12. u32 builds on this and keeps the same order.
   void u16(unsigned v) { u8(v & 0xFF); u8((v >> 8) & 0xFF); }
   void u32(std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
   void str(const std::string& s) { flush(); data.insert(data.end(), s.begin(), s.end()); data.push_back(0); }
   void bytes(const std::vector<std::uint8_t>& b) { flush(); data.insert(data.end(), b.begin(), b.end()); }
   // Writes the low n bits of v, highest first, and carries an unfinished byte over to the next
   // call. Fields of odd widths therefore pack without gaps. With n of 0 nothing is written, which
   // writeMatrix relies on for an absent translation.
   void ubits(std::uint32_t v, int n)
   {
      for (int i = n - 1; i >= 0; --i) {
         m_acc = std::uint8_t((m_acc << 1) | ((v >> i) & 1));
         if (++m_count == 8) {
            data.push_back(m_acc);
            m_acc = 0;
            m_count = 0;
         }
      }
   }
   // Cuts the two's complement form to n bits: -3 in 4 bits becomes 1101. The case of 32 is
   // separate because shifting a 32-bit one by 32 is undefined.
   void sbits(std::int32_t v, int n) { ubits(std::uint32_t(v) & (n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1)), n); }
   // Pads the open byte with zero bits on the right: after ubits(5, 3) the bits 101 become the
   // byte 0xA0. With no open byte it does nothing, so calling it twice is harmless.
   void flush()
   {
      if (m_count) {
         data.push_back(std::uint8_t(m_acc << (8 - m_count)));
         m_acc = 0;
         m_count = 0;
      }
   }

private:
   std::uint8_t m_acc = 0;
   int m_count = 0;
};

// Smallest two's complement width that holds v, sign bit included: 0 and -1 need 1, 200 needs 9
// and 256 needs 10. The loop stops at 32, so the largest shift is by 30 and stays within int.
int sbitsNeeded(std::int32_t v)
{
   int n = 1;
   while (n < 32 && (v < -(1 << (n - 1)) || v >= (1 << (n - 1))))
      ++n;
   return n;
}

// Width of an unsigned value, where 0 needs no bits at all: 3 gives 2 and 4 gives 3. Shapes
// without fills or lines get a zero-width style index this way.
int ubitsNeeded(std::uint32_t v)
{
   int n = 0;
   while (n < 32 && v >= (1u << n))
      ++n;
   return n;
}

// The four edges share one width, so the largest sets it. A 550 by 400 movie has edges of 11000
// and 8000 twips; 11000 needs 15 bits, which makes 5 + 4 * 15 = 65 bits, padded to 9 bytes. The
// order is both x values, then both y values.
void writeRect(Bytes& b, int x0, int x1, int y0, int y1)
{
   const int n = std::max({sbitsNeeded(x0), sbitsNeeded(x1), sbitsNeeded(y0), sbitsNeeded(y1)});
   b.ubits(std::uint32_t(n), 5);
   b.sbits(x0, n);
   b.sbits(x1, n);
   b.sbits(y0, n);
   b.sbits(y1, n);
   b.flush();
}

struct Matrix {
   double a = 1, b = 0, c = 0, d = 1; // x' = a x + c y + tx; y' = b x + d y + ty
   int tx = 0, ty = 0;                // twips
};

// Writes the scale pair and the rotate pair only when they differ from the identity, each behind a
// presence bit. The identity matrix takes 1 + 1 + 5 zero bits and so becomes a single zero byte.
void writeMatrix(Bytes& out, const Matrix& m)
{
   // Converts to 16.16 fixed point: 1.5 becomes 98304. The factors are rounded here, while tx and
   // ty are already whole twips.
   auto fixed = [](double v) { return std::int32_t(std::lround(v * 65536.0)); };
   const bool scale = m.a != 1 || m.d != 1;
   out.ubits(scale, 1);
   if (scale) {
      const int n = std::max(sbitsNeeded(fixed(m.a)), sbitsNeeded(fixed(m.d)));
      out.ubits(std::uint32_t(n), 5);
      out.sbits(fixed(m.a), n);
      out.sbits(fixed(m.d), n);
   }
   const bool rotate = m.b != 0 || m.c != 0;
   out.ubits(rotate, 1);
   if (rotate) {
      const int n = std::max(sbitsNeeded(fixed(m.b)), sbitsNeeded(fixed(m.c)));
      out.ubits(std::uint32_t(n), 5);
      out.sbits(fixed(m.b), n);
      out.sbits(fixed(m.c), n);
   }
   // The translation has no presence bit. A width of 0 says that both parts are zero, and the two
   // sbits calls below then write nothing.
   const int n = (m.tx == 0 && m.ty == 0) ? 0 : std::max(sbitsNeeded(m.tx), sbitsNeeded(m.ty));
   out.ubits(std::uint32_t(n), 5);
   out.sbits(m.tx, n);
   out.sbits(m.ty, n);
   out.flush();
}

// Colour transform with alpha: multipliers in 1/256, offsets.
struct Cxform {
   // A multiplier of 256 leaves the channel as it is. The four entries are red, green, blue and
   // alpha, in both arrays.
   int mult[4] = {256, 256, 256, 256};
   int add[4] = {0, 0, 0, 0};
};

// One width serves the multipliers and the offsets, but only the groups that are written count
// towards it. The identity transform comes out as the bits 0, 0, 0001 and padding, the byte 0x04.
void writeCxform(Bytes& out, const Cxform& c)
{
   bool hasMult = false, hasAdd = false;
   int n = 1;
   for (int i = 0; i < 4; ++i) {
      hasMult |= c.mult[i] != 256;
      hasAdd |= c.add[i] != 0;
   }
   for (int i = 0; i < 4; ++i) {
      if (hasMult)
         n = std::max(n, sbitsNeeded(c.mult[i]));
      if (hasAdd)
         n = std::max(n, sbitsNeeded(c.add[i]));
   }
   // The flag for the offsets comes first although the multipliers are written first below; the
   // format fixes both orders.
   out.ubits(hasAdd, 1);
   out.ubits(hasMult, 1);
   out.ubits(std::uint32_t(n), 4);
   if (hasMult)
      for (int v : c.mult)
         out.sbits(v, n);
   if (hasAdd)
      for (int v : c.add)
         out.sbits(v, n);
   out.flush();
}

// Puts the tag header in front of body. The header packs the code above a 6-bit length: an empty
// frame tag with code 1 is 0x0040, written as 40 00. With forceLong the 32-bit length is used for
// small bodies too.
void writeTag(Bytes& out, int code, const std::vector<std::uint8_t>& body, bool forceLong = false)
{
   if (body.size() < 63 && !forceLong) {
      out.u16(unsigned(code << 6) | unsigned(body.size()));
   } else {
      // A length field of 63 announces that a 32-bit length follows, so a body of exactly 63 bytes
      // must already take this form.
      out.u16(unsigned(code << 6) | 0x3F);
      out.u32(std::uint32_t(body.size()));
   }
   out.bytes(body);
}

// ---- descriptions ----

struct Color {
   int r = 0, g = 0, b = 0, a = 255;
};

// Either a plain colour or a bitmap with its own matrix. Fields of the kind not in use keep their
// defaults, so they do not disturb the comparison below.
struct Fill {
   bool bitmap = false;
   Color color;
   int bitmapId = 0;
   bool clip = true;
   Matrix m;
   // Compares every field. The shape reader uses it to find an equal fill, taking two fills as the
   // same when neither is less than the other. A new field has to be added on both sides, or
   // differing fills would be merged.
   bool operator<(const Fill& o) const
   {
      return std::tie(bitmap, color.r, color.g, color.b, color.a, bitmapId, clip, m.a, m.b, m.c, m.d, m.tx, m.ty) <
             std::tie(o.bitmap, o.color.r, o.color.g, o.color.b, o.color.a, o.bitmapId, o.clip, o.m.a, o.m.b, o.m.c,
                      o.m.d, o.m.tx, o.m.ty);
   }
};

struct Line {
   // In twips, 20 to a pixel, so the default is a line one pixel wide.
   int width = 20;
   Color color;
};

// One closed outline: points with optional quadratic control points before them.
struct Outline {
   // Index into the fill list of the shape plus one: 1 means fills[0]. The line field counts in
   // the same way.
   int fill = 0; // one-based, 0 none
   int line = 0;
   // points, curved and controls run in parallel and must keep the same length, straight points
   // included. The segment that arrives at points[k] is described by curved[k] and controls[k], so
   // entry 0 describes the closing segment. The first point is not repeated at the end.
   std::vector<std::array<int, 2>> points;   // twips
   std::vector<bool> curved;                  // control point precedes the point
   std::vector<std::array<int, 2>> controls;  // per point when curved
};

// Writes the style index widths, the outlines and the end record. Shapes and font glyphs both use
// it. Each fill and line index in the outlines must fit in the widths given; glyphs pass 1 and 0,
// since they have one fill and no lines.
void writeShapeRecords(Bytes& b, const std::vector<Outline>& outlines, int fillBits, int lineBits)
{
   b.ubits(std::uint32_t(fillBits), 4);
   b.ubits(std::uint32_t(lineBits), 4);
   for (const Outline& o : outlines) {
      if (o.points.empty())
         continue;
      // Style change: move to, fill 0, line.
      b.ubits(0, 1);
      // The move bit is set for each outline, so these flags can never be zero. That matters
      // because five zero bits in this place mean the end of the shape.
      const std::uint32_t flags = 0x01 | (fillBits ? 0x02 : 0) | (lineBits ? 0x08 : 0);
      b.ubits(flags, 5);
      const int n = std::max(sbitsNeeded(o.points[0][0]), sbitsNeeded(o.points[0][1]));
      // The start position is absolute, measured from the origin of the shape, unlike the edges
      // after it, which are relative to the pen.
      b.ubits(std::uint32_t(n), 5);
      b.sbits(o.points[0][0], n);
      b.sbits(o.points[0][1], n);
      if (fillBits)
         b.ubits(std::uint32_t(o.fill), fillBits);
      if (lineBits)
         b.ubits(std::uint32_t(o.line), lineBits);
      std::array<int, 2> pen = o.points[0];
      const std::size_t count = o.points.size();
      // Runs from 1 up to and including count, and the remainder brings the last step back to
      // point 0. With four points the targets are 1, 2, 3, 0, which closes the outline.
      for (std::size_t i = 1; i <= count; ++i) {
         const std::size_t k = i % count;
         const std::array<int, 2> to = o.points[k];
         if (o.curved[k]) {
            const std::array<int, 2> c = o.controls[k];
            // The control point is given relative to the pen, and the end point relative to the
            // control point, not to the pen.
            const int cdx = c[0] - pen[0], cdy = c[1] - pen[1], adx = to[0] - c[0], ady = to[1] - c[1];
            // Widths are stored less 2, so a narrower edge is widened to 2 bits to keep the stored
            // number from going below zero.
            const int nb = std::max({sbitsNeeded(cdx), sbitsNeeded(cdy), sbitsNeeded(adx), sbitsNeeded(ady), 2});
            b.ubits(1, 1);
            b.ubits(0, 1);
            b.ubits(std::uint32_t(nb - 2), 4);
            b.sbits(cdx, nb);
            b.sbits(cdy, nb);
            b.sbits(adx, nb);
            b.sbits(ady, nb);
         } else {
            const int dx = to[0] - pen[0], dy = to[1] - pen[1];
            // An edge without length draws nothing and is left out. This also drops the closing
            // edge when the last point equals the first.
            if (dx == 0 && dy == 0)
               continue;
            // For an edge of 200 twips, sbitsNeeded gives 9, and 7 is stored in the 4-bit field.
            const int nb = std::max({sbitsNeeded(dx), sbitsNeeded(dy), 2});
            b.ubits(1, 1);
            b.ubits(1, 1);
            b.ubits(std::uint32_t(nb - 2), 4);
            b.ubits(1, 1); // general line
            b.sbits(dx, nb);
            b.sbits(dy, nb);
         }
         pen = to;
      }
   }
   // A zero type bit followed by five zero flags ends the records. The flush makes each glyph
   // shape a whole number of bytes, which the offsets in writeFont count on.
   b.ubits(0, 1);
   b.ubits(0, 5);
   b.flush();
}

struct Glyph {
   std::vector<Outline> outlines; // font units of 1024 per em, y down
   int advance = 0;               // same units
};

// The glyph set grows while text lines are read, and writeFont runs once it is complete. The face
// is a raw handle that Builder releases in its destructor.
struct Font {
   std::string path;
   bool font3 = false; // DefineFont3: glyph units of 1/20
   // Being ordered by code point, this map also fixes the glyph numbering: the position in it is
   // the index that writeText stores.
   std::map<std::uint32_t, Glyph> glyphs; // by code point, filled as texts use them
   FT_Face face = nullptr;
};

struct Text {
   int font = 0;
   int size = 24; // pixels
   Color color;
   std::u32string text;
};

// One line of a button block gives one part for each character it names, with the state bits up 1,
// over 2, down 4 and hit 8.
struct ButtonPart {
   int states = 0;
   int id = 0;
};

// The state of one build, shared by the line loop and the tag writers. It lives for a single
// buildMovie call and owns the FreeType library and its faces.
struct Builder {
   std::string name;
   BuildOptions options;
   // Line being read, counted from 1. After the last line it stays there, so errors raised while
   // fonts and texts are written name the last line.
   int line = 0;
   int width = 550, height = 400, version = 8;
   double fps = 24;
   bool haveHeader = false;
   Bytes tags;
   // Goes up by one in showFrame and ends up in the movie header. Frame tags written through a raw
   // "tag" line are not counted.
   int frames = 0;
   // One number space for fonts, texts, bitmaps, sounds, shapes and buttons alike.
   std::set<int> ids;
   std::map<int, Font> fonts;
   // Kept until buildMovie writes them after the fonts, since a glyph index is final only when the
   // last text has been read.
   std::map<int, Text> texts; // written at the end? no: at definition
   // Mainly a record of which ids are bitmaps: a bitmap fill is accepted only for an id found
   // here.
   std::map<int, std::array<int, 2>> bitmapSizes;
   FT_Library ft = nullptr;

   // The faces go before the library, because closing the library destroys the faces opened from
   // it. It runs after failed builds too, as Builder is a local of buildMovie.
   ~Builder()
   {
      for (auto& [id, f] : fonts)
         if (f.face)
            FT_Done_Face(f.face);
      if (ft)
         FT_Done_FreeType(ft);
   }

   // Looks for a relative path in the base folder, then for fonts in the font folder, and last as
   // given, relative to the working directory. An absolute path skips the folders. The first
   // existing match wins.
   std::string resolve(const std::string& file, bool font) const
   {
      namespace fs = std::filesystem;
      fs::path p(file);
      if (p.is_relative() && !options.baseFolder.empty() && fs::exists(fs::path(options.baseFolder) / p))
         return (fs::path(options.baseFolder) / p).string();
      if (font && p.is_relative() && !options.fontFolder.empty() && fs::exists(fs::path(options.fontFolder) / p))
         return (fs::path(options.fontFolder) / p).string();
      if (fs::exists(p))
         return p.string();
      fail("cannot find the file \"" + file + "\"");
   }

   void newId(int id)
   {
      if (id < 1 || id > 65535)
         fail("character id " + std::to_string(id) + " out of range (1 to 65535)");
      // insert reports false when the id was already there, so testing and registering are one
      // step.
      if (!ids.insert(id).second)
         fail("character id " + std::to_string(id) + " used twice");
   }

   void needId(int id) const
   {
      if (!ids.count(id))
         fail("character id " + std::to_string(id) + " is not defined");
   }
};

// ---- tokens ----

std::vector<std::string> tokenize(const std::string& line)
{
   // A quoted token keeps its opening quote as a mark and loses the closing one, so later code can
   // tell the text "end" from the word end. For example, push "a b";pop # x gives four tokens:
   // push, the marked text a b, a semicolon and pop.
   std::vector<std::string> out;
   std::size_t i = 0;
   while (i < line.size()) {
      if (std::isspace(static_cast<unsigned char>(line[i]))) {
         ++i;
         continue;
      }
      // Starts a comment only where a token would begin; inside a word or a quoted text the sign
      // is an ordinary character.
      if (line[i] == '#')
         break;
      if (line[i] == '"') {
         std::string s = "\"";
         ++i;
         bool closed = false;
         while (i < line.size()) {
            if (line[i] == '\\' && i + 1 < line.size()) {
               s += line[i + 1];
               i += 2;
               continue;
            }
            if (line[i] == '"') {
               closed = true;
               ++i;
               break;
            }
            s += line[i++];
         }
         if (!closed)
            fail("unterminated text");
         out.push_back(s);
         continue;
      }
      if (line[i] == ';') {
         out.push_back(";");
         ++i;
         continue;
      }
      // A word ends at white space or a semicolon. A quote inside a word does not start a text.
      std::size_t j = i;
      while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j])) && line[j] != ';')
         ++j;
      out.push_back(line.substr(i, j - i));
      i = j;
   }
   return out;
}

// Tests the mark left by tokenize. Users of the text strip it with substr(1).
bool isText(const std::string& t) { return !t.empty() && t[0] == '"'; }

double number(const std::string& t, const char* what)
{
   char* end = nullptr;
   const double v = std::strtod(t.c_str(), &end);
   // strtod stops at the first character it cannot use, so anything left over means a bad number.
   // The empty string leaves nothing over and needs its own test; infinity and NaN parse but are
   // refused.
   if (t.empty() || *end || !std::isfinite(v))
      fail(std::string("expected a number for ") + what + ", got \"" + t + "\"");
   return v;
}

int integer(const std::string& t, const char* what, int lo, int hi)
{
   const double v = number(t, what);
   // The range is checked on the double, before the conversion to int, so a huge number gives an
   // error and not an overflow. 3.0 is accepted as 3, while 3.5 is refused.
   if (v != std::floor(v) || v < lo || v > hi)
      fail(std::string(what) + " " + t + " out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
   return int(v);
}

// Reads three or four tokens from position at. Further tokens are not looked at, and alpha stays
// 255 unless the caller allows it and a fourth value is there.
Color color(const std::vector<std::string>& t, std::size_t at, bool alpha)
{
   if (t.size() < at + 3)
      fail("expected a colour R G B");
   Color c{integer(t[at], "red", 0, 255), integer(t[at + 1], "green", 0, 255), integer(t[at + 2], "blue", 0, 255), 255};
   if (alpha && t.size() > at + 3)
      c.a = integer(t[at + 3], "alpha", 0, 255);
   return c;
}

// Pixels to twips, rounded to the nearest: 1.5 gives 30 and 0.03 gives 1.
int twips(const std::string& t, const char* what) { return int(std::lround(number(t, what) * 20.0)); }

// Decodes UTF-8 by the lead byte: C3 A9 becomes 3 * 64 + 0x29 = 0xE9. Sequences are not validated;
// one cut off by the end of the text yields what has been gathered so far.
std::u32string utf32(const std::string& s)
{
   std::u32string out;
   for (std::size_t i = 0; i < s.size();) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      char32_t cp = c;
      int extra = 0;
      if (c >= 0xF0) { cp = c & 0x07; extra = 3; }
      else if (c >= 0xE0) { cp = c & 0x0F; extra = 2; }
      else if (c >= 0xC0) { cp = c & 0x1F; extra = 1; }
      ++i;
      for (int k = 0; k < extra && i < s.size(); ++k, ++i)
         cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
      out.push_back(cp);
   }
   return out;
}

// ---- actions ----

struct Assembler {
   // Statements append here directly, so labels, jump fields and function lengths can all be kept
   // as positions in this buffer.
   Bytes code;
   std::map<std::string, std::size_t> labels;
   std::vector<std::pair<std::size_t, std::string>> fixups; // offset field position, label
   // Works as a stack, so endfunction closes the innermost open function and functions can be
   // nested.
   std::vector<std::size_t> functionStarts;                  // body length field positions

   void op(unsigned c) { code.u8(c); }
   // Actions with operands carry a 16-bit length after their code; those written through op have
   // none.
   void opData(unsigned c, const Bytes& d)
   {
      code.u8(c);
      code.u16(unsigned(d.data.size()));
      code.bytes(d.data);
   }
   // Writes one push action holding all the values, each behind a type byte. They are pushed in
   // the order given, so the last one ends on top of the stack.
   void pushValues(const std::vector<std::string>& values)
   {
      Bytes d;
      for (const std::string& v : values) {
         if (isText(v)) {
            d.u8(0);
            d.str(v.substr(1));
         } else if (v == "true" || v == "false") {
            d.u8(5);
            d.u8(v == "true");
         } else if (v == "null") {
            d.u8(2);
         } else if (v == "undefined") {
            d.u8(3);
         } else if (v.compare(0, 2, "c:") == 0) {
            const int index = integer(v.substr(2), "constant index", 0, 65535);
            // Constant indices below 256 have a shorter form with one byte.
            if (index < 256) {
               d.u8(8);
               d.u8(unsigned(index));
            } else {
               d.u8(9);
               d.u16(unsigned(index));
            }
         } else {
            const double n = number(v, "a pushed value");
            // Whole numbers that fit in 32 bits are pushed as integers and the rest as doubles: 5
            // takes type 7 and 0.5 takes type 6.
            if (n == std::floor(n) && std::fabs(n) < 2147483647.0) {
               d.u8(7);
               d.u32(std::uint32_t(std::int32_t(n)));
            } else {
               d.u8(6);
               std::uint64_t u;
               std::memcpy(&u, &n, 8);
               // The format stores the high half of a double first, each half low byte first. 0.5
               // is 0x3FE0000000000000 and goes out as 00 00 E0 3F 00 00 00 00.
               d.u32(std::uint32_t(u >> 32));
               d.u32(std::uint32_t(u));
            }
         }
      }
      opData(0x96, d);
   }
   void getUrl(const std::string& url, const std::string& target)
   {
      Bytes d;
      d.str(url);
      d.str(target);
      opData(0x83, d);
   }
   // Leaves the offset as zero and notes its position, because the label may come later in the
   // code. finish fills it in.
   void branch(unsigned c, const std::string& label)
   {
      code.u8(c);
      code.u16(2);
      fixups.push_back({code.data.size(), label});
      code.u16(0);
   }
   void statement(const std::vector<std::string>& t);
   // Resolves the jumps and adds the closing zero action. It appends to code, so it is to be
   // called once, after the last statement.
   std::vector<std::uint8_t> finish()
   {
      if (!functionStarts.empty())
         fail("function without endfunction");
      for (const auto& [pos, label] : fixups) {
         const auto it = labels.find(label);
         if (it == labels.end())
            fail("jump to the unknown label \"" + label + "\"");
         // Offsets count from the end of the 2-byte field. A jump at position 0 back to itself has
         // its field at 3, so the offset is 0 - (3 + 2) = -5, stored as FB FF.
         const long off = long(it->second) - long(pos + 2);
         if (off < -32768 || off > 32767)
            fail("jump too far");
         code.data[pos] = std::uint8_t(off & 0xFF);
         code.data[pos + 1] = std::uint8_t((off >> 8) & 0xFF);
      }
      code.u8(0);
      return code.data;
   }
};

struct SimpleOp {
   const char* name;
   unsigned code;
};

// Actions without operands: they take their inputs from the stack, so the description has to push
// these beforehand. Only trace may carry a value on its own line.
constexpr SimpleOp kSimpleOps[] = {
   {"stop", 0x07},     {"play", 0x06},      {"nextframe", 0x04}, {"prevframe", 0x05}, {"stopsounds", 0x09},
   {"pop", 0x17},      {"getvar", 0x1C},    {"setvar", 0x1D},    {"getmember", 0x4E}, {"setmember", 0x4F},
   {"add", 0x47},      {"sub", 0x0B},       {"mul", 0x0C},       {"div", 0x0D},       {"mod", 0x3F},
   {"eq", 0x49},       {"lt", 0x48},        {"gt", 0x67},        {"not", 0x12},       {"and", 0x10},
   {"or", 0x11},       {"concat", 0x21},    {"strlen", 0x14},    {"tonumber", 0x4A},  {"tostring", 0x4B},
   {"dup", 0x4C},      {"swap", 0x4D},      {"trace", 0x26},     {"return", 0x3E},    {"callfunction", 0x3D},
   {"callmethod", 0x52}, {"increment", 0x50}, {"decrement", 0x51}, {"definelocal", 0x3C},
   {"strictequals", 0x66},
};

// Assembles one statement. t must not be empty, which assembleTokens sees to. Labels are tried
// first, then the table of plain actions, then the words with operands.
void Assembler::statement(const std::vector<std::string>& t)
{
   const std::string& w = t[0];
   auto want = [&](std::size_t n) {
      if (t.size() != n)
         fail("\"" + w + "\" takes " + std::to_string(n - 1) + " argument(s)");
   };
   if (w.size() > 1 && w.back() == ':') {
      want(1);
      // A label writes no code; it records where the next action will start. If a name is used
      // twice, the later place holds for all jumps to it.
      labels[w.substr(0, w.size() - 1)] = code.data.size();
      return;
   }
   for (const SimpleOp& s : kSimpleOps)
      if (w == s.name) {
         if (w == "trace" && t.size() == 2) {
            pushValues({t[1]});
         } else {
            want(1);
         }
         op(s.code);
         return;
      }
   if (w == "push") {
      if (t.size() < 2)
         fail("\"push\" needs a value");
      pushValues({t.begin() + 1, t.end()});
   } else if (w == "constants") {
      Bytes d;
      d.u16(unsigned(t.size() - 1));
      for (std::size_t i = 1; i < t.size(); ++i) {
         if (!isText(t[i]))
            fail("\"constants\" takes quoted texts");
         d.str(t[i].substr(1));
      }
      opData(0x88, d);
   } else if (w == "goto") {
      want(2);
      Bytes d;
      d.u16(unsigned(integer(t[1], "frame", 0, 65535)));
      opData(0x81, d);
   } else if (w == "gotolabel") {
      want(2);
      Bytes d;
      d.str(isText(t[1]) ? t[1].substr(1) : t[1]);
      opData(0x8C, d);
   } else if (w == "set") {
      want(3);
      // The added quote marks the name as text for pushValues, which would otherwise try to read
      // it as a number or a keyword.
      pushValues({"\"" + t[1], t[2]});
      op(0x1D);
   } else if (w == "fscommand") {
      if (t.size() != 3 || !isText(t[2]))
         fail("\"fscommand\" takes a command and a quoted argument text");
      // The command travels as a URL with a fixed prefix, and the argument takes the place of the
      // target.
      getUrl("FSCommand:" + (isText(t[1]) ? t[1].substr(1) : t[1]), t[2].substr(1));
   } else if (w == "geturl2") {
      want(1);
      Bytes d;
      d.u8(0);
      opData(0x9A, d);
   } else if (w == "geturl") {
      if (t.size() != 3)
         fail("\"geturl\" takes a URL and a target");
      getUrl(isText(t[1]) ? t[1].substr(1) : t[1], isText(t[2]) ? t[2].substr(1) : t[2]);
   } else if (w == "call") {
      // call OBJECT.METHOD [ARG...] or call FUNCTION [ARG...]: the result is dropped.
      if (t.size() < 2)
         fail("\"call\" needs a function");
      // The arguments are pushed in reverse, so that the first one is on top when the call takes
      // them. The range leaves out the word "call" and the function name. "call a.b.f 1 2" pushes
      // 2, 1 and the count 2, fetches a.b, pushes f, calls the method and pops the result.
      std::vector<std::string> args(t.rbegin(), t.rend() - 2);
      if (!args.empty())
         pushValues(args);
      pushValues({std::to_string(args.size())});
      // The last dot divides object from method, so the object may itself be a dotted path.
      const std::size_t dot = t[1].rfind('.');
      if (dot == std::string::npos) {
         pushValues({"\"" + t[1]});
         op(0x3D);
      } else {
         pushValues({"\"" + t[1].substr(0, dot)});
         op(0x1C);
         pushValues({"\"" + t[1].substr(dot + 1)});
         op(0x52);
      }
      op(0x17);
   } else if (w == "jump" || w == "if") {
      want(2);
      branch(w == "jump" ? 0x99 : 0x9D, t[1]);
   } else if (w == "function") {
      if (t.size() < 2)
         fail("\"function\" needs a name");
      Bytes d;
      // A lone minus gives a function without a name, which is left on the stack as a value when
      // the action runs.
      d.str(t[1] == "-" ? "" : t[1]);
      d.u16(unsigned(t.size() - 2));
      for (std::size_t i = 2; i < t.size(); ++i)
         d.str(t[i]);
      d.u16(0); // body length, set by endfunction
      code.u8(0x9B);
      code.u16(unsigned(d.data.size()));
      code.bytes(d.data);
      // The body length is the last field of the operands, hence the last two bytes written. The
      // body itself follows as ordinary code and is not part of the operand length.
      functionStarts.push_back(code.data.size() - 2);
   } else if (w == "endfunction") {
      want(1);
      if (functionStarts.empty())
         fail("endfunction without function");
      const std::size_t at = functionStarts.back();
      functionStarts.pop_back();
      // The body begins right after the 2-byte field at position at and reaches to the current end
      // of the code.
      const std::size_t bodyLen = code.data.size() - (at + 2);
      if (bodyLen > 65535)
         fail("function body too long");
      code.data[at] = std::uint8_t(bodyLen & 0xFF);
      code.data[at + 1] = std::uint8_t(bodyLen >> 8);
   } else if (w == "bytes") {
      // Raw action bytes, for movies that test the player.
      for (std::size_t i = 1; i < t.size(); ++i) {
         char* end = nullptr;
         const long v = std::strtol(t[i].c_str(), &end, 16);
         if (*end || v < 0 || v > 255)
            fail("expected a hexadecimal byte, got \"" + t[i] + "\"");
         code.u8(unsigned(v));
      }
   } else {
      fail("unknown action \"" + w + "\"");
   }
}

// Splits "a; b; c" token lists into statements.
void assembleTokens(Assembler& a, const std::vector<std::string>& tokens, std::size_t from)
{
   std::vector<std::string> cur;
   // Goes one step past the last token so that the final statement is assembled without a closing
   // semicolon. Empty statements, as in "a;;b", are skipped. The assembler keeps its state between
   // calls, so jumps and functions can span several lines of a block.
   for (std::size_t i = from; i <= tokens.size(); ++i) {
      if (i == tokens.size() || tokens[i] == ";") {
         if (!cur.empty())
            a.statement(cur);
         cur.clear();
      } else {
         cur.push_back(tokens[i]);
      }
   }
}

// ---- characters ----

void circleOutline(Outline& o, int cx, int cy, int r)
{
   // Eight arcs of 45 degrees. The control point of each lies where the tangents at its two ends
   // meet, at distance r / cos(22.5 degrees): about 1082 for a radius of 1000.
   const double k = 1.0 / std::cos(M_PI / 8);
   for (int i = 0; i < 8; ++i) {
      const double a = M_PI / 4 * i;
      // The control point lies half an arc before its point, matching the rule that it belongs to
      // the segment arriving there. Entry 0 thus shapes the closing arc, from 315 degrees back to
      // 0.
      const double m = a - M_PI / 8;
      o.points.push_back({cx + int(std::lround(r * std::cos(a))), cy + int(std::lround(r * std::sin(a)))});
      o.controls.push_back({cx + int(std::lround(r * k * std::cos(m))), cy + int(std::lround(r * k * std::sin(m)))});
      o.curved.push_back(true);
   }
}

// Builds the body of a shape tag: id, bounds, fills, lines, records. The style indices in the
// outlines must be valid for the two lists, as lines is indexed here unchecked.
std::vector<std::uint8_t> shapeBody(int id, const std::vector<Fill>& fills, const std::vector<Line>& lines,
                                    const std::vector<Outline>& outlines)
{
   int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
   bool first = true;
   for (const Outline& o : outlines) {
      // Half of a line lies outside its path, so the bounds grow by half its width: 10 twips for a
      // line of 20.
      const int pad = o.line ? lines[std::size_t(o.line - 1)].width / 2 : 0;
      auto add = [&](const std::array<int, 2>& p) {
         // The first point replaces the zero start values; otherwise the bounds of a shape far
         // from the origin would reach back to it.
         if (first) {
            x0 = x1 = p[0];
            y0 = y1 = p[1];
            first = false;
         }
         x0 = std::min(x0, p[0] - pad);
         x1 = std::max(x1, p[0] + pad);
         y0 = std::min(y0, p[1] - pad);
         y1 = std::max(y1, p[1] + pad);
      };
      for (const auto& p : o.points)
         add(p);
      // A quadratic curve stays within the triangle of its end points and control point. Including
      // the control points makes the bounds cover the curve, if sometimes a little generously.
      for (std::size_t i = 0; i < o.controls.size(); ++i)
         if (o.curved[i])
            add(o.controls[i]);
   }
   Bytes b;
   b.u16(unsigned(id));
   writeRect(b, x0, x1, y0, y1);
   // The count is a single byte, and 255 is kept by the format as a mark for a longer count.
   if (fills.size() > 254)
      fail("more than 254 fills in one shape");
   b.u8(unsigned(fills.size()));
   for (const Fill& f : fills) {
      if (f.bitmap) {
         b.u8(f.clip ? 0x41 : 0x40);
         b.u16(unsigned(f.bitmapId));
         writeMatrix(b, f.m);
      } else {
         b.u8(0x00);
         b.u8(unsigned(f.color.r));
         b.u8(unsigned(f.color.g));
         b.u8(unsigned(f.color.b));
         b.u8(unsigned(f.color.a));
      }
   }
   if (lines.size() > 254)
      fail("more than 254 outlines styles in one shape");
   b.u8(unsigned(lines.size()));
   for (const Line& l : lines) {
      b.u16(unsigned(l.width));
      b.u8(unsigned(l.color.r));
      b.u8(unsigned(l.color.g));
      b.u8(unsigned(l.color.b));
      b.u8(unsigned(l.color.a));
   }
   // Index 0 means no style, so n styles need room for the values 0 to n: three fills take 2 bits.
   writeShapeRecords(b, outlines, ubitsNeeded(std::uint32_t(fills.size())), ubitsNeeded(std::uint32_t(lines.size())));
   return b.data;
}

// Passed through FreeType's user pointer to the four callbacks below, which add to its last
// outline.
struct OutlineSink {
   std::vector<Outline> outlines;
   double scale = 1;
   std::array<int, 2> pen{};
   std::array<int, 2> at(const FT_Vector* v) const
   {
      // Font coordinates have y pointing up and SWF has it pointing down, hence the minus sign.
      return {int(std::lround(v->x * scale)), int(std::lround(-v->y * scale))};
   }
};

// Starts a new contour. Its first point is entered as straight for now; glyphOf corrects this when
// the contour closes with a curve.
int ftMove(const FT_Vector* to, void* user)
{
   auto* s = static_cast<OutlineSink*>(user);
   Outline o;
   o.fill = 1;
   o.points.push_back(s->at(to));
   o.controls.push_back({0, 0});
   o.curved.push_back(false);
   s->outlines.push_back(o);
   s->pen = s->at(to);
   return 0;
}

int ftLine(const FT_Vector* to, void* user)
{
   auto* s = static_cast<OutlineSink*>(user);
   // A result other than 0 makes FreeType stop the decomposition. It guards against a segment that
   // comes before any move.
   if (s->outlines.empty())
      return 1;
   s->outlines.back().points.push_back(s->at(to));
   s->outlines.back().controls.push_back({0, 0});
   s->outlines.back().curved.push_back(false);
   s->pen = s->at(to);
   return 0;
}

int ftConic(const FT_Vector* control, const FT_Vector* to, void* user)
{
   auto* s = static_cast<OutlineSink*>(user);
   if (s->outlines.empty())
      return 1;
   s->outlines.back().points.push_back(s->at(to));
   s->outlines.back().controls.push_back(s->at(control));
   s->outlines.back().curved.push_back(true);
   s->pen = s->at(to);
   return 0;
}

int ftCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
   // One quadratic through the midpoint of the two cubic controls is close enough for titles.
   FT_Vector mid{(c1->x + c2->x) / 2, (c1->y + c2->y) / 2};
   return ftConic(&mid, to, user);
}

// Returns the cached glyph or loads it from the face and scales it to 1024 units per em.
// References into the map stay valid as more glyphs are added. A character the font lacks gets
// index 0, the font's own glyph for missing characters, and is no error.
Glyph& glyphOf(Builder& b, Font& f, char32_t cp)
{
   auto it = f.glyphs.find(cp);
   if (it != f.glyphs.end())
      return it->second;
   Glyph g;
   const FT_UInt index = FT_Get_Char_Index(f.face, cp);
   if (FT_Load_Glyph(f.face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
      fail("the font cannot draw character " + std::to_string(std::uint32_t(cp)));
   OutlineSink sink;
   // A font of 2048 units per em gets the factor 0.5. A face that reports 0 units is taken as
   // 1024, which avoids a division by zero.
   sink.scale = 1024.0 / double(f.face->units_per_EM ? f.face->units_per_EM : 1024);
   FT_Outline_Funcs funcs{ftMove, ftLine, ftConic, ftCubic, 0, 0};
   // Glyphs in other formats keep an empty outline list but still get their advance.
   if (f.face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
      FT_Outline_Decompose(&f.face->glyph->outline, &funcs, &sink);
   for (Outline& o : sink.outlines) {
      // FreeType's contours end where they started: the closing point is implicit here.
      if (o.points.size() > 1 && o.points.back() == o.points.front()) {
         // Dropping the repeated end point would lose the shape of the last segment, so its curve
         // data moves to entry 0, where writeShapeRecords looks for the closing segment.
         const bool curved = o.curved.back();
         const auto control = o.controls.back();
         o.points.pop_back();
         o.curved.pop_back();
         o.controls.pop_back();
         o.curved[0] = curved;
         o.controls[0] = control;
      }
   }
   g.outlines = std::move(sink.outlines);
   g.advance = int(std::lround(f.face->glyph->advance.x * sink.scale));
   return f.glyphs[cp] = std::move(g);
}

// Writes the glyphs gathered so far, in code point order. It must run after the last text has been
// read, and before writeText, which numbers the glyphs in the same order.
void writeFont(Builder& b, int id, Font& f)
{
   Bytes body;
   body.u16(unsigned(id));
   std::vector<std::vector<std::uint8_t>> shapes;
   std::vector<std::uint32_t> codes;
   for (auto& [cp, g] : f.glyphs) {
      Bytes s;
      std::vector<Outline> outlines = g.outlines;
      if (f.font3)
         for (Outline& o : outlines) {
            // This font kind measures glyphs in twentieths of a unit, so the coordinates grow by
            // 20. The outlines are a copy, and the cached glyph stays at 1024 per em.
            for (auto& p : o.points)
               p = {p[0] * 20, p[1] * 20};
            for (auto& c : o.controls)
               c = {c[0] * 20, c[1] * 20};
         }
      writeShapeRecords(s, outlines, 1, 0);
      shapes.push_back(s.data);
      codes.push_back(cp);
   }
   std::size_t total = 0;
   for (const auto& s : shapes)
      total += s.size();
   // Offsets take 2 bytes each unless the table and the shapes together pass 65535 bytes; then
   // they take 4.
   const bool wide = (shapes.size() + 1) * 2 + total > 65535;
   body.u8(0x04 | (wide ? 0x08 : 0)); // wide codes
   body.u8(1);
   const std::string name = std::filesystem::path(f.path).stem().string();
   body.u8(unsigned(std::min<std::size_t>(name.size(), 255)));
   for (std::size_t i = 0; i < name.size() && i < 255; ++i)
      body.u8(static_cast<unsigned char>(name[i]));
   body.u16(unsigned(shapes.size()));
   const std::size_t tableBytes = (shapes.size() + 1) * (wide ? 4 : 2);
   // Offsets count from the start of the table. For two glyphs of 10 and 20 bytes the narrow table
   // is 6 bytes long and holds 6, 16 and 36.
   std::size_t offset = tableBytes;
   for (const auto& s : shapes) {
      wide ? body.u32(std::uint32_t(offset)) : body.u16(unsigned(offset));
      offset += s.size();
   }
   // One entry more than there are glyphs: the last points behind the shapes, to the table of
   // character codes.
   wide ? body.u32(std::uint32_t(offset)) : body.u16(unsigned(offset));
   for (const auto& s : shapes)
      body.bytes(s);
   for (std::uint32_t c : codes)
      body.u16(c & 0xFFFF);
   writeTag(b.tags, f.font3 ? 75 : 48, body.data, true);
}

// Writes a text as one run on one line, with its baseline at y = 0. The font must have been
// written already with all the glyphs of this text.
void writeText(Builder& b, int id, const Text& t)
{
   Font& f = b.fonts.at(t.font);
   std::vector<std::pair<std::uint32_t, int>> entries; // glyph index, advance (twips)
   int x = 0;
   // Converts font units to twips: at size 24 the factor is 0.46875, so an advance of 512 becomes
   // 240 twips, or 12 pixels.
   const double scale = t.size * 20.0 / 1024.0;
   for (char32_t cp : t.text) {
      Glyph& g = glyphOf(b, f, cp);
      (void)g;
   }
   // Indices follow the font's code order.
   std::map<std::uint32_t, std::uint32_t> indexOf;
   // Counts in map order, the order in which writeFont stored the shapes. A glyph added after that
   // would shift the numbers away from the written font.
   std::uint32_t k = 0;
   for (auto& [cp, g] : f.glyphs)
      indexOf[cp] = k++;
   for (char32_t cp : t.text) {
      const int adv = int(std::lround(f.glyphs[cp].advance * scale));
      entries.push_back({indexOf[cp], adv});
      x += adv;
   }
   // The number of glyphs in a run is stored in one byte.
   if (entries.size() > 255)
      fail("a text of more than 255 characters");
   Bytes body;
   body.u16(unsigned(id));
   const int h = t.size * 20;
   // The box reaches one font size above the baseline and a quarter below: -480 to 120 twips at
   // size 24. The width is at least 1, so the box is never empty.
   writeRect(body, 0, std::max(x, 1), -h, h / 4);
   writeMatrix(body, Matrix{});
   int glyphBits = 1, advanceBits = 1;
   for (const auto& [idx, adv] : entries) {
      glyphBits = std::max(glyphBits, ubitsNeeded(idx));
      advanceBits = std::max(advanceBits, sbitsNeeded(adv));
   }
   body.u8(unsigned(glyphBits));
   body.u8(unsigned(advanceBits));
   body.u8(0x80 | 0x08 | 0x04 | 0x02 | 0x01);
   body.u16(unsigned(t.font));
   body.u8(unsigned(t.color.r));
   body.u8(unsigned(t.color.g));
   body.u8(unsigned(t.color.b));
   body.u8(unsigned(t.color.a));
   body.u16(0);
   body.u16(0);
   body.u16(unsigned(h));
   body.u8(unsigned(entries.size()));
   for (const auto& [idx, adv] : entries) {
      body.ubits(idx, glyphBits);
      body.sbits(adv, advanceBits);
   }
   body.flush();
   // A zero byte in place of another run header ends the text.
   body.u8(0);
   writeTag(b.tags, 33, body.data);
}

// Reads a PNG and stores its pixels zlib-packed, four bytes each with alpha first. The tag code
// depends on whether the file has an alpha channel.
void writeBitmap(Builder& b, int id, const std::string& file)
{
   FileStream s;
   if (!s.open(file.c_str(), File::Read))
      fail("cannot read \"" + file + "\"");
   GBitmap bmp;
   if (!bmp.readPng(s))
      fail("\"" + file + "\" is not a readable PNG");
   const int w = int(bmp.getWidth()), h = int(bmp.getHeight());
   if (w < 1 || h < 1 || w > 4096 || h > 4096)
      fail("bitmap size out of range (1 to 4096)");
   const bool alpha = bmp.getFormat() == GBitmap::RGBA;
   if (bmp.getFormat() != GBitmap::RGB && !alpha)
      fail("\"" + file + "\": only RGB and RGBA PNG files");
   std::vector<std::uint8_t> argb(std::size_t(w) * std::size_t(h) * 4);
   const std::uint8_t* src = bmp.getBits();
   const int bpp = alpha ? 4 : 3;
   for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h); ++i) {
      const std::uint8_t* p = src + i * std::size_t(bpp);
      const int a = alpha ? p[3] : 255;
      argb[i * 4] = std::uint8_t(a);
      // The format wants colours already multiplied by alpha: 200 at alpha 128 becomes 200 * 128 /
      // 255 = 100. With alpha 255 the value is unchanged.
      for (int c = 0; c < 3; ++c)
         argb[i * 4 + 1 + std::size_t(c)] = std::uint8_t(p[c] * a / 255);
   }
   // compressBound gives the largest size the result can have. compress2 then replaces packedSize
   // with the real one, and the buffer is cut down to it.
   uLongf packedSize = compressBound(uLong(argb.size()));
   std::vector<std::uint8_t> packed(packedSize);
   if (compress2(packed.data(), &packedSize, argb.data(), uLong(argb.size()), 9) != Z_OK)
      fail("cannot compress the bitmap");
   packed.resize(packedSize);
   Bytes body;
   body.u16(unsigned(id));
   body.u8(5);
   body.u16(unsigned(w));
   body.u16(unsigned(h));
   body.bytes(packed);
   writeTag(b.tags, alpha ? 36 : 20, body.data, true);
   b.bitmapSizes[id] = {w, h};
}

// Stores the samples uncompressed as 16-bit values, low byte first. The rate is a 2-bit code,
// which is why only four rates are accepted.
void writeSound(Builder& b, int id, const std::string& file)
{
   Audio::SoundData sound;
   std::string error;
   if (!Audio::loadWavFile(file, sound, error))
      fail("\"" + file + "\": " + error);
   int rateCode = -1;
   const std::uint32_t rates[] = {5512, 11025, 22050, 44100};
   // 5513 is taken as the lowest rate too, since the true value, 44100 / 8, is 5512.5.
   for (int i = 0; i < 4; ++i)
      if (sound.sampleRate == rates[i] || (i == 0 && sound.sampleRate == 5513))
         rateCode = i;
   if (rateCode < 0)
      fail("\"" + file + "\": sample rate " + std::to_string(sound.sampleRate) + " is not 5512, 11025, 22050 or 44100");
   Bytes body;
   body.u16(unsigned(id));
   // Four fields of 4, 2, 1 and 1 bits fill exactly one byte: format, rate, 16-bit samples and
   // stereo.
   body.ubits(3, 4);
   body.ubits(std::uint32_t(rateCode), 2);
   body.ubits(1, 1);
   body.ubits(sound.channels == 2, 1);
   body.u32(sound.frameCount());
   for (std::int16_t v : sound.samples)
      body.u16(std::uint16_t(v));
   writeTag(b.tags, 14, body.data, true);
}

// Reads the options of "place" and "move" from position from, in any order. Results other than the
// matrix go to the reference parameters, which are touched only when their word appears, so the
// caller sets the defaults.
Matrix placeMatrix(const std::vector<std::string>& t, std::size_t from, bool& has, Cxform& cx, bool& hasCx,
                   std::string& name, int& clip)
{
   Matrix m;
   double scaleX = 1, scaleY = 1, rot = 0;
   double x = 0, y = 0;
   for (std::size_t i = from; i < t.size(); ++i) {
      const std::string& w = t[i];
      // Fetches the k-th value after the current word and reports an error when the line is too
      // short. Each branch then moves i past the values it has used.
      auto arg = [&](std::size_t k) -> const std::string& {
         if (i + k >= t.size())
            fail("\"" + w + "\" needs more values");
         return t[i + k];
      };
      if (w == "at") {
         x = number(arg(1), "x");
         y = number(arg(2), "y");
         i += 2;
         has = true;
      } else if (w == "scale") {
         scaleX = scaleY = number(arg(1), "scale");
         ++i;
         has = true;
      } else if (w == "rotate") {
         rot = number(arg(1), "rotation") * M_PI / 180.0;
         ++i;
         has = true;
      } else if (w == "name") {
         name = arg(1);
         ++i;
      } else if (w == "clip") {
         clip = integer(arg(1), "clip depth", 1, 65535);
         ++i;
      } else if (w == "cx") {
         for (int k = 0; k < 4; ++k)
            cx.mult[k] = int(std::lround(number(arg(std::size_t(k) + 1), "multiplier") * 256));
         for (int k = 0; k < 4; ++k)
            cx.add[k] = integer(arg(std::size_t(k) + 5), "offset", -255, 255);
         i += 8;
         hasCx = true;
      } else {
         fail("unknown placement word \"" + w + "\"");
      }
   }
   // Scales first and then rotates, whatever the order of the words. With scale 2 and rotate 90,
   // the point (1, 0) goes to (0, 2), which is downwards because y grows down.
   m.a = scaleX * std::cos(rot);
   m.b = scaleX * std::sin(rot);
   m.c = -scaleY * std::sin(rot);
   m.d = scaleY * std::cos(rot);
   m.tx = int(std::lround(x * 20));
   m.ty = int(std::lround(y * 20));
   return m;
}

// With id 0 no character is named, and the tag changes what already stands at the depth. The flags
// announce which fields follow, and the fields must keep the order used below.
void writePlace(Builder& b, int depth, int id, bool move, const Matrix& m, bool hasMatrix, const Cxform& cx,
                bool hasCx, const std::string& name, int clip)
{
   Bytes body;
   const unsigned flags = (move ? 0x01 : 0) | (id ? 0x02 : 0) | (hasMatrix ? 0x04 : 0) | (hasCx ? 0x08 : 0) |
                          (!name.empty() ? 0x20 : 0) | (clip ? 0x40 : 0);
   body.u8(flags);
   body.u16(unsigned(depth));
   if (id)
      body.u16(unsigned(id));
   if (hasMatrix)
      writeMatrix(body, m);
   if (hasCx)
      writeCxform(body, cx);
   if (!name.empty())
      body.str(name);
   if (clip)
      body.u16(unsigned(clip));
   writeTag(b.tags, 26, body.data);
}

void showFrame(Builder& b)
{
   writeTag(b.tags, 1, {});
   ++b.frames;
}

// ---- the line loop ----

void run(Builder& b, const std::string& text)
{
   std::istringstream in(text);
   std::string raw;
   std::vector<std::string> lines;
   while (std::getline(in, raw))
      lines.push_back(raw);
   std::size_t i = 0;
   // Moves to the next line that has tokens and records its number for error messages. The block
   // readers below call it as well, so a block consumes its own lines and the outer loop goes on
   // after its "end".
   auto next = [&](std::vector<std::string>& t) {
      while (i < lines.size()) {
         b.line = int(i) + 1;
         t = tokenize(lines[i++]);
         if (!t.empty())
            return true;
      }
      return false;
   };
   std::vector<std::string> t;
   // True while something has changed since the last shown frame.
   bool pendingFrame = false;
   while (next(t)) {
      // A reference into t. The block readers therefore fetch their lines into a separate vector,
      // as reusing t would change w under them.
      const std::string& w = t[0];
      if (!b.haveHeader && w != "movie")
         fail("the description must begin with \"movie WIDTH HEIGHT FPS\"");
      if (w == "movie") {
         if (b.haveHeader)
            fail("a second \"movie\" line");
         if (t.size() != 4 && t.size() != 6)
            fail("\"movie\" takes WIDTH HEIGHT FPS [version V]");
         b.width = integer(t[1], "width", 1, 8191);
         b.height = integer(t[2], "height", 1, 8191);
         b.fps = number(t[3], "frame rate");
         if (!(b.fps > 0 && b.fps < 256))
            fail("frame rate out of range (above 0, below 256)");
         if (t.size() == 6) {
            if (t[4] != "version")
               fail("expected \"version\"");
            b.version = integer(t[5], "version", 1, 10);
         }
         b.haveHeader = true;
         Bytes fa;
         // This tag has to be the first in the file. It is written straight after the header line,
         // and buildMovie keeps it in front of the fonts.
         if (b.version >= 8) {
            fa.u32(0);
            writeTag(b.tags, 69, fa.data);
         }
      } else if (w == "background") {
         const Color c = color(t, 1, false);
         Bytes body;
         body.u8(unsigned(c.r));
         body.u8(unsigned(c.g));
         body.u8(unsigned(c.b));
         writeTag(b.tags, 9, body.data);
      } else if (w == "font") {
         if (t.size() != 3 && !(t.size() == 4 && t[3] == "font3"))
            fail("\"font\" takes ID FILE [font3]");
         const int id = integer(t[1], "id", 1, 65535);
         b.newId(id);
         Font f;
         f.font3 = t.size() == 4;
         f.path = b.resolve(isText(t[2]) ? t[2].substr(1) : t[2], true);
         if (!b.ft && FT_Init_FreeType(&b.ft) != 0)
            fail("cannot start FreeType");
         if (FT_New_Face(b.ft, f.path.c_str(), 0, &f.face) != 0)
            fail("\"" + t[2] + "\" is not a readable font");
         // Only the raw handle is copied into the map; Font has no destructor, so the face stays
         // open until Builder closes it.
         b.fonts[id] = std::move(f);
      } else if (w == "bitmap" || w == "sound") {
         if (t.size() != 3)
            fail("\"" + w + "\" takes ID FILE");
         const int id = integer(t[1], "id", 1, 65535);
         b.newId(id);
         const std::string file = b.resolve(isText(t[2]) ? t[2].substr(1) : t[2], false);
         if (w == "bitmap")
            writeBitmap(b, id, file);
         else
            writeSound(b, id, file);
      } else if (w == "shape") {
         if (t.size() != 2)
            fail("\"shape\" takes ID");
         const int id = integer(t[1], "id", 1, 65535);
         b.newId(id);
         std::vector<Fill> fills;
         std::vector<Line> lineStyles;
         std::vector<Outline> outlines;
         // The current styles, kept from line to line. Each outline takes the values in force when
         // it is read, so "fill" and "line" must come before it.
         int fill = 0, line = 0;
         bool ended = false;
         std::vector<std::string> s;
         while (next(s)) {
            const std::string& k = s[0];
            if (k == "end") {
               ended = true;
               break;
            }
            if (k == "fill") {
               Fill f;
               if (s.size() >= 2 && s[1] == "bitmap") {
                  if (s.size() < 6)
                     fail("\"fill bitmap\" takes ID clip|repeat X Y [SCALE]");
                  f.bitmap = true;
                  f.bitmapId = integer(s[2], "bitmap id", 1, 65535);
                  b.needId(f.bitmapId);
                  if (!b.bitmapSizes.count(f.bitmapId))
                     fail("character " + s[2] + " is not a bitmap");
                  if (s[3] != "clip" && s[3] != "repeat")
                     fail("expected clip or repeat");
                  f.clip = s[3] == "clip";
                  const double scale = s.size() > 6 ? number(s[6], "scale") : 1.0;
                  // Bitmap fills are measured in twips, so a factor of 20 draws one bitmap pixel
                  // per screen pixel.
                  f.m.a = f.m.d = 20.0 * scale;
                  f.m.tx = twips(s[4], "x");
                  f.m.ty = twips(s[5], "y");
               } else {
                  f.color = color(s, 1, true);
               }
               // Reuses an equal fill from earlier in the shape. If none is found, the index is
               // size + 1, which is right once the fill is appended below.
               const auto it = std::find_if(fills.begin(), fills.end(), [&](const Fill& o) { return !(o < f) && !(f < o); });
               fill = int(it - fills.begin()) + 1;
               if (it == fills.end())
                  fills.push_back(f);
            } else if (k == "nofill") {
               fill = 0;
            } else if (k == "line") {
               if (s.size() < 5)
                  fail("\"line\" takes WIDTH_TWIPS R G B [A]");
               Line l{integer(s[1], "line width", 1, 65535), color(s, 2, true)};
               lineStyles.push_back(l);
               line = int(lineStyles.size());
            } else if (k == "noline") {
               line = 0;
            } else if (k == "rect" || k == "circle" || k == "poly") {
               Outline o;
               o.fill = fill;
               o.line = line;
               if (k == "rect") {
                  if (s.size() != 5)
                     fail("\"rect\" takes X0 Y0 X1 Y1");
                  const int x0 = twips(s[1], "x0"), y0 = twips(s[2], "y0"), x1 = twips(s[3], "x1"), y1 = twips(s[4], "y1");
                  o.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
                  o.curved.assign(4, false);
                  o.controls.assign(4, {0, 0});
               } else if (k == "circle") {
                  if (s.size() != 4)
                     fail("\"circle\" takes CX CY R");
                  circleOutline(o, twips(s[1], "cx"), twips(s[2], "cy"), twips(s[3], "radius"));
               } else {
                  // The word itself plus pairs gives an odd count, and three pairs need 7 tokens.
                  if (s.size() < 7 || s.size() % 2 != 1)
                     fail("\"poly\" takes at least three X Y pairs");
                  for (std::size_t p = 1; p + 1 < s.size(); p += 2) {
                     o.points.push_back({twips(s[p], "x"), twips(s[p + 1], "y")});
                     o.curved.push_back(false);
                     o.controls.push_back({0, 0});
                  }
               }
               if (!o.fill && !o.line)
                  fail("an outline with neither fill nor line");
               outlines.push_back(o);
            } else {
               fail("unknown shape word \"" + k + "\"");
            }
         }
         if (!ended)
            fail("shape without \"end\"");
         if (outlines.empty())
            fail("an empty shape");
         writeTag(b.tags, 32, shapeBody(id, fills, lineStyles, outlines), true);
      } else if (w == "text") {
         if (t.size() != 8 || !isText(t[7]))
            fail("\"text\" takes ID FONT SIZE R G B \"TEXT\"");
         const int id = integer(t[1], "id", 1, 65535);
         b.newId(id);
         Text x;
         x.font = integer(t[2], "font id", 1, 65535);
         if (!b.fonts.count(x.font))
            fail("character " + t[2] + " is not a font");
         x.size = integer(t[3], "size", 1, 1000);
         x.color = color(t, 4, false);
         x.text = utf32(t[7].substr(1));
         if (x.text.empty())
            fail("an empty text");
         b.texts[id] = x;
         // Loads the glyphs now, so the font knows its full set before it is written and a failing
         // character is reported with this line.
         for (char32_t cp : x.text)
            glyphOf(b, b.fonts[x.font], cp);
      } else if (w == "button") {
         if (t.size() != 2)
            fail("\"button\" takes ID");
         const int id = integer(t[1], "id", 1, 65535);
         std::vector<ButtonPart> parts;
         std::vector<std::pair<unsigned, std::vector<std::uint8_t>>> actions;
         bool ended = false;
         std::vector<std::string> s;
         while (next(s)) {
            const std::string& k = s[0];
            if (k == "end") {
               ended = true;
               break;
            }
            static const std::map<std::string, int> kStates = {{"up", 1}, {"over", 2}, {"down", 4}, {"hit", 8}};
            if (kStates.count(k)) {
               if (s.size() < 2)
                  fail("\"" + k + "\" takes character ids");
               for (std::size_t p = 1; p < s.size(); ++p) {
                  const int cid = integer(s[p], "character id", 1, 65535);
                  b.needId(cid);
                  parts.push_back({kStates.at(k), cid});
               }
            } else if (k == "on") {
               if (s.size() < 3)
                  fail("\"on\" takes EVENT ACTIONS");
               unsigned cond = 0;
               std::stringstream events(s[1]);
               std::string e;
               // Events are separated by commas without spaces, and their bits are combined. The
               // key code sits above the lower nine bits: "press,key:13" gives 4 + (13 << 9) =
               // 0x1A04.
               while (std::getline(events, e, ',')) {
                  if (e == "press") cond |= 0x0004;
                  else if (e == "release") cond |= 0x0008;
                  else if (e == "rollover") cond |= 0x0001;
                  else if (e == "rollout") cond |= 0x0002;
                  else if (e == "releaseoutside") cond |= 0x0040;
                  else if (e.compare(0, 4, "key:") == 0) cond |= unsigned(integer(e.substr(4), "key code", 1, 127)) << 9;
                  else fail("unknown button event \"" + e + "\"");
               }
               Assembler a;
               assembleTokens(a, s, 2);
               actions.push_back({cond, a.finish()});
            } else {
               fail("unknown button word \"" + k + "\"");
            }
         }
         if (!ended)
            fail("button without \"end\"");
         // The id is registered only after the block has been read, so a button that names itself
         // as a part is refused by needId.
         b.newId(id);
         Bytes body;
         body.u16(unsigned(id));
         body.u8(0);
         Bytes records;
         int depth = 1;
         // Each part gets a depth of its own, so later parts lie above earlier ones. A character
         // listed for two states on separate lines gives two records.
         for (const ButtonPart& p : parts) {
            records.u8(unsigned(p.states));
            records.u16(unsigned(p.id));
            records.u16(unsigned(depth++));
            writeMatrix(records, Matrix{});
            writeCxform(records, Cxform{});
         }
         records.u8(0);
         // Distance from this field to the first action: its own 2 bytes plus the records with
         // their closing zero. A 0 says there are no actions.
         body.u16(actions.empty() ? 0 : unsigned(records.data.size() + 2));
         body.bytes(records.data);
         for (std::size_t k = 0; k < actions.size(); ++k) {
            const bool last = k + 1 == actions.size();
            // Distance to the next action entry: 2 bytes for this field, 2 for the condition and
            // the code. The last entry holds 0.
            body.u16(last ? 0 : unsigned(actions[k].second.size() + 4));
            body.u16(actions[k].first);
            body.bytes(actions[k].second);
         }
         writeTag(b.tags, 34, body.data);
      } else if (w == "place" || w == "move") {
         const bool move = w == "move";
         if (t.size() < (move ? 2u : 3u))
            fail(move ? "\"move\" takes DEPTH [at X Y] ..." : "\"place\" takes DEPTH ID [at X Y] ...");
         const int depth = integer(t[1], "depth", 1, 65535);
         const int id = move ? 0 : integer(t[2], "id", 1, 65535);
         if (!move)
            b.needId(id);
         bool has = false, hasCx = false;
         Cxform cx;
         std::string name;
         int clip = 0;
         const Matrix m = placeMatrix(t, move ? 2 : 3, has, cx, hasCx, name, clip);
         // A new character always gets a matrix. A move writes one only if "at", "scale" or
         // "rotate" was given, so that changing just the colour leaves the position alone.
         writePlace(b, depth, id, move, m, has || !move, cx, hasCx, name, clip);
         pendingFrame = true;
      } else if (w == "tween") {
         // tween DEPTH X0 Y0 X1 Y1 FRAMES: moves the character over FRAMES frames.
         if (t.size() != 7)
            fail("\"tween\" takes DEPTH X0 Y0 X1 Y1 FRAMES");
         const int depth = integer(t[1], "depth", 1, 65535);
         const double x0 = number(t[2], "x0"), y0 = number(t[3], "y0"), x1 = number(t[4], "x1"), y1 = number(t[5], "y1");
         const int n = integer(t[6], "frames", 1, 16000);
         for (int f = 0; f < n; ++f) {
            // Runs from 0 to 1 with both ends included: x from 0 to 100 over 5 frames gives 0, 25,
            // 50, 75, 100. A single frame goes straight to the end position and avoids dividing by
            // zero.
            const double u = n == 1 ? 1.0 : double(f) / double(n - 1);
            Matrix m;
            m.tx = int(std::lround((x0 + (x1 - x0) * u) * 20));
            m.ty = int(std::lround((y0 + (y1 - y0) * u) * 20));
            // The matrix holds only a position, so a scale or rotation set earlier at this depth
            // is replaced.
            writePlace(b, depth, 0, true, m, true, Cxform{}, false, {}, 0);
            showFrame(b);
         }
         // Each step has shown its own frame, and a "place" just before the tween appears in the
         // first of them.
         pendingFrame = false;
      } else if (w == "remove") {
         if (t.size() != 2)
            fail("\"remove\" takes DEPTH");
         Bytes body;
         body.u16(unsigned(integer(t[1], "depth", 1, 65535)));
         writeTag(b.tags, 28, body.data);
         pendingFrame = true;
      } else if (w == "label") {
         if (t.size() != 2)
            fail("\"label\" takes NAME");
         Bytes body;
         body.str(isText(t[1]) ? t[1].substr(1) : t[1]);
         writeTag(b.tags, 43, body.data);
         pendingFrame = true;
      } else if (w == "do") {
         // One assembler serves the whole block, so labels work across its lines but not between
         // two "do" blocks.
         Assembler a;
         if (t.size() > 1) {
            assembleTokens(a, t, 1);
         } else {
            bool ended = false;
            std::vector<std::string> s;
            while (next(s)) {
               if (s[0] == "end" && s.size() == 1) {
                  ended = true;
                  break;
               }
               assembleTokens(a, s, 0);
            }
            if (!ended)
               fail("\"do\" block without \"end\"");
         }
         writeTag(b.tags, 12, a.finish());
         pendingFrame = true;
      } else if (w == "startsound") {
         if (t.size() != 2 && t.size() != 4)
            fail("\"startsound\" takes ID [loops N]");
         const int id = integer(t[1], "id", 1, 65535);
         b.needId(id);
         Bytes body;
         body.u16(unsigned(id));
         if (t.size() == 4) {
            if (t[2] != "loops")
               fail("expected \"loops\"");
            body.u8(0x04);
            body.u16(unsigned(integer(t[3], "loops", 0, 65535)));
         } else {
            body.u8(0);
         }
         writeTag(b.tags, 15, body.data);
         pendingFrame = true;
      } else if (w == "frame") {
         const int n = t.size() > 1 ? integer(t[1], "frame count", 1, 16000) : 1;
         for (int k = 0; k < n; ++k)
            showFrame(b);
         // The first of these frames shows the pending changes; the others repeat the picture.
         pendingFrame = false;
      } else if (w == "tag") {
         // tag CODE HEX...: a raw tag, for movies that test the reader.
         if (t.size() < 2)
            fail("\"tag\" takes CODE [HEX BYTES]");
         const int code = integer(t[1], "tag code", 0, 1023);
         std::vector<std::uint8_t> body;
         for (std::size_t k = 2; k < t.size(); ++k) {
            char* end = nullptr;
            const long v = std::strtol(t[k].c_str(), &end, 16);
            if (*end || v < 0 || v > 255)
               fail("expected a hexadecimal byte, got \"" + t[k] + "\"");
            body.push_back(std::uint8_t(v));
         }
         // A definition made this way names its id for the lines after it.
         static const std::set<int> kDefinitions = {2, 11, 14, 20, 22, 32, 33, 34, 36, 39, 48, 75};
         // The first two bytes of these tags are the id, low byte first. It is added without a
         // check for duplicates, but a later ordinary definition with the same id is refused.
         if (kDefinitions.count(code) && body.size() >= 2)
            b.ids.insert(body[0] | (body[1] << 8));
         // Width and height follow the id and one format byte, which puts them at bytes 3 and 5.
         if ((code == 20 || code == 36) && body.size() >= 7)
            b.bitmapSizes[body[0] | (body[1] << 8)] = {body[3] | (body[4] << 8), body[5] | (body[6] << 8)};
         writeTag(b.tags, code, body);
      } else {
         fail("unknown word \"" + w + "\"");
      }
   }
   if (!b.haveHeader)
      fail("the description must begin with \"movie WIDTH HEIGHT FPS\"");
   // Changes after the last "frame" would not be seen without a frame of their own.
   if (pendingFrame)
      showFrame(b);
}

} // namespace

// Returns false with error set when the description is wrong; that happens before out is cleared.
// Only BuildError is caught, so other exceptions reach the caller.
bool buildMovie(const std::string& name, const std::string& text, const BuildOptions& options,
                std::vector<std::uint8_t>& out, std::string& error)
{
   Builder b;
   b.name = name;
   b.options = options;
   try {
      run(b, text);
      // Fonts and texts go before the first tag that shows them: they are written at the
      // front of the movie, after the file attributes.
      Bytes defs;
      // Empties the shared buffer, because writeFont and writeText append to it. The tags from the
      // line loop wait in defs and are put back behind them.
      std::swap(defs.data, b.tags.data);
      Bytes front;
      // FileAttributes (when present) stays first.
      std::size_t skip = 0;
      // The attributes tag is 6 bytes long: a 2-byte header and a 4-byte body. The code is the
      // upper ten bits of the header.
      if (defs.data.size() >= 6 && (((defs.data[0] | (defs.data[1] << 8)) >> 6) == 69))
         skip = 6;
      front.data.assign(defs.data.begin(), defs.data.begin() + long(skip));
      std::swap(b.tags.data, front.data);
      // Fonts come before texts, because a text refers to its font by id.
      for (auto& [id, f] : b.fonts)
         writeFont(b, id, f);
      for (auto& [id, x] : b.texts)
         writeText(b, id, x);
      b.tags.data.insert(b.tags.data.end(), defs.data.begin() + long(skip), defs.data.end());
      b.tags.u16(0); // End
      Bytes head;
      writeRect(head, 0, b.width * 20, 0, b.height * 20);
      // The rate is 8.8 fixed point: 24 frames per second gives 6144, written as 00 18.
      head.u16(unsigned(std::lround(b.fps * 256)));
      head.u16(unsigned(std::min(b.frames, 65535)));
      std::vector<std::uint8_t> body = head.data;
      body.insert(body.end(), b.tags.data.begin(), b.tags.data.end());
      // The full length before compression, including the 8 bytes of signature, version and length
      // itself.
      const std::uint32_t length = std::uint32_t(body.size() + 8);
      out.clear();
      out.push_back(options.compress ? 'C' : 'F');
      out.push_back('W');
      out.push_back('S');
      out.push_back(std::uint8_t(b.version));
      for (int k = 0; k < 4; ++k)
         out.push_back(std::uint8_t(length >> (8 * k)));
      // Only what follows the first 8 bytes is packed, so a reader can learn the unpacked size
      // from the header.
      if (options.compress) {
         uLongf packedSize = compressBound(uLong(body.size()));
         std::vector<std::uint8_t> packed(packedSize);
         if (compress2(packed.data(), &packedSize, body.data(), uLong(body.size()), 9) != Z_OK)
            fail("cannot compress the movie");
         out.insert(out.end(), packed.begin(), packed.begin() + long(packedSize));
      } else {
         out.insert(out.end(), body.begin(), body.end());
      }
   } catch (const BuildError& e) {
      error = name + ":" + std::to_string(b.line) + ": " + e.message;
      return false;
   }
   return true;
}

} // namespace MwSwf
