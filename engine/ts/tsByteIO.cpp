/*
 * Converts between little-endian bytes and the engine's values, and loads whole streams for
 * parsing. Every read in ByteReader ends in take, which checks the bytes left and moves the
 * position; compound types are built from the scalar reads. Once a failure is recorded, later
 * reads stop at once, so callers can chain reads and check at the end. ByteWriter mirrors the same
 * field order by appending to its vector, and the two sides must be changed together.
 */
#include "ts/tsByteIO.h"

#include "core/stream.h"

#include <cstring>

namespace TS {

bool ByteReader::fail(std::string reason)
{
   // failed() tests whether this text is empty, so a reason must never be empty.
   if (mError.empty())
      mError = std::move(reason);
   return false;
}

bool ByteReader::take(std::size_t n, const char* what, const std::uint8_t*& out)
{
   if (failed())
      return false;
   // A refused read leaves the position where it was; nothing is partly consumed.
   if (n > remaining())
      return fail(std::string("the file ends inside the ") + what);
   out = mData.data() + mPos;
   mPos += n;
   return true;
}

bool ByteReader::bytes(std::size_t n, void* out, const char* what)
{
   const std::uint8_t* p = nullptr;
   if (!take(n, what, p))
      return false;
   // With zero bytes the pointers may be null, which memcpy does not allow even for a length of 0.
   if (n)
      std::memcpy(out, p, n);
   return true;
}

bool ByteReader::u8(std::uint8_t& v, const char* what)
{
   const std::uint8_t* p = nullptr;
   // The output is zeroed first, so a failed read leaves 0 and not an old value.
   v = 0;
   if (!take(1, what, p))
      return false;
   v = p[0];
   return true;
}

bool ByteReader::u16(std::uint16_t& v, const char* what)
{
   const std::uint8_t* p = nullptr;
   v = 0;
   if (!take(2, what, p))
      return false;
   // The low byte comes first: 0x34 0x12 reads as 0x1234.
   v = std::uint16_t(p[0] | (p[1] << 8));
   return true;
}

bool ByteReader::u32(std::uint32_t& v, const char* what)
{
   const std::uint8_t* p = nullptr;
   v = 0;
   if (!take(4, what, p))
      return false;
   // The bytes are widened to unsigned before shifting, because a top byte of 0x80 or more shifted
   // by 24 would not fit a signed int.
   v = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
   return true;
}

bool ByteReader::s32(std::int32_t& v, const char* what)
{
   std::uint32_t u = 0;
   const bool ok = u32(u, what);
   v = static_cast<std::int32_t>(u);
   return ok;
}

bool ByteReader::f32(float& v, const char* what)
{
   std::uint32_t u = 0;
   const bool ok = u32(u, what);
   // The bit pattern is copied as it stands, which avoids both a numeric conversion and an
   // aliasing violation.
   std::memcpy(&v, &u, sizeof v);
   return ok;
}

bool ByteReader::point2(Point2F& v, const char* what)
{
   // The && fixes the order, x before y, and stops at the first failure.
   return f32(v.x, what) && f32(v.y, what);
}

bool ByteReader::point3(Point3F& v, const char* what)
{
   return f32(v.x, what) && f32(v.y, what) && f32(v.z, what);
}

bool ByteReader::quat(QuatF& v, const char* what)
{
   return f32(v.x, what) && f32(v.y, what) && f32(v.z, what) && f32(v.w, what);
}

bool ByteReader::box(Box3F& v, const char* what)
{
   return point3(v.minExtents, what) && point3(v.maxExtents, what);
}

bool ByteReader::matrix(MatrixF& v, const char* what)
{
   for (int i = 0; i < 16; ++i)
      if (!f32(v[i], what))
         return false;
   return true;
}

bool ByteReader::shortString(std::string& v, const char* what)
{
   std::uint8_t n = 0;
   if (!u8(n, what))
      return false;
   const std::uint8_t* p = nullptr;
   // A length of 0 passes and gives an empty string; the bytes carry no terminator, so assign
   // takes the length.
   if (!take(n, what, p))
      return false;
   v.assign(reinterpret_cast<const char*>(p), n);
   return true;
}

bool ByteReader::count(std::uint32_t& n, std::size_t bytesPerItem, const char* what, std::uint32_t limit)
{
   if (!u32(n, what))
      return false;
   if (n > limit)
      return fail(std::string(what) + " " + std::to_string(n) + " is more than " + std::to_string(limit));
   // Dividing avoids the overflow that n * bytesPerItem could have: with 100 bytes left and 12 per
   // item, 8 passes and 9 is refused. A bytesPerItem of 0 skips the check.
   if (bytesPerItem && n > remaining() / bytesPerItem)
      return fail(std::string(what) + " " + std::to_string(n) + " is more than the file holds");
   return true;
}

void ByteWriter::u16(std::uint16_t v)
{
   mBytes.push_back(std::uint8_t(v));
   mBytes.push_back(std::uint8_t(v >> 8));
}

void ByteWriter::u32(std::uint32_t v)
{
   // Shifts of 0, 8, 16 and 24 emit the lowest byte first, whatever the machine's own byte order.
   for (int i = 0; i < 4; ++i)
      mBytes.push_back(std::uint8_t(v >> (8 * i)));
}

void ByteWriter::f32(float v)
{
   std::uint32_t u = 0;
   std::memcpy(&u, &v, sizeof u);
   u32(u);
}

void ByteWriter::point2(const Point2F& v)
{
   f32(v.x);
   f32(v.y);
}

void ByteWriter::point3(const Point3F& v)
{
   f32(v.x);
   f32(v.y);
   f32(v.z);
}

void ByteWriter::quat(const QuatF& v)
{
   f32(v.x);
   f32(v.y);
   f32(v.z);
   f32(v.w);
}

void ByteWriter::box(const Box3F& v)
{
   point3(v.minExtents);
   point3(v.maxExtents);
}

void ByteWriter::matrix(const MatrixF& v)
{
   for (int i = 0; i < 16; ++i)
      f32(v[i]);
}

void ByteWriter::shortString(const std::string& v)
{
   // The length must fit one byte: a name of 300 characters is written as 255 and its first 255
   // characters.
   const std::size_t n = v.size() < 255 ? v.size() : 255;
   u8(std::uint8_t(n));
   bytes(v.data(), n);
}

void ByteWriter::bytes(const void* data, std::size_t n)
{
   const auto* p = static_cast<const std::uint8_t*>(data);
   mBytes.insert(mBytes.end(), p, p + n);
}

bool readWholeStream(Stream& stream, std::vector<std::uint8_t>& out, std::string& error, std::size_t maxBytes)
{
   out.clear();
   std::uint8_t chunk[16384];
   for (;;) {
      // The position is noted before each read because a short read reports its size only through
      // the change in position.
      const std::uint32_t before = stream.getPosition();
      if (stream.read(sizeof chunk, chunk)) {
         out.insert(out.end(), chunk, chunk + sizeof chunk);
      }
      else {
         // A read that falls short at the end of the stream is the normal finish; any other status
         // is an error, and out keeps the chunks read so far.
         if (stream.getStatus() != Stream::EOS) {
            error = std::string("the stream failed: ") + Stream::getStatusString(stream.getStatus());
            return false;
         }
         // A short read delivers what was there; the position tells how much.
         const std::uint32_t after = stream.getPosition();
         // If the position went from 16384 to 20000, 3616 bytes are kept; a position that did not
         // advance counts as 0.
         const std::size_t got = after > before ? after - before : 0;
         out.insert(out.end(), chunk, chunk + (got < sizeof chunk ? got : sizeof chunk));
         return true;
      }
      if (out.size() > maxBytes) {
         error = "the file is larger than " + std::to_string(maxBytes) + " bytes";
         return false;
      }
   }
}

} // namespace TS
