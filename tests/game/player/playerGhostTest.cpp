// Characters over a real loopback connection: the update blocks, the speak request, the
// opponent references and the pairing of the server object with its ghost.
#include "playerFixture.h"

#include "game/particles/particleForce.h"
#include "net/netConnection.h"
#include "physics/physicsWorld.h"

#include <algorithm>

using namespace PlayerFixtures;

namespace {

// Each test starts with mHero on the server and its ghost mGhost on the client, both in this
// process, so server and client state can be compared directly. The script functions append to
// $speak, $shut and $created, which lets a test read the calls made, their arguments and their
// order as plain text.
class PlayerGhosts : public PairedPlayerTest {
protected:
   // The script functions must be defined before makeHero, because making the ghost calls
   // onPlayerGhostCreated and the pairing test expects that call to be counted.
   void SetUp() override
   {
      PairedPlayerTest::SetUp();
      connectGhosting();
      run("function SpeakTS(%at, %pos, %name, %a, %b, %clear) {"
          "   $speak = $speak @ %name @ \"|\" @ %a @ \"|\" @ %b @ \"|\" @ %clear @ \"|\" @ %at @ \";\"; }"
          "function ShutUp(%name) { $shut = $shut @ \"[\" @ %name @ \"]\"; }"
          "function Walker::onPlayerGhostCreated(%db, %ghost) { $created = $created + 1; }");
      makeHero("Walker");
   }
};

TEST_F(PlayerGhosts, GhostPairsWithItsServerObject)
{
   EXPECT_EQ(mGhost->getServerPlayer(), mHero);
   EXPECT_EQ(mHero->getClientObject(), mGhost);
   EXPECT_EQ(mGhost->getBody(), nullptr); // only the server simulates
   EXPECT_EQ(Con::getIntVariable("created"), 1);
   EXPECT_EQ(Player::getPlayerListHead(), mHero); // ghosts stay off the list
   EXPECT_EQ(mHero->getNextPlayer(), nullptr);
}

TEST_F(PlayerGhosts, BlocksRoundTrip)
{
   // The foe needs a ghost of its own before mHero refers to it, hence the first pump. Without one
   // the client would resolve the opponent to null, as the next test shows.
   Player* foe = makePlayer("Walker", "Foe", true);
   pump(4);
   mHero->setPartyFlags(true, false, true);
   mHero->setContextIconsEnabled(true);
   mHero->setHasSomethingToSay(true);
   // The name goes straight into the field, so the appearance has to be marked dirty by hand.
   mHero->mEyesName = StringTable::insert("eyes_blue");
   mHero->markAppearanceDirty();
   mHero->mCurrentMountPropName = StringTable::insert("sword");
   mHero->combatItemDistributor = StringTable::insert("loot");
   mHero->mInCombat = true;
   mHero->mSelectedFriendly = false;
   mHero->mHitCounter = 40;
   // A negative team shows that the sign survives the trip.
   mHero->mCombatTeam = -3;
   mHero->manualDeathAnimation = true;
   mHero->setOpponent(foe);
   pump(4);
   EXPECT_TRUE(mGhost->isInParty());
   EXPECT_FALSE(mGhost->isBram());
   EXPECT_TRUE(mGhost->isOrrin());
   EXPECT_TRUE(mGhost->areContextIconsEnabled());
   EXPECT_TRUE(mGhost->hasSomethingToSay());
   EXPECT_STREQ(mGhost->mEyesName, "eyes_blue");
   // The nose was never set, so it has to arrive as null and not as an empty string.
   EXPECT_EQ(mGhost->mNoseName, nullptr);
   EXPECT_STREQ(mGhost->mCurrentMountPropName, "sword");
   EXPECT_STREQ(mGhost->combatItemDistributor, "loot");
   EXPECT_TRUE(mGhost->mInCombat);
   EXPECT_FALSE(mGhost->mSelectedFriendly);
   EXPECT_EQ(mGhost->mHitCounter, 40);
   EXPECT_EQ(mGhost->mCombatTeam, -3);
   EXPECT_TRUE(mGhost->manualDeathAnimation);
   // The reference is translated on the way: the ghost's opponent is the client's own ghost of the
   // foe, not the server object.
   EXPECT_EQ(mGhost->getOpponent(), ghostOf(foe));

   // Deleting the opponent leaves nothing dangling on either side.
   foe->deleteObject();
   // The server side is checked before any pump, since the deletion itself must clear it. The
   // client side may wait for the next updates.
   EXPECT_EQ(mHero->getOpponent(), nullptr);
   pump(4);
   EXPECT_EQ(mGhost->getOpponent(), nullptr);
}

TEST_F(PlayerGhosts, AnOpponentTheClientLacksIsReportedAndNull)
{
   // The server can hold this opponent, but the client has no ghost to match it with. The update
   // must then report the miss and leave the opponent null.
   Player* hidden = makePlayer("Walker", "Hidden", false); // never in scope
   mHero->setOpponent(hidden);
   pump(4);
   EXPECT_EQ(mGhost->getOpponent(), nullptr);
   EXPECT_TRUE(printed("Player::unpackUpdate tried to find non-existant player."));
}

TEST_F(PlayerGhosts, SpeakRequestsCallTheBubbleScripts)
{
   EXPECT_STREQ(Con::getVariable("speak"), ""); // nothing to say in the initial update
   // The bubbles must exist before the request, because the ghost looks its speech bubble up by
   // name.
   run("new ScriptObject(Bubble1); new ScriptObject(Bubble2);");
   mHero->requestSpeak(Player::SpeakStart, "Bubble1", 7, -2);
   pump(4);
   EXPECT_EQ(mGhost->getSpeechBubble(), Sim::findObjectByName(StringTable::insert("Bubble1")));
   // SpeakTS logs name, both numbers, the clear statement and the position, in that order. The
   // numbers 7 and -2 pass through unchanged, the clear statement is addressed to the ghost's own
   // id, and the position lies 2.5 up.
   const std::string expected =
       std::string("Bubble1|7|-2|") + mGhost->getIdString() + ".clearSpeechBubble();|0.000000 0.000000 2.500000;";
   EXPECT_EQ(std::string(Con::getVariable("speak")), expected);

   mHero->requestSpeak(Player::SpeakStart, "Bubble2", 0, 0);
   pump(4);
   // Starting a second bubble shuts the first one without a clear request. The log is never
   // emptied here, so the later clear adds [Bubble2] behind it.
   EXPECT_STREQ(Con::getVariable("shut"), "[Bubble1]");
   mHero->requestSpeak(Player::SpeakClear, "", 0, 0);
   pump(4);
   EXPECT_STREQ(Con::getVariable("shut"), "[Bubble1][Bubble2]");

   // A text longer than the block allows is cut, never overrun.
   mHero->requestSpeak(Player::SpeakStart, std::string(200, 'x').c_str(), 0, 0);
   pump(4);
   // Comparing whole strings checks both the cut length and that the text still ends properly
   // after 200 characters were offered.
   EXPECT_EQ(std::string(mGhost->getSpeakRequest().text), std::string(Player::kMaxSpeakText, 'x'));
}

TEST_F(PlayerGhosts, LateGhostGetsNoOldSpeech)
{
   mHero->requestSpeak(Player::SpeakStart, "Old", 1, 2);
   pump(4);
   // The hero's own speech has been delivered by now. Emptying the log leaves it free to show a
   // call made for the late ghost.
   Con::setVariable("speak", "");
   Player* late = makePlayer("Walker", "Late", true);
   // The request is made before the first pump, so it is already pending when the ghost gets its
   // initial update.
   late->requestSpeak(Player::SpeakStart, "Early", 1, 2);
   pump(4);
   // Without a ghost the empty log below would prove nothing.
   ASSERT_NE(ghostOf(late), nullptr);
   EXPECT_STREQ(Con::getVariable("speak"), "");
}

TEST_F(PlayerGhosts, ServerRemovedFirstLeavesTheGhostUnlinked)
{
   // Draining the console first makes the checks below look only at what the removal prints.
   ConsoleCapture::get().take();
   mHero->deleteObject();
   // The link must be gone before the pump, in the time between the server's deletion and the
   // client hearing of it.
   EXPECT_EQ(mGhost->getServerPlayer(), nullptr);
   pump(4);
   EXPECT_FALSE(printed("refrencing"));
   EXPECT_FALSE(printed("valid server object"));
}

TEST_F(PlayerGhosts, GhostRemovedFirstClearsTheServerLink)
{
   // This is the opposite order. The server object must drop its pointer at once, and its own
   // deletion and the following updates must then cope with a ghost that is already gone.
   mGhost->deleteObject();
   EXPECT_EQ(mHero->getClientObject(), nullptr);
   mHero->deleteObject();
   pump(4);
}

TEST_F(PlayerGhosts, WalkingThroughACorpseLeavesBloodyFootprints)
{
   dGeomID floor = dCreateBox(nullptr, 100, 100, 1);
   // The box is 1 thick and centred at -0.5, so its top lies at height 0.
   dGeomSetPosition(floor, 0, 0, -0.5);
   dGeomSetCategoryBits(floor, 1);
   dGeomSetCollideBits(floor, 0);
   Physics::assignCollisionSpace(floor);
   Player* corpse = makePlayer("Shy", "Corpse", true);
   MatrixF at;
   at.setPosition(Point3F(0, 2, 0));
   // The corpse lies at y 2, on the straight line to the destination at y 5.
   corpse->setWorldTransform(at);
   corpse->changeHitPoints(0, false);
   corpse->updateLifeCategory();
   // Masking both bits checks that the dead bit is set and the living bit is cleared.
   EXPECT_EQ(corpse->getCollisionCategory() & (Player::kDeadBit | Player::kLivingBit), Player::kDeadBit);
   pump(4);
   ASSERT_NE(ghostOf(corpse), nullptr);

   ASSERT_TRUE(mHero->startMoveToDestination(Point3F(0, 5, 0), false, false));
   bool touched = false;
   for (int i = 0; i < 300 && mHero->isMoving(); ++i) {
      Physics::stepPhysicsWorld(Physics::kStepSeconds);
      // The contact is remembered here because getLastCorpse returns to null once the walker
      // stands clear. The 300 steps bound the loop if it never arrives.
      touched = touched || mHero->getLastCorpse() == corpse;
   }
   EXPECT_TRUE(touched);
   // Corpses never block: the walk arrives beyond it.
   EXPECT_GT(mHero->getWorldPosition().y, 4.5f);
   EXPECT_EQ(mGhost->mBloodyFootprints, Player::kCorpseBloodyFootprints);
   // The footprints refer to the data block of the corpse, not to that of the walker.
   EXPECT_EQ(mGhost->getFootprintSource(), corpse->getPlayerData());
   // Once it stands clear, the corpse is forgotten.
   Physics::stepPhysicsWorld(Physics::kStepSeconds);
   EXPECT_EQ(mHero->getLastCorpse(), nullptr);
   // This floor belongs to the test alone, so the test destroys it itself.
   Physics::destroyGeomAndBody(floor, nullptr);
}

TEST_F(PlayerGhosts, AGhostOfAForceDataBlockPushesParticlesWhileItLives)
{
   run("datablock PlayerData(Pusher : Walker) { particleForceActive = true; };");
   Player* pusher = makePlayer("Pusher", "Pusher", true);
   pump(4);
   Player* ghost = ghostOf(pusher);
   ASSERT_NE(ghost, nullptr);
   const auto registered = [](const SceneObject* object) {
      const auto& sources = ParticleForce::getSources();
      return std::find(sources.begin(), sources.end(), object) != sources.end();
   };
   EXPECT_TRUE(registered(ghost));
   EXPECT_FALSE(registered(pusher)); // only the ghost draws particles
   ConsoleCapture::get().take();
   ghost->deleteObject();
   EXPECT_TRUE(ParticleForce::getSources().empty());
   // Leaving out the first letter matches the word with a capital or a small one.
   EXPECT_FALSE(printed("rror")); // no removal of an absent source
}

TEST_F(PlayerGhosts, AShapeWithoutItsSkeletonNodesKeepsTheCapsuleOnTheCharacter)
{
   // The crate has neither "root_JNT" nor "spineBase_JNT".
   mHero->setWorldTransform(MatrixF::fromTranslation(Point3F(3, 2, 0)));
   mHero->stopBody();
   ASSERT_TRUE(mHero->isBodyDetached());
   // Advancing the ghost animates a shape that lacks the nodes, which must not move the server's
   // capsule from (3, 2).
   mGhost->advanceTime(0.032f);
   const dReal* standing = dGeomGetPosition(mHero->getPhysicsGeom());
   EXPECT_NEAR(standing[0], 3.0, 1e-4);
   EXPECT_NEAR(standing[1], 2.0, 1e-4);

   mHero->alignCorpseCapsule();
   const dReal* corpse = dGeomGetPosition(mHero->getPhysicsGeom());
   EXPECT_NEAR(corpse[0], 3.0, 1e-4);
   EXPECT_NEAR(corpse[1], 2.0, 1e-4);
}

} // namespace
