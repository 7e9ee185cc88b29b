// Ray casts: the nearest front-facing hit, the excluded owner, the mask, the Ignored space,
// degenerate rays and the choice among contacts.
#include "physicsFixture.h"

#include "physics/odeGeomShape.h"
#include "physics/physicsRayChoice.h"

#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A unit box owner at a place.
struct Crate {
   TestOwner owner;
   OdeGeomShape shape;
   Crate(std::uint32_t category, const Point3F& at, std::uint32_t collide = 0)
   {
      owner.category = category;
      owner.mask = collide;
      owner.place(at);
      shape.create(&owner, OdeGeomShape::Box);
   }
};

} // namespace

TEST_F(PhysicsWorldTest, ARayHitsTheNearestFrontFaceItsMaskMeets)
{
   Crate far(0x2, {0, 0, 0});
   Crate nearer(0x400, {0, 0, 3}, 0xff); // among the Colliders
   Crate context(0x20000, {0, 0, 6});
   Physics::PhysicsRayHit hit;

   ASSERT_TRUE(Physics::odeCastRay(hit, {0, 0, 10}, {0, 0, -10}, ~0u, nullptr));
   EXPECT_EQ(hit.object, &context.owner);
   EXPECT_EQ(hit.geom, context.shape.getGeom());
   EXPECT_EQ(hit.category, 0x20000u);
   EXPECT_FLOAT_EQ(hit.distance, 3.5f);
   EXPECT_TRUE(hit.position.equal(Point3F(0, 0, 6.5f)));
   EXPECT_TRUE(hit.normal.equal(Point3F(0, 0, 1)));

   struct Case {
      const char* name;
      std::uint32_t mask;
      const PhysicsOwner* exclude;
      const TestOwner* expected;
   };
   const Case cases[] = {
       {"the caster excluded", ~0u, &context.owner, &nearer.owner},
       {"a mask of surfaces only", 0xff, nullptr, &far.owner},
       {"a mask of actors", 0x400, nullptr, &nearer.owner},
       {"a mask nothing meets", 0x100, nullptr, nullptr},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Physics::PhysicsRayHit h;
      h.distance = -1.0f;
      const bool found = Physics::odeCastRay(h, {0, 0, 10}, {0, 0, -10}, c.mask, c.exclude);
      EXPECT_EQ(found, c.expected != nullptr);
      EXPECT_EQ(h.object, c.expected);
      if (!found) {
         EXPECT_EQ(h.distance, -1.0f); // left as it was
      }
   }
}

TEST_F(PhysicsWorldTest, TheIgnoredSpaceIsNeverHit)
{
   Crate ignored(0x80100, {0, 0, 0});
   Crate none(0x0, {0, 0, 2});
   ASSERT_EQ(Physics::findCollisionSpace(ignored.shape.getGeom()), Physics::CollisionSpace::Ignored);
   ASSERT_EQ(Physics::findCollisionSpace(none.shape.getGeom()), Physics::CollisionSpace::Ignored);
   Physics::PhysicsRayHit hit;
   EXPECT_FALSE(Physics::odeCastRay(hit, {0, 0, 10}, {0, 0, -10}, ~0u, nullptr));
}

TEST_F(PhysicsWorldTest, DegenerateRaysFindNothingBeforeODESeesThem)
{
   Crate target(0x2, {0, 0, 0});
   struct Case {
      const char* name;
      Point3F start, end;
   };
   const Case cases[] = {
       {"equal ends", {0, 0, 0.2f}, {0, 0, 0.2f}},
       {"NaN start", {kNaN, 0, 5}, {0, 0, -5}},
       {"NaN end", {0, 0, 5}, {0, kNaN, -5}},
       {"infinite start", {0, 0, kInf}, {0, 0, -5}},
       {"infinite end", {0, 0, 5}, {0, 0, -kInf}},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Physics::PhysicsRayHit hit;
      EXPECT_FALSE(Physics::odeCastRay(hit, c.start, c.end, ~0u, nullptr));
      EXPECT_EQ(hit.object, nullptr);
   }
   // Very long but finite rays are fine.
   Physics::PhysicsRayHit hit;
   EXPECT_TRUE(Physics::odeCastRay(hit, {0, 0, 3e38f}, {0, 0, -3e38f}, ~0u, nullptr));
}

TEST_F(PhysicsWorldTest, ManyGeometriesUseUpTheContactRoomWithoutHarm)
{
   std::vector<std::unique_ptr<Crate>> crates;
   for (int i = 0; i < 80; ++i)
      crates.push_back(std::make_unique<Crate>(0x2, Point3F(0, 0, float(i) * 0.01f)));
   Physics::PhysicsRayHit hit;
   ASSERT_TRUE(Physics::odeCastRay(hit, {0, 0, 10}, {0, 0, -10}, ~0u, nullptr));
   EXPECT_GT(hit.position.z, 0.5f);
}

TEST_F(PhysicsWorldTest, TheChoiceSkipsBackFacesGrazingNormalsAndTheExcluded)
{
   TestOwner a, b;
   const dGeomID ray = dCreateRay(nullptr, 10);
   const dGeomID ga = dCreateSphere(nullptr, 1);
   const dGeomID gb = dCreateSphere(nullptr, 1);
   setGeomOwner(ga, &a);
   setGeomOwner(gb, &b);
   const dReal down[3] = {0, 0, -1};
   const auto contact = [&](dGeomID g, dReal depth, dReal nz, dReal nx = 0) {
      dContactGeom c{};
      c.depth = depth;
      c.normal[0] = nx;
      c.normal[2] = nz;
      c.g1 = ray;
      c.g2 = g;
      return c;
   };
   struct Case {
      const char* name;
      std::vector<dContactGeom> contacts;
      const PhysicsOwner* exclude;
      int expected;
   };
   const Case cases[] = {
       {"nearest front face", {contact(ga, 5, 1), contact(gb, 3, 1)}, nullptr, 1},
       {"a back face is no hit", {contact(ga, 5, 1), contact(gb, 3, -1)}, nullptr, 0},
       {"a perpendicular normal is no hit", {contact(ga, 5, 1), contact(gb, 3, 0, 1)}, nullptr, 0},
       {"equal depths keep the first", {contact(ga, 4, 1), contact(gb, 4, 1)}, nullptr, 0},
       {"the excluded owner is skipped", {contact(ga, 5, 1), contact(gb, 3, 1)}, &b, 0},
       {"beyond the ray's length", {contact(ga, 10, 1)}, nullptr, -1},
       {"nothing", {}, nullptr, -1},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(Physics::chooseRayContact(c.contacts, ray, down, 10, c.exclude), c.expected);
   }
   dGeomDisable(gb);
   EXPECT_EQ(Physics::chooseRayContact(cases[0].contacts, ray, down, 10, nullptr), 0);
   dGeomDestroy(ray);
   dGeomDestroy(ga);
   dGeomDestroy(gb);
}
