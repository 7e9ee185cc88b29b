#pragma once
// Behaviours among real characters: the combat fixture with the path manager up and the
// behaviour data blocks the tests share.

#include "combat/combatFixture.h"

#include "combat/behaviour/behaviourBase.h"
#include "game/world/npcSpawnMarker.h"
#include "sim/marker.h"
#include "sim/pathManager.h"

#include <string>

namespace BehaviourFixtures {

class BehaviourTest : public CombatFixtures::CombatTest {
protected:
   void SetUp() override
   {
      CombatTest::SetUp();
      PathManager::create();
      run("datablock BehaviourBaseData(Idle) {};"
          "datablock BehaviourBaseData(Awake) { activeOnStartup = true; };"
          "function NPCSpawnMarker::onSpawnNPC(%this, %tiny) {"
          "   %this.setSpawnedNPC(new Player() { dataBlock = Fighter; }); }");
   }
   void TearDown() override
   {
      CombatTest::TearDown();
      PathManager::destroy();
   }
   template <class T>
   static T* find(const char* name)
   {
      return dynamic_cast<T*>(Sim::findObjectByPath(name));
   }
};

} // namespace BehaviourFixtures
