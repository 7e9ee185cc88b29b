/*
 * Composes, applies and inverts placement matrices and colour transforms, all by value and with no
 * state kept between calls.
 */
#include "swf/swfKit.h"

#include <algorithm>
#include <cmath>

namespace gameswf {

matrix matrix::concatenate(const matrix& o) const
{
   matrix r;
   for (int row = 0; row < 2; ++row) {
      r.m[row][0] = m[row][0] * o.m[0][0] + m[row][1] * o.m[1][0];
      // Example: this scales by 2 and moves by 10, o moves by 5; x = 0 goes to 5, then to 2 * 5 +
      // 10 = 20.
      r.m[row][1] = m[row][0] * o.m[0][1] + m[row][1] * o.m[1][1];
      r.m[row][2] = m[row][0] * o.m[0][2] + m[row][1] * o.m[1][2] + m[row][2];
   }
   return r;
}

void matrix::transform(float x, float y, float& ox, float& oy) const
{
   ox = m[0][0] * x + m[0][1] * y + m[0][2];
   oy = m[1][0] * x + m[1][1] * y + m[1][2];
}

matrix matrix::inverse() const
{
   const double det = double(m[0][0]) * m[1][1] - double(m[0][1]) * m[1][0];
   // The finite test is needed as well: a NaN determinant would pass the size comparison.
   if (!std::isfinite(det) || std::fabs(det) < 1e-12)
      return identity();
   const double inv = 1.0 / det;
   matrix r;
   r.m[0][0] = float(m[1][1] * inv);
   r.m[0][1] = float(-m[0][1] * inv);
   r.m[1][0] = float(-m[1][0] * inv);
   r.m[1][1] = float(m[0][0] * inv);
   // The translation uses the inverted 2x2 part, so it must come after it.
   r.m[0][2] = -(r.m[0][0] * m[0][2] + r.m[0][1] * m[1][2]);
   r.m[1][2] = -(r.m[1][0] * m[0][2] + r.m[1][1] * m[1][2]);
   return r;
}

cxform cxform::concatenate(const cxform& o) const
{
   cxform r;
   for (int i = 0; i < 4; ++i) {
      r.m[i][0] = m[i][0] * o.m[i][0];
      r.m[i][1] = m[i][0] * o.m[i][1] + m[i][1];
   }
   return r;
}

rgba cxform::transform(rgba c) const
{
   auto channel = [](std::uint8_t v, const float* t) {
      const float f = float(v) * t[0] + t[1];
      // Clamped before the cast, because converting an out-of-range float to a byte is undefined.
      return std::uint8_t(std::clamp(f, 0.0f, 255.0f));
   };
   return {channel(c.r, m[0]), channel(c.g, m[1]), channel(c.b, m[2]), channel(c.a, m[3])};
}

void cxform::clamp()
{
   for (auto& ch : m) {
      ch[0] = std::clamp(ch[0], 0.0f, 1.0f);
      ch[1] = std::clamp(ch[1], -255.0f, 255.0f);
   }
}

} // namespace gameswf
