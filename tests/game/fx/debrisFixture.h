#pragma once
// Debris tests: the placed-effect fixture with a client connected (debris lives on the client
// only), a static floor box for the physics rays and helpers that make data blocks and pieces.

#include "fxFixture.h"

#include "game/fx/debris.h"
#include "physics/odeConfig.h"
#include "physics/physicsWorld.h"

#include <vector>

namespace fxtest {

class DebrisTest : public FxTest {
protected:
   void SetUp() override
   {
      FxTest::SetUp();
      connect();
   }
   void TearDown() override
   {
      for (dGeomID g : mGeoms)
         dGeomDestroy(g);
      mGeoms.clear();
      FxTest::TearDown();
   }
   // A static box of category 1 (ground) whose top face is at z = top.
   void addFloor(float top, float size = 100.0f, std::uint32_t category = 1)
   {
      dGeomID geom = dCreateBox(nullptr, size, size, 1.0);
      dGeomSetPosition(geom, 0, 0, top - 0.5);
      dGeomSetCategoryBits(geom, category);
      dGeomSetCollideBits(geom, 0);
      Physics::assignCollisionSpace(geom);
      mGeoms.push_back(geom);
   }
   // A registered piece launched from at with velocity (nullptr when registration fails).
   Debris* piece(DebrisData* data, const Point3F& at, const Point3F& velocity = Point3F(0, 0, 0))
   {
      auto* p = new Debris;
      p->setDataBlock(data);
      if (!p->registerObject()) {
         delete p;
         return nullptr;
      }
      p->launch(at, velocity);
      return p;
   }
   // Steps of 1/60 s until the piece has used a bounce or the steps run out; the steps taken.
   static int fallUntilBounce(Debris* p, int most = 600)
   {
      const std::int32_t start = p->getBouncesLeft();
      for (int i = 1; i <= most; ++i) {
         p->advanceTime(1.0f / 60.0f);
         if (p->getBouncesLeft() != start)
            return i;
      }
      return -1;
   }

   std::vector<dGeomID> mGeoms;
};

} // namespace fxtest
