// Named triggers of the client player's animation: the effect calls in their order with the
// hit report last, the loop triggers, ignored indices, the trigger lines, the script call by
// name only and the hit report's three callbacks with the clearing after it.
#include "playerAnimFixture.h"

#include "combat/combatRules.h"

using namespace PlayerFixtures;

namespace {

// Fires named triggers on the client player's animation and watches what one processNamedTriggers
// pass on mGhost makes of them. Effects are recorded in mEffects as name(argument) in the order
// they run, while the script callbacks append to $log, so a test can check order, arguments and
// receiver together. A fired trigger stays set until the pass consumes it or the hit report clears
// it, and stillFired looks at that. Triggers are fired on the client, but prop mounts and hit
// callbacks act on the server player.
class PlayerTriggers : public ActorTest {
protected:
   void SetUp() override
   {
      ActorTest::SetUp();
      run("new CombatDirector(Director);");
      ::PlayerTriggers::setEffectObserver([this](const char* effect, std::int32_t argument) {
         // soundTriggers is left out, so the strings compared below hold the other effects alone.
         // The leading :: above is needed because this fixture has the same name as the global
         // PlayerTriggers.
         if (std::string(effect) != "soundTriggers")
            mEffects += std::string(effect) + "(" + std::to_string(argument) + ")";
      });
      // Each comparison logs 1 when the right object arrives: nonCombatOnHitProp has to get the
      // server player, onScripted the client one.
      run("function Actor::onHitOpponent(%db, %last, %zero) { $log = $log @ \"opponent(\" @ %last @ \",\" @ %zero @ "
          "\")\"; }"
          "function Actor::nonCombatOnHitProp(%db, %player) { $log = $log @ \"noOpponent(\" @ (%player == "
          "Hero.getId()) @ \")\"; }"
          "function Actor::onScripted(%db, %player) { $log = $log @ \"scripted(\" @ (%player == "
          "Hero.getClientObject()) @ \")\"; }");
   }
   bool stillFired(const char* trigger, const char* first = nullptr)
   {
      // With false the bit is read but not cleared, so a test may look at a trigger and still have
      // the next pass act on it.
      return clientInstance()->testNamedTriggerBit(triggerSlot(trigger, first), false);
   }
   std::string mEffects;
};

TEST_F(PlayerTriggers, TrailStartsBeforeTheHitReportWhichClearsEverything)
{
   // Fired first but handled last: the order of effects comes from the pass, not from the order of
   // firing.
   fire("hit");
   fire("startTrail", "2");
   fire("startTrail", "9");             // outside the four trails: consumed, ignored
   fire("specialAttackShake", "Quake"); // not tested without the full-damage flag
   mGhost->processNamedTriggers();
   EXPECT_EQ(mEffects, "startTrail(2)hitReport(0)");
   EXPECT_EQ(log(), "noOpponent(1)");
   EXPECT_FALSE(stillFired("specialAttackShake", "Quake")) << "the report clears every fired trigger";

   // Without a hit nothing clears what was not tested.
   mEffects.clear();
   // No hit is fired this time, so the trigger outlives the pass and waits. Once the director's
   // flag is set, the next pass acts on it without firing it again.
   fire("specialAttackShake", "Quake");
   mGhost->processNamedTriggers();
   EXPECT_EQ(mEffects, "");
   EXPECT_TRUE(stillFired("specialAttackShake", "Quake"));
   run("Director.setFullDamageSpecialAttackFlag(true);");
   mGhost->processNamedTriggers();
   EXPECT_EQ(mEffects, "cameraShake(0)");
}

TEST_F(PlayerTriggers, LoopTriggersRepeatAndBadIndicesAreIgnored)
{
   fire("genericParticleEffect", "7");
   fire("genericParticleEffect", "2");
   fire("leftStep");
   fire("colorAdjustment", "12");
   mGhost->processNamedTriggers();
   // leftStep was fired after the particle effects but runs before them, and neither the 7 nor the
   // 12 leaves an entry.
   EXPECT_EQ(mEffects, "footstep(1)genericParticleEffect(2)");
   // Trigger numbers count from 1 and the array from 0, so effect 2 is kept in element 1.
   EXPECT_EQ(mGhost->mGenericEffectSprays[1], -1) << "the effect answered no spray";
   // Triggers with a bad index must be consumed as well, or they would come up again in later
   // passes. The nested choice supplies the argument each one was fired with.
   for (const char* consumed : {"genericParticleEffect", "leftStep", "colorAdjustment"})
      EXPECT_FALSE(stillFired(consumed, std::string(consumed) == "genericParticleEffect" ? "7"
                                        : std::string(consumed) == "colorAdjustment"     ? "12"
                                                                                         : nullptr))
          << consumed;
}

TEST_F(PlayerTriggers, HitReportCallbacksAndTheGunRule)
{
   Player* foe = makePlayer("Actor", "Foe", true);
   pump(4);
   struct Case {
      const char* trigger;
      const char* argument;
      bool withOpponent;
      const char* log;
   };
   // Having an opponent or not picks the callback. With one, onHitOpponent runs and its second
   // argument tells hit from lastHit. Without one, nonCombatOnHitProp runs for either trigger.
   const Case cases[] = {
       {"hit", nullptr, true, "opponent(false,0)"},
       {"lastHit", nullptr, true, "opponent(true,0)"},
       {"lastHit", "noGun", false, "noOpponent(1)"},
       {"hit", nullptr, false, "noOpponent(1)"},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.trigger) + (c.argument ? " with an argument" : ""));
      // The callbacks append, so the log is emptied for each row.
      Con::setVariable("log", "");
      mHero->setOpponent(c.withOpponent ? foe : nullptr);
      fire(c.trigger, c.argument);
      mGhost->processNamedTriggers();
      EXPECT_EQ(log(), c.log);
      EXPECT_FALSE(stillFired(c.trigger, c.argument)) << "a peeked lastHit is cleared too";
   }
}

TEST_F(PlayerTriggers, TriggerLinesAndScriptCallsByNameOnly)
{
   fire("mountStateProp", "NoSuchProp");
   fire("unmountStateProp", "0");
   fire("setStatePropState", "0");
   lines();
   mGhost->processNamedTriggers();
   const std::vector<std::string> printedLines = lines();
   // Whole lines are compared, so the expected texts keep the space after "for", where the empty
   // name would follow.
   const auto has = [&](const std::string& text) {
      return std::find(printedLines.begin(), printedLines.end(), text) != printedLines.end();
   };
   // The character's name comes from the client player, which has none of its own.
   for (const char* line : {"No prop found for mountStateProp animation trigger for ",
                            "No prop found for unmountStateProp animation trigger for ",
                            "No prop found for setStatePropState animation trigger for "})
      EXPECT_TRUE(has(line)) << line;

   // Starts at 0, so that running the text of the second trigger as code would show up as 1.
   Con::setVariable("evaluated", "0");
   fire("doScriptCall", "onScripted");
   fire("doScriptCall", "eval(\"$evaluated = 1;\")");
   mGhost->processNamedTriggers();
   // One entry only: the second argument names no method, so nothing runs for it, though its
   // trigger is still consumed.
   EXPECT_EQ(log(), "scripted(1)");
   EXPECT_EQ(Con::getVariable("evaluated"), std::string("0")) << "the method name is never evaluated";
   EXPECT_FALSE(stillFired("doScriptCall", "eval(\"$evaluated = 1;\")"));
}

TEST_F(PlayerTriggers, PropTriggersMountTheNamedImagesOnTheServerPlayer)
{
   run("datablock ShapeBaseImageData(Torch) { shapeFile = \"art/test/crate.dts\"; stateName[0] = \"Held\"; };"
       "datablock ShapeBaseImageData(Lamp) { shapeFile = \"art/test/crate.dts\"; stateName[0] = \"Held\"; };"
       "Hero.setCurrentMountPropName(Torch); Hero.setAltCurrentMountPropName(Lamp);"
       "Hero.setPersistentPropName(Lamp);");
   // Gives "" for an empty slot as well as for an image without a name, so one string comparison
   // covers the null case.
   const auto mounted = [this](std::uint32_t slot) {
      const ShapeBaseImageData* image = mHero->getMountedImage(slot);
      return std::string(image && image->getName() ? image->getName() : "");
   };
   EXPECT_EQ(mounted(1), "Lamp") << "the persistent prop is mounted at once";
   // Slot 1 holds the main prop and slot 0 the alternate one. Torch therefore pushes the
   // persistent Lamp out of slot 1.
   fire("mountPropOn");
   mGhost->processNamedTriggers();
   EXPECT_EQ(mounted(1), "Torch");
   fire("mountPropOff");
   fire("altMountPropOn");
   mGhost->processNamedTriggers();
   EXPECT_EQ(mounted(1), "Lamp") << "without an argument the persistent prop comes back";
   EXPECT_EQ(mounted(0), "Lamp");
   // The alternate slot has no persistent prop to fall back on, so it ends up empty where slot 1
   // got Lamp back.
   fire("altMountPropOff");
   mGhost->processNamedTriggers();
   EXPECT_EQ(mounted(0), "");
}

TEST_F(PlayerTriggers, ACallbackThatDeletesTheCharacterEndsThePass)
{
   // Replaces the onScripted declared in SetUp with one that deletes the character in the middle
   // of the pass.
   run("function Actor::onScripted(%db, %player) { Hero.delete(); }");
   fire("doScriptCall", "onScripted");
   fire("startTrail", "2");
   fire("hit");
   // A whole frame is run instead of the trigger pass alone, so the steps after the pass must also
   // cope with the character being gone.
   mGhost->advanceTime(0.016f);
   EXPECT_EQ(mEffects, "startTrail(2)") << "the trail comes first; no hit report after the deletion";
   EXPECT_EQ(Sim::findObjectByPath("Hero"), nullptr);
   // The object is deleted, so the pointer is cleared before any later code can use it.
   mHero = nullptr;
}

TEST_F(PlayerTriggers, TriggerSpewTracesBothSides)
{
   TSShapeInstance* server = mHero->getShapeInstance()->getTSInstance();
   // Both flags must be off beforehand, or finding them on would prove nothing.
   ASSERT_FALSE(server->getTriggerDebug() || clientInstance()->getTriggerDebug());
   run("Hero.StartTriggerSpew();");
   EXPECT_TRUE(server->getTriggerDebug());
   EXPECT_TRUE(clientInstance()->getTriggerDebug()) << "the client player's animation fires the triggers";
   // A character without a client player traces its own shape.
   Player* loner = makePlayer("Actor", "Loner");
   run("Loner.StartTriggerSpew();");
   EXPECT_TRUE(loner->getShapeInstance()->getTSInstance()->getTriggerDebug());
}

} // namespace
