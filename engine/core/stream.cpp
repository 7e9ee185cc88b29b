/*
 * Builds typed values, strings, lines and whole-stream copies on top of the byte-level read and
 * write that each concrete stream supplies. Floating-point numbers travel as integers of the same
 * width, which gives them the same byte order as the other scalars. Strings go out as a length and
 * then a body, and both string readers share one helper for the body.
 */
#include "core/stream.h"

#include <bit>
#include <algorithm>
#include <cstring>

const char* Stream::getStatusString(Status s)
{
   switch (s) {
   case Ok: return "Ok";
   case IOError: return "IOError";
   case EOS: return "EOS";
   case Closed: return "Closed";
   case UnknownError: return "UnknownError";
   }
   // Reached by a value outside the enum, such as 3.
   return "?";
}

bool Stream::read(float* v)
{
   std::uint32_t bits = 0;
   const bool ok = read(&bits);
   *v = std::bit_cast<float>(bits);
   return ok;
}

bool Stream::read(double* v)
{
   std::uint64_t bits = 0;
   const bool ok = read(&bits);
   *v = std::bit_cast<double>(bits);
   return ok;
}

bool Stream::read(bool* v)
{
   std::uint8_t b = 0;
   const bool ok = read(&b);
   *v = b != 0;
   return ok;
}

bool Stream::write(float v)
{
   return write(std::bit_cast<std::uint32_t>(v));
}

bool Stream::write(double v)
{
   return write(std::bit_cast<std::uint64_t>(v));
}

namespace {
// Reads a string body of len bytes; out stays empty when the read fails.
bool readStringBody(Stream& s, std::uint32_t len, std::string& out)
{
   out.resize(len);
   if (!s.read(len, out.data())) {
      out.clear();
      return false;
   }
   return true;
}
} // namespace

bool Stream::readString(std::string& out)
{
   out.clear();
   std::uint8_t len = 0;
   return read(&len) && readStringBody(*this, len, out);
}

bool Stream::writeString(const std::string& s)
{
   // A text of 300 characters is stored as length 255 and its first 255 characters, so the length
   // byte always agrees with the body.
   const std::uint8_t len = std::uint8_t(s.size() > 255 ? 255 : s.size());
   return write(len) && write(len, s.data());
}

bool Stream::readLongString(std::string& out, std::uint32_t maxLen)
{
   out.clear();
   std::uint32_t len = 0;
   if (!read(&len))
      return false;
   // Checked before the body is resized, so a damaged length cannot cause a huge allocation.
   if (len > maxLen) {
      setStatus(UnknownError);
      return false;
   }
   return readStringBody(*this, len, out);
}

bool Stream::writeLongString(const std::string& s)
{
   return write(std::uint32_t(s.size())) && write(s.size(), s.data());
}

bool Stream::readLine(std::string& out)
{
   out.clear();
   // Tells an empty line from the end of the stream: "\n" gives true with empty text, and a last
   // line without "\n" also gives true.
   bool any = false;
   char c = 0;
   while (read(1, &c)) {
      any = true;
      if (c == '\n')
         break;
      out.push_back(c);
   }
   if (!out.empty() && out.back() == '\r')
      out.pop_back();
   return any;
}

bool Stream::writeLine(const std::string& s)
{
   return writeText(s) && write(2, "\r\n");
}

bool Stream::copyTo(Stream& dst)
{
   char buf[16384];
   const std::uint32_t size = getStreamSize();
   std::uint32_t pos = getPosition();
   while (pos < size) {
      // From position 0, a stream of 40000 bytes is copied in pieces of 16384, 16384 and 7232.
      const std::size_t n = std::min<std::size_t>(sizeof buf, size - pos);
      if (!read(n, buf) || !dst.write(n, buf))
         return false;
      pos += std::uint32_t(n);
   }
   return true;
}
