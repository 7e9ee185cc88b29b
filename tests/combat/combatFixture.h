#pragma once
// Characters of the "hero" type (level stats 1 to 3, no defence and no critical hits, so a hit's
// pending damage is the attack's amount) and of a type without level stats on the characters'
// fixture, with the program's combat rules installed.

#include "game/player/playerFixture.h"

#include "combat/director/combatDirector.h"
#include "combat/party/party.h"

#include <string>

namespace CombatFixtures {

class CombatTest : public PlayerFixtures::PlayerTest {
protected:
   void SetUp() override
   {
      PlayerTest::SetUp();
      run("new SimGroup(LevelStatObjects) {"
          "  new ScriptObject(Hero1) { name = \"hero\"; level = 1; XP = 0; hitPoints = 50; toughness = 0; criticalHitProbability = 0; };"
          "  new ScriptObject(Hero2) { name = \"hero\"; level = 2; XP = 100; hitPoints = 80; toughness = 0; criticalHitProbability = 0; };"
          "  new ScriptObject(Hero3) { name = \"hero\"; level = 3; XP = 300; hitPoints = 120; toughness = 0; criticalHitProbability = 0; };"
          "};"
          "datablock PlayerData(Fighter : Walker) { characterType = \"hero\"; };"
          "datablock PlayerData(Drifter : Walker) { characterType = \"nobody\"; };");
      Con::setVariable("log", "");
   }

   // A named fighter at (x, y).
   static Player* fighter(const char* name, float x = 0, float y = 0, const char* dataBlock = "Fighter")
   {
      Player* player = makePlayer(dataBlock, name);
      player->applyLevelStats();
      MatrixF at;
      at.setPosition(Point3F(x, y, 0));
      player->setWorldTransform(at);
      return player;
   }
   static Party* party(const char* name)
   {
      run(std::string("new Party(") + name + ");");
      Party* made = nullptr;
      Sim::findObject(name, made);
      return made;
   }
   static std::string id(const SimObject* object) { return object->getIdString(); }
};

} // namespace CombatFixtures
