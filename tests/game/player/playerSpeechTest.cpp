// The speech hand-off over a loopback connection: requestSpeak and clearSpeak reach the
// client player as "SpeakTS" and "ShutUp", which then keeps the bubble over the character
// with "UpdateBubblePosTS" every frame until the bubble is cleared.
#include "playerEffectsFixture.h"

using namespace PlayerFixtures;
using Capture = TestSupport::ConsoleCapture;

namespace {

class PlayerSpeech : public PlayerEffectsTest {
protected:
   void SetUp() override
   {
      PlayerEffectsTest::SetUp();
      run("function SpeakTS(%at, %pos, %name, %a, %b, %clear) {"
          "   $log = $log @ \"SpeakTS(\" @ %at @ \",\" @ %pos @ \",\" @ %name @ \",\" @ %a @ \",\" @ %b @ \",\" @ %clear @ \");\"; }"
          "function ShutUp(%name) { $log = $log @ \"ShutUp(\" @ %name @ \");\"; }"
          "function UpdateBubblePosTS(%at, %pos, %id) {"
          "   $log = $log @ \"Update(\" @ %at @ \",\" @ %pos @ \",\" @ %id @ \");\"; }"
          "new GuiControl(Bubble1);");
      // Set-up may already have logged something, and takeLog must return only what the test
      // causes.
      Con::setVariable("log", "");
   }
};

TEST_F(PlayerSpeech, RequestSpeakNeedsABubbleOfThatName)
{
   {
      Capture capture;
      run("Hero.requestSpeak(Nope, 1, 2);");
      EXPECT_TRUE(capture.containsLine(Con::ConsoleLogLevel::Error, "No speech bubble with the name: Nope."));
   }
   pump(4);
   EXPECT_EQ(takeLog(), "") << "nothing reaches the client player";

   // Server and client objects are put at the same place, so the expected text does not depend on
   // which of them supplies the position.
   mHero->setWorldTransform(MatrixF::fromTranslation(Point3F(1, 2, 0)));
   mGhost->setWorldTransform(MatrixF::fromTranslation(Point3F(1, 2, 0)));
   run("Hero.requestSpeak(Bubble1, 3, -4);");
   pump(4);
   // The first position is the character's place raised by 2.5, the second the place itself. The
   // last argument is a script command that clears the bubble on the ghost.
   EXPECT_EQ(takeLog(), std::string("SpeakTS(1.000000 2.000000 2.500000,1.000000 2.000000 0.000000,Bubble1,3,-4,") +
                            mGhost->getIdString() + ".clearSpeechBubble(););");
}

TEST_F(PlayerSpeech, TheShownBubbleFollowsTheCharacterUntilCleared)
{
   run("Hero.requestSpeak(Bubble1, 0, 0);");
   pump(4);
   // Discards the SpeakTS call, leaving the log to the update alone.
   takeLog();
   // Only the server's object moves. The update still shows the new place, with a height of 1 +
   // 2.5 = 3.5.
   mHero->setWorldTransform(MatrixF::fromTranslation(Point3F(0, 5, 1)));
   mGhost->advanceEffects(0.016f);
   const std::string id = Sim::findObjectByName(StringTable::insert("Bubble1"))->getIdString();
   EXPECT_EQ(takeLog(), "Update(0.000000 5.000000 3.500000,0.000000 5.000000 1.000000," + id + ");")
       << "the server player's place plus the bubble offset";

   run("Hero.clearSpeak();");
   pump(4);
   EXPECT_EQ(takeLog(), "ShutUp(Bubble1);");

   // This is the command that SpeakTS was given. Run on the ghost, it ends the updates and clears
   // the hero's bubble too.
   run(std::string(mGhost->getIdString()) + ".clearSpeechBubble();");
   mGhost->advanceEffects(0.016f);
   EXPECT_EQ(takeLog(), "") << "no bubble, no update";
   EXPECT_EQ(mHero->getSpeechBubble(), nullptr);
}

TEST_F(PlayerSpeech, SetSpeechBubbleTakesOnlyAControlAndClearReachesBothSides)
{
   run("new ScriptObject(NotAControl); Hero.setSpeechBubble(NotAControl);");
   EXPECT_EQ(mHero->getSpeechBubble(), nullptr);
   run("Hero.setSpeechBubble(Bubble1);");
   EXPECT_EQ(mHero->getSpeechBubble(), Sim::findObjectByName(StringTable::insert("Bubble1")));
   // The ghost gets the bubble directly, without the connection, so that clearing it through the
   // hero can be seen on both sides.
   mGhost->setSpeechBubble(mHero->getSpeechBubble());
   run("Hero.clearSpeechBubble();");
   EXPECT_EQ(mHero->getSpeechBubble(), nullptr);
   EXPECT_EQ(mGhost->getSpeechBubble(), nullptr);

   // The flag is set on the server and needs the pump to reach the ghost.
   run("Hero.setHasSomethingToSay(true);");
   pump(4);
   EXPECT_TRUE(mGhost->hasSomethingToSay());
}

} // namespace
