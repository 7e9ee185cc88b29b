// Points with components that are not numbers travel as raw floats.
#include "net/bitStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Sends five points holding a NaN or an infinity through writeCompressedPoint and expects all
// three components back. Each point gets a fresh buffer, and equal end positions show that the
// reader took exactly the bits the writer produced.
TEST(BitStreamNonFinite, PointsWithNaNOrInfinityTravelRaw)
{
   const float nan = std::numeric_limits<float>::quiet_NaN();
   const float inf = std::numeric_limits<float>::infinity();
   const Point3F points[] = {{nan, 0, 0}, {1, nan, 2}, {0, 0, nan}, {inf, 0, 0}, {0, -inf, nan}};
   for (const Point3F& point : points) {
      std::vector<std::uint8_t> bytes(64, 0);
      BitStream writer(bytes.data(), std::uint32_t(bytes.size()));
      writer.writeCompressedPoint(point, 0.01f);
      BitStream reader(bytes.data(), std::uint32_t(bytes.size()));
      // 7 occurs in none of the points, so an output left untouched cannot pass.
      Point3F read(7, 7, 7);
      reader.readCompressedPoint(&read, 0.01f);
      EXPECT_EQ(reader.getBitPosition(), writer.getBitPosition());
      for (int i = 0; i < 3; ++i) {
         // NaN never equals itself, so EXPECT_EQ would fail even on a correct read.
         if (std::isnan(point[i]))
            EXPECT_TRUE(std::isnan(read[i])) << i;
         else
            EXPECT_EQ(read[i], point[i]) << i;
      }
   }
}

} // namespace
