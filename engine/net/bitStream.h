#pragma once
// BitStream: a Stream over a caller's buffer that reads and writes single bits, so that
// network updates pack flags and small integers without byte padding. Bits fill each byte
// from its lowest bit up; multi-byte values of the Stream helpers are written bit-aligned,
// little-endian. The buffer belongs to the caller and must outlive the stream.
//
// Failure: a read past the end of the data sets the error flag, yields zeros and moves the
// position to the end, so every later read fails too; a write past the end sets the error
// flag and writes nothing. Callers check isValid() once after a whole record instead of
// after every field. Not thread-safe; one owner at a time.

#include "core/stream.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mPoint3.h"
#include "math/mQuat.h"

#include <cstddef>
#include <cstdint>
#include <string>

class BitStream : public Stream {
public:
   // A stream over size bytes of buffer; reads see all of them, writes may fill them.
   BitStream(void* buffer, std::uint32_t sizeBytes);
   // Rebinds the stream to another buffer, at position 0 with the error flag clear.
   void setBuffer(void* buffer, std::uint32_t sizeBytes);

   // Limits reads to the first bits of the buffer (a received packet's length).
   void setBitLimit(std::uint32_t bits);
   std::uint32_t getBitLimit() const { return mBitLimit; }
   std::uint32_t getBitPosition() const { return mBitPos; }
   // Moves to a bit offset; past the limit it sets the error flag and answers false.
   bool setBitPosition(std::uint32_t bit);
   // Bytes that hold the bits written or read so far.
   std::uint32_t getBytePosition() const { return (mBitPos + 7) >> 3; }
   std::uint32_t getBitsLeft() const { return mBitLimit - mBitPos; }
   const std::uint8_t* getBuffer() const { return mData; }

   // False once a read ran past the end or a write did not fit.
   bool isValid() const { return !mError; }
   void setError();
   void clearError();

   // Stream: positions are in whole bytes.
   bool hasCapability(Capability cap) const override;
   std::uint32_t getPosition() const override { return getBytePosition(); }
   bool setPosition(std::uint32_t pos) override;
   std::uint32_t getStreamSize() override { return mBitLimit >> 3; }

   // Raw bits: count bits of data (lowest bits first). A failed read fills data with zeros.
   bool writeBits(std::uint32_t bitCount, const void* data);
   bool readBits(std::uint32_t bitCount, void* data);

   // Writes one bit and gives the value back, for `if (stream->writeFlag(x)) ...`.
   bool writeFlag(bool value);
   // The bit; false past the end.
   bool readFlag();

   // The low bitCount bits (1..32) of value; reads give them back unsigned (0 on failure).
   void writeInt(std::uint32_t value, std::uint32_t bitCount);
   std::uint32_t readInt(std::uint32_t bitCount);
   // A sign bit then bitCount - 1 bits of magnitude (clamped to fit).
   void writeSignedInt(std::int32_t value, std::uint32_t bitCount);
   std::int32_t readSignedInt(std::uint32_t bitCount);
   // A value in [min, max] in just enough bits; values outside are clamped.
   void writeRangedU32(std::uint32_t value, std::uint32_t min, std::uint32_t max);
   std::uint32_t readRangedU32(std::uint32_t min, std::uint32_t max);
   // Bits needed for values 0..maxValue (at least 1).
   static std::uint32_t bitsFor(std::uint32_t maxValue);

   // A float in [0, 1] (clamped) quantised to bitCount bits.
   void writeFloat(float value, std::uint32_t bitCount);
   float readFloat(std::uint32_t bitCount);
   // A float in [-1, 1] (clamped) quantised to bitCount bits.
   void writeSignedFloat(float value, std::uint32_t bitCount);
   float readSignedFloat(std::uint32_t bitCount);

   using Stream::readString;
   using Stream::writeString;
   // One length byte then at most maxLen (<= 255) characters of text (null writes "").
   bool writeString(const char* text, std::uint32_t maxLen = 255);
   // Reads such a string into buffer (size bytes, terminated; longer texts are cut).
   // "" on failure.
   bool readString(char* buffer, std::size_t size);

   // Three raw 32-bit floats.
   void writePoint3F(const Point3F& p);
   void readPoint3F(Point3F* p);
   // Four raw 32-bit floats x, y, z, d.
   void writePlaneF(const PlaneF& plane);
   void readPlaneF(PlaneF* plane);
   // The sixteen entries as raw floats.
   void writeMatrixF(const MatrixF& m);
   void readMatrixF(MatrixF* m);

   // The position (three raw floats) and the rotation as a normalised quaternion; scale is
   // not kept. The read gives a pure rotation plus translation (identity on failure).
   void writeAffineTransform(const MatrixF& m);
   void readAffineTransform(MatrixF* m);

   // A unit vector as two angles in bitCount bits each (a zero vector reads as +z).
   void writeNormalVector(const Point3F& n, std::uint32_t bitCount);
   void readNormalVector(Point3F* n, std::uint32_t bitCount);

   // Points relative to the compression point, in steps of scale: small offsets take 16 or
   // 24 bits per axis, far ones three raw floats. The reader must use the same point and scale.
   void setCompressionPoint(const Point3F& p) { mCompressionPoint = p; }
   const Point3F& getCompressionPoint() const { return mCompressionPoint; }
   void writeCompressedPoint(const Point3F& p, float scale = 0.001f);
   void readCompressedPoint(Point3F* p, float scale = 0.001f);
   // The same encoding relative to the origin.
   void writePackedPoint(const Point3F& p, float scale = 0.001f);
   void readPackedPoint(Point3F* p, float scale = 0.001f);

protected:
   bool _read(std::size_t n, void* buf) override;
   bool _write(std::size_t n, const void* buf) override;

private:
   void writeQuantisedPoint(const Point3F& p, const Point3F& origin, float scale);
   void readQuantisedPoint(Point3F* p, const Point3F& origin, float scale);

   std::uint8_t* mData = nullptr;
   std::uint32_t mBitCapacity = 0; // bits the buffer holds
   std::uint32_t mBitLimit = 0;    // bits that may be read
   std::uint32_t mBitPos = 0;
   bool mError = false;
   Point3F mCompressionPoint;
};
