/*
 * Checks the points, planes, boxes, spheres and rectangles on small inputs that can be worked out
 * by hand. Edges matter most: touching counts as overlap for boxes and spheres, whereas the far
 * edges of a rectangle lie outside it. Degenerate inputs such as zero vectors, invalid boxes and
 * empty rectangles have fixed results as well. Several operations change their object in place, so
 * the tests work on copies where the original is needed again.
 */
#include "math/mBox.h"
#include "math/mPlane.h"
#include "math/mPoint2.h"
#include "math/mPoint3.h"
#include "math/mRect.h"
#include "math/mSphere.h"

#include "mathPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using ::PrintTo;

TEST(Point3, VectorAlgebra)
{
   const Point3F a(1, 2, 3), b(-2, 0.5f, 4);
   EXPECT_EQ(mDot(a, b), 1 * -2 + 2 * 0.5f + 3 * 4);
   EXPECT_EQ(mCross(Point3F(1, 0, 0), Point3F(0, 1, 0)), Point3F(0, 0, 1));
   EXPECT_FLOAT_EQ(mDot(mCross(a, b), a), 0.0f);
   EXPECT_FLOAT_EQ(Point3F(3, 4, 12).len(), 13.0f);
   // A zero vector has no direction and must stay zero instead of turning into NaN.
   Point3F zero;
   zero.normalize();
   EXPECT_TRUE(zero.isZero());
   Point3F v(0, 3, 4);
   // The argument is the wanted length: (0, 3, 4) has length 5, so every component doubles.
   v.normalize(10.0f);
   EXPECT_TRUE(v.equal({0, 6, 8}));
   Point3F mid;
   mid.interpolate(a, b, 0.5f);
   EXPECT_TRUE(mid.equal({-0.5f, 1.25f, 3.5f}));
   // The operator multiplies component by component; the dot product is mDot.
   EXPECT_EQ(a * b, Point3F(-2, 1, 12));
   EXPECT_EQ(a[2], 3.0f);

   Point2F p(3, 4);
   p.normalize();
   EXPECT_TRUE(p.equal({0.6f, 0.8f}));
   EXPECT_EQ(mCross(Point2F(1, 0), Point2F(0, 1)), 1.0f);
   // Integer division by zero would be undefined behaviour, so the point comes back unchanged.
   EXPECT_EQ(Point2I(7, 9) / 0, Point2I(7, 9));
}

struct PlaneCase {
   const char* name;
   PlaneF plane;
   Point3F p;
   float dist;
   PlaneF::Side side;
};

class PlaneDistance : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(PlaneDistance, SignedDistanceAndSide)
{
   const PlaneCase& c = GetParam();
   // The distance is normal · p + d, positive in front: for the case below it is -1 × 0 + 10 = 10.
   // The triangle case also fixes the winding, as its three points give a normal along +z.
   EXPECT_NEAR(c.plane.distToPlane(c.p), c.dist, 1e-5f);
   EXPECT_EQ(c.plane.whichSide(c.p), c.side);
   // The projection lands on the plane.
   EXPECT_NEAR(c.plane.distToPlane(c.plane.project(c.p)), 0.0f, 1e-5f);
}

// The camera's default plane: normal (0, 0, -1), d = 10 holds z = 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaneDistance,
    ::testing::Values(
        PlaneCase{"below", {0, 0, -1, 10}, {5, 5, 0}, 10, PlaneF::Front},
        PlaneCase{"above", {0, 0, -1, 10}, {0, 0, 12}, -2, PlaneF::Back},
        PlaneCase{"on", {0, 0, -1, 10}, {3, -7, 10}, 0, PlaneF::On},
        PlaneCase{"fromPointNormal", {Point3F(1, 1, 1), Point3F(1, 0, 0)}, {4, 0, 0}, 3, PlaneF::Front},
        PlaneCase{"fromTriangle", {Point3F(0, 0, 2), Point3F(1, 0, 2), Point3F(0, 1, 2)}, {9, 9, 1}, -1, PlaneF::Back}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Plane, SegmentIntersectionAndNormalize)
{
   const PlaneF ground(0, 0, 1, 0);
   // The result is the fraction of the way from start to end: z falls from 4 to -4 and meets the
   // plane at one half. It is not limited to 0..1, so callers must check the range themselves.
   EXPECT_FLOAT_EQ(ground.intersect({0, 0, 4}, {0, 0, -4}), 0.5f);
   EXPECT_FLOAT_EQ(ground.intersect({0, 0, 4}, {0, 0, 2}), 2.0f); // beyond the segment
   EXPECT_EQ(ground.intersect({0, 0, 4}, {9, 9, 4}), PlaneF::PARALLEL_PLANE);

   PlaneF p(0, 3, 4, 10);
   // The offset is divided by the same length as the normal, 5, or the plane would move.
   p.normalize();
   EXPECT_TRUE(p.getNormal().equal({0, 0.6f, 0.8f}));
   EXPECT_FLOAT_EQ(p.d, 2.0f);
   // With a zero normal there is no length to divide by, and the plane is left as it was.
   PlaneF degenerate(0, 0, 0, 5);
   degenerate.normalize();
   EXPECT_EQ(degenerate, PlaneF(0, 0, 0, 5));
}

struct BoxPairCase {
   const char* name;
   Box3F a, b;
   bool overlap, aContainsB;
   Box3F intersection; // meaningful when overlapping
   Box3F united;
};

class BoxPair : public ::testing::TestWithParam<BoxPairCase> {};

TEST_P(BoxPair, OverlapContainIntersectExtend)
{
   const BoxPairCase& c = GetParam();
   EXPECT_EQ(c.a.isOverlapped(c.b), c.overlap);
   EXPECT_EQ(c.b.isOverlapped(c.a), c.overlap);
   EXPECT_EQ(c.a.isContained(c.b), c.aContainsB);
   // The intersection is cut into the box itself, and without overlap the box is left invalid, so
   // the return value and isValidBox tell the same story.
   Box3F i = c.a;
   EXPECT_EQ(i.intersect(c.b), c.overlap);
   if (c.overlap)
      EXPECT_EQ(i, c.intersection);
   else
      EXPECT_FALSE(i.isValidBox());
   Box3F u = c.a;
   u.extend(c.b);
   EXPECT_EQ(u, c.united);
}

const Box3F kUnit({0, 0, 0}, {1, 1, 1});

// A shared face is an overlap, and its intersection is a valid box of zero thickness at x = 1.
// Extending by an invalid box adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxPair,
    ::testing::Values(
        BoxPairCase{"partial",
                    kUnit,
                    {{0.5f, 0.5f, -1}, {2, 2, 0.5f}},
                    true,
                    false,
                    {{0.5f, 0.5f, 0}, {1, 1, 0.5f}},
                    {{0, 0, -1}, {2, 2, 1}}},
        BoxPairCase{"inside",
                    kUnit,
                    {{0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}},
                    true,
                    true,
                    {{0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}},
                    kUnit},
        BoxPairCase{
            "touchingFace", kUnit, {{1, 0, 0}, {2, 1, 1}}, true, false, {{1, 0, 0}, {1, 1, 1}}, {{0, 0, 0}, {2, 1, 1}}},
        BoxPairCase{"apart", kUnit, {{3, 0, 0}, {4, 1, 1}}, false, false, {}, {{0, 0, 0}, {4, 1, 1}}},
        BoxPairCase{"invalidOther", kUnit, Box3F::invalid(), false, false, {}, kUnit}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Box, PointsCentreAndLines)
{
   // An invalid box is the starting point for collecting points: the first extend makes both
   // corners equal to that point.
   Box3F b = Box3F::invalid();
   EXPECT_FALSE(b.isValidBox());
   b.extend({1, -2, 3});
   b.extend({-1, 4, 3});
   EXPECT_EQ(b, Box3F({-1, -2, 3}, {1, 4, 3}));
   EXPECT_EQ(b.getCenter(), Point3F(0, 1, 3));
   // Extents are full sizes, not halves, and a flat z size of 0 is still a valid box.
   EXPECT_EQ(b.getExtents(), Point3F(2, 6, 0));
   EXPECT_TRUE(b.isContained(Point3F(1, 4, 3)));
   EXPECT_FALSE(b.isContained(Point3F(1, 4.01f, 3)));
   // The nearest point is (1, 1, 0.5), leaving offsets 3 and 4 and so a distance of 5.
   EXPECT_FLOAT_EQ(kUnit.getDistanceToPoint({4, 5, 0.5f}), 5.0f);

   float t = -1;
   Point3F n;
   // The line enters at x = 0 after 1 of its 4 units, so t is 0.25, and the normal is that of the
   // face it came through.
   EXPECT_TRUE(kUnit.collideLine({-1, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, &t, &n));
   EXPECT_FLOAT_EQ(t, 0.25f);
   EXPECT_EQ(n, Point3F(-1, 0, 0));
   EXPECT_TRUE(kUnit.collideLine({0.5f, 0.5f, 5}, {0.5f, 0.5f, 0}, &t, &n));
   EXPECT_FLOAT_EQ(t, 0.8f);
   EXPECT_EQ(n, Point3F(0, 0, 1));
   // A start inside the box hits at once with t = 0. The normal pointer may be left out.
   EXPECT_TRUE(kUnit.collideLine({0.5f, 0.5f, 0.5f}, {9, 9, 9}, &t));
   EXPECT_EQ(t, 0.0f);
   EXPECT_FALSE(kUnit.collideLine({-1, 2, 0.5f}, {3, 2, 0.5f}, &t));        // passes beside
   EXPECT_FALSE(kUnit.collideLine({-3, 0.5f, 0.5f}, {-2, 0.5f, 0.5f}, &t)); // stops short
}

TEST(Sphere, ContainmentAndIntersection)
{
   const SphereF s({0, 0, 0}, 2);
   EXPECT_TRUE(s.isContained(Point3F(0, 2, 0)));
   // The distance is the square root of 4.5, about 2.12, just past the radius.
   EXPECT_FALSE(s.isContained(Point3F(1.5f, 1.5f, 0)));
   EXPECT_TRUE(s.isIntersecting(SphereF({4, 0, 0}, 2)));
   EXPECT_FALSE(s.isIntersecting(SphereF({4.1f, 0, 0}, 2)));
   // A sphere fits when the centre distance plus its radius is at most the outer radius, here 1 +
   // 1 against 2.
   EXPECT_TRUE(s.isContained(SphereF({1, 0, 0}, 1)));
   EXPECT_TRUE(s.isIntersecting(Box3F({1.9f, -5, -5}, {9, 5, 5})));
   // The nearest point of the box is its edge at (1.5, 1.5), about 2.12 away, even though each
   // coordinate alone is within the radius.
   EXPECT_FALSE(s.isIntersecting(Box3F({1.5f, 1.5f, -5}, {9, 9, 5})));
   EXPECT_EQ(s.getBox(), Box3F({-2, -2, -2}, {2, 2, 2}));
   // A negative radius holds nothing, not even its centre; comparing squared lengths alone would
   // treat -1 as 1.
   EXPECT_FALSE(SphereF({0, 0, 0}, -1).isContained(Point3F(0, 0, 0)));
}

TEST(Rect, FarEdgesAreOutside)
{
   // The arguments are position and size, so this covers x from 10 to 39 and y from 20 to 59.
   const RectI r(10, 20, 30, 40);
   EXPECT_TRUE(r.pointInRect({10, 20}));
   EXPECT_TRUE(r.pointInRect({39, 59}));
   EXPECT_FALSE(r.pointInRect({40, 30}));
   EXPECT_FALSE(r.pointInRect({15, 60}));
   EXPECT_FALSE(r.overlaps(RectI(40, 20, 5, 5))); // only touching
   EXPECT_TRUE(r.overlaps(RectI(39, 59, 5, 5)));
   EXPECT_FALSE(r.overlaps(RectI(15, 25, 0, 5))); // empty
   EXPECT_TRUE(r.contains(RectI(10, 20, 30, 40)));
   EXPECT_FALSE(r.contains(RectI(10, 20, 31, 40)));
   EXPECT_EQ(r.center(), Point2I(25, 40));

   RectI clip = r;
   // The shared part runs from x 10 to 15 and y 50 to 60, stored as a corner and a size.
   EXPECT_TRUE(clip.intersect(RectI(0, 50, 15, 100)));
   EXPECT_EQ(clip, RectI(10, 50, 5, 10));
   clip = r;
   EXPECT_FALSE(clip.intersect(RectI(100, 100, 5, 5)));
   EXPECT_FALSE(clip.isValidRect());

   RectI u(0, 0, 5, 5);
   u.unionRects(RectI(10, -5, 5, 5));
   EXPECT_EQ(u, RectI(0, -5, 15, 10));
   // An empty rectangle must not pull the union towards its own corner.
   u.unionRects(RectI());
   EXPECT_EQ(u, RectI(0, -5, 15, 10));
   // Inset moves the corner by 1 and 2 and takes twice that off the size: 15 - 2 = 13 and 10 - 4 =
   // 6.
   u.inset(1, 2);
   EXPECT_EQ(u, RectI(1, -3, 13, 6));

   RectF f(0.5f, 0.5f, 2, 2);
   // Float rectangles keep the same edge rule: x = 2.5 is the far edge and already outside.
   EXPECT_TRUE(f.pointInRect({2.4f, 0.5f}));
   EXPECT_FALSE(f.pointInRect({2.5f, 1}));
   EXPECT_TRUE(f.intersect(RectF(1.5f, 0, 4, 1)));
   EXPECT_EQ(f, RectF(1.5f, 0.5f, 1, 0.5f));
   EXPECT_EQ(f.center(), Point2F(2, 0.75f));
}

} // namespace
