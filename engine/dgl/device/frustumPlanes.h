#pragma once
// FrustumPlanes: the six clip planes of a view (left, right, top, bottom, near, far) taken
// from a 4 x 4 matrix, normals pointing out of the view, and a box test. update() follows the
// device's projection x view x world matrix and extracts only when it changed. Plain value;
// main thread only for update().

#include <array>
#include <cstdint>

class MatrixF;

// Divides a, b, c and d by the length of (a, b, c); a plane without a normal is left as it is.
void normalizePlane(float plane[4]);

class FrustumPlanes {
public:
   enum BoxResult : std::int32_t { Outside = 0, Crossing = 1, Inside = 2 };

   void init() { mChangeCount = 0; }
   // Builds and normalises the planes from a row-major matrix.
   void extract(const MatrixF& matrix);
   // Extracts from the device's composite 13 when its change counter moved.
   void update();
   // box: min x, y, z, then max x, y, z. A box touching a plane counts as crossing.
   BoxResult testBox(const float box[6]) const;

   const std::array<float, 4>& plane(std::int32_t index) const { return mPlanes[std::size_t(index)]; }
   std::uint32_t changeCount() const { return mChangeCount; }
   // Extractions so far (diagnostics).
   std::uint32_t extractCount() const { return mExtractions; }

private:
   std::array<std::array<float, 4>, 6> mPlanes{};
   std::uint32_t mChangeCount = 0;
   std::uint32_t mExtractions = 0;
};
