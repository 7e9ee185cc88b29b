#pragma once
// Cover props on the combat fixture: a state prop with the states start, dmg1..dmg3 and
// destroyed, a decal manager of the test's own with a "Scorch" decal, a floor of world
// geometry under the props, and script callbacks that log to $log.

#include "combat/combatFixture.h"

#include "combat/cover/combatStatePropInstance.h"
#include "game/stateProp/stateProp.h"
#include "physics/physicsWorld.h"
#include "sceneGraph/decalData.h"
#include "sceneGraph/decalManager.h"

#include <string>

namespace CoverFixtures {

class CoverTest : public CombatFixtures::CombatTest {
protected:
   void SetUp() override
   {
      CombatTest::SetUp();
      mSavedDecals = gDecalManager;
      gDecalManager = &mDecals;
      // Natively: a script decal data block without a texture does not load.
      auto* scorch = new DecalData;
      scorch->assignName("Scorch");
      EXPECT_TRUE(scorch->assignDataBlockId());
      EXPECT_TRUE(scorch->registerObject());
      Sim::getRootGroup()->addObject(scorch);
      std::string states;
      int slot = 0;
      for (const char* name : {"start", "dmg1", "dmg2", "dmg3", "destroyed"}) {
         run(std::string("datablock StatePropState(State_") + name + ") { name = \"" + name + "\"; };");
         states += "states[" + std::to_string(slot++) + "] = State_" + name + ";";
      }
      run("datablock StateProp(CoverCrate) { " + states + " };"
          "function onCoverDestroyed() { $log = $log @ \"cover;\"; }");
      mFloor = dCreateBox(nullptr, 1000, 1000, 1);
      dGeomSetPosition(mFloor, 0, 0, -0.5);
      dGeomSetCategoryBits(mFloor, 0x1);
      dGeomSetCollideBits(mFloor, 0);
      Physics::assignCollisionSpace(mFloor);
   }
   void TearDown() override
   {
      dGeomDestroy(mFloor);
      gDecalManager = mSavedDecals;
      mDecals.clear();
      CombatTest::TearDown();
   }
   // A registered cover prop of the crate at (x, y) with extra field text.
   static CombatStatePropInstance* cover(const char* name, const std::string& fields = "", float x = 0, float y = 0)
   {
      run(std::string("new CombatStatePropInstance(") + name + ") { prop = CoverCrate; position = \"" + std::to_string(x) +
          " " + std::to_string(y) + " 0\"; " + fields + " };");
      CombatStatePropInstance* made = nullptr;
      Sim::findObject(name, made);
      return made;
   }
   static std::string banded() { return "hitPoints = 100; intermediateStates[0] = \"dmg1 75\"; intermediateStates[1] = \"dmg2 50\"; intermediateStates[2] = \"dmg3 25\";"; }
   static std::string state(const CombatStatePropInstance* prop)
   {
      return prop->getStateName() ? prop->getStateName() : "";
   }
   std::size_t decalCount() const { return mDecals.getDecals().size(); }

   DecalManager mDecals;
   DecalManager* mSavedDecals = nullptr;
   dGeomID mFloor = nullptr;
};

} // namespace CoverFixtures
