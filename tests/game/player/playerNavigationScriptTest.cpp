// The navigation part of the character's script face through the real console.
#include "playerFixture.h"

#include "game/ai/aiNavigator.h"
#include "sim/marker.h"

using namespace PlayerFixtures;

namespace {

// Runs script text through the console and checks the C++ players behind it, so each script
// function is tested together with its binding. The fixture makes Hero, a plain Walker, and Mate,
// whose data block carries a follow angle. The tests then give them navigators, parties, markers
// and an encounter by name from script. Results come back either as eval text or from the mHero
// and mMate pointers. Toggles kept in static members of Player are put back before the test ends.
class PlayerNavigationScript : public PlayerTest {
protected:
   void SetUp() override
   {
      PlayerTest::SetUp();
      // Must run before makePlayer asks for the block by name. The 0.75 is read back later from
      // the follower's angle behaviour, which shows that the value travels from data block to
      // navigator.
      run("datablock PlayerData(Follower : Walker) { followAngle = 0.75; };");
      mHero = makePlayer("Walker", "Hero");
      mMate = makePlayer("Follower", "Mate");
   }
   Player* mHero = nullptr;
   Player* mMate = nullptr;
};

TEST_F(PlayerNavigationScript, LeadersFollowersAndTheSuspendedSlot)
{
   // Neither character has been given a navigator by the test yet: setAsPC brings the leader kind
   // and setAsComrade the follower kind.
   run("Hero.setAsPC(); Mate.setAsComrade();");
   EXPECT_EQ(getControlPlayer(), mHero);
   auto* leader = dynamic_cast<AILeaderNavigator*>(mHero->getNavigator());
   ASSERT_NE(leader, nullptr);
   EXPECT_EQ(leader->getCurrentBehaviour(), &leader->getMouseUpBehaviour());
   auto* follower = dynamic_cast<AIFollowNavigator*>(mMate->getNavigator());
   ASSERT_NE(follower, nullptr);
   EXPECT_FLOAT_EQ(follower->getAngleBehaviour().angleBase, 0.75f);

   // Disabling moves the navigator to the suspended slot instead of destroying it. The pointer
   // comparisons below show that the same object comes back, with whatever state it held.
   run("Mate.disableAIFollowMode();");
   EXPECT_EQ(mMate->getNavigator(), nullptr);
   EXPECT_EQ(mMate->getSuspendedNavigator(), follower);
   run("Mate.enableAIFollowMode();");
   EXPECT_EQ(mMate->getNavigator(), follower);
   EXPECT_EQ(mMate->getSuspendedNavigator(), nullptr);
   // A cell transition also ends the suspension, without a call to enableAIFollowMode.
   run("Mate.disableAIFollowMode(); Mate.onCelltransition();");
   EXPECT_EQ(mMate->getNavigator(), follower);

   // A new navigator replaces both slots.
   run("Mate.disableAIFollowMode(); Mate.setLeaderNavigation();");
   EXPECT_NE(dynamic_cast<AILeaderNavigator*>(mMate->getNavigator()), nullptr);
   EXPECT_EQ(mMate->getSuspendedNavigator(), nullptr);
   run("Mate.setFollowerNavigation();");
   EXPECT_NE(dynamic_cast<AIFollowNavigator*>(mMate->getNavigator()), nullptr);
}

TEST_F(PlayerNavigationScript, PartyProximityAndPedestrianDestinations)
{
   // The director must know the parties, and the party its members, before any distance to the
   // party can be tested.
   run("Hero.setAsPC(); Mate.setAsComrade();"
       "new Party(Heroes); new Party(Enemies); new CombatDirector(Director); Director.setParties(Heroes, Enemies);"
       "Heroes.addMember(Hero); Heroes.addMember(Mate);");
   // Mate goes to x 10 so that the far spot used below, (5, 5), is about 7.07 from it and equally
   // far from Hero at the origin. Left beside Hero, it would not be checked as a second member.
   MatrixF at;
   at.setPosition(Point3F(10, 0, 0));
   mMate->setWorldTransform(at);
   Player* stranger = makePlayer("Walker", "Stranger");
   EXPECT_EQ(eval("return Stranger.testForPartyProximity();"), "1"); // beside the leader
   at.setPosition(Point3F(5, 5, 0));
   stranger->setWorldTransform(at);
   EXPECT_EQ(eval("return Stranger.testForPartyProximity();"), "0");

   // A group name that finds nothing and a group without markers both answer 0. With a single
   // marker in the group the random choice has one outcome, so the destination can be compared
   // exactly.
   EXPECT_EQ(eval("return Stranger.gotoRandomPedDestination(NoSuchGroup);"), "0");
   run("new SimGroup(Empty);");
   EXPECT_EQ(eval("return Stranger.gotoRandomPedDestination(Empty);"), "0");
   run("new SimGroup(Spots) { new Marker(SpotA) { position = \"20 5 0\"; }; };");
   EXPECT_EQ(eval("return Stranger.gotoRandomPedDestination(Spots);"), "1");
   EXPECT_EQ(eval("return Stranger.getMoveDestination();"), "20 5 0");
}

TEST_F(PlayerNavigationScript, ReturningToTheReturnMarker)
{
   // The quarter turn gives the marker a facing of its own, so the later turn can be seen. Only
   // the melee flag is set, which shows that the two protections are taken over separately.
   run("new Marker(Home) { position = \"4 0 0\"; rotation = \"0 0 1 90\"; meleeAttackProtected = true; };");
   Marker* home = nullptr;
   ASSERT_TRUE(Sim::findObject("Home", home));
   mHero->setReturnMarker(home);
   // A count above zero holds the character back: the call returns without starting a walk. At
   // zero the same call starts it.
   mHero->mDistractionCount = 1;
   run("Hero.returnToReturnMarker();");
   EXPECT_FALSE(mHero->isMoving());
   mHero->mDistractionCount = 0;
   run("Hero.returnToReturnMarker();");
   EXPECT_TRUE(mHero->isMoving());
   EXPECT_EQ(eval("return Hero.getMoveDestination();"), "4 0 0");
   // The protection is already in force here, while the character is still on its way to the
   // marker.
   EXPECT_TRUE(mHero->mMeleeAttackProtected);
   EXPECT_FALSE(mHero->mRangedAttackProtected);
   // Already there: it turns to the marker's facing at once.
   run("Hero.setTransform(\"4 0 0\"); Hero.returnToReturnMarker();");
   EXPECT_FALSE(mHero->isMoving());
   // Column 1 of a transform is its forward axis. Taking it from the marker itself keeps the check
   // independent of the direction in which the script's 90 degrees turn.
   const Point3F facing = home->getTransform().getColumn(1);
   EXPECT_LT((mHero->getForward() - facing).len(), 1e-4f);
   // The player's reference clears itself when the marker goes. This has to come last, since home
   // dangles from here on.
   home->deleteObject();
   EXPECT_EQ(mHero->getReturnMarker(), nullptr);
}

TEST_F(PlayerNavigationScript, StateNamesTogglesAndTheEncounterField)
{
   EXPECT_EQ(eval("return Hero.getState();"), "Idle");
   run("Hero.setDestination(\"0 9 0\");");
   EXPECT_EQ(eval("return Hero.getState();"), "Move");
   for (const char* toggle :
        {"toggleDestinationRendering", "togglePlayerDebugStickRendering", "toggleCombatProximityRendering"})
      EXPECT_EQ(eval(std::string("return ") + toggle + "(1, 2, 3);"), "") << toggle; // unchecked
   // One call each has turned the three flags from off to on. They are static, so they would stay
   // on for later tests without the second round of toggles below.
   EXPECT_TRUE(Player::sRenderDestinations);
   EXPECT_TRUE(Player::sRenderStick);
   EXPECT_TRUE(Player::sRenderCombatProximity);
   run("toggleDestinationRendering(); togglePlayerDebugStickRendering(); toggleCombatProximityRendering();");
   EXPECT_FALSE(Player::sRenderDestinations || Player::sRenderStick || Player::sRenderCombatProximity);

   // The field reads as the object's name, and as empty text both before it is set and after its
   // object is deleted.
   EXPECT_EQ(eval("return Hero.encounter;"), "");
   run("new ScriptObject(Meeting); Hero.encounter = Meeting;");
   EXPECT_EQ(eval("return Hero.encounter;"), "Meeting");
   run("Meeting.delete();");
   EXPECT_EQ(eval("return Hero.encounter;"), "");
}

TEST_F(PlayerNavigationScript, AppearanceOfACharacterWithoutParts)
{
   EXPECT_EQ(eval("return Hero.getCrapItems();"), "");
   EXPECT_EQ(eval("return Hero.getCurrentCrapMouth();"), "");
   EXPECT_EQ(eval("return Hero.getCurrentCrapItemType(\"hair\");"), "");
   // No colour is dark, yet the alpha is always 255.
   const auto alphaOf = [](const std::string& colour) { return colour.substr(colour.rfind(' ') + 1); };
   // The helper keeps the text after the last space: \"0 0 0 255\" gives \"255\".
   EXPECT_EQ(alphaOf(eval("return Hero.getItemColorIRGB(\"hair\", 0);")), "255");
   EXPECT_EQ(alphaOf(eval("return Hero.getItemTypeColorIRGB(\"hair\", \"long\", 0, 1000);")), "255");
   // With no parts to choose from, the calls that change the appearance must cope and leave the
   // list empty.
   run("Hero.randomCrap(); Hero.setNextCrapItemType(\"hair\"); Hero.SyncCrapWithGameState();");
   EXPECT_EQ(eval("return Hero.getCrapItems();"), "");
}

} // namespace
