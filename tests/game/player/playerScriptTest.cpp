// The character's script face through the real console.
#include "playerFixture.h"

using namespace PlayerFixtures;

namespace {

// Like the fixture of the other script tests, but the Walker is called Hero and the tests follow
// behaviour across several calls.
class PlayerScript : public PlayerTest {
protected:
   void SetUp() override
   {
      PlayerTest::SetUp();
      mHero = makePlayer("Walker", "Hero");
   }
   Player* mHero = nullptr;
};

// Fields are read through the console and compared as text, so a flag shows as "1" or "0" and an
// unset object as an empty string.
TEST_F(PlayerScript, FieldDefaultsInOrder)
{
   const std::pair<const char*, const char*> fields[] = {
       {"testAgainstThisGuyForCombat", "1"},
       {"hasTaunted", "0"},
       {"manualDeathAnimation", "0"},
       {"isHittingContactMask", "0"},
       {"combatProximityRadius", "4"},
       {"tauntProximityRadius", "8"},
       {"combatItemDistributor", ""},
       {"spawnAsleep", "0"},
       {"numBleedEffects", "0"},
       {"stateChangeCallback", "0"},
   };
   for (const auto& [field, value] : fields)
      EXPECT_EQ(eval(std::string("return Hero.") + field + ";"), value) << field;
   // Shape-base methods apply to characters.
   EXPECT_EQ(eval("Hero.setShapeName(\"Brute\"); return Hero.getShapeName();"), "Brute");
}

// While movement is ignored, isPlayerMovementLocked gives "0", and it gives "1" once movement is
// allowed again. Scripts depend on these values as they are.
TEST_F(PlayerScript, IgnoreMovementGatesBothWalkMethods)
{
   run("Hero.ignoreMovement(true);");
   EXPECT_EQ(eval("return Hero.isPlayerMovementLocked();"), "0");
   EXPECT_EQ(eval("return Hero.setDestination(\"0 5 0\");"), "0");
   run("Hero.setMoveDestination(\"0 5 0\");");
   EXPECT_FALSE(mHero->isMoving());
   // The third argument, true, lets this walk begin although movement is still ignored. The second
   // can be any text here.
   run("Hero.setMoveDestination(\"0 5 0\", \"whatever\", true);");
   EXPECT_TRUE(mHero->isMoving());
   run("Hero.stop(); Hero.ignoreMovement(false);");
   EXPECT_EQ(eval("return Hero.isPlayerMovementLocked();"), "1");
   EXPECT_EQ(eval("return Hero.setDestination(\"0 5 0\");"), "1");
   EXPECT_EQ(eval("return Hero.getMoveDestination();"), "0 5 0");
   EXPECT_EQ(eval("return Hero.getETA();"), "1"); // 5 units at the default 5 a second
}

TEST_F(PlayerScript, SetTransformWithThreeNumbersStopsTheWalk)
{
   // The walk has to be under way first, or the later check that it stopped would prove nothing.
   run("Hero.setDestination(\"0 5 0\");");
   ASSERT_TRUE(mHero->isMoving());
   run("Hero.setTransform(\"1 2 3\");");
   EXPECT_FALSE(mHero->isMoving());
   const Point3F at = mHero->getTransform().getPosition();
   EXPECT_NEAR((at - Point3F(1, 2, 3)).len(), 0.0f, 1e-5f);
   // Seven numbers are a position, a rotation axis and an angle in radians. Basis vector 1 is the
   // facing, so both queries must agree after the turn.
   run("Hero.setTransform(\"0 0 0 0 0 1 1.5707963\");");
   EXPECT_EQ(eval("return Hero.getBasisVector(1);"), eval("return Hero.getFacing();"));
}

TEST_F(PlayerScript, BasisVectors)
{
   // From the origin only the 5 along X counts, so the facing is +X, vector 0 becomes -Y and
   // vector 2 stays upright.
   run("Hero.faceTarget(\"5 0 7\");"); // the height does not tilt it
   EXPECT_EQ(eval("return Hero.getBasisVector(0);"), "0 -1 0");
   EXPECT_EQ(eval("return Hero.getBasisVector(1);"), "1 0 0");
   EXPECT_EQ(eval("return Hero.getBasisVector(2);"), "0 0 1");
   // Only 0 to 2 name an axis; an index outside gives a zero vector.
   for (const char* index : {"3", "-1", "4"})
      EXPECT_EQ(eval(std::string("return Hero.getBasisVector(") + index + ");"), "0 0 0") << index;
   EXPECT_EQ(eval("return Hero.getPlayerCapsuleFullHeight();"), "2");
}

TEST_F(PlayerScript, ThumbstickReset)
{
   // The script variables are bound to the static members, so a write in script is visible in C++
   // at once.
   run("$left_stick_x = 0.5; $left_stick_y = -1;");
   EXPECT_FLOAT_EQ(Player::sLeftStickX, 0.5f);
   EXPECT_FLOAT_EQ(Player::sLeftStickY, -1.0f);
   run("Player_resetLeftThumbstickInputs();");
   EXPECT_EQ(eval("return $left_stick_x SPC $left_stick_y;"), "0 0");
}

// isPC turns from "0" to "1" through setAsPC alone.
TEST_F(PlayerScript, DefaultPlayerAndClientObject)
{
   EXPECT_EQ(eval("return Hero.isPC();"), "0");
   run("Hero.setAsPC();");
   EXPECT_EQ(eval("return Hero.isPC();"), "1");
   EXPECT_EQ(eval("return Hero.getClientObject();"), "");
}

} // namespace
