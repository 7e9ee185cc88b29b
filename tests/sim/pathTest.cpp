// The path manager's evaluation, marker delays and path rebuilds, and the marker's shape.
#include "sceneFixture.h"

#include "math/mRandom.h"
#include "sim/marker.h"

#include <climits>
#include <cmath>

namespace {

// Passes the times through unclamped, so a test can feed in a negative travel time. The rotation
// stays at PathKnot's default; a test that needs a turn sets it afterwards.
PathKnot knot(Point3F at, std::int64_t ms, std::int64_t delay, std::int32_t smoothing = PathKnot::Linear)
{
   PathKnot k;
   k.position = at;
   k.msToNext = ms;
   k.delayMs = delay;
   k.smoothing = smoothing;
   return k;
}

// The call fills a position and a rotation together; the rotation is dropped here.
Point3F positionAt(const PathManager& m, std::uint32_t path, double t)
{
   Point3F p;
   QuatF q;
   m.getPathPosition(path, t, p, q);
   return p;
}

// Compares by the length of the difference, so one tolerance of 1e-4 covers the three axes
// together. The coordinates printed on failure are those of a, the computed point.
void expectNear(const Point3F& a, const Point3F& b, const char* what)
{
   EXPECT_NEAR((a - b).len(), 0.0f, 1e-4f) << what << ": " << a.x << " " << a.y << " " << a.z;
}

} // namespace

// One lap is 0 ms at knot 0, 1000 ms out, 500 ms resting on knot 1 and 1000 ms back: 2500 in all.
// Time 1750 is 250 ms into the way back, so x is 10 - 10 * 0.25 = 7.5.
TEST(PathManager, TwoKnotsRestThenTravelAndWrap)
{
   PathManager m;
   const std::uint32_t path = m.allocatePath();
   m.updatePath(path, {knot({0, 0, 0}, 1000, 0), knot({10, 0, 0}, 1000, 500)}, true);
   EXPECT_EQ(m.getPathTotalTime(path), 2500);
   expectNear(positionAt(m, path, 500), {5, 0, 0}, "half way");
   expectNear(positionAt(m, path, 1200), {10, 0, 0}, "resting on knot 1");
   expectNear(positionAt(m, path, 1750), {7.5f, 0, 0}, "a quarter back to knot 0");
   // Tells clamping from wrapping: 99999 modulo 2500 is 2499, which would give x = 0.01, outside
   // the tolerance. Clamping to 2500 ends the lap exactly on knot 0.
   expectNear(positionAt(m, path, 99999), {0, 0, 0}, "looping: clamped to the total");
   expectNear(positionAt(m, path, -5), {0, 0, 0}, "before the start");

   // Replaces the knots under the same index with equal ones, so the looping flag is the one
   // difference from the checks above.
   m.updatePath(path, {knot({0, 0, 0}, 1000, 0), knot({10, 0, 0}, 1000, 500)}, false);
   // Not looping: the last knot's span rests on it, so the path never doubles back.
   for (const double t : {1200.0, 1750.0, 2499.0, 2500.0, 2600.0})
      expectNear(positionAt(m, path, t), {10, 0, 0}, "not looping: rests on the last knot");
   expectNear(positionAt(m, path, 500), {5, 0, 0}, "not looping: half way");
}

// Times 1250 and 1500 are 0.25 and 0.5 of the way from x = 10 to x = 20. Easing turns 0.25 into
// sin(-pi/4) * 0.5 + 0.5, about 0.146, so x is about 11.46, while 0.5 stays 0.5 and gives 15.
TEST(PathManager, SmoothingTypesShapeTheSpan)
{
   PathManager m;
   const std::uint32_t path = m.allocatePath();
   struct Case {
      std::int32_t smoothing;
      double t;
      Point3F expected;
   };
   // Knots on the x axis at 0, 10, 20, 30: eased is slow at the ends, the spline through
   // evenly spaced knots stays linear, at the ends it keeps the first and last knot in place.
   const Case cases[] = {
       {PathKnot::Linear, 1250, {12.5f, 0, 0}},
       {PathKnot::Eased, 1250, {10.0f + 10.0f * float(std::sin(0.25 * M_PI - M_PI / 2) * 0.5 + 0.5), 0, 0}},
       {PathKnot::Eased, 1500, {15, 0, 0}},
       {PathKnot::Spline, 1250, {12.5f, 0, 0}},
       {PathKnot::Spline, 500, {PathManager::catmullRom(0.5f, 0, 0, 10, 20), 0, 0}},
   };
   // All four knots get the case's smoothing, so it does not matter which end of a span decides
   // it. The spline case at 500 lies in the first span, which has no knot before it: knot 0 is
   // used twice, giving the values 0, 0, 10, 20.
   for (const Case& c : cases) {
      std::vector<PathKnot> knots;
      for (int i = 0; i < 4; ++i)
         knots.push_back(knot({10.0f * float(i), 0, 0}, 1000, 0, c.smoothing));
      m.updatePath(path, knots, false);
      expectNear(positionAt(m, path, c.t), c.expected, "smoothing");
   }
   // The curve runs from the second value to the third. At 0 and 1 it meets them exactly, and the
   // outer values 3 and 9 only bend what lies between.
   EXPECT_FLOAT_EQ(PathManager::catmullRom(0.0f, 3, 1, 2, 9), 1.0f);
   EXPECT_FLOAT_EQ(PathManager::catmullRom(1.0f, 3, 1, 2, 9), 2.0f);
}

TEST(PathManager, RotationsSlerpAndDegeneratePathsStayDefined)
{
   PathManager m;
   const std::uint32_t path = m.allocatePath();
   // Both outputs start away from the origin and the identity, so the checks show that a path
   // without knots still writes them.
   Point3F p(1, 1, 1);
   QuatF q(0.5f, 0.5f, 0.5f, 0.5f);
   m.getPathPosition(path, 100, p, q);
   EXPECT_EQ(p, Point3F(0, 0, 0)) << "no knots: the origin";
   EXPECT_TRUE(q.isIdentity());
   m.getPathPosition(999, 100, p, q);
   EXPECT_EQ(p, Point3F(0, 0, 0)) << "unknown index";

   PathKnot a = knot({0, 0, 0}, 1000, 0);
   PathKnot b = knot({0, 0, 0}, 1000, 0);
   // The knots share a position and differ only in rotation: half of the 1000 ms gives half of the
   // quarter turn, 45 degrees. isSameRotation is used because q and -q describe the same rotation.
   b.rotation = QuatF(AngAxisF(Point3F(0, 0, 1), float(M_PI / 2)));
   m.updatePath(path, {a, b}, false);
   m.getPathPosition(path, 500, p, q);
   EXPECT_TRUE(q.isSameRotation(QuatF(AngAxisF(Point3F(0, 0, 1), float(M_PI / 4))), 1e-5f));

   // A travel time of 0 (or below) jumps to the next knot.
   m.updatePath(path, {knot({0, 0, 0}, 0, 0), knot({5, 0, 0}, -20, 100), knot({9, 0, 0}, 1000, 0)}, false);
   // Knot 0 adds nothing, knot 1 adds its delay of 100 with the -20 counted as 0, and knot 2 adds
   // 1000.
   EXPECT_EQ(m.getPathTotalTime(path), 1100);
   expectNear(positionAt(m, path, 0), {5, 0, 0}, "zero travel");
   // Time 50 falls within knot 1's delay of 100, yet the result is already knot 2. With no travel
   // time, a knot's span shows the next knot from its start, delay included.
   expectNear(positionAt(m, path, 50), {9, 0, 0}, "negative travel counts as 0");
}

// An index alone cannot show that the paths were cleared, since the numbers can be given out
// again. The changed generation lets a holder notice that its index is stale.
TEST(PathManager, ClearPathsStartsANewGeneration)
{
   PathManager m;
   m.allocatePath();
   const std::uint32_t before = m.getGeneration();
   m.clearPaths();
   EXPECT_EQ(m.getPathCount(), 0u);
   EXPECT_NE(m.getGeneration(), before);
}

// The bounds are delay minus and plus variance, with the low end held at 0: 100 and 200 give 0 to
// 300, not -100 to 300. A negative variance counts as none. The INT_MAX case reaches twice
// INT_MAX, which is why results are 64 bits wide.
TEST(MarkerDelay, VarianceSpreadsTheDwellWithoutGoingNegative)
{
   struct Case {
      std::int32_t delay, variance;
      std::int64_t least, most;
   };
   const Case cases[] = {{500, 200, 300, 700}, {100, 200, 0, 300}, {100, -50, 100, 100},
                         {INT_MAX, INT_MAX, 0, 2LL * INT_MAX}, {INT_MIN, 0, 0, 0}};
   // The fixed seed makes a failing draw repeatable.
   MRandomLCG draws(7);
   for (const Case& c : cases)
      for (int i = 0; i < 200; ++i) {
         const std::int64_t d = Marker::delayFromDraw(c.delay, c.variance, std::uint32_t(draws.randI()));
         ASSERT_GE(d, c.least) << c.delay << "/" << c.variance;
         ASSERT_LE(d, c.most) << c.delay << "/" << c.variance;
      }
   // The draw counts up from the low end: 500 - 200 + 0 = 300 and 500 - 200 + 400 = 700. Both ends
   // can be reached, so this spread has 401 values.
   EXPECT_EQ(Marker::delayFromDraw(500, 200, 0), 300);
   EXPECT_EQ(Marker::delayFromDraw(500, 200, 400), 700);
}

TEST_F(SceneTest, PathsSortTheirMarkersAndRebuildOnChanges)
{
   auto* path = new Path;
   ASSERT_TRUE(path->registerObject());
   EXPECT_EQ(path->getPathIndex(), -1);
   std::vector<Marker*> markers;
   // Joining in the order 3, 1, 2 makes the later knot order prove a sort by mSeqNum. Each
   // marker's x equals its number, so knot k must lie at k + 1.
   for (int seq : {3, 1, 2}) {
      auto* m = new Marker;
      ASSERT_TRUE(m->registerObject());
      path->addObject(m);
      EXPECT_EQ(m->mSeqNum, std::int32_t(path->size())) << "joining takes the member count";
      m->mSeqNum = seq;
      m->mDelayTimeMS = 500;
      m->mDelayTimeVarianceMS = 200;
      m->setWorldPosition(Point3F(float(seq), 0, 0));
      markers.push_back(m);
   }
   auto* other = new SimObject;
   ASSERT_TRUE(other->registerObject());
   path->addObject(other);
   // The numbers, delays and positions were written after each marker had joined, so the path
   // needs this call to take them in.
   path->rebuildFromMarkers();
   PathManager& pm = *PathManager::get();
   const auto index = std::uint32_t(path->getPathIndex());
   ASSERT_EQ(pm.getPathKnotCount(index), 3u);
   for (std::uint32_t k = 0; k < 3; ++k)
      EXPECT_EQ(pm.getPathKnot(index, k)->position.x, float(k + 1));
   EXPECT_EQ(path->first(), other) << "members that are not markers go first";
   // The delay is drawn at random from 500 plus or minus 200, so only its range can be checked.
   const std::int64_t firstDelay = pm.getPathKnot(index, 0)->delayMs;
   EXPECT_GE(firstDelay, 300);
   EXPECT_LE(firstDelay, 700);

   // Adding or removing a marker of a built path rebuilds it.
   path->removeObject(markers[0]);
   EXPECT_EQ(pm.getPathKnotCount(index), 2u);

   // After clearPaths the path takes a fresh entry instead of another path's.
   pm.clearPaths();
   // The manager is empty after clearing, so the newcomer may receive the very number the path
   // held before. A path that trusted its old index would then write its knots into the newcomer's
   // entry.
   const std::uint32_t newcomer = pm.allocatePath();
   path->rebuildFromMarkers();
   EXPECT_NE(std::uint32_t(path->getPathIndex()), newcomer);
   EXPECT_EQ(pm.getPathKnotCount(newcomer), 0u);
   // This marker left the path above, so the test deletes it itself.
   markers[0]->deleteObject();
}

// The first marker is registered while $editingMission is off and stays out of the container; the
// second is registered with it on. Since the first was not filed, an object count of 0 after the
// deletion shows that the second has left.
TEST_F(SceneTest, MarkersJoinTheSceneOnlyWhileEditingAndDrawATetrahedron)
{
   auto* hidden = new Marker;
   ASSERT_TRUE(hidden->registerObject());
   EXPECT_EQ(hidden->getContainer(), nullptr);
   EXPECT_EQ(hidden->getType(), BaseMarker::kMarkerTypeBit);
   EXPECT_EQ(hidden->getCollisionCategory(), BaseMarker::kMarkerCategoryBit);
   EXPECT_EQ(hidden->getObjBox(), Box3F(-0.25f, -0.25f, -0.25f, 0.25f, 0.25f, 0.25f));

   Con::setBoolVariable("$editingMission", true);
   auto* shown = new Marker;
   ASSERT_TRUE(shown->registerObject());
   EXPECT_EQ(shown->getContainer(), &SceneContainers::server());
   EXPECT_TRUE(shown->isGhostable());
   EXPECT_TRUE(shown->isScopeAlways());
   EXPECT_EQ(spaceOf(shown), Physics::CollisionSpace::SoftCollidees);
   // The editor going off before removal still takes it out of the container.
   Con::setBoolVariable("$editingMission", false);
   shown->deleteObject();
   EXPECT_EQ(SceneContainers::server().getObjectCount(), 0u);

   RecordingDebugDevice device;
   Physics::setDebugDevice(&device);
   hidden->setWorldPosition(Point3F(1, 2, 3));
   hidden->renderShape();
   // The device is a local variable, so it must be unset before the test returns.
   Physics::setDebugDevice(nullptr);
   int vertices = 0;
   // rfind with position 0 matches only at the start of the text, so this counts the calls that
   // begin with "vertex". A tetrahedron has 4 faces of 3 vertices, 12 in all.
   for (const std::string& call : device.calls)
      vertices += call.rfind("vertex", 0) == 0;
   EXPECT_EQ(vertices, 12);
   const auto has = [&](const std::string& s) {
      return std::find(device.calls.begin(), device.calls.end(), s) != device.calls.end();
   };
   EXPECT_TRUE(has("vertex -0.25 -0.25 0"));
   EXPECT_TRUE(has("vertex 0 -0.1875 0.125"));
   EXPECT_TRUE(has("color 1 0 0 1"));
   // The vertices above are in the marker's own space; its position reaches the device through
   // this matrix.
   EXPECT_TRUE(has("multMatrix 2 at 1 2 3"));
   EXPECT_TRUE(has("fillMode 1"));
}
