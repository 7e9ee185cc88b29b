// The swept broad phase calls back exactly the pairs a simple space's dSpaceCollide does, in
// the same order, with geometries switched off in the middle of a pass.
#include "physics/physicsBroadPhase.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace {

struct Record {
   std::vector<std::pair<dGeomID, dGeomID>> pairs;
   std::vector<dGeomID> switchedOff;
   int every = 0; // switch off the second geometry of every so many pairs; 0: none
};

void recordPair(void* data, dGeomID g1, dGeomID g2)
{
   auto* r = static_cast<Record*>(data);
   r->pairs.emplace_back(g1, g2);
   if (r->every && r->pairs.size() % std::size_t(r->every) == 0 && dGeomIsEnabled(g2)) {
      dGeomDisable(g2);
      r->switchedOff.push_back(g2);
   }
}

class PhysicsBroadPhaseTest : public ::testing::Test {
protected:
   void SetUp() override { dInitODE2(0); }
   void TearDown() override
   {
      if (space)
         dSpaceDestroy(space);
      for (dBodyID b : bodies)
         dBodyDestroy(b);
      if (world)
         dWorldDestroy(world);
      dCloseODE();
   }

   // A crowded space of mixed shapes, bodies (some shared), bits, switched-off geometries, a
   // plane and a space of its own inside.
   void fill(int count, unsigned seed)
   {
      world = dWorldCreate();
      space = dSimpleSpaceCreate(nullptr);
      dSpaceSetCleanup(space, 1);
      std::mt19937 rng(seed);
      std::uniform_real_distribution<double> pos(-12.0, 12.0), size(0.3, 2.5);
      for (int i = 0; i < count; ++i) {
         dGeomID g = nullptr;
         switch (i % 3) {
         case 0: g = dCreateSphere(space, size(rng)); break;
         case 1: g = dCreateBox(space, size(rng), size(rng), size(rng)); break;
         default: g = dCreateCapsule(space, size(rng) / 2, size(rng)); break;
         }
         dGeomSetPosition(g, pos(rng), pos(rng), pos(rng) / 4);
         if (i % 4 == 0) {
            if (i % 8 == 0 || bodies.empty()) {
               bodies.push_back(dBodyCreate(world));
               dBodySetPosition(bodies.back(), pos(rng), pos(rng), 0);
            }
            dGeomSetBody(g, bodies.back());
         }
         if (i % 5 == 0)
            dGeomSetCategoryBits(g, 2);
         if (i % 7 == 0)
            dGeomSetCollideBits(g, 4);
         if (i % 11 == 0)
            dGeomDisable(g);
      }
      dCreatePlane(space, 0, 0, 1, -3);
      const dSpaceID inner = dSimpleSpaceCreate(space);
      for (int i = 0; i < 4; ++i)
         dGeomSetPosition(dCreateSphere(inner, 1.0), double(i), 0, 0);
   }

   Record run(bool swept, int every)
   {
      Record r;
      r.every = every;
      if (swept)
         Physics::Detail::collideWithin(space, &r, &recordPair);
      else
         dSpaceCollide(space, &r, &recordPair);
      for (dGeomID g : r.switchedOff)
         dGeomEnable(g);
      return r;
   }

   dWorldID world = nullptr;
   dSpaceID space = nullptr;
   std::vector<dBodyID> bodies;
};

TEST_F(PhysicsBroadPhaseTest, CallsBackTheSimpleSpacesPairsInItsOrder)
{
   for (const auto& [count, seed] : {std::pair{60, 1u}, std::pair{300, 2u}, std::pair{900, 3u}}) {
      SCOPED_TRACE(count);
      fill(count, seed);
      const Record all = run(false, 0);
      ASSERT_GT(all.pairs.size(), std::size_t(count) / 4);
      EXPECT_EQ(run(true, 0).pairs, all.pairs);
      // Geometries switched off by the callback drop out of later pairs just the same.
      const Record cut = run(false, 5);
      EXPECT_EQ(run(true, 5).pairs, cut.pairs);
      EXPECT_LT(cut.pairs.size(), all.pairs.size());
      TearDown();
      SetUp();
      space = nullptr;
      world = nullptr;
      bodies.clear();
   }
}

TEST_F(PhysicsBroadPhaseTest, SmallSpacesAndEmptyOnesAreCollidedAsBefore)
{
   fill(5, 4);
   EXPECT_EQ(run(true, 0).pairs, run(false, 0).pairs);
   const dSpaceID empty = dSimpleSpaceCreate(nullptr);
   Record r;
   Physics::Detail::collideWithin(empty, &r, &recordPair);
   EXPECT_TRUE(r.pairs.empty());
   dSpaceDestroy(empty);
}

} // namespace
