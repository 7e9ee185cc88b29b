/*
 * Pins down the conventions of the matrix, quaternion and axis-angle types and checks that they
 * agree with one another. Storage is row by row with the translation at the end of the first three
 * rows, the right operand of a product acts first, and positive angles turn clockwise looking down
 * the axis. Most tests build matrices with the small helpers at the top and compare through the
 * near overloads, which allow for float error. Exact comparison is kept for values that must be
 * untouched or copied, such as a singular matrix after a refused inverse.
 */
#include "math/mMatrix.h"
#include "math/mQuat.h"

#include "mathPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace {

using ::PrintTo;

// A quarter turn in radians, for EulerF, which does not take degrees as rot does.
constexpr float kQuarter = M_HALFPI_F;
// In the identity frame +y is forward and +z is up.
const Point3F kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

// Takes degrees. The axis may have any length, and a zero axis gives the identity.
MatrixF rot(const Point3F& axis, float deg)
{
   return MatrixF::fromAxisAngle(axis, mDegToRad(deg));
}
MatrixF trans(float x, float y, float z)
{
   return MatrixF::fromTranslation({x, y, z});
}

::testing::AssertionResult near(const Point3F& a, const Point3F& b, float eps = 1e-5f)
{
   if (a.equal(b, eps))
      return ::testing::AssertionSuccess();
   // The message carries both points because AssertionResult replaces the usual printout of the
   // operands.
   return ::testing::AssertionFailure() << "(" << a.x << " " << a.y << " " << a.z << ") vs (" << b.x << " " << b.y
                                        << " " << b.z << ")";
}

::testing::AssertionResult near(const MatrixF& a, const MatrixF& b, float eps = 1e-5f)
{
   if (a.equal(b, eps))
      return ::testing::AssertionSuccess();
   // Entries are written as pairs, first matrix then second, four to a line, so a wrong row or
   // column stands out.
   auto failure = ::testing::AssertionFailure();
   for (int i = 0; i < 16; ++i)
      failure << (i % 4 == 0 ? "\n" : " ") << a.m[i] << "/" << b.m[i];
   return failure;
}

// A general affine matrix: rotation, non-uniform scale, shear and translation.
MatrixF skewed()
{
   MatrixF s = MatrixF::fromScale({2.0f, 0.5f, 3.0f});
   // The off-diagonal term makes two axes lean towards each other, so shortcuts that hold for
   // rotations or pure scales fail on this matrix.
   s(0, 1) = 0.7f;
   return trans(4, -2, 9) * rot({1, 2, 3}, 37) * s;
}

TEST(MatrixLayout, TranslationLivesInEntries3_7_11)
{
   const MatrixF t = trans(5, 6, 7);
   EXPECT_EQ(t[3], 5.0f);
   EXPECT_EQ(t[7], 6.0f);
   EXPECT_EQ(t[11], 7.0f);
   EXPECT_TRUE(near(t.getPosition(), {5, 6, 7}));
   // A point picks up the translation and a vector ignores it, which is why the same input gives
   // two results here.
   EXPECT_TRUE(near(t.transformPoint({1, 1, 1}), {6, 7, 8}));
   EXPECT_TRUE(near(t.transformVector({1, 1, 1}), {1, 1, 1}));

   MatrixF m;
   // Column 1 sits in entries 1, 5 and 9, one in each row, and is the forward axis.
   m.setColumn(1, Point3F(9, 8, 7));
   EXPECT_EQ(m[1], 9.0f);
   EXPECT_EQ(m[5], 8.0f);
   EXPECT_EQ(m[9], 7.0f);
   EXPECT_TRUE(near(m.getForwardVector(), {9, 8, 7}));
   EXPECT_TRUE(MatrixF().isIdentity());
}

struct MulCase {
   const char* name;
   MatrixF a, b;
   // The point and its expected image are written out by hand, so the order of the product is
   // checked against numbers and not only against the class itself.
   Point3F p, expected; // (a × b) · p
};

class MatrixMulOrder : public ::testing::TestWithParam<MulCase> {};

TEST_P(MatrixMulOrder, RightOperandActsFirst)
{
   const MulCase& c = GetParam();
   const MatrixF ab = c.a * c.b;
   EXPECT_TRUE(near(ab.transformPoint(c.p), c.expected));
   EXPECT_TRUE(near(ab.transformPoint(c.p), c.a.transformPoint(c.b.transformPoint(c.p))));
   // The in-place form must keep the same order: mul puts its argument on the right, so it acts
   // before what the matrix already held.
   MatrixF inPlace = c.a;
   inPlace.mul(c.b);
   EXPECT_TRUE(near(inPlace, ab));
}

// The first two cases differ only in order. Yaw takes (0, 1, 0) to (1, 0, 0) and the move then
// gives (2, 0, 0); moving first gives (1, 1, 0), which the yaw turns to (1, -1, 0).
INSTANTIATE_TEST_SUITE_P(
    Cases, MatrixMulOrder,
    ::testing::Values(
        MulCase{"translateAfterYaw", trans(1, 0, 0), rot(kZ, 90), {0, 1, 0}, {2, 0, 0}},
        MulCase{"yawAfterTranslate", rot(kZ, 90), trans(1, 0, 0), {0, 1, 0}, {1, -1, 0}},
        MulCase{"scaleThenTranslate", trans(0, 0, 5), MatrixF::fromScale({2, 3, 4}), {1, 1, 1}, {2, 3, 9}},
        MulCase{"translateThenScale", MatrixF::fromScale({2, 3, 4}), trans(0, 0, 5), {1, 1, 1}, {2, 3, 24}},
        MulCase{"pitchAfterYaw", rot(kX, 90), rot(kZ, 90), {0, 1, 0}, {1, 0, 0}},
        MulCase{"yawAfterPitch", rot(kZ, 90), rot(kX, 90), {0, 1, 0}, {0, 0, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RotCase {
   const char* name;
   Point3F axis;
   float degrees;
   Point3F in, out;
};

class MatrixRotation : public ::testing::TestWithParam<RotCase> {};

// Positive angles turn clockwise looking down the axis: a quarter yaw swings forward (+y) to +x.
TEST_P(MatrixRotation, AxisAngleTurnsVector)
{
   const RotCase& c = GetParam();
   // Matrix and quaternion are built separately from the same axis and angle, so a sign slip in
   // either one shows up against the expected vector.
   const MatrixF m = rot(c.axis, c.degrees);
   EXPECT_TRUE(near(m.transformVector(c.in), c.out));
   // A rotation keeps lengths and handedness.
   EXPECT_NEAR(m.determinant(), 1.0f, 1e-5f);
   // The quaternion of the same axis and angle turns the vector the same way.
   const QuatF q(AngAxisF(c.axis, mDegToRad(c.degrees)));
   EXPECT_TRUE(near(q.rotate(c.in), c.out));
   EXPECT_TRUE(near(q.toMatrix(), m));
}

// A third of a turn about the diagonal cycles the axes, so +x lands exactly on +z. The axis of
// length 5 must act like the unit one, and the zero axis must leave the vector alone instead of
// producing NaN.
INSTANTIATE_TEST_SUITE_P(Cases, MatrixRotation,
                         ::testing::Values(RotCase{"yawQuarter", kZ, 90, kY, kX}, RotCase{"yawHalf", kZ, 180, kY, -kY},
                                           RotCase{"yawNegative", kZ, -90, kY, -kX},
                                           RotCase{"pitchQuarterTipsDown", kX, 90, kY, -kZ},
                                           RotCase{"rollQuarter", kY, 90, kX, kZ},
                                           RotCase{"unnormalisedAxis", {0, 0, 5}, 90, kY, kX},
                                           RotCase{"diagonalThird", {1, 1, 1}, 120, kX, kZ},
                                           RotCase{"zeroAxisIsIdentity", {0, 0, 0}, 90, kY, kY}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MatrixEuler, ComposesYawPitchRollAndRoundTrips)
{
   // The x angles stay inside plus or minus a quarter turn, where the three angles can be read
   // back uniquely; beyond that toEuler could return another triple for the same rotation.
   const EulerF cases[] = {{0.3f, 0.0f, 1.2f}, {-0.7f, 0.4f, -2.5f}, {1.2f, -1.0f, 3.0f}, {0, 0, 0}};
   for (const EulerF& e : cases) {
      const MatrixF m(e);
      // Read from the right: roll about y first, then pitch about x, then yaw about z. Changing
      // this order changes what every stored EulerF means.
      const MatrixF composed =
          MatrixF::fromAxisAngle(kZ, e.z) * MatrixF::fromAxisAngle(kX, e.x) * MatrixF::fromAxisAngle(kY, e.y);
      EXPECT_TRUE(near(m, composed));
      EXPECT_TRUE(near(m.toEuler(), e)) << e.x << " " << e.y << " " << e.z;
      // Cameras read pitch and yaw back from the forward column this way.
      if (e.y == 0.0f) {
         // The forward column is (sin z · cos x, cos z · cos x, -sin x), so the first arctangent
         // recovers yaw and the second recovers pitch.
         EXPECT_NEAR(-std::atan2(-m[1], m[5]), e.z, 1e-5f);
         EXPECT_NEAR(-std::atan2(m[9], std::sqrt(m[1] * m[1] + m[5] * m[5])), e.x, 1e-5f);
      }
   }
   // Straight down: roll folds into yaw and the rotation is kept.
   const MatrixF down(EulerF(kQuarter, 0.0f, 0.5f));
   // The angles that come back may differ from those put in, so the rebuilt matrix is compared and
   // not the angles.
   EXPECT_TRUE(near(MatrixF(down.toEuler()), down));
   EXPECT_TRUE(near(MatrixF(EulerF(0, 0, 0.3f), {1, 2, 3}).getPosition(), {1, 2, 3}));
}

struct InvCase {
   const char* name;
   MatrixF m;
   // True when the bottom row is 0 0 0 1, which affineInverse relies on; the general inverse is
   // tested for every case.
   bool affine;
};

class MatrixInverse : public ::testing::TestWithParam<InvCase> {};

TEST_P(MatrixInverse, ProductWithInverseIsIdentity)
{
   const InvCase& c = GetParam();
   // The inverse overwrites its matrix, so a copy is inverted and the original stays available for
   // the products.
   MatrixF inv = c.m;
   ASSERT_TRUE(inv.inverse());
   // Both products are checked. The tolerance is wider than the default because inverting a scale
   // of 0.01 gives entries near 100, which enlarges rounding errors.
   EXPECT_TRUE(near(c.m * inv, MatrixF::Identity, 1e-4f));
   EXPECT_TRUE(near(inv * c.m, MatrixF::Identity, 1e-4f));
   if (c.affine) {
      MatrixF aff = c.m;
      ASSERT_TRUE(aff.affineInverse());
      // Both routes must reach the same matrix, so callers can switch to the affine one whenever
      // the bottom row allows it.
      EXPECT_TRUE(near(aff, inv, 1e-4f));
   }
}

MatrixF projective()
{
   MatrixF p = skewed();
   // A bottom row other than 0 0 0 1 makes w depend on the point, so only the general inverse
   // applies.
   p.setRow(3, Point4F(0.1f, 0.2f, -0.3f, 2.0f));
   return p;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatrixInverse,
    ::testing::Values(InvCase{"identity", MatrixF(), true},
                      InvCase{"rigid", trans(3, -4, 5) * rot({0.3f, -1, 0.2f}, 71), true},
                      InvCase{"uniformScale", rot(kZ, 30) * MatrixF::fromScale({0.01f, 0.01f, 0.01f}), true},
                      InvCase{"shearAndScale", skewed(), true}, InvCase{"projective", projective(), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MatrixInverse, SingularIsRefusedAndLeftUnchanged)
{
   // A y scale of zero flattens space onto a plane, which cannot be undone. The translation gives
   // the matrix contents that a half-finished inverse would visibly disturb.
   MatrixF flat = trans(1, 2, 3) * MatrixF::fromScale({1, 0, 1});
   const MatrixF before = flat;
   EXPECT_FALSE(flat.inverse());
   // Compared exactly: after a false return the caller still holds the matrix it passed in, bit
   // for bit in value.
   EXPECT_EQ(flat, before);
   EXPECT_FALSE(flat.affineInverse());
   EXPECT_EQ(flat, before);
   EXPECT_EQ(flat.determinant(), 0.0f);
}

TEST(MatrixTranspose, OfRotationIsInverse)
{
   // This holds only for rotations, whose columns are unit length and perpendicular; the skewed
   // matrix below is used just to follow the entries.
   const MatrixF r = rot({2, -1, 0.5f}, 63);
   EXPECT_TRUE(near(r * r.transposed(), MatrixF::Identity));
   MatrixF t = skewed();
   t.transpose();
   EXPECT_EQ(t(1, 0), skewed()(0, 1));
   EXPECT_EQ(t.transposed(), skewed());
}

TEST(MatrixScale, ScalesAxesBeforeTheRest)
{
   MatrixF m = trans(1, 0, 0) * rot(kZ, 90);
   // The scale goes on the right, so it acts first: (0, 1, 0) becomes (0, 3, 0), the yaw makes it
   // (3, 0, 0) and the move ends at (4, 0, 0).
   m.scale({2, 3, 4});
   EXPECT_TRUE(near(m.transformPoint({0, 1, 0}), {4, 0, 0}));
   EXPECT_TRUE(near(m.getScale(), {2, 3, 4}));
   // Normalising drops the scale but keeps the directions, so forward is still the +x that the yaw
   // gave it.
   m.normalize();
   EXPECT_TRUE(near(m.getScale(), {1, 1, 1}));
   EXPECT_TRUE(near(m.getForwardVector(), {1, 0, 0}));
   EXPECT_NEAR(m.determinant(), 1.0f, 1e-5f);
}

TEST(MatrixBox, TransformedBoxIsBoundOfCorners)
{
   // The half sizes 1, 2, 3 become 2, 1, 3 under a quarter yaw, and the centre moves to x = 10, so
   // x runs from 8 to 12.
   Box3F b({-1, -2, -3}, {1, 2, 3});
   (trans(10, 0, 0) * rot(kZ, 90)).mul(b);
   EXPECT_TRUE(near(b.minExtents, {8, -1, -3}));
   EXPECT_TRUE(near(b.maxExtents, {12, 1, 3}));

   Box3F cube({-1, -1, -1}, {1, 1, 1});
   // At 45 degrees the half width grows to cos 45 + sin 45, the square root of 2, because the
   // result is the axis-aligned bound of the turned cube.
   rot(kZ, 45).mul(cube);
   const float r = std::sqrt(2.0f);
   EXPECT_TRUE(near(cube.minExtents, {-r, -r, -1}));
   EXPECT_TRUE(near(cube.maxExtents, {r, r, 1}));

   // An invalid box must pass through unchanged; turning its corners like real points could make
   // an empty bound look occupied.
   Box3F empty = Box3F::invalid();
   rot(kZ, 45).mul(empty);
   EXPECT_EQ(empty, Box3F::invalid());
}

TEST(MatrixPlane, TransformedPlaneHoldsTransformedPoints)
{
   const PlaneF plane(Point3F(1, 2, 3), Point3F(0, 0.6f, 0.8f));
   const Point3F onPlane[] = {{1, 2, 3}, {5, 2, 3}, {1, 6, 0}};
   const MatrixF m = skewed();
   PlaneF moved = plane;
   // Shear and uneven scale would tilt a normal that was transformed like an ordinary vector, so
   // it would no longer be perpendicular to the moved plane. The result must also be unit length
   // again, or distToPlane would not return true distances.
   m.mulPlane(moved);
   EXPECT_NEAR(moved.getNormal().len(), 1.0f, 1e-5f);
   for (const Point3F& p : onPlane)
      EXPECT_NEAR(moved.distToPlane(m.transformPoint(p)), 0.0f, 1e-4f);
   // The side of an off-plane point is kept.
   EXPECT_GT(moved.distToPlane(m.transformPoint(Point3F(1, 2, 3) + plane.getNormal())), 0.0f);
}

TEST(MatrixDirection, ForwardAndUpFramesAreOrthonormal)
{
   // Besides ordinary directions of various lengths, the list has straight up and straight down,
   // where a cross product with the up axis vanishes and a side axis must come from elsewhere.
   const Point3F dirs[] = {{0, 1, 0}, {3, 4, 0}, {-1, -1, 2}, {0, 0, 1}, {0, 0, -2}, {0, 1, 0.5f}};
   for (const Point3F& d : dirs) {
      const MatrixF f = MatrixF::fromForwardDirection(d);
      EXPECT_TRUE(near(f.getForwardVector(), d.normalized()));
      EXPECT_TRUE(near(f * f.transposed(), MatrixF::Identity));
      // Perpendicular unit columns alone would also allow a mirrored frame; a determinant of +1
      // rules that out.
      EXPECT_NEAR(f.determinant(), 1.0f, 1e-5f);
      if (d.z == 0.0f) {
         EXPECT_TRUE(near(f.getUpVector(), kZ));
         // Yaw is measured from +y towards +x, hence atan2(x, y): the direction (3, 4, 0) gives
         // about 0.6435 radians.
         EXPECT_NEAR(std::atan2(f[1], f[5]), std::atan2(d.x, d.y), 1e-5f);
      }

      const MatrixF u = MatrixF::fromUpDirection(d);
      EXPECT_TRUE(near(u.getUpVector(), d.normalized()));
      EXPECT_TRUE(near(u * u.transposed(), MatrixF::Identity));
      EXPECT_NEAR(u.determinant(), 1.0f, 1e-5f);
   }
   // A zero direction says nothing about orientation, and the answer is exactly the identity.
   EXPECT_TRUE(MatrixF::fromForwardDirection({0, 0, 0}).isIdentity());
   EXPECT_TRUE(MatrixF::fromUpDirection({0, 0, 0}).isIdentity());
   EXPECT_TRUE(near(MatrixF::fromForwardDirection(kY), MatrixF::Identity));
   EXPECT_TRUE(near(MatrixF::fromUpDirection(kZ), MatrixF::Identity));
   // The forward frame of a yaw is that yaw's rotation.
   EXPECT_TRUE(near(MatrixF::fromForwardDirection(rot(kZ, 30).getForwardVector()), rot(kZ, 30)));
}

struct QuatCase {
   const char* name;
   MatrixF m;
};

class QuatRoundTrip : public ::testing::TestWithParam<QuatCase> {};

TEST_P(QuatRoundTrip, MatrixToQuatAndBack)
{
   const MatrixF& m = GetParam().m;
   const QuatF q(m);
   EXPECT_NEAR(q.len(), 1.0f, 1e-5f);
   // Comparison goes through matrices because q and -q are the same rotation, and a turn of 250
   // degrees equals one of 110 about the opposite axis.
   EXPECT_TRUE(near(q.toMatrix(), m));
   const AngAxisF aa(m);
   EXPECT_TRUE(near(aa.toMatrix(), m));
   EXPECT_TRUE(near(q.rotate({0.3f, -2, 5}), m.transformVector({0.3f, -2, 5})));
}

// Half turns and near-half turns take every branch of the extraction.
INSTANTIATE_TEST_SUITE_P(Rotations, QuatRoundTrip,
                         ::testing::Values(QuatCase{"identity", MatrixF()}, QuatCase{"yaw30", rot(kZ, 30)},
                                           QuatCase{"general123", rot({1, -2, 0.5f}, 123)},
                                           QuatCase{"halfX", rot(kX, 180)}, QuatCase{"halfY", rot(kY, 180)},
                                           QuatCase{"halfZ", rot(kZ, 180)},
                                           QuatCase{"halfDiagonal", rot({1, 1, 0}, 180)},
                                           QuatCase{"nearHalf", rot({0.2f, 1, 3}, 179)},
                                           QuatCase{"past180", rot({-3, 0.1f, 0.2f}, 250)},
                                           QuatCase{"euler", MatrixF(EulerF(0.4f, -1.1f, 2.9f))}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Quat, ProductComposesLikeMatrices)
{
   const QuatF a(AngAxisF({1, 2, 3}, 0.8f)), b(AngAxisF({-1, 0, 2}, 2.1f));
   // Quaternion products follow the matrix order, so in a * b the rotation b acts first.
   EXPECT_TRUE(near((a * b).toMatrix(), a.toMatrix() * b.toMatrix()));
   EXPECT_TRUE(near((b * a).toMatrix(), b.toMatrix() * a.toMatrix()));
   EXPECT_TRUE((a * a.inverse()).isSameRotation(QuatF()));
   // A zero quaternion has no direction to scale up, so normalising falls back to the identity
   // instead of dividing by zero.
   QuatF zero(0, 0, 0, 0);
   EXPECT_TRUE(zero.normalize().isIdentity());
}

TEST(Quat, SlerpEndpointsAndMidpoint)
{
   const QuatF a(AngAxisF(kZ, 0.2f)), b(AngAxisF(kZ, 1.4f));
   EXPECT_TRUE(QuatF::slerp(a, b, 0.0f).isSameRotation(a));
   EXPECT_TRUE(QuatF::slerp(a, b, 1.0f).isSameRotation(b));
   // The angle moves evenly from 0.2 to 1.4: halfway is 0.8, and a quarter of the way is 0.2 +
   // 0.25 × 1.2 = 0.5.
   EXPECT_TRUE(QuatF::slerp(a, b, 0.5f).isSameRotation(QuatF(AngAxisF(kZ, 0.8f))));
   EXPECT_TRUE(QuatF::slerp(a, b, 0.25f).isSameRotation(QuatF(AngAxisF(kZ, 0.5f))));
   // -b is the same rotation: the blend still takes the short way.
   const QuatF negB(-b.x, -b.y, -b.z, -b.w);
   EXPECT_TRUE(QuatF::slerp(a, negB, 0.5f).isSameRotation(QuatF(AngAxisF(kZ, 0.8f))));
   // Nearly equal inputs take the straight blend and stay unit.
   const QuatF c(AngAxisF(kX, 1e-4f));
   EXPECT_NEAR(QuatF::slerp(QuatF(), c, 0.5f).len(), 1.0f, 1e-6f);
   // A general axis: the midpoint is half the angle.
   const QuatF g(AngAxisF({1, 1, -1}, 2.0f));
   EXPECT_TRUE(QuatF::slerp(QuatF(), g, 0.5f).isSameRotation(QuatF(AngAxisF({1, 1, -1}, 1.0f))));
}

TEST(AngAxis, FromQuatKeepsAxisAndAngle)
{
   const AngAxisF aa(QuatF(AngAxisF({0, 3, 4}, 1.5f)));
   // The axis comes back at unit length: (0, 3, 4) has length 5 and returns as (0, 0.6, 0.8).
   EXPECT_TRUE(near(aa.axis, {0, 0.6f, 0.8f}));
   EXPECT_NEAR(aa.angle, 1.5f, 1e-5f);
   // With no rotation any axis would do, and +z is the fixed choice. The braces matter, as
   // parentheses would declare a function here.
   const AngAxisF none{QuatF()};
   EXPECT_TRUE(near(none.axis, kZ));
   EXPECT_EQ(none.angle, 0.0f);
}

} // namespace
