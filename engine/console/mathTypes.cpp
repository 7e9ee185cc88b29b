/*
 * Gives the math value types their console form, each as a pair of bodies that turn script text
 * into a value and back. A setter passes its arguments to setValues, which parses them through
 * readNumbers into a local array and hands that to a small store callback. A getter copies the
 * members into an array and formats it with formatFloats or formatInts. Both sides use one order
 * of numbers, so text from a getter can be given back to its setter. No state is kept here between
 * calls.
 */
#include "console/mathTypes.h"

#include "console/console.h"
#include "math/mMath.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Reads count numbers from one text (missing ones 0) or from count texts; false for any
// other argument count.
template <typename T> bool readNumbers(int argc, const char** argv, T* out, int count)
{
   // When no number can be read, strtol and strtof return 0 and leave the stop position at the
   // start of the text; the caller below detects the end of the numbers by that.
   auto parse = [](const char* text, const char** end) -> T {
      char* stop = nullptr;
      T v;
      if constexpr (std::is_integral_v<T>)
         v = T(std::strtol(text, &stop, 10));
      else
         v = T(std::strtof(text, &stop));
      if (end)
         *end = stop;
      return v;
   };
   // The types below have two or more numbers, so a single argument can only mean one text that
   // holds them all.
   if (argc == 1) {
      const char* p = argv[0];
      for (int i = 0; i < count; ++i) {
         const char* end = p;
         const T v = parse(p, &end);
         // No progress means the text has ended or goes on with something that is no number. The
         // rest is filled from the same i: "1 2" read as three floats gives 1, 2, 0, and "1.5 2"
         // read as two integers gives 1, 0, because strtol stops at the point.
         if (end == p) {
            for (; i < count; ++i)
               out[i] = T(0);
            break;
         }
         out[i] = v;
         p = end;
      }
      return true;
   }
   // With one text per number, a text that is no number counts as 0 and does not refuse the
   // assignment.
   if (argc == count) {
      for (int i = 0; i < count; ++i)
         out[i] = parse(argv[i], nullptr);
      return true;
   }
   return false;
}

// %g keeps six significant digits: 1234567 becomes 1.23457e+06, so a value read back from its text
// can differ slightly. Items after the first bring their own leading space, which leaves none at
// the end.
const char* formatFloats(const float* v, int count)
{
   std::string text;
   char item[32];
   for (int i = 0; i < count; ++i) {
      // Adding 0 turns -0 into 0, which scripts compare as text.
      std::snprintf(item, sizeof item, i ? " %g" : "%g", double(v[i] + 0.0f));
      text += item;
   }
   return Con::returnString(text);
}

const char* formatInts(const std::int32_t* v, int count)
{
   std::string text;
   // The longest item is " -2147483648", 12 characters plus the terminator.
   char item[16];
   for (int i = 0; i < count; ++i) {
      std::snprintf(item, sizeof item, i ? " %d" : "%d", int(v[i]));
      text += item;
   }
   return Con::returnString(text);
}

// Sets count values through a temporary, so that a refused assignment changes nothing.
template <typename T, int N, typename Store>
void setValues(int argc, const char** argv, const char* message, Store store)
{
   T v[N] = {};
   if (readNumbers<T>(argc, argv, v, N))
      store(v);
   else
      Con::printMessage("%s", message);
}

} // namespace

// The bodies use argc, argv and dptr from the macros. The casts of dptr are unchecked, so they
// must name the type given in the registration.
ConsoleType(TypePoint2I, Point2I, "Point2I") ConsoleSetType(TypePoint2I)
{
   setValues<std::int32_t, 2>(argc, argv, "Point2I must be set as { x, y } or \"x y\"",
                              [&](const std::int32_t* v) { static_cast<Point2I*>(dptr)->set(v[0], v[1]); });
}
ConsoleGetType(TypePoint2I)
{
   const Point2I& p = *static_cast<const Point2I*>(dptr);
   const std::int32_t v[2] = {p.x, p.y};
   return formatInts(v, 2);
}

ConsoleType(TypePoint2F, Point2F, "Point2F") ConsoleSetType(TypePoint2F)
{
   setValues<float, 2>(argc, argv, "Point2F must be set as { x, y } or \"x y\"", [&](const float* v) {
      Point2F& p = *static_cast<Point2F*>(dptr);
      p.x = v[0];
      p.y = v[1];
   });
}
ConsoleGetType(TypePoint2F)
{
   const Point2F& p = *static_cast<const Point2F*>(dptr);
   const float v[2] = {p.x, p.y};
   return formatFloats(v, 2);
}

ConsoleType(TypePoint3F, Point3F, "Point3F") ConsoleSetType(TypePoint3F)
{
   setValues<float, 3>(argc, argv, "Point3F must be set as { x, y, z } or \"x y z\"",
                       [&](const float* v) { *static_cast<Point3F*>(dptr) = Point3F(v[0], v[1], v[2]); });
}
ConsoleGetType(TypePoint3F)
{
   const Point3F& p = *static_cast<const Point3F*>(dptr);
   const float v[3] = {p.x, p.y, p.z};
   return formatFloats(v, 3);
}

ConsoleType(TypePoint4F, Point4F, "Point4F") ConsoleSetType(TypePoint4F)
{
   setValues<float, 4>(argc, argv, "Point4F must be set as { x, y, z, w } or \"x y z w\"",
                       [&](const float* v) { *static_cast<Point4F*>(dptr) = Point4F(v[0], v[1], v[2], v[3]); });
}
ConsoleGetType(TypePoint4F)
{
   const Point4F& p = *static_cast<const Point4F*>(dptr);
   const float v[4] = {p.x, p.y, p.z, p.w};
   return formatFloats(v, 4);
}

ConsoleType(TypeRectI, RectI, "RectI") ConsoleSetType(TypeRectI)
{
   setValues<std::int32_t, 4>(argc, argv, "RectI must be set as { x, y, w, h } or \"x y w h\"",
                              [&](const std::int32_t* v) { static_cast<RectI*>(dptr)->set(v[0], v[1], v[2], v[3]); });
}
ConsoleGetType(TypeRectI)
{
   const RectI& r = *static_cast<const RectI*>(dptr);
   // Corner first, then size, in the order the setter hands them to set.
   const std::int32_t v[4] = {r.point.x, r.point.y, r.extent.x, r.extent.y};
   return formatInts(v, 4);
}

ConsoleType(TypeRectF, RectF, "RectF") ConsoleSetType(TypeRectF)
{
   setValues<float, 4>(argc, argv, "RectF must be set as { x, y, w, h } or \"x y w h\"",
                       [&](const float* v) { *static_cast<RectF*>(dptr) = RectF(v[0], v[1], v[2], v[3]); });
}
ConsoleGetType(TypeRectF)
{
   const RectF& r = *static_cast<const RectF*>(dptr);
   const float v[4] = {r.point.x, r.point.y, r.extent.x, r.extent.y};
   return formatFloats(v, 4);
}

ConsoleType(TypeBox3F, Box3F, "Box3F") ConsoleSetType(TypeBox3F)
{
   setValues<float, 6>(
       argc, argv, "Box3F must be set as { xMin, yMin, zMin, xMax, yMax, zMax } or \"xMin yMin zMin xMax yMax zMax\"",
       [&](const float* v) { *static_cast<Box3F*>(dptr) = Box3F(v[0], v[1], v[2], v[3], v[4], v[5]); });
}
ConsoleGetType(TypeBox3F)
{
   const Box3F& b = *static_cast<const Box3F*>(dptr);
   // The whole minimum corner comes before the maximum corner, matching the constructor arguments
   // in the setter.
   const float v[6] = {b.minExtents.x, b.minExtents.y, b.minExtents.z, b.maxExtents.x, b.maxExtents.y, b.maxExtents.z};
   return formatFloats(v, 6);
}

ConsoleType(TypePlaneF, PlaneF, "PlaneF") ConsoleSetType(TypePlaneF)
{
   // The text starts with d but the constructor takes it last: "5 0 0 1" becomes PlaneF(0, 0, 1,
   // 5). The getter moves d back to the front.
   setValues<float, 4>(argc, argv, "PlaneF must be set as { d, x, y, z } or \"d x y z\"",
                       [&](const float* v) { *static_cast<PlaneF*>(dptr) = PlaneF(v[1], v[2], v[3], v[0]); });
}
ConsoleGetType(TypePlaneF)
{
   const PlaneF& p = *static_cast<const PlaneF*>(dptr);
   const float v[4] = {p.d, p.x, p.y, p.z};
   return formatFloats(v, 4);
}

ConsoleType(TypeMatrixPosition, MatrixF, "MatrixPosition") ConsoleSetType(TypeMatrixPosition)
{
   // Shares its MatrixF with TypeMatrixRotation; each of the two types writes just its own part of
   // the matrix.
   setValues<float, 3>(argc, argv, "MatrixPosition must be set as { x, y, z } or \"x y z\"",
                       [&](const float* v) { static_cast<MatrixF*>(dptr)->setPosition(Point3F(v[0], v[1], v[2])); });
}
ConsoleGetType(TypeMatrixPosition)
{
   const Point3F p = static_cast<const MatrixF*>(dptr)->getPosition();
   const float v[3] = {p.x, p.y, p.z};
   return formatFloats(v, 3);
}

ConsoleType(TypeMatrixRotation, MatrixF, "MatrixRotation") ConsoleSetType(TypeMatrixRotation)
{
   setValues<float, 4>(argc, argv, "MatrixRotation must be set as { x, y, z, angle } or \"x y z angle\"",
                       [&](const float* v) {
                          MatrixF& m = *static_cast<MatrixF*>(dptr);
                          // The assignment below replaces the whole matrix, so the translation is
                          // saved first and put back afterwards. For "0 0 1 90" the new rotation
                          // is about the z axis, with the angle turned from degrees into about
                          // 1.5708 radians.
                          const Point3F position = m.getPosition();
                          m = AngAxisF(Point3F(v[0], v[1], v[2]), mDegToRad(v[3])).toMatrix();
                          m.setPosition(position);
                       });
}
ConsoleGetType(TypeMatrixRotation)
{
   AngAxisF aa(*static_cast<const MatrixF*>(dptr));
   // Scales the axis to unit length before it is shown; the angle is stored in radians and leaves
   // in degrees, as the setter expects it.
   aa.axis.normalize();
   const float v[4] = {aa.axis.x, aa.axis.y, aa.axis.z, mRadToDeg(aa.angle)};
   return formatFloats(v, 4);
}
