// Scene objects: placement, the default physics box and its bits, the containers' filing,
// searches and ray casts, and the ghost side through a loopback connection.
#include "sceneFixture.h"

#include "console/console.h"
#include "physics/odeConfig.h"
#include "sim/sceneGraphSeam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

// Class registration belongs in one source file. The ghost test relies on it too, since the client
// creates its ScenePiece from the class the server names.
IMPLEMENT_CO_NETOBJECT_V1(ScenePiece);

namespace {

const Box3F kUnitBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);

// ODE reports full side lengths, not half extents, so they compare directly with a scaled object
// box.
Point3F boxLengths(dGeomID g)
{
   dVector3 l;
   dGeomBoxGetLengths(g, l);
   return Point3F(float(l[0]), float(l[1]), float(l[2]));
}

} // namespace

// The limit itself counts as outside: -5000 becomes 0 while 4999.9 stays. NaN and infinity become
// 0 as well, and the other coordinates keep their values.
TEST(SceneObjectPlacement, SanitizeZeroesEachCoordinateOutsideTheWorld)
{
   struct Case {
      Point3F in;
      Point3F out;
   };
   const float nan = std::numeric_limits<float>::quiet_NaN();
   const Case cases[] = {
       {{6000, 2, 3}, {0, 2, 3}},
       {{-5000, 4999.9f, -4999.9f}, {0, 4999.9f, -4999.9f}},
       {{nan, 1, std::numeric_limits<float>::infinity()}, {0, 1, 0}},
   };
   for (const Case& c : cases) {
      MatrixF m = MatrixF::fromAxisAngle(Point3F(0, 0, 1), 1.0f);
      const MatrixF rotation = m;
      m.setPosition(c.in);
      SceneObject::sanitizePosition(m);
      EXPECT_EQ(m.getPosition(), c.out);
      // Zeroing the position again leaves the rotation as the only part in which the two matrices
      // could differ.
      m.setPosition(Point3F(0, 0, 0));
      EXPECT_EQ(m, rotation) << "the rotation is left alone";
   }
}

TEST_F(SceneTest, ScaleAndTransformCarryTheBoxesAndTheDefaultBox)
{
   ScenePiece* p = ScenePiece::make(kUnitBox, Point3F(10, 20, 30), 0x1);
   ASSERT_NE(p->getPhysicsGeom(), nullptr);
   p->setObjectScale(Point3F(2, 2, 2));
   // A half extent of 0.5 times 2 is 1, so the box reaches 1 to each side of (10, 20, 30). The
   // sphere goes through its corners, which gives the radius sqrt(1 + 1 + 1).
   EXPECT_EQ(p->getWorldBox(), Box3F(9, 19, 29, 11, 21, 31));
   EXPECT_FLOAT_EQ(p->getWorldSphere().radius, std::sqrt(3.0f));
   EXPECT_EQ(p->getRenderWorldBox(), p->getWorldBox());
   const Point3F l = boxLengths(p->getPhysicsGeom());
   EXPECT_FLOAT_EQ(l.x, 2.0f);
   EXPECT_FLOAT_EQ(l.z, 2.0f);

   // A quarter turn about z: the world box follows, the inverse undoes the transform.
   MatrixF turn = MatrixF::fromAxisAngle(Point3F(0, 0, 1), float(M_PI / 2));
   turn.setPosition(Point3F(1, 2, 3));
   // The box is now 4 long in its own x and 2 in y; the quarter turn swaps them in the world,
   // hence 2 and 4 below.
   p->setObjectScale(Point3F(4, 2, 2));
   p->setWorldTransform(turn);
   EXPECT_NEAR(p->getWorldBox().len_x(), 2.0f, 1e-5f);
   EXPECT_NEAR(p->getWorldBox().len_y(), 4.0f, 1e-5f);
   // getWorldTransform maps world to object, the inverse of getTransform, so the object's own
   // place must come out as the origin.
   const Point3F back = p->getWorldTransform().transformPoint(Point3F(1, 2, 3));
   EXPECT_NEAR(back.len(), 0.0f, 1e-5f);
   const dReal* pos = dGeomGetPosition(p->getPhysicsGeom());
   EXPECT_NEAR(pos[0], 1.0, 1e-5);
   EXPECT_NEAR(pos[2], 3.0, 1e-5);

   // Flat and zero-scaled objects keep a valid box of the world's smallest size.
   p->setObjectScale(Point3F(0, 0, 0));
   const Point3F z = boxLengths(p->getPhysicsGeom());
   EXPECT_GT(z.x, 0.0f);
   EXPECT_GT(z.z, 0.0f);
}

// One NaN in the rotation is enough to keep the whole new pose from the geometry, position
// included. Object and geometry then disagree: the object is at (7, 8, 9), its geometry still at
// (1, 2, 3).
TEST_F(SceneTest, ANonFiniteRotationLeavesThePhysicsPoseAsItWas)
{
   ScenePiece* p = ScenePiece::make(kUnitBox, Point3F(1, 2, 3), 0x1);
   MatrixF bad;
   bad(0, 0) = std::numeric_limits<float>::quiet_NaN();
   bad.setPosition(Point3F(7, 8, 9));
   p->setWorldTransform(bad);
   const dReal* pos = dGeomGetPosition(p->getPhysicsGeom());
   EXPECT_DOUBLE_EQ(pos[0], 1.0);
   EXPECT_DOUBLE_EQ(pos[2], 3.0);
   EXPECT_TRUE(console.contains("rotation is not finite"));
   // The object itself still moved (only its translation is sanitised).
   EXPECT_EQ(p->getTransform().getPosition(), Point3F(7, 8, 9));
}

// The space follows from both category and mask, but setting the category only updates the
// geometry's bits. Code that changes a category must apply the mask afterwards, or the geometry
// stays in its old space.
TEST_F(SceneTest, ACategoryChangeRefilesOnlyWhenTheMaskIsApplied)
{
   ScenePiece* p = ScenePiece::make(kUnitBox, Point3F(0, 0, 0), 0x20000);
   EXPECT_EQ(spaceOf(p), Physics::CollisionSpace::Contexts);
   p->setCollisionCategory(0x400);
   EXPECT_EQ(dGeomGetCategoryBits(p->getPhysicsGeom()), 0x400u);
   EXPECT_EQ(spaceOf(p), Physics::CollisionSpace::Contexts);
   // The mask was already 0, so even an unchanged mask refiles the geometry, now by category
   // 0x400.
   p->setCollisionMask(0);
   EXPECT_EQ(spaceOf(p), Physics::CollisionSpace::HardCollidees);
   // A nonzero mask puts the geometry among the colliders, with its category unchanged.
   p->addCollisionMask(0x1);
   EXPECT_EQ(spaceOf(p), Physics::CollisionSpace::Colliders);
   p->removeCollisionMask(0x1);
   p->removeCollisionCategory(0x400);
   p->addCollisionCategory(0x80000);
   // Needed once more because the category changed after the last mask call.
   p->setCollisionMask(0);
   EXPECT_EQ(spaceOf(p), Physics::CollisionSpace::Ignored);
}

// Leaving takes the object out of both the container and the scene graph, and entering again
// rebuilds its geometry. With physics disabled, leaving skips the destruction and the geometry
// outlives the membership.
TEST_F(SceneTest, LeavingTheSceneDestroysPhysicsOnlyWhenEnabled)
{
   ScenePiece* p = ScenePiece::make(kUnitBox, Point3F(0, 0, 0), 0x1);
   EXPECT_TRUE(p->isPhysicsCreated());
   p->leaveScene();
   EXPECT_FALSE(p->isPhysicsCreated());
   EXPECT_EQ(p->getContainer(), nullptr);
   EXPECT_FALSE(static_cast<RecordingSceneGraph&>(SceneGraphs::server()).isMember(p));
   p->enterScene();
   EXPECT_TRUE(p->isPhysicsCreated());
   EXPECT_TRUE(static_cast<RecordingSceneGraph&>(SceneGraphs::server()).isMember(p));
   p->setPhysicsEnabled(false);
   p->leaveScene();
   EXPECT_TRUE(p->isPhysicsCreated()) << "leaveScene keeps its skip";
}

// Deleting runs leaveScene first, which skips the physics because the flag is off. The geometry
// and the registration are therefore left for the destructor to release.
TEST_F(SceneTest, TheDestructorReleasesPhysicsWhatEverTheEnabledFlagSays)
{
   ScenePiece* p = ScenePiece::make(kUnitBox, Point3F(0, 0, 0), 0x1);
   Physics::registerPhysicsObject(p);
   p->setPhysicsEnabled(false);
   const dSpaceID hard = Physics::getCollisionSpace(Physics::CollisionSpace::HardCollidees);
   // Shows that the geometry is filed here beforehand, so the 0 after the deletion means
   // something.
   ASSERT_EQ(dSpaceGetNumGeoms(hard), 1);
   p->deleteObject();
   EXPECT_EQ(dSpaceGetNumGeoms(hard), 0);
   EXPECT_FALSE(Physics::isPhysicsObjectRegistered(p));
}

TEST_F(SceneTest, PhysicsDestroyedInsideAContactCallbackWaitsForThePass)
{
   ScenePiece* floor = ScenePiece::make(Box3F(-5, -5, -1, 5, 5, 0), Point3F(0, 0, 0), 0x1);
   // The mover's underside is at 0.2 - 0.5 = -0.3, below the floor's top at 0, so the first step
   // already produces a contact. Its mask 0x1 matches the floor's category.
   ScenePiece* mover = ScenePiece::make(kUnitBox, Point3F(0, 0, 0.2f), 0x400, 0x1);
   Physics::registerPhysicsObject(mover);
   int contacts = 0;
   mover->onContact = [&](dContact&, dGeomID, bool) {
      ++contacts;
      mover->destroyPhysics(); // ODE would abort on a geometry freed inside its pass
      return false;
   };
   Physics::stepPhysicsWorld(Physics::kStepSeconds);
   // Without a contact the callback would not have run and the checks below would prove nothing.
   EXPECT_GT(contacts, 0);
   EXPECT_FALSE(mover->isPhysicsCreated());
   EXPECT_EQ(dSpaceGetNumGeoms(Physics::getCollisionSpace(Physics::CollisionSpace::Colliders)), 0);
   EXPECT_NE(floor->getPhysicsGeom(), nullptr);
}

// The expected heights are those of the surface itself: the object's origin lands on it, not the
// underside of its box. When nothing is within reach, the object stays at the requested height of
// 0.
TEST_F(SceneTest, SetTransformOnGroundReachesSixUnitsDownOrUp)
{
   struct Case {
      float floorTop;
      bool facingUp;
      float expectedZ;
   };
   // A floor's top 4 below is reached, 7 below is not; a ceiling 4 above is reached.
   const Case cases[] = {{-4.0f, true, -4.0f}, {-7.0f, true, 0.0f}, {4.0f, false, 4.0f}};
   for (const Case& c : cases) {
      // A floor's box extends down from its origin and a ceiling's extends up, so in both cases
      // the face towards the mover lies at floorTop.
      ScenePiece* slab = c.facingUp ? ScenePiece::make(Box3F(-5, -5, -1, 5, 5, 0), Point3F(0, 0, c.floorTop), 0x2)
                                    : ScenePiece::make(Box3F(-5, -5, 0, 5, 5, 1), Point3F(0, 0, c.floorTop), 0x2);
      // Starting at (9, 9, 9) makes the later x of 0 show that the call really moved it.
      ScenePiece* mover = ScenePiece::make(kUnitBox, Point3F(9, 9, 9));
      Con::callMethod(mover, "setTransformOnGround", {"0 0 0"});
      EXPECT_NEAR(mover->getTransform().getPosition().z, c.expectedZ, 1e-4f) << c.floorTop;
      EXPECT_EQ(mover->getTransform().getPosition().x, 0.0f);
      // Both go before the next case, or this slab could be found in place of the next one.
      mover->deleteObject();
      slab->deleteObject();
   }
}

//------------------------------------------------------------------------------ containers

TEST(SceneContainerBins, WrapWithAFloorModulo)
{
   struct Case {
      float coordinate;
      std::uint32_t bin;
   };
   const Case cases[] = {{0, 0},        {63.9f, 0},   {64, 1},        {1023, 15}, {1024, 0},
                         {-0.01f, 15},  {-64, 15},    {-64.01f, 14},  {-1024, 0}, {-2049, 15},
                         {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 0},
                         {3e38f, 0}};
   for (const Case& c : cases)
      EXPECT_EQ(SceneContainer::binOf(c.coordinate), c.bin) << c.coordinate;
}

// The first bin is wrapped to 0..15, but the last counts on from it and can pass 15, so users must
// wrap each step. From 1000 to 1100 gives 15 to 17, meaning bins 15, 0 and 1. From 10 to 1030 is
// under 1024 units but touches 17 steps, so it becomes all 16 bins.
TEST(SceneContainerBins, SpansCountBinStepsNotWrappedCoordinates)
{
   struct Case {
      float min, max;
      std::uint32_t first, last;
   };
   const Case cases[] = {
       {0, 10, 0, 0},         {60, 70, 0, 1},         {1000, 1100, 15, 17}, // wraps past 15
       {-10, 10, 15, 16},     {10, 1030, 0, 15},      // just short of 1024 units: all bins
       {0, 5000, 0, 15},      {-3e38f, 3e38f, 0, 15}, {std::numeric_limits<float>::quiet_NaN(), 1, 0, 15},
   };
   for (const Case& c : cases) {
      const BinSpan s = SceneContainer::spanOf(c.min, c.max);
      EXPECT_EQ(s.first, c.first) << c.min << ".." << c.max;
      EXPECT_EQ(s.last, c.last) << c.min << ".." << c.max;
   }
}

TEST_F(SceneTest, ALongObjectIsFiledInEveryXBinOfItsRowsNotInOverflow)
{
   SceneContainer& c = SceneContainers::server();
   // In y the box spans 60 to 70, which crosses the edge at 64 and takes rows 0 and 1. With all 16
   // bins in x that makes the 32 references counted below.
   ScenePiece* p = ScenePiece::make(Box3F(0, 0, 0, 1100, 10, 1), Point3F(0, 60, 0));
   for (std::uint32_t x = 0; x < 16; ++x) {
      EXPECT_EQ(c.objectsInBin(x, 0), std::vector<SceneObject*>{p}) << x;
      EXPECT_EQ(c.objectsInBin(x, 1), std::vector<SceneObject*>{p}) << x;
      EXPECT_TRUE(c.objectsInBin(x, 2).empty());
   }
   EXPECT_TRUE(c.objectsInOverflow().empty());
   EXPECT_EQ(c.getRefsInUse(), 32u);

   // Covering both axes, or global bounds with all of x, goes to the overflow list.
   p->setObjectBox(Box3F(0, 0, 0, 1100, 2000, 1));
   EXPECT_EQ(c.objectsInOverflow(), std::vector<SceneObject*>{p});
   EXPECT_EQ(c.getRefsInUse(), 1u);
   p->setObjectBox(Box3F(0, 0, 0, 1100, 10, 1));
   p->setGlobalBounds(true);
   EXPECT_EQ(c.objectsInOverflow(), std::vector<SceneObject*>{p});

   // A small object of global bounds is seen by every query, even one far away.
   p->setGlobalBounds(false);
   // It sits near the origin in bin 0, while the query at 7590 looks in bin 6 and its box does not
   // overlap the object. Only global bounds can let the query see it.
   ScenePiece* everywhere = ScenePiece::make(Box3F(15.5f, 0, 0, 16.5f, 1, 1), Point3F(0, 0, 0));
   everywhere->setGlobalBounds(true);
   int seen = 0;
   c.findObjects(Box3F(7590, 7590, 7590, 7600, 7600, 7600), 0x1, [&](SceneObject* o) { seen += o == everywhere; });
   EXPECT_EQ(seen, 1);
}

// From 0 to 100 the object covers bins 0 and 1 on each axis, and a shift by 1 keeps that range. At
// -200 it spans -200 to -100, which wraps to bins 12 to 14: nine bins, yet a query over all of
// them must report it once.
TEST_F(SceneTest, MovesRebinOnlyWhenTheRangeChangesAndQueriesReportEachObjectOnce)
{
   SceneContainer& c = SceneContainers::server();
   ScenePiece* p = ScenePiece::make(Box3F(0, 0, 0, 100, 100, 1), Point3F(0, 0, 0));
   const auto before = c.objectsInBin(1, 1);
   p->setWorldPosition(Point3F(1, 1, 0)); // same bins
   EXPECT_EQ(c.objectsInBin(1, 1), before);
   p->setWorldPosition(Point3F(-200, -200, 0));
   EXPECT_TRUE(c.objectsInBin(1, 1).empty());
   EXPECT_EQ(c.objectsInBin(12, 12), std::vector<SceneObject*>{p});

   int reported = 0;
   c.findObjects(Box3F(-500, -500, -10, 500, 500, 10), 0x1, [&](SceneObject*) { ++reported; });
   EXPECT_EQ(reported, 1);
   c.findObjects(Box3F(-500, -500, -10, 500, 500, 10), 0x2, [&](SceneObject*) { ++reported; });
   EXPECT_EQ(reported, 1) << "type mask";
   p->disableCollision();
   c.findObjects(Box3F(-500, -500, -10, 500, 500, 10), 0x1, [&](SceneObject*) { ++reported; });
   EXPECT_EQ(reported, 1) << "collision disabled";
   p->enableCollision();
   // A box beyond the wrap finds it through the repeated grid only if the boxes overlap.
   c.findObjects(Box3F(824, 824, -10, 924, 924, 10), 0x1, [&](SceneObject*) { ++reported; });
   EXPECT_EQ(reported, 1);
}

// Two distances are in use: the nearest point of a box decides whether an object is found, its
// centre decides the order.
TEST_F(SceneTest, RadiusSearchSortsByCentreDistanceAndSkipsDeletedObjects)
{
   SceneContainer& c = SceneContainers::server();
   ScenePiece* far = ScenePiece::make(kUnitBox, Point3F(8, 0, 0));
   ScenePiece* nearest = ScenePiece::make(kUnitBox, Point3F(0, 2, 0));
   ScenePiece* gone = ScenePiece::make(kUnitBox, Point3F(4, 0, 0));
   ScenePiece::make(kUnitBox, Point3F(20, 0, 0)); // outside
   ScenePiece* big = ScenePiece::make(Box3F(-2, -2, -2, 2, 2, 2), Point3F(0, -3, 0));
   c.initRadiusSearch(Point3F(0, 0, 0), 10.0f, 0x1);
   EXPECT_FLOAT_EQ(c.radiusSearchCurrDist(), 0.0f);
   // Deleted after the search has gathered its results, so radiusSearchNext must pass over it.
   gone->deleteObject();
   EXPECT_EQ(c.radiusSearchNext(), nearest);
   EXPECT_FLOAT_EQ(c.radiusSearchCurrDist(), 2.0f);
   // The distance less the object's smallest extent: 2 - 1 = 1. For the big box below, 3 - 4 is
   // negative and becomes 0.
   EXPECT_FLOAT_EQ(c.radiusSearchCurrRadiusDist(), 1.0f);
   EXPECT_EQ(c.radiusSearchNext(), big);
   EXPECT_FLOAT_EQ(c.radiusSearchCurrDist(), 3.0f);
   EXPECT_FLOAT_EQ(c.radiusSearchCurrRadiusDist(), 0.0f) << "3 away, smallest extent 4";
   EXPECT_EQ(c.radiusSearchNext(), far);
   EXPECT_EQ(c.radiusSearchNext(), nullptr);
   EXPECT_FLOAT_EQ(c.radiusSearchCurrDist(), 0.0f) << "no current object after the last";
   // The box must come strictly closer than the radius.
   c.initRadiusSearch(Point3F(0, 0, 0), 7.5f, 0x1);
   int found = 0;
   while (c.radiusSearchNext())
      ++found;
   EXPECT_EQ(found, 2);
}

// The near wall's face is at 300 - 1 = 299. Disabling its collision lets the same ray reach the
// far wall, and a ray that ends at 200 stops short of both.
TEST_F(SceneTest, TheRayCastKeepsTheNearestHitAcrossBinsAndWraps)
{
   SceneContainer& c = SceneContainers::server();
   ScenePiece* nearWall = ScenePiece::make(Box3F(-1, -50, -50, 1, 50, 50), Point3F(300, 0, 0));
   ScenePiece* farWall = ScenePiece::make(Box3F(-1, -50, -50, 1, 50, 50), Point3F(700, 0, 0));
   ScenePiece* turned = ScenePiece::make(Box3F(-1, -1, -1, 1, 1, 1), Point3F(-900, 10, 0));
   turned->setObjectScale(Point3F(1, 1, 5));
   SceneRayHit hit;
   ASSERT_TRUE(c.castRay(Point3F(0, 0, 0), Point3F(1000, 0, 0), 0x1, &hit));
   EXPECT_EQ(hit.object, nearWall);
   EXPECT_NEAR(hit.point.x, 299.0f, 1e-3f);
   EXPECT_NEAR(hit.normal.x, -1.0f, 1e-5f);
   nearWall->disableCollision();
   ASSERT_TRUE(c.castRay(Point3F(0, 0, 0), Point3F(1000, 0, 0), 0x1, &hit));
   EXPECT_EQ(hit.object, farWall);
   nearWall->enableCollision();
   EXPECT_FALSE(c.castRay(Point3F(0, 0, 0), Point3F(200, 0, 0), 0x1, &hit));
   EXPECT_FALSE(c.castRay(Point3F(0, 0, 0), Point3F(1000, 0, 0), 0x2, &hit));
   // Down onto a scaled object at a negative position: the normal is back in world space.
   ASSERT_TRUE(c.castRay(Point3F(-900, 10, 20), Point3F(-900, 10, -20), 0x1, &hit));
   EXPECT_EQ(hit.object, turned);
   EXPECT_NEAR(hit.point.z, 5.0f, 1e-3f);
   EXPECT_NEAR(hit.normal.z, 1.0f, 1e-5f);
   // A diagonal across many bins.
   ASSERT_TRUE(c.castRay(Point3F(-1000, -800, 0), Point3F(-800, 820, 0), 0x1, &hit));
   EXPECT_EQ(hit.object, turned);
}

TEST_F(SceneTest, TheRayCastFindsWhatTestingEveryObjectFinds)
{
   // Turned, scaled and touching boxes, and rays that graze them: the container's answer is
   // the nearest hit of all objects, each tested in its own frame.
   SceneContainer& c = SceneContainers::server();
   std::mt19937 rng(7);
   std::uniform_real_distribution<float> place(-150.0f, 150.0f), size(0.2f, 6.0f), turn(0.0f, 6.283f),
       stretch(0.5f, 3.0f);
   std::vector<ScenePiece*> pieces;
   for (int i = 0; i < 300; ++i) {
      const float w = size(rng), d = size(rng), h = size(rng);
      ScenePiece* p = ScenePiece::make(Box3F(-w, -d, 0, w, d, h), Point3F(0, 0, 0));
      // The third place is scaled to plus or minus 7.5, which crowds the pieces into a thin layer
      // where rays often meet them.
      MatrixF m(EulerF(0, 0, turn(rng)));
      m.setPosition(Point3F(place(rng), place(rng), place(rng) * 0.05f));
      p->setWorldTransform(m);
      p->setObjectScale(Point3F(stretch(rng), stretch(rng), stretch(rng)));
      pieces.push_back(p);
   }
   int hits = 0;
   for (int r = 0; r < 400; ++r) {
      const Point3F start(place(rng), place(rng), place(rng) * 0.05f + 1.0f);
      // Every third ray ends in the middle of a piece. That makes 134 of the 400 rays sure to have
      // something to hit, which supports the minimum of 100 at the end.
      const Point3F end = r % 3 == 0 ? pieces[std::size_t(r) % pieces.size()]->getBoxCenter()
                                     : Point3F(place(rng), place(rng), place(rng) * 0.05f);
      SceneObject* nearest = nullptr;
      // Valid hits lie between 0 and 1, so starting at 2 lets the first one win.
      float bestT = 2.0f;
      std::vector<SceneObject*> atBest; // boxes that touch can be met at the same point
      for (ScenePiece* p : pieces) {
         const Point3F& scale = p->getScale();
         // castRay tests the unscaled object box, so the ray is moved into the object's frame and
         // divided by its scale. Such a mapping keeps fractions along the line, so t can be
         // compared between objects and with the container's answer.
         Point3F a = p->getWorldTransform().transformPoint(start), b = p->getWorldTransform().transformPoint(end);
         a.convolve(Point3F(1 / scale.x, 1 / scale.y, 1 / scale.z));
         b.convolve(Point3F(1 / scale.x, 1 / scale.y, 1 / scale.z));
         SceneRayHit h;
         // Written as a negated range so that a NaN is rejected too. An equal t passes on, because
         // pieces that tie must all be kept.
         if (!p->castRay(a, b, &h) || !(h.t >= 0.0f && h.t <= 1.0f) || h.t > bestT)
            continue;
         if (h.t < bestT)
            atBest.clear();
         bestT = h.t;
         nearest = p;
         atBest.push_back(p);
      }
      SceneRayHit hit;
      const bool found = c.castRay(start, end, 0x1, &hit);
      ASSERT_EQ(found, nearest != nullptr) << "ray " << r;
      if (found) {
         ++hits;
         // With tied pieces the container may name whichever it met first, so each of them is
         // accepted.
         EXPECT_NE(std::find(atBest.begin(), atBest.end(), hit.object), atBest.end()) << "ray " << r;
         EXPECT_FLOAT_EQ(hit.t, bestT) << "ray " << r;
      }
   }
   EXPECT_GT(hits, 100);
}

// The piece leaves the server container before it joins the one to be destroyed. Afterwards its
// container must be null, or its own later removal would reach into freed memory.
TEST_F(SceneTest, AContainerDestroyedWithMembersNamesThemByTheirLow32Bits)
{
   auto container = std::make_unique<SceneContainer>();
   ScenePiece* p = ScenePiece::make(kUnitBox, Point3F(0, 0, 0));
   SceneContainers::server().removeObject(p);
   container->addObject(p);
   container.reset();
   char line[96];
   // %x takes an unsigned int, so a 64-bit address is cut to its low 32 bits here as in the
   // expected message.
   std::snprintf(line, sizeof line, "Error, a ScenePiece (%x) isn't properly out of the bins!",
                 unsigned(std::uintptr_t(p) & 0xffffffffu));
   EXPECT_TRUE(console.contains(line)) << line;
   EXPECT_EQ(p->getContainer(), nullptr);
}

// One reference each for 4097 objects is one more than a block holds, so a second block is needed:
// 2 * 4096 = 8192.
TEST_F(SceneTest, ReferencesComeInBlocksOf4096)
{
   SceneContainer c;
   std::vector<ScenePiece*> pieces;
   for (int i = 0; i < 4097; ++i) {
      auto* p = new ScenePiece;
      p->setObjectBox(Box3F(1, 1, 0, 2, 2, 1)); // one bin each
      pieces.push_back(p);
      c.addObject(p);
   }
   EXPECT_EQ(c.getRefsAllocated(), 8192u);
   for (ScenePiece* p : pieces) {
      // These pieces were not registered, so the test owns them. Each must leave the container
      // before it is deleted, or the bins would keep a dangling pointer.
      c.removeObject(p);
      delete p;
   }
   EXPECT_EQ(c.getRefsInUse(), 0u);
}
