// The client player's spray slots: eight at most, reused by emitter data and node unless the
// data stacks, freed when an emitter stops; blood colours handed to the emitter; the script
// methods' lines for missing data, nodes and mount ids; stun, sleep and waking.
#include "playerEffectsFixture.h"

using namespace PlayerFixtures;
using Capture = TestSupport::ConsoleCapture;

namespace {

// Drives the client player's sprays two ways: directly, through startSpray on mGhost, and through
// script methods called on Hero, whose outcome is then read back from mGhost. Slots are handed out
// from 0 upwards, and several tests depend on that when they read getSpray(0) right after the
// first script call. The emitter data named GibsEmitter, stun and Zzzz is declared only inside the
// tests that use it, because another test expects the error lines for its absence. A capture is
// opened just before the call whose console line is wanted.
class PlayerSprays : public PlayerEffectsTest {
protected:
   void beforeHero() override
   {
      // One block more than there are slots: Jet0 to Jet7 fill them and Jet8 is left to find none
      // free.
      for (int i = 0; i < 9; ++i)
         run("datablock NewParticleEmitterDataBlock(Jet" + std::to_string(i) + ") {};");
   }
   static NewParticleEmitterDataBlock* emitterData(const std::string& name)
   {
      NewParticleEmitterDataBlock* data = nullptr;
      Sim::findObject(name.c_str(), data);
      return data;
   }
   // Keeps every argument but data and node fixed, so those two alone decide whether a slot is
   // reused. The answer is the slot index, or -1 when no slot is free.
   std::int32_t spray(const std::string& name, std::int32_t node = 1)
   {
      return mGhost->startSpray(emitterData(name), node, Point3F(0, 0, 1), Point3F(0, 0, 0), false, -1, false);
   }
};

TEST_F(PlayerSprays, NinthSprayReportsTooManyUntilOneStops)
{
   // Each call names different data, so no slot can be reused and the indices must come back as 0
   // to 7 in order.
   for (int i = 0; i < 8; ++i)
      ASSERT_EQ(spray("Jet" + std::to_string(i)), i);
   Capture capture;
   EXPECT_EQ(spray("Jet8"), -1);
   EXPECT_TRUE(capture.containsLine(Con::ConsoleLogLevel::Error, "TOO MANY SPRAY EMITTERS!"));

   // A SimObjectPtr turns null when its object is deleted. The old emitter may be gone or only
   // marked for removal when it is checked below, and a raw pointer could dangle there.
   SimObjectPtr<NewParticleEmitter> stopped = mGhost->getSpray(3).emitter;
   mGhost->stopSpray(3);
   // Slot 3 is the only free one, so the answer does not depend on the order of the search.
   EXPECT_EQ(spray("Jet8"), 3) << "a stopped spray frees its slot";
   EXPECT_TRUE(!stopped || stopped->isRemovalRequested()) << "the old emitter is handed over to delete itself";
   EXPECT_EQ(mGhost->getSpray(3).emitter->getDataBlock(), emitterData("Jet8"));

   // Slots outside 0..7 are ignored.
   mGhost->stopSpray(8);
   mGhost->stopSpray(-1);
   mGhost->setSprayEmissionWhenHidden(8, false);
   // Still eight: slot 3 was filled again and the calls with 8 and -1 changed nothing.
   EXPECT_EQ(liveSprays(), 8);
}

TEST_F(PlayerSprays, SameDataAndNodeReuseTheSlotUnlessOnAnotherNode)
{
   const std::int32_t first = spray("Jet0");
   NewParticleEmitter* emitter = mGhost->getSpray(first).emitter;
   // An emitter ages only once it has emitted. Without this emission and the half second after it,
   // the later check for an elapsed time of 0 would pass even if nothing had been reset.
   emitter->emitParticles(false, MatrixF(), Point3F(0, 0, 0), 16, nullptr);
   emitter->advanceTime(0.5f);
   ASSERT_GT(emitter->getElapsed(), 0u);
   // Set to false so that the restart can be seen to turn it back to true.
   mGhost->setSprayEmissionWhenHidden(first, false);

   // Only data and node match the first call. Direction, offset and the orientation flag differ,
   // do not stop the reuse, and replace the slot's old values.
   EXPECT_EQ(mGhost->startSpray(emitterData("Jet0"), 1, Point3F(1, 0, 0), Point3F(0, 0, 2), true, -1, false), first);
   EXPECT_EQ(mGhost->getSpray(first).emitter, emitter);
   EXPECT_EQ(emitter->getElapsed(), 0u) << "its time starts again";
   EXPECT_TRUE(mGhost->getSpray(first).emitWhenHidden);
   EXPECT_TRUE(mGhost->getSpray(first).useNodeOrientation);
   EXPECT_EQ(mGhost->getSpray(first).offset, Point3F(0, 0, 2));

   EXPECT_NE(spray("Jet0", 2), first) << "another node takes another slot";
   EXPECT_EQ(liveSprays(), 2);
}

TEST_F(PlayerSprays, GibsReuseTheirSlotUnlessStackable)
{
   struct Case {
      bool stackable;
      // Live sprays expected after two doGibs calls: 1 when the second call takes over the first
      // slot, 2 when the data stacks and a second slot is used.
      int sprays;
   };
   for (const Case c : {Case{false, 1}, Case{true, 2}}) {
      SCOPED_TRACE(c.stackable);
      run(std::string("datablock NewParticleEmitterDataBlock(GibsEmitter) { stackable = ") +
          (c.stackable ? "true" : "false") + "; };");
      run("Hero.doGibs(); Hero.doGibs();");
      EXPECT_EQ(liveSprays(), c.sprays);
      // Each slot is stopped before the data block is deleted, so that the next round counts from
      // 0 and can declare GibsEmitter again with the other flag.
      for (int i = 0; i < Player::kSpraySlots; ++i)
         mGhost->stopSpray(i);
      run("GibsEmitter.delete();");
   }
}

TEST_F(PlayerSprays, BloodSpraysCarryTheLeadingOpaqueBloodColours)
{
   run("datablock NewParticleEmitterDataBlock(GibsEmitter) {};");
   run("Hero.doGibs();");
   const NewParticleEmitter* gibs = mGhost->getSpray(0).emitter;
   ASSERT_NE(gibs, nullptr);
   ASSERT_EQ(gibs->getColorCount(), 2u) << "the third colour is clear, so it and the ones after it do not count";
   EXPECT_EQ(gibs->getParticleColor(0), ColorF(1, 0, 0, 1));
   EXPECT_EQ(gibs->getParticleColor(1), ColorF(0.5f, 0, 0, 1));
   // The data is not stackable here, so slot 0 and its emitter stay and the gibs pointer remains
   // good. Appending the colours would give 4 instead of 2.
   run("Hero.doGibs();");
   EXPECT_EQ(gibs->getColorCount(), 2u) << "a reused slot gets the colours afresh, not twice";
}

TEST_F(PlayerSprays, ScriptMethodsReportWhatTheyCannotFind)
{
   struct Case {
      const char* call;
      const char* line;
   };
   // Data is looked up before the node, and the rows break one step at a time. The eye node exists
   // on the character, so the row with mount 3 fails on the missing prop and names the mount. The
   // NoOrient method given 2 reports the node instead.
   const Case cases[] = {
       {"Hero.doGenericSprayEmitter(Nope, eye)", "Could not find generic spray emitter data: Nope"},
       {"Hero.doGenericSprayEmitter(Spark, nose)", "Could not find node nose for generic spray emitter"},
       {"Hero.doGenericSprayEmitter(Spark, eye, true, 3)", "Could not find state prop for mount ID 3"},
       {"Hero.doDirectionalGenericSprayEmitter(Nope, eye, \"1 0 0\")", "Could not find generic spray emitter data: Nope"},
       {"Hero.doDirectionalGenericSprayEmitter(Spark, nose, \"1 0 0\")",
        "Could not find node nose for generic spray emitter"},
       {"Hero.doGenericSprayEmitterNoOrient(Spark, nose)", "Could not find node nose for generic spray emitter"},
       {"Hero.doGenericSprayEmitterNoOrient(Spark, eye, 2)", "Could not find node eye for generic spray emitter"},
       {"Hero.PlayHypnoEffect(Nope, eye)", "Could not find hypno particle effect data."},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.call);
      Capture capture;
      // Script results come back as text, so startSpray's failure value is compared as the string
      // "-1".
      EXPECT_EQ(eval(std::string("return ") + c.call + ";"), "-1");
      EXPECT_TRUE(capture.containsLine(Con::ConsoleLogLevel::Error, c.line)) << capture.texts().size();
   }
   // These three are run as plain statements, so the console line is the only thing checked for
   // them.
   for (const Case& c : {Case{"Hero.showZZZs();", "Could not find Zzzz data."},
                         Case{"Hero.setStunned(true);", "Could not find stun particle effect data."},
                         Case{"Hero.doGibs();", "Could not find GIBS data: GibsEmitter"}}) {
      SCOPED_TRACE(c.call);
      Capture capture;
      run(c.call);
      EXPECT_TRUE(capture.containsLine(Con::ConsoleLogLevel::Error, c.line));
   }
   // No failed call may leave a slot taken.
   EXPECT_EQ(liveSprays(), 0);
}

TEST_F(PlayerSprays, ScriptSpraysReachTheClientPlayerAndStopBySlot)
{
   // The method is called on the server's Hero but answers with the client player's slot, so the
   // three replies run 0, 1, 2.
   EXPECT_EQ(eval("return Hero.doGenericSprayEmitter(Spark, eye);"), "0");
   EXPECT_EQ(eval("return Hero.doDirectionalGenericSprayEmitter(Jet1, eye, \"1 0 0\", false);"), "1");
   EXPECT_FALSE(mGhost->getSpray(1).useNodeOrientation);
   EXPECT_EQ(mGhost->getSpray(1).direction, Point3F(1, 0, 0));
   EXPECT_EQ(eval("return Hero.PlayHypnoEffect(Jet2, root_JNT);"), "2");
   EXPECT_EQ(mGhost->getSpray(2).offset, Point3F(0, 0, 0.5f)) << "the stun offset";
   run("Hero.stopGenericSprayEmitter(0); Hero.setSprayEmissionWhenHidden(1, false);");
   EXPECT_FALSE(mGhost->getSpray(0).emitter->isEmitting());
   EXPECT_FALSE(mGhost->getSpray(1).emitWhenHidden);
   run("Hero.stopGenericSprayEmitter(12); Hero.StopGenericParticleEffect(0); Hero.StopGenericParticleEffect(6);");
   // Three sprays were started and slot 0 was stopped, which leaves 2. The call with slot 12 and
   // the two StopGenericParticleEffect calls do not change the count.
   EXPECT_EQ(liveSprays(), 2);
}

TEST_F(PlayerSprays, SpraysFollowTheirNodeEachFrame)
{
   mGhost->setWorldTransform(MatrixF::fromTranslation(Point3F(3, 4, 0)));
   // The nodes have to be posed at the new position before a spray reads them.
   ghostShape()->animate();
   const std::int32_t slot =
       mGhost->startSpray(emitterData("Jet0"), 1, Point3F(0, 0, 1), Point3F(0, 0, 0.5f), false, -1, false);
   const Point3F at = mGhost->getSprayTransform(slot).getPosition();
   // The offset adds 0.5 to the node's height, so a z of 2.0 means node 1 sits 1.5 above the feet.
   EXPECT_TRUE(at.equal(Point3F(3, 4, 2.0f), 1e-4f)) << at.x << " " << at.y << " " << at.z;
   // Node -1 means no node: the spray hangs on the object itself, so (3, 4, 0) plus the offset (0,
   // 1, 0) gives (3, 5, 0).
   const std::int32_t along =
       mGhost->startSpray(emitterData("Jet1"), -1, Point3F(1, 0, 0), Point3F(0, 1, 0), false, -1, false);
   const MatrixF transform = mGhost->getSprayTransform(along);
   EXPECT_TRUE(transform.getPosition().equal(Point3F(3, 5, 0), 1e-4f))
       << "the object transform with the offset: " << transform.getPosition().x << " " << transform.getPosition().y << " " << transform.getPosition().z;
   EXPECT_TRUE(transform.getUpVector().equal(Point3F(1, 0, 0), 1e-4f)) << "the direction is the axis";

   // Hidden, only the sprays that emit when hidden go on (an emitter that emitted ages).
   mGhost->setSprayEmissionWhenHidden(along, false);
   mGhost->applyHidden(true);
   // This is the step in which sprays emit. The two advanceTime calls after it only make visible
   // which one did: the emitter that was held back stays at 0.
   mGhost->advanceEffects(0.016f);
   mGhost->getSpray(slot).emitter->advanceTime(0.1f);
   mGhost->getSpray(along).emitter->advanceTime(0.1f);
   EXPECT_GT(mGhost->getSpray(slot).emitter->getElapsed(), 0u);
   EXPECT_EQ(mGhost->getSpray(along).emitter->getElapsed(), 0u);
   mGhost->applyHidden(false);
}

TEST_F(PlayerSprays, GoreAndCorpseBloodSprayAtTheHitJoint)
{
   Player* attacker = makePlayer("Bleeder", "Foe");
   attacker->setWorldTransform(MatrixF::fromTranslation(Point3F(2, 0, 0)));
   {
      Capture capture;
      run("Hero.doGoryHitEffect(Foe);"); // the data block names no sprayback
      EXPECT_TRUE(capture.containsLine(Con::ConsoleLogLevel::Error, "Could not find blood data"));
   }
   EXPECT_EQ(liveSprays(), 0);
   // Called on the server player, yet the spray shows up on the client player, in slot 0 because
   // the failed hit effect took none.
   mHero->dripCorpseBlood();
   ASSERT_EQ(liveSprays(), 1);
   EXPECT_STREQ(mGhost->getSpray(0).emitter->getDataBlock()->getName(), "Drops");
   EXPECT_EQ(mGhost->getSpray(0).emitter->getColorCount(), 2u);
   EXPECT_FALSE(mGhost->getSpray(0).useNodeOrientation);
}

TEST_F(PlayerSprays, StunSleepAndWaking)
{
   run("datablock NewParticleEmitterDataBlock(stun) {}; datablock NewParticleEmitterDataBlock(Zzzz) {};");
   run("Hero.setStunned(true);");
   EXPECT_EQ(eval("return Hero.isStunned();"), "1");
   // The member keeps the slot index and is negative when there is no spray, so it must be checked
   // before it is used as an index.
   ASSERT_GE(mGhost->mStunSpray, 0);
   EXPECT_EQ(mGhost->getSpray(mGhost->mStunSpray).offset, Point3F(0, 0, 0.5f));
   run("Hero.setStunned(false);");
   EXPECT_EQ(eval("return Hero.isStunned();"), "0");
   // Stopping ends the emission, but index and emitter can still be read straight afterwards.
   EXPECT_FALSE(mGhost->getSpray(mGhost->mStunSpray).emitter->isEmitting());

   run("Hero.showZZZs();");
   ASSERT_GE(mGhost->mZzzSpray, 0);
   EXPECT_TRUE(mGhost->getSpray(mGhost->mZzzSpray).useNodeOrientation);
   // wakeUp goes by the animation state: from 3 it moves on to 5, while from 0, tried below, it
   // leaves the state alone.
   mHero->setAnimState(3);
   run("Hero.wakeUp();");
   EXPECT_FALSE(mGhost->getSpray(mGhost->mZzzSpray).emitter->isEmitting());
   EXPECT_EQ(mHero->getAnimState(), 5u) << "a sleeper lying dead gets up";
   mHero->setAnimState(0);
   run("Hero.wakeUp();");
   EXPECT_EQ(mHero->getAnimState(), 0u);
}

} // namespace
