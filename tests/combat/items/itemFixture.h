#pragma once
// Combat items on the combat fixture: a small item shape (a 0.5 cube: size 0.5, collision
// radius 1) in the resource dictionary, item data blocks that log their stops, a floor of
// world geometry and a step that runs the physics world and the items' frame step together.

#include "combat/combatFixture.h"

#include "combat/items/combatItem.h"
#include "combat/items/combatItemData.h"
#include "physics/physicsWorld.h"

#include <string>
#include <vector>

namespace ItemFixtures {

inline constexpr const char* kPebblePath = "art/test/pebble.dts";

inline void installPebble()
{
   if (ResourceMgr::getShared()->find(kPebblePath))
      return;
   auto* shape = new TSShape;
   TSShape::Node root;
   root.nameIndex = shape->addName("root");
   root.parentIndex = -1;
   shape->nodes.push_back(root);
   shape->bounds = Box3F(-0.25f, -0.25f, -0.25f, 0.25f, 0.25f, 0.25f);
   shape->setPath(kPebblePath);
   ResourceMgr::getShared()->addResource(shape);
   RefCountedObj::release(shape);
}

class ItemTest : public CombatFixtures::CombatTest {
protected:
   void SetUp() override
   {
      CombatTest::SetUp();
      installPebble();
      run("datablock CombatItemData(Pebble) { shapeFile = \"art/test/pebble.dts\"; };"
          "datablock CombatItemData(Glue : Pebble) { sticky = true; };"
          "function CombatItemData::onCombatItemStop(%db, %item) { $stops = $stops @ %item.getName() @ \";\"; }");
      Con::setVariable("stops", "");
   }
   void TearDown() override
   {
      for (dGeomID geom : mGeoms)
         dGeomDestroy(geom);
      CombatTest::TearDown();
   }

   // A registered server item of that data block at the point.
   static CombatItem* item(const char* name, const Point3F& at, const char* dataBlock = "Pebble")
   {
      auto* made = new CombatItem;
      made->writeField(StringTable::insert("dataBlock"), nullptr, dataBlock);
      MatrixF transform;
      transform.setPosition(at);
      made->setWorldTransform(transform);
      EXPECT_TRUE(made->registerObjectWithName(name));
      Sim::getRootGroup()->addObject(made);
      return made;
   }
   // A wide box of world geometry whose top is at height z.
   dGeomID floor(float z = 0.0f)
   {
      const dGeomID box = dCreateBox(nullptr, 1000, 1000, 1);
      dGeomSetPosition(box, 0, 0, z - 0.5);
      dGeomSetCategoryBits(box, 0x1);
      dGeomSetCollideBits(box, 0);
      Physics::assignCollisionSpace(box);
      mGeoms.push_back(box);
      return box;
   }
   // A body-less geometry of those category bits (nobody owns it).
   dGeomID bare(std::uint32_t category)
   {
      const dGeomID sphere = dCreateSphere(nullptr, 0.5);
      dGeomSetCategoryBits(sphere, category);
      dGeomSetCollideBits(sphere, 0);
      mGeoms.push_back(sphere);
      return sphere;
   }
   // Physics and the items' frame step in 1/60 s steps.
   static void simulate(float seconds, std::initializer_list<CombatItem*> items)
   {
      for (float t = 0; t < seconds; t += Physics::kStepSeconds) {
         Physics::stepPhysicsWorld(Physics::kStepSeconds);
         for (CombatItem* it : items)
            it->advanceItemFrame(Physics::kStepSeconds);
      }
   }
   static Point3F velocityOf(const CombatItem* it)
   {
      const dReal* v = dBodyGetLinearVel(it->getBody());
      return Point3F(float(v[0]), float(v[1]), float(v[2]));
   }
   static void setVelocity(CombatItem* it, const Point3F& v) { dBodySetLinearVel(it->getBody(), v.x, v.y, v.z); }
   static std::string stops() { return Con::getVariable("stops"); }

   std::vector<dGeomID> mGeoms;
};

} // namespace ItemFixtures
