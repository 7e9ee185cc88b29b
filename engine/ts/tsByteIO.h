#pragma once
// Little-endian byte reader and writer of the shape container. The reader works on a block
// held in memory, so every count can be checked against the bytes still left before anything
// is sized from it; the first failure is kept as the reason the file was refused.

#include "math/mBox.h"
#include "math/mMatrix.h"
#include "math/mPoint2.h"
#include "math/mPoint3.h"
#include "math/mQuat.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class Stream;

namespace TS {

class ByteReader {
public:
   explicit ByteReader(std::span<const std::uint8_t> data) : mData(data) {}

   bool u8(std::uint8_t& v, const char* what);
   bool u16(std::uint16_t& v, const char* what);
   bool u32(std::uint32_t& v, const char* what);
   bool s32(std::int32_t& v, const char* what);
   bool f32(float& v, const char* what);
   bool point2(Point2F& v, const char* what);
   bool point3(Point3F& v, const char* what);
   bool quat(QuatF& v, const char* what);
   bool box(Box3F& v, const char* what);
   bool matrix(MatrixF& v, const char* what);
   // A name: one length byte and that many characters.
   bool shortString(std::string& v, const char* what);
   // Raw bytes.
   bool bytes(std::size_t n, void* out, const char* what);
   // A 32-bit count of items of at least bytesPerItem bytes each; refused when the bytes
   // still left cannot hold them, or when it passes limit.
   bool count(std::uint32_t& n, std::size_t bytesPerItem, const char* what, std::uint32_t limit = 0xFFFFFFFFu);

   // Marks the read as failed with a reason (only the first reason is kept); answers false.
   bool fail(std::string reason);
   bool failed() const { return !mError.empty(); }
   const std::string& error() const { return mError; }
   std::size_t remaining() const { return mData.size() - mPos; }
   std::size_t position() const { return mPos; }

private:
   bool take(std::size_t n, const char* what, const std::uint8_t*& out);

   std::span<const std::uint8_t> mData;
   std::size_t mPos = 0;
   std::string mError;
};

class ByteWriter {
public:
   void u8(std::uint8_t v) { mBytes.push_back(v); }
   void u16(std::uint16_t v);
   void u32(std::uint32_t v);
   void s32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
   void f32(float v);
   void point2(const Point2F& v);
   void point3(const Point3F& v);
   void quat(const QuatF& v);
   void box(const Box3F& v);
   void matrix(const MatrixF& v);
   // Names longer than 255 characters are cut.
   void shortString(const std::string& v);
   void bytes(const void* data, std::size_t n);

   const std::vector<std::uint8_t>& data() const { return mBytes; }
   std::vector<std::uint8_t>& data() { return mBytes; }

private:
   std::vector<std::uint8_t> mBytes;
};

// Reads the rest of a stream into memory; false when the stream fails before its end or holds
// more than maxBytes.
bool readWholeStream(Stream& stream, std::vector<std::uint8_t>& out, std::string& error,
                     std::size_t maxBytes = std::size_t(256) << 20);

} // namespace TS
