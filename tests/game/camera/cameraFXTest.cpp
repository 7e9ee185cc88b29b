// Camera shakes and the effect manager: the fade, the oscillation on each axis, the manager's
// combining and expiry, the clean-up function, and shakes made from CameraShakeData (the
// lookup with its fallback and the data block's network form).
#include "game/camera/cameraFX.h"
#include "game/camera/cameraShakeData.h"

#include "console/console.h"
#include "console/consoleNamespace.h"
#include "console/sim/scriptObjects.h"
#include "console/sim/simBase.h"
#include "math/mMathFn.h"
#include "math/mRandom.h"
#include "net/bitStream.h"
#include "support/consoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks camera shakes from the single wave up to the manager. CameraShake::update advances the
// elapsed time, fades the base amplitude and turns a sine offset per axis into a transform. The
// manager owns the shakes it is given, multiplies their transforms in the order they were added
// and drops those that have run out. startCameraShake joins the two, from a CameraShakeData found
// by name. The manager and the random generator are shared by the whole program, so the fixtures
// empty the first and the tests that compare phases seed the second.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

bool isFinite(const MatrixF& m)
{
   return std::all_of(std::begin(m.m), std::end(m.m), [](float v) { return std::isfinite(v); });
}

// A shake on one axis (0 x, 1 y, 2 z) that keeps its amplitude (falloff 0).
std::unique_ptr<CameraShake> oneAxisShake(int axis, float frequency, float amplitude, float phase,
                                          float duration = 100.0f)
{
   // The other two axes keep what a new CameraShake holds, and the tests count on that giving no
   // motion there.
   auto shake = std::make_unique<CameraShake>();
   shake->duration = duration;
   shake->falloff = 0.0f;
   shake->frequency[axis] = frequency;
   shake->amplitudeBase[axis] = amplitude;
   shake->phase[axis] = phase;
   return shake;
}

// The manager is the program's one; every test starts and ends with it empty.
class CameraFXManagerTest : public ::testing::Test {
protected:
   void SetUp() override { resetManager(); }
   void TearDown() override { resetManager(); }
   static void resetManager()
   {
      // clear drops the shakes but leaves the last combined transform standing, so the update
      // after it is needed to keep one test's view out of the next.
      manager().clear();
      manager().update(0.0f); // combined back to identity
   }
   static CameraFXManager& manager() { return CameraFXManager::shared(); }
   // Adds a shake and keeps a view of it (valid while it runs).
   static CameraShake* add(std::unique_ptr<CameraShake> shake)
   {
      // The raw pointer is taken before the move, which empties shake. The manager owns the object
      // from then on, and the pointer dangles once an update has dropped it.
      CameraShake* view = shake.get();
      manager().addFX(std::move(shake));
      return view;
   }
};

} // namespace

//------------------------------------------------------------------------------ the fade

struct FadeCase {
   const char* name;
   float falloff;
   float duration;
   float elapsed;
   float ratio; // current amplitude / base amplitude
};

class ShakeFadeTest : public ::testing::TestWithParam<FadeCase> {};

// The amplitude is base / (falloff × t + 1)², with t = elapsed / duration held at 1. Half way
// through with falloff 10 the divisor is 10 × 0.5 + 1 = 6, so 1/36 is left; at the end it is 11,
// so 1/121 is left.
TEST_P(ShakeFadeTest, ScalesTheBaseAmplitude)
{
   const FadeCase& c = GetParam();
   CameraShake shake;
   shake.amplitudeBase.set(2.0f, -4.0f, 8.0f);
   shake.falloff = c.falloff;
   shake.duration = c.duration;
   shake.elapsed = c.elapsed;
   shake.fadeAmplitude();
   EXPECT_NEAR(shake.amplitude.x, 2.0f * c.ratio, 1e-5f);
   EXPECT_NEAR(shake.amplitude.y, -4.0f * c.ratio, 1e-5f);
   EXPECT_NEAR(shake.amplitude.z, 8.0f * c.ratio, 1e-5f);
}

// DivisorNegative gives -3 × 1 + 1 = -2, whose square would leave a quarter of the motion, so the
// sign has to be looked at before squaring. A zero, negative or NaN duration counts as t = 1.
INSTANTIATE_TEST_SUITE_P(
    Fade, ShakeFadeTest,
    ::testing::Values(FadeCase{"Start", 10.0f, 2.0f, 0.0f, 1.0f}, FadeCase{"HalfWay", 10.0f, 2.0f, 1.0f, 1.0f / 36.0f},
                      FadeCase{"End", 10.0f, 2.0f, 2.0f, 1.0f / 121.0f},
                      FadeCase{"PastTheEndStaysAtTheEnd", 10.0f, 2.0f, 7.0f, 1.0f / 121.0f},
                      FadeCase{"NoFalloffHalfWay", 0.0f, 2.0f, 1.0f, 1.0f},
                      FadeCase{"NoFalloffAtTheEnd", 0.0f, 2.0f, 2.0f, 1.0f},
                      // Without a positive duration the shake is at its end at once (no 0 / 0).
                      FadeCase{"ZeroDuration", 10.0f, 0.0f, 0.0f, 1.0f / 121.0f},
                      FadeCase{"NegativeDuration", 10.0f, -1.0f, 0.5f, 1.0f / 121.0f},
                      FadeCase{"NaNDuration", 10.0f, kNaN, 0.5f, 1.0f / 121.0f},
                      // falloff × t + 1 not above 0 or not finite: no motion at all.
                      FadeCase{"DivisorZero", -1.0f, 2.0f, 2.0f, 0.0f},
                      FadeCase{"DivisorNegative", -3.0f, 2.0f, 2.0f, 0.0f},
                      FadeCase{"InfiniteFalloff", kInf, 2.0f, 1.0f, 0.0f},
                      FadeCase{"NaNFalloff", kNaN, 2.0f, 1.0f, 0.0f}),
    [](const ::testing::TestParamInfo<FadeCase>& info) { return std::string(info.param.name); });

//------------------------------------------------------------------------------ one axis

struct AxisCase {
   const char* name;
   int axis;
   float frequency;
   float amplitude;
   float phase;
   float time;
   float offset; // expected offset on that axis
};

class ShakeAxisTest : public ::testing::TestWithParam<AxisCase> {};

TEST_P(ShakeAxisTest, MovesAndTurnsAboutThatAxisOnly)
{
   const AxisCase& c = GetParam();
   auto shake = oneAxisShake(c.axis, c.frequency, c.amplitude, c.phase);
   shake->update(c.time);

   Point3F expectedPosition(0.0f, 0.0f, 0.0f);
   expectedPosition[c.axis] = c.offset;
   EXPECT_NEAR((shake->transform.getPosition() - expectedPosition).len(), 0.0f, 1e-5f);

   // Ten degrees of turn per unit of offset, about the shaking axis.
   Point3F axis(0.0f, 0.0f, 0.0f);
   axis[c.axis] = 1.0f;
   MatrixF expected = MatrixF::fromAxisAngle(axis, mDegToRad(10.0f * c.offset));
   expected.setPosition(expectedPosition);
   EXPECT_TRUE(shake->transform.equal(expected, 1e-5f));
}

// ZTrough is at 0.25 + 0.5 = 0.75 of a cycle, so -1. With a time of 1/12 the sine is that of 30°,
// which gives half the amplitude of 2.
INSTANTIATE_TEST_SUITE_P(Axes, ShakeAxisTest,
                         ::testing::Values(AxisCase{"XPeak", 0, 1.0f, 2.0f, 0.0f, 0.25f, 2.0f},
                                           AxisCase{"XSixthOfACycle", 0, 1.0f, 2.0f, 0.0f, 1.0f / 12.0f, 1.0f},
                                           AxisCase{"YPhaseAddsToTime", 1, 0.5f, 3.0f, 0.25f, 0.25f, 3.0f},
                                           AxisCase{"ZTrough", 2, 1.0f, 1.0f, 0.5f, 0.25f, -1.0f},
                                           AxisCase{"ZeroCrossing", 0, 2.0f, 5.0f, 0.0f, 0.25f, 0.0f}),
                         [](const ::testing::TestParamInfo<AxisCase>& info) { return std::string(info.param.name); });

TEST(CameraShake, InitDrawsTheYPhaseThenTheZPhase)
{
   // The shared generator and a private one get the same seed, so the reference yields the very
   // numbers init will draw. The order of the draws counts: y first, then z.
   MRandomLCG::shared().setSeed(1234);
   MRandomLCG reference(1234);
   const float y = reference.randF();
   const float z = reference.randF();

   CameraShake shake;
   shake.elapsed = 3.0f;
   shake.phase.set(0.7f, 0.7f, 0.7f);
   shake.init();
   EXPECT_EQ(shake.elapsed, 0.0f);
   EXPECT_EQ(shake.phase.x, 0.0f);
   EXPECT_EQ(shake.phase.y, y);
   EXPECT_EQ(shake.phase.z, z);
   // If both draws were equal, swapped axes would pass unseen.
   EXPECT_NE(y, z);
}

// Numbers no shake should meet still leave a transform without NaN or infinity.
TEST(CameraShake, BadNumbersNeverReachTheTransform)
{
   struct Bad {
      const char* name;
      float frequency, amplitude, duration, falloff, time;
   };
   // HugeAmplitude overflows through the fade: t is 4.9 / 5 = 0.98, the divisor 1 - 0.9 × 0.98 =
   // 0.118, and 3e38 / 0.118² is far above the largest float, about 3.4e38. The sine of an
   // infinite number is NaN, which is what the infinite frequency and time put to the test.
   const Bad cases[] = {
       {"InfiniteFrequency", kInf, 1.0f, 5.0f, 10.0f, 0.5f}, {"NaNFrequency", kNaN, 1.0f, 5.0f, 10.0f, 0.5f},
       {"InfiniteAmplitude", 3.0f, kInf, 5.0f, 10.0f, 0.1f}, {"HugeAmplitude", 3.0f, 3e38f, 5.0f, -0.9f, 4.9f},
       {"NaNDuration", 3.0f, 1.0f, kNaN, 10.0f, 0.1f},       {"InfiniteTime", 3.0f, 1.0f, 5.0f, 10.0f, kInf},
   };
   for (const Bad& c : cases) {
      CameraShake shake;
      shake.frequency.set(c.frequency, c.frequency, c.frequency);
      shake.amplitudeBase.set(c.amplitude, c.amplitude, c.amplitude);
      shake.duration = c.duration;
      shake.falloff = c.falloff;
      shake.update(c.time);
      EXPECT_TRUE(isFinite(shake.transform)) << c.name;
   }
}

//------------------------------------------------------------------------------ the manager

TEST_F(CameraFXManagerTest, ZeroDurationShakeIsAppliedAndRemovedInOneUpdate)
{
   // At its end from the first update: the amplitude is 121 / 121.
   auto shake = oneAxisShake(0, 1.0f, 121.0f, 0.25f, 0.0f);
   shake->falloff = 10.0f;
   add(std::move(shake));

   manager().update(0.0f);
   // The shake has gone from the list, yet its last motion is still in the combined transform: 121
   // / 121 at the peak of the sine gives x = 1. The next update has nothing left to combine and
   // gives the identity.
   EXPECT_EQ(manager().getCount(), 0u);
   EXPECT_NEAR(manager().getCombinedTransform().getPosition().x, 1.0f, 1e-5f);
   EXPECT_TRUE(isFinite(manager().getCombinedTransform()));

   manager().update(0.016f);
   EXPECT_TRUE(manager().getCombinedTransform().isIdentity());
}

TEST_F(CameraFXManagerTest, CombinesInAddOrderAndDropsExpiredOnesMidList)
{
   CameraShake* first = add(oneAxisShake(0, 1.0f, 2.0f, 0.1f));
   auto brief = oneAxisShake(2, 1.0f, 1.5f, 0.2f, 0.01f);
   // The twin is copied before the move, and stepping it by the same time reproduces the transform
   // brief had when it was dropped.
   CameraShake briefTwin = *brief; // the manager deletes brief in the first update
   add(std::move(brief));
   CameraShake* last = add(oneAxisShake(1, 1.0f, 3.0f, 0.05f));

   manager().update(0.02f);
   briefTwin.update(0.02f);
   const MatrixF inOrder = first->transform * briefTwin.transform * last->transform;
   EXPECT_TRUE(manager().getCombinedTransform().equal(inOrder, 1e-6f));
   // Turns about different axes do not commute, and this check makes sure that the two orders
   // differ by enough for the one above to mean something.
   EXPECT_FALSE(manager().getCombinedTransform().equal(last->transform * briefTwin.transform * first->transform, 1e-3f));
   EXPECT_EQ(manager().getCount(), 2u); // brief has gone; the walk went on to the last one

   manager().update(0.02f);
   // 0.04 is two steps of 0.02, so last was also stepped in the update that took brief out of the
   // list just before it.
   EXPECT_NEAR(last->elapsed, 0.04f, 1e-6f);
   EXPECT_TRUE(manager().getCombinedTransform().equal(first->transform * last->transform, 1e-6f));
}

TEST_F(CameraFXManagerTest, OverflowingProductsAndNaNDurationsLeaveAFiniteView)
{
   // An offset of 3e38 still fits a float, but the sum of two, 6e38, does not, so combining them
   // overflows even where each shake is finite.
   for (int i = 0; i < 2; ++i)
      add(oneAxisShake(0, 1.0f, 3e38f, 0.25f));
   auto forever = oneAxisShake(1, 1.0f, 1.0f, 0.0f, kNaN);
   add(std::move(forever));

   manager().update(0.0f);
   EXPECT_TRUE(isFinite(manager().getCombinedTransform()));
   EXPECT_EQ(manager().getCount(), 2u); // a NaN duration would never run out: gone at once
}

TEST_F(CameraFXManagerTest, CleanupCameraPathsDropsEffectsAndKeepsTheLastView)
{
   Con::init();
   add(oneAxisShake(0, 1.0f, 2.0f, 0.25f));
   add(oneAxisShake(1, 1.0f, 2.0f, 0.25f));
   manager().update(0.0f);
   const MatrixF shaken = manager().getCombinedTransform();
   ASSERT_FALSE(shaken.isIdentity());

   const char* argv[] = {"cleanupCameraPaths"};
   Con::executeArgv(1, argv);
   EXPECT_EQ(manager().getCount(), 0u);
   // A tolerance of 0: the clean-up empties the list and does not touch the combined transform, so
   // the view changes at the next update.
   EXPECT_TRUE(manager().getCombinedTransform().equal(shaken, 0.0f));

   manager().update(0.016f);
   EXPECT_TRUE(manager().getCombinedTransform().isIdentity());
}

//------------------------------------------------------------------------------ data blocks

namespace {

class CameraShakeDataTest : public CameraFXManagerTest {
protected:
   void SetUp() override
   {
      CameraFXManagerTest::SetUp();
      Con::init();
      Sim::init();
   }
   void TearDown() override
   {
      Sim::shutdown();
      CameraFXManagerTest::TearDown();
   }
   static CameraShakeData* makeData(const char* name, float duration, float frequency, float amplitude, float falloff)
   {
      auto* data = new CameraShakeData;
      data->duration = duration;
      data->frequency = frequency;
      data->amplitude = amplitude;
      data->falloff = falloff;
      // The id is assigned before registration, so the object is registered with it. EXPECT is
      // used because ASSERT returns without a value and cannot stand in a function that returns
      // one.
      EXPECT_TRUE(data->assignDataBlockId());
      EXPECT_TRUE(data->registerObjectWithName(name));
      return data;
   }
};

struct LookupCase {
   const char* name;
   const char* asked;
   bool withDefault;
   float expectedDuration; // 0: nothing starts
};

class ShakeLookupTest : public CameraShakeDataTest, public ::testing::WithParamInterface<LookupCase> {};

} // namespace

TEST_P(ShakeLookupTest, StartsTheNamedOrTheDefaultShake)
{
   const LookupCase& c = GetParam();
   makeData("Quake", 3.0f, 4.0f, 5.0f, 6.0f);
   if (c.withDefault)
      makeData("DefaultCameraShake", 7.0f, 8.0f, 9.0f, 1.0f);
   // An object that is found by name but is of another class, which has to count as not found.
   auto* other = new ScriptObject;
   ASSERT_TRUE(other->registerObjectWithName("NotAShake"));

   // Capturing begins after the set-up, so the check covers the lookup alone: it prints nothing,
   // not even when no shake starts.
   TestSupport::ConsoleCapture capture;
   CameraShake* shake = startCameraShake(c.asked);
   EXPECT_TRUE(capture.lines().empty());
   if (c.expectedDuration == 0.0f) {
      EXPECT_EQ(shake, nullptr);
      EXPECT_EQ(manager().getCount(), 0u);
      return;
   }
   ASSERT_NE(shake, nullptr);
   EXPECT_EQ(manager().getCount(), 1u);
   EXPECT_EQ(shake->duration, c.expectedDuration);
}

INSTANTIATE_TEST_SUITE_P(Lookup, ShakeLookupTest,
                         ::testing::Values(LookupCase{"Named", "Quake", true, 3.0f},
                                           LookupCase{"NamedWithoutDefault", "Quake", false, 3.0f},
                                           LookupCase{"MissingFallsBack", "Tremor", true, 7.0f},
                                           LookupCase{"OtherClassFallsBack", "NotAShake", true, 7.0f},
                                           LookupCase{"NoNameFallsBack", nullptr, true, 7.0f},
                                           LookupCase{"NeitherStartsNothing", "Tremor", false, 0.0f},
                                           LookupCase{"OtherClassWithoutDefault", "NotAShake", false, 0.0f}),
                         [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST_F(CameraShakeDataTest, ShakeFromDataHasNoZMotionAndIsStarted)
{
   makeData("Quake", 3.0f, 4.0f, 5.0f, 6.0f);
   MRandomLCG::shared().setSeed(99);
   MRandomLCG reference(99);
   const float y = reference.randF();

   CameraShake* shake = startCameraShake("Quake");
   ASSERT_NE(shake, nullptr);
   // The data block's single frequency and amplitude go to x and y, and z gets 0, so a random z
   // phase has nothing to act on.
   EXPECT_EQ(shake->frequency, Point3F(4.0f, 4.0f, 0.0f));
   EXPECT_EQ(shake->amplitudeBase, Point3F(5.0f, 5.0f, 0.0f));
   EXPECT_EQ(shake->falloff, 6.0f);
   EXPECT_EQ(shake->phase.x, 0.0f);
   EXPECT_EQ(shake->phase.y, y);

   for (float dt : {0.013f, 0.021f, 0.034f}) {
      manager().update(dt);
      const MatrixF& view = manager().getCombinedTransform();
      EXPECT_EQ(view.getPosition().z, 0.0f);
      // No turn about z: Rx · Ry leaves entry (0, 1) at 0, a yaw would not.
      EXPECT_NEAR(view(0, 1), 0.0f, 1e-6f);
   }
}

TEST_F(CameraShakeDataTest, FourFloatsSurviveTheNetworkRoundTrip)
{
   // Values such as -3.5 and 123 lie outside 0 to 1 and the comparisons are exact, so a normalised
   // or rounded encoding would fail.
   CameraShakeData* sent = makeData("Quake", 0.25f, -3.5f, 1e-3f, 123.0f);
   std::uint8_t buffer[64] = {};
   BitStream out(buffer, sizeof(buffer));
   sent->packData(&out);
   ASSERT_TRUE(out.isValid());
   EXPECT_EQ(out.getBitPosition(), 128u); // four raw 32-bit values

   CameraShakeData received;
   BitStream in(buffer, sizeof(buffer));
   received.unpackData(&in);
   EXPECT_TRUE(in.isValid());
   EXPECT_EQ(received.duration, 0.25f);
   EXPECT_EQ(received.frequency, -3.5f);
   EXPECT_EQ(received.amplitude, 1e-3f);
   EXPECT_EQ(received.falloff, 123.0f);
}

TEST_F(CameraShakeDataTest, NameBecomesANamespaceBelowTheClass)
{
   CameraShakeData* named = makeData("Quake", 1.0f, 1.0f, 1.0f, 1.0f);
   // A null name registers the block without one, and its namespace is then that of the class.
   CameraShakeData* unnamed = makeData(nullptr, 1.0f, 1.0f, 1.0f, 1.0f);
   ASSERT_NE(named->getNamespace(), nullptr);
   EXPECT_STREQ(named->getNamespace()->getName(), "Quake");
   EXPECT_STREQ(unnamed->getNamespace()->getName(), "CameraShakeData");
}
