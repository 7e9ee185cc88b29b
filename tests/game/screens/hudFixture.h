#pragma once
// The combat HUD's controls on the effect controls' fixture, with characters: a running
// physics world and character data blocks without a shape, so a test can bind a bar to a real
// Player and set its hit points, buffs and afflictions by script.
#include "screensFixture.h"

#include "game/player/player.h"
#include "physics/physicsWorld.h"

namespace screenstest {

class HudTest : public ScreensTest {
protected:
   // Also a 14-point "Digits" face whose digits are 8 wide, and the profile "LabelProfile"
   // that writes with it.
   void startHud(std::vector<std::pair<std::string, Bytes>> files = {})
   {
      Physics::initPhysicsWorld();
      std::vector<surfacetest::GlyphLine> digits;
      for (int d = 0; d < 10; ++d)
         digits.push_back({'0' + d, d * 6, 0, 6, 10, 0, 2, 8});
      files.emplace_back("fonts/Digits 14.fnt",
                         surfacetest::bytesOf(surfacetest::descriptorText("Digits", 14, {"sheet.png"}, digits)));
      startScreens(std::move(files));
      eval("datablock PlayerData(HudHeroData) { boundingBox = \"1 1 2\"; };"
           "new GuiControlProfile(LabelProfile : GuiDefaultProfile) { fontType = \"Digits\"; };");
   }
   void TearDown() override
   {
      ScreensTest::TearDown();
      Physics::shutdownPhysicsWorld();
   }
   // A registered character with that maximum (base hit points) and those hit points.
   static Player* character(const char* name, std::int32_t maxHitPoints, std::int32_t hitPoints)
   {
      eval(std::string("new Player(") + name + ") { dataBlock = HudHeroData; };");
      auto* player = named<Player>(name);
      EXPECT_NE(player, nullptr) << name;
      if (!player)
         return nullptr;
      player->mBaseHitPoints = maxHitPoints;
      player->changeHitPoints(hitPoints, false);
      return player;
   }
};

} // namespace screenstest
