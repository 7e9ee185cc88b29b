#pragma once
// The raw values the placed effects send in their ghost updates: whole matrices and points
// as raw floats, and numbers scaled by 65536 into a signed 32-bit value. A received matrix
// or point with a value that is not a finite number is refused, so a bad packet cannot
// place an object nowhere. Names (files, props) go as strings and come back interned.

#include "console/stringTable.h"
#include "math/mMatrix.h"
#include "math/mPoint3.h"
#include "net/bitStream.h"

#include <cmath>
#include <cstdint>

namespace FxNet {

inline void writeMatrix(BitStream* stream, const MatrixF& m)
{
   for (float v : m.m)
      stream->write(v);
}

// False (out untouched) when the stream failed or a value is not finite.
inline bool readMatrix(BitStream* stream, MatrixF* out)
{
   MatrixF m;
   bool finite = true;
   for (float& v : m.m) {
      stream->read(&v);
      finite = finite && std::isfinite(v);
   }
   if (!finite || !stream->isValid())
      return false;
   *out = m;
   return true;
}

// The string (cut to 255 characters) as a table entry; "" when the stream failed.
inline StringTableEntry readName(BitStream* stream)
{
   char text[256] = "";
   stream->readString(text, sizeof text);
   return StringTable::insert(text);
}

inline void writePoint(BitStream* stream, const Point3F& p)
{
   stream->write(p.x);
   stream->write(p.y);
   stream->write(p.z);
}

inline bool readPoint(BitStream* stream, Point3F* out)
{
   Point3F p;
   stream->read(&p.x);
   stream->read(&p.y);
   stream->read(&p.z);
   if (!stream->isValid() || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      return false;
   *out = p;
   return true;
}

// value x 65536 after clamping value to -32767..32767 (the product would not fit otherwise).
inline std::int32_t toFixed(float value)
{
   if (!(value == value))
      return 0;
   const float clamped = value < -32767.0f ? -32767.0f : value > 32767.0f ? 32767.0f : value;
   return std::int32_t(clamped * 65536.0f);
}

inline float fromFixed(std::int32_t value)
{
   return float(value) / 65536.0f;
}

inline void writeFixed(BitStream* stream, float value)
{
   stream->write(toFixed(value));
}

inline float readFixed(BitStream* stream)
{
   std::int32_t v = 0;
   stream->read(&v);
   return fromFixed(v);
}

} // namespace FxNet
