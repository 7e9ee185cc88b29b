// The rest of the effects' script face: constant particles on add, the shared particle force
// switch, selection marks and node positions.
#include "playerEffectsFixture.h"

#include "game/particles/particleForce.h"

#include <algorithm>

using namespace PlayerFixtures;

namespace {

// The base fixture calls beforeHero before it connects the client, so Glowing already exists when
// the hero and its ghost are made from it.
class PlayerEffectsScript : public PlayerEffectsTest {
protected:
   void beforeHero() override
   {
      // Derives from Bleeder, so it must run after the fixture has declared that block and the
      // Spark emitter. Of the three particle slots only the first is complete: the figure has no
      // node called tail, and no emitter data block is called Nothing.
      run("datablock PlayerData(Glowing : Bleeder) {"
          "   constantParticleDataName[0] = \"Spark\"; constantParticleNodeName[0] = \"eye\";"
          "   constantParticleNodeOffset[0] = \"0 0 0.25\"; constantParticleUseOrientation[0] = true;"
          "   constantParticleDataName[1] = \"Spark\"; constantParticleNodeName[1] = \"tail\";"
          "   constantParticleDataName[2] = \"Nothing\"; constantParticleNodeName[2] = \"eye\"; };");
   }
   const char* heroDataBlock() const override { return "Glowing"; }
   static bool isForce(const SceneObject* object)
   {
      const std::vector<SceneObject*>& sources = ParticleForce::getSources();
      return std::find(sources.begin(), sources.end(), object) != sources.end();
   }
};

TEST_F(PlayerEffectsScript, TheClientPlayerStartsItsConstantParticles)
{
   EXPECT_EQ(liveSprays(), 1) << "a missing node or emitter data starts nothing";
   const Player::SpraySlot& slot = mGhost->getSpray(0);
   ASSERT_NE(slot.emitter, nullptr);
   EXPECT_STREQ(slot.emitter->getDataBlock()->getName(), "Spark");
   EXPECT_FALSE(slot.emitWhenHidden);
   EXPECT_TRUE(slot.useNodeOrientation);
   EXPECT_EQ(slot.offset, Point3F(0, 0, 0.25f));
   EXPECT_EQ(mHero->getSpray(0).emitter, nullptr) << "the server player has none";
}

TEST_F(PlayerEffectsScript, ParticleForceSwitchIsSharedThroughTheDataBlock)
{
   PlayerData* data = mHero->getPlayerData();
   ASSERT_FALSE(data->particleForce.active);
   run("Hero.activeateParticleForce(true);");
   EXPECT_TRUE(data->particleForce.active);
   EXPECT_TRUE(isForce(mGhost));
   run("Hero.activeateParticleForce(true);"); // the flag already says so: nothing
   // isForce stops at the first match, so the entries are counted here to show that the repeated
   // call added no second one.
   EXPECT_EQ(std::count(ParticleForce::getSources().begin(), ParticleForce::getSources().end(), mGhost), 1);

   Player* other = makePlayer("Glowing", "Other", true);
   pump(4);
   Player* otherGhost = ghostOf(other);
   ASSERT_NE(otherGhost, nullptr);
   EXPECT_TRUE(isForce(otherGhost)) << "a client player added while the flag is on registers itself";
   run("Other.activeateParticleForce(false);");
   EXPECT_FALSE(data->particleForce.active);
   EXPECT_FALSE(isForce(otherGhost));
   EXPECT_TRUE(isForce(mGhost)) << "only the caller leaves the list; the flag is the data block's";
   // The list is static and the hero's ghost is still on it, so the test takes it off by hand.
   ParticleForce::unregisterForce(mGhost);
}

TEST_F(PlayerEffectsScript, SelectionMarksReachTheClientPlayer)
{
   run("Hero.markAsSelected(true, false); Hero.showSelectibleHighlight(true);");
   EXPECT_TRUE(mHero->mHighlightRequested);
   // The highlight request is read from the server player at once; the selection marks are read
   // from the ghost, so the connection has to be pumped first.
   pump(4);
   EXPECT_TRUE(mGhost->mSelected);
   EXPECT_FALSE(mGhost->mSelectedFriendly);
   run("Hero.showSelectibleHighlight(false);");
   EXPECT_FALSE(mHero->mHighlightRequested);
}

TEST_F(PlayerEffectsScript, JointPositionsComeFromTheClientPlayer)
{
   // Only the ghost is moved and scaled while the hero stays at the origin, so the answers show
   // whose transform was used. The neck at (0, 0.1, 1.6) doubles to (0, 0.2, 3.2) and moves to (2,
   // 0.2, 3.2); the eye at height 1.5 ends at (2, 0, 3).
   mGhost->setWorldTransform(MatrixF::fromTranslation(Point3F(2, 0, 0)));
   mGhost->setObjectScale(Point3F(2, 2, 2));
   EXPECT_EQ(eval("return Hero.getNeckJointPosition();"), "2 0.2 3.2") << "scaled, then moved";
   EXPECT_EQ(eval("return Hero.getJointPositionByName(eye);"), "2 0 3");
   EXPECT_EQ(eval(std::string("return ") + mGhost->getIdString() + ".getJointPositionByName(eye);"), "2 0 3");
   // An unknown node gives the zero vector, not the ghost's position (2, 0, 0).
   EXPECT_EQ(eval("return Hero.getJointPositionByName(tail);"), "0 0 0");
   Player* lonely = makePlayer("Bleeder", "Lonely"); // never ghosted
   ASSERT_NE(lonely, nullptr);
   EXPECT_EQ(eval("return Lonely.getNeckJointPosition();"), "0 0 0") << "no client player";
}

} // namespace
