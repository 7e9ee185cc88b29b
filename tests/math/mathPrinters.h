/*
 * Each overload writes one value type as its bare numbers in brackets, so a failed comparison
 * shows the fields instead of raw bytes. The box overload reuses the one for Point3F on its two
 * corners. A constrained template at the end serves the parameter structs of the tests.
 */
#pragma once
// Readable gtest output for the math value types (found by argument-dependent lookup).

#include "math/mMath.h"

#include <ostream>

inline void PrintTo(const Point2I& p, std::ostream* os)
{
   *os << "(" << p.x << " " << p.y << ")";
}
inline void PrintTo(const Point2F& p, std::ostream* os)
{
   *os << "(" << p.x << " " << p.y << ")";
}
inline void PrintTo(const Point3F& p, std::ostream* os)
{
   *os << "(" << p.x << " " << p.y << " " << p.z << ")";
}
inline void PrintTo(const RectI& r, std::ostream* os)
{
   *os << "(" << r.point.x << " " << r.point.y << " " << r.extent.x << " " << r.extent.y << ")";
}
inline void PrintTo(const RectF& r, std::ostream* os)
{
   *os << "(" << r.point.x << " " << r.point.y << " " << r.extent.x << " " << r.extent.y << ")";
}
inline void PrintTo(const Box3F& b, std::ostream* os)
{
   PrintTo(b.minExtents, os);
   *os << "-";
   PrintTo(b.maxExtents, os);
}
inline void PrintTo(const PlaneF& p, std::ostream* os)
{
   *os << "(" << p.x << " " << p.y << " " << p.z << " d " << p.d << ")";
}
// The byte channels are widened to int because a stream would write them as characters.
inline void PrintTo(const ColorI& c, std::ostream* os)
{
   *os << "(" << int(c.red) << " " << int(c.green) << " " << int(c.blue) << " " << int(c.alpha) << ")";
}
inline void PrintTo(const ColorF& c, std::ostream* os)
{
   *os << "(" << c.red << " " << c.green << " " << c.blue << " " << c.alpha << ")";
}
inline void PrintTo(const ColorHSV& c, std::ostream* os)
{
   *os << "(" << c.hue << " " << c.saturation << " " << c.value << " " << c.alpha << ")";
}
inline void PrintTo(const MatrixF& m, std::ostream* os)
{
   // Entries print in storage order with a bar between groups of four, which are the rows.
   for (int i = 0; i < 16; ++i)
      *os << (i == 0 ? "[" : (i % 4 == 0 ? " | " : " ")) << m.m[i];
   *os << "]";
}

// Parameter cases print as their name.
template <typename Case>
requires requires(const Case& c)
{
   // Case structs in an unnamed namespace find this template only if that namespace has a using
   // declaration for PrintTo.
   c.name;
}
void PrintTo(const Case& c, std::ostream* os)
{
   *os << c.name;
}
