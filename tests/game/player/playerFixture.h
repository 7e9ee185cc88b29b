#pragma once
// Characters on the shape objects' fixture: character data blocks of known boxes over the
// test crate shape, with a running physics world.

#include "../shapeBaseFixture.h"

#include "game/player.h"
#include "game/playerData.h"

#include <string>

namespace PlayerFixtures {

class PlayerTest : public ShapeBaseFixtures::ShapeBaseTest {
protected:
   void SetUp() override
   {
      ShapeBaseTest::SetUp();
      run("datablock PlayerData(Walker) { shapeFile = \"art/test/crate.dts\"; boundingBox = \"1 1 2\"; };"
          "datablock PlayerData(Wide) { shapeFile = \"art/test/crate.dts\"; boundingBox = \"4 4 1\"; };"
          "datablock PlayerData(FromShape) { shapeFile = \"art/test/crate.dts\"; };"
          "datablock PlayerData(Flat) { boundingBox = \"0.000001 0 0\"; };"
          "datablock PlayerData(Shy) { shapeFile = \"art/test/crate.dts\"; boundingBox = \"1 1 2\";"
          "   lowPriorityContext = true; };"
          "datablock PlayerData(Ghostly) { shapeFile = \"art/test/crate.dts\"; boundingBox = \"1 1 2\";"
          "   noPhysics = true; };");
   }
   void TearDown() override
   {
      Player::setDefaultPlayer(nullptr);
      ShapeBaseTest::TearDown();
   }

   // A registered server character of that data block at the origin.
   static Player* makePlayer(const char* dataBlock, const char* name = nullptr, bool scopeAlways = false)
   {
      auto* player = new Player;
      player->writeField(StringTable::insert("dataBlock"), nullptr, dataBlock);
      player->setScopeAlways(scopeAlways);
      EXPECT_TRUE(name ? player->registerObjectWithName(name) : player->registerObject());
      Sim::getRootGroup()->addObject(player);
      return player;
   }
};

} // namespace PlayerFixtures
