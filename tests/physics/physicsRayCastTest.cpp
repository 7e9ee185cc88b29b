// Ray casts: the nearest front-facing hit, the excluded owner, the mask, the Ignored space,
// degenerate rays and the choice among contacts.
#include "physicsFixture.h"

#include "physics/odeCollisionShape.h"
#include "physics/odeGeomShape.h"
#include "physics/physicsRayChoice.h"

#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A unit box owner at a place.
struct Crate {
   // The owner is declared before the shape so that it is destroyed after it. The shape is given
   // the owner's address, so a crate must stay where it was built.
   TestOwner owner;
   OdeGeomShape shape;
   Crate(std::uint32_t category, const Point3F& at, std::uint32_t collide = 0)
   {
      // Category, mask and place have to be set before create(), which sorts the geometry into a
      // space and takes its position from the owner.
      owner.category = category;
      owner.mask = collide;
      owner.place(at);
      shape.create(&owner, OdeGeomShape::Box);
   }
};

} // namespace

// Three unit boxes stand on the z axis at 0, 3 and 6, with tops at 0.5, 3.5 and 6.5, and the ray
// comes straight down from 10.
TEST_F(PhysicsWorldTest, ARayHitsTheNearestFrontFaceItsMaskMeets)
{
   Crate far(0x2, {0, 0, 0});
   Crate nearer(0x400, {0, 0, 3}, 0xff); // among the Colliders
   Crate context(0x20000, {0, 0, 6});
   Physics::PhysicsRayHit hit;

   // The highest box is met first: from 10 down to its top at 6.5 is a distance of 3.5.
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
   // A box counts when its category shares a bit with the ray's mask. 0xff meets 0x2 but neither
   // 0x400 nor 0x20000, so that ray passes through the two upper boxes to the lowest. 0x100 meets
   // none of the three.
   const Case cases[] = {
       {"the caster excluded", ~0u, &context.owner, &nearer.owner},
       {"a mask of surfaces only", 0xff, nullptr, &far.owner},
       {"a mask of actors", 0x400, nullptr, &nearer.owner},
       {"a mask nothing meets", 0x100, nullptr, nullptr},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Physics::PhysicsRayHit h;
      // No real hit has a negative distance, so finding -1 afterwards proves that a miss writes
      // nothing here.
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
   // The bit 0x80000 outweighs 0x100, which alone would make this a soft collidee.
   Crate ignored(0x80100, {0, 0, 0});
   Crate none(0x0, {0, 0, 2});
   // Makes sure that the miss below comes from the space. The first box does share bits with the
   // full mask, so the mask alone wouldn't hide it.
   ASSERT_EQ(Physics::findCollisionSpace(ignored.shape.getGeom()), Physics::CollisionSpace::Ignored);
   ASSERT_EQ(Physics::findCollisionSpace(none.shape.getGeom()), Physics::CollisionSpace::Ignored);
   Physics::PhysicsRayHit hit;
   EXPECT_FALSE(Physics::odeCastRay(hit, {0, 0, 10}, {0, 0, -10}, ~0u, nullptr));
}

TEST_F(PhysicsWorldTest, DegenerateRaysFindNothingBeforeODESeesThem)
{
   // Lies in the way of these rays: the equal ends at z 0.2 are inside the box, whose top is at
   // 0.5, and the other rays run towards or through it. A miss is therefore due to the ray's own
   // values.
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
   // Far ends are refused: ODE loses the contact normal of a small sphere hit from there.
   TestOwner speck(0x2, 0);
   // Placed at x 5, clear of the box at the origin, which reaches only to 0.5. With a scale of
   // zero its world box shrinks to a point, yet the shape can still be hit.
   speck.place({5, 0, 0});
   speck.scale.set(0, 0, 0);
   speck.updateWorldBox();
   OdeGeomShape tiny;
   tiny.create(&speck, OdeGeomShape::Sphere);
   Physics::PhysicsRayHit hit;
   // The limit on coordinates lies somewhere between the two: 1.2e11 is refused, 1e6 is accepted
   // and finds the speck.
   EXPECT_FALSE(Physics::odeCastRay(hit, {5, 0, -1.7e38f}, {5, 0, 0}, ~0u, nullptr));
   EXPECT_FALSE(Physics::odeCastRay(hit, {5, 0, -1.2e11f}, {5, 0, 0}, ~0u, nullptr));
   ASSERT_TRUE(Physics::odeCastRay(hit, {5, 0, -1e6f}, {5, 0, 0}, ~0u, nullptr));
   EXPECT_EQ(hit.object, &speck);
}

TEST_F(PhysicsWorldTest, ManyGeometriesUseUpTheContactRoomWithoutHarm)
{
   // Held by pointer because growing the vector must not move a crate whose shape knows its
   // owner's address.
   std::vector<std::unique_ptr<Crate>> crates;
   for (int i = 0; i < 80; ++i)
      crates.push_back(std::make_unique<Crate>(0x2, Point3F(0, 0, float(i) * 0.01f)));
   Physics::PhysicsRayHit hit;
   ASSERT_TRUE(Physics::odeCastRay(hit, {0, 0, 10}, {0, 0, -10}, ~0u, nullptr));
   // The tops run from 0.5 for the first box to 1.29 for the last. With more boxes than contact
   // room the highest may go unseen, so the test asks only for a hit above the first box's top.
   EXPECT_GT(hit.position.z, 0.5f);
}

// Feeds hand-made contacts straight to the choice, so depths and normals can be set exactly
// without a real collision.
TEST_F(PhysicsWorldTest, TheChoiceSkipsBackFacesGrazingNormalsAndTheExcluded)
{
   TestOwner a, b;
   const dGeomID ray = dCreateRay(nullptr, 10);
   const dGeomID ga = dCreateSphere(nullptr, 1);
   const dGeomID gb = dCreateSphere(nullptr, 1);
   // The choice finds a contact's owner through its geometry, so exclusion works only with this
   // link in place.
   setGeomOwner(ga, &a);
   setGeomOwner(gb, &b);
   const dReal down[3] = {0, 0, -1};
   // Depth is the distance along the ray. As the ray points down, a normal z of 1 faces it (dot
   // product -1), -1 is a back face and 0 is perpendicular. The remaining fields are zero.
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
   // The expected value is an index into the contacts, or -1 for no hit. In the back-face case the
   // nearer contact at depth 3 is passed over for index 0 at depth 5. A depth equal to the ray's
   // length of 10 is already too far.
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
   // A geometry without an owner is hit when no owner is excluded (and when another is).
   const dGeomID bare = dCreateSphere(nullptr, 1);
   const std::vector<dContactGeom> withBare = {contact(ga, 5, 1), contact(bare, 3, 1)};
   // The ownerless contact at depth 3 beats the one at 5. A missing owner must not be mistaken for
   // the null that means "exclude nobody".
   EXPECT_EQ(Physics::chooseRayContact(withBare, ray, down, 10, nullptr), 1);
   EXPECT_EQ(Physics::chooseRayContact(withBare, ray, down, 10, &a), 1);
   dGeomDestroy(bare);
   // The same contacts gave index 1 above; with the nearer geometry switched off, the one at depth
   // 5 is chosen.
   dGeomDisable(gb);
   EXPECT_EQ(Physics::chooseRayContact(cases[0].contacts, ray, down, 10, nullptr), 0);
   // Created outside any space, so no space destroys them.
   dGeomDestroy(ray);
   dGeomDestroy(ga);
   dGeomDestroy(gb);
}

TEST_F(PhysicsWorldTest, SpheresAndCapsulesAreHitPreciselyFromFarAway)
{
   struct Case {
      const char* name;
      int kind; // OdeCollisionShape kind
      Point3F scale;
      Point3F start, end;
      bool hits;
      float distance;
      Point3F normal;
   };
   // Scale 2 makes a sphere of radius 1: from z 10 its top is 9 away, and x 1.01 just misses it.
   // Scale (1, 1, 3) makes a capsule of radius 0.5 with its top at 1.5, hence 8.5 from above and
   // 4.5 from the side. Zero scale leaves a radius of 5e-5. From inside, the hit is where the ray
   // leaves, with the normal turned back against the ray.
   const Case cases[] = {
       {"a speck of a sphere from 1e4", OdeCollisionShape::Sphere, {0, 0, 0}, {0, 0, -1e4f}, {0, 0, 0}, true,
        1e4f - 5e-5f, {0, 0, -1}},
       {"a speck of a capsule from 1e5 sideways", OdeCollisionShape::Capsule, {0, 0, 0}, {-1e5f, 0, 0}, {0, 0, 0},
        true, 1e5f - 5e-5f, {-1, 0, 0}},
       {"a sphere from above", OdeCollisionShape::Sphere, {2, 2, 2}, {0, 0, 10}, {0, 0, -10}, true, 9, {0, 0, 1}},
       {"a sphere missed", OdeCollisionShape::Sphere, {2, 2, 2}, {1.01f, 0, 10}, {1.01f, 0, -10}, false, 0, {}},
       {"a sphere out of reach", OdeCollisionShape::Sphere, {2, 2, 2}, {0, 0, 10}, {0, 0, 2}, false, 0, {}},
       {"from inside a sphere: where the ray leaves", OdeCollisionShape::Sphere, {2, 2, 2}, {0, 0, 0}, {0, 0, -5},
        true, 1, {0, 0, 1}},
       {"a capsule's cap from above", OdeCollisionShape::Capsule, {1, 1, 3}, {0, 0, 10}, {0, 0, -10}, true, 8.5f,
        {0, 0, 1}},
       {"a capsule's side", OdeCollisionShape::Capsule, {1, 1, 3}, {5, 0, 0.5f}, {-5, 0, 0.5f}, true, 4.5f, {1, 0, 0}},
       {"a capsule along its axis from inside", OdeCollisionShape::Capsule, {1, 1, 3}, {0, 0, 0}, {0, 0, 10}, true,
        1.5f, {0, 0, -1}},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Made anew on each turn and destroyed at its end, so the shapes, which share the same
      // place, never stand in each other's way.
      TestOwner owner(0x2000, 0);
      owner.objectBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
      owner.scale = c.scale;
      owner.updateWorldBox();
      OdeCollisionShape shape;
      shape.create(&owner, c.kind, OdeCollisionShape::kNoMass);
      Physics::PhysicsRayHit hit;
      ASSERT_EQ(Physics::odeCastRay(hit, c.start, c.end, ~0u, nullptr), c.hits);
      if (!c.hits)
         continue;
      // Near 1e4 neighbouring floats are about 0.001 apart and near 1e5 about 0.008, so the 5e-5
      // radius is lost in the expected distance. For the two specks it is the normal that shows a
      // precise hit.
      EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
      EXPECT_TRUE(hit.normal.equal(c.normal, 1e-4f)) << hit.normal.x << " " << hit.normal.y << " " << hit.normal.z;
   }
}
