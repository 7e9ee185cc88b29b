// The combat sound triggers with their weapon-level variants, the hit and block sounds by the
// attack's block result, motion trails, and camera shakes from named or fallback data.
#include "playerEffectsFixture.h"

#include "combat/attack/attack.h"
#include "combat/combatRules.h"
#include "game/camera/cameraFX.h"

#include <cstdlib>

using namespace PlayerFixtures;

namespace {

// These numbers are passed to fire() and are not the data block's slots: Combat24 is 1 and Hit3 is
// 4.
enum FigureTrigger : std::size_t { Combat0 = 0, Combat24 = 1, Interruptible0 = 2, Hit0 = 3, Hit3 = 4 };

// Everything a trigger in these tests may start. Expectations name only the last part of the path,
// such as "swing". The last event is in no slot of Fighter: it is the default for blocked hits.
const std::vector<std::string> kSounds = {
    "korub_ep2/test/swing",       "korub_ep2/test/swing_l2", "korub_ep2/test/swing_l3",  "korub_ep2/test/last",
    "korub_ep2/test/grunt",       "korub_ep2/test/thud",     "korub_ep2/test/thud_l3",   "korub_ep2/test/clang",
    "korub_ep2/test/lastHit",     "korub_ep2/permanent/Animation/gen_impact_block"};

// The game state's weapon levels.
class SoundRules : public ShapeBaseFixtures::FakeCombatRules {
public:
   // Only the field named in weaponField answers with the level, and any other request gets 0. A
   // level variant in the results therefore also proves that the right field was asked for. The
   // comparison is by text, as one side is a std::string.
   std::int32_t getGameStateValue(const char* name, std::int32_t index) override
   {
      return index == -1 && name == weaponField ? weaponLevel : 0;
   }
   std::string weaponField;
   std::int32_t weaponLevel = 0;
};

// Runs the triggers on the client's ghost, with a data block whose gaps are chosen to reach the
// fallback cases.
class PlayerSoundTriggers : public PlayerEffectsTest {
protected:
   // Fighter has to be defined by the time the hero is made from it. Combat slot 0 has all three
   // levels, hit slot 0 lacks level 2, block slot 0 has only its base sound, and slots 24 and 3
   // have no variants.
   void beforeHero() override
   {
      run("datablock PlayerData(Fighter : Bleeder) {"
          "   combatSound0 = \"korub_ep2/test/swing\"; combatSound0_level2 = \"korub_ep2/test/swing_l2\";"
          "   combatSound0_level3 = \"korub_ep2/test/swing_l3\"; combatSound24 = \"korub_ep2/test/last\";"
          "   interruptibleSound0 = \"korub_ep2/test/grunt\";"
          "   combatHitSound0 = \"korub_ep2/test/thud\"; combatHitSound0_level3 = \"korub_ep2/test/thud_l3\";"
          "   combatBlockSound0 = \"korub_ep2/test/clang\"; combatHitSound3 = \"korub_ep2/test/lastHit\"; };");
   }
   void SetUp() override
   {
      PlayerEffectsTest::SetUp();
      auto rules = std::make_unique<SoundRules>();
      // The raw pointer is taken before the move, since install receives the ownership. It stays
      // usable only as long as these rules are installed.
      mSoundRules = rules.get();
      CombatRules::install(std::move(rules));
      startAudio(kSounds);
   }
   // The events the triggers start this frame.
   std::vector<std::string> frame(std::initializer_list<FigureTrigger> triggers)
   {
      // Events left from an earlier frame are stopped and the manager updated before the snapshot,
      // so that a sound played twice in a row counts as newly started.
      for (const std::string& e : kSounds)
         gFMODEventManager.stopEventByName(e.c_str());
      gFMODEventManager.update();
      const auto before = playing();
      for (FigureTrigger t : triggers)
         fire(t);
      mGhost->processSoundTriggers();
      // Triggers that stayed set would be handled again in the next frame.
      ghostShape()->clearNamedTriggers();
      return started(before);
   }
   const char* heroDataBlock() const override { return "Fighter"; }
   SoundRules* mSoundRules = nullptr;
};

// The level of the hero's own weapon field selects the variant, here the one for Bram.
TEST_F(PlayerSoundTriggers, CombatSoundsFollowTheHeroWeaponLevel)
{
   mSoundRules->weaponField = "BramCurrentWeapon";
   struct Case {
      bool bram;
      std::int32_t level;
      const char* event;
   };
   // In the first case the hero is not Bram, so the field is not asked for and level 3 has no
   // effect. Levels 0 and 7 have no variant of their own and play the base sound.
   const Case cases[] = {{false, 3, "swing"},  {true, 1, "swing"}, {true, 2, "swing_l2"},
                         {true, 3, "swing_l3"}, {true, 0, "swing"}, {true, 7, "swing"}};
   for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.bram) + " " + std::to_string(c.level));
      mHero->setPartyFlags(true, c.bram, false);
      mSoundRules->weaponLevel = c.level;
      EXPECT_EQ(frame({Combat0}), std::vector<std::string>{c.event});
   }
   // Unlike levels 0 and 7, level 2 does not fall back to the base sound when its own is absent:
   // the slot stays silent.
   mSoundRules->weaponLevel = 2;
   EXPECT_TRUE(frame({Combat24}).empty()) << "no level-2 sound in slot 24";
   mSoundRules->weaponLevel = 1;
   EXPECT_EQ(frame({Combat24, Interruptible0}), (std::vector<std::string>{"grunt", "last"}));
}

// The block result of the current attack decides which set of sounds is used: 0 and 1 keep the hit
// sounds, 2 and 3 take the block sounds.
TEST_F(PlayerSoundTriggers, HitSoundsGiveWayToBlockSoundsWhenTheAttackIsBlocked)
{
   Player::setDefaultPlayer(mHero);
   mSoundRules->weaponField = "PlayerCurrentWeapon";
   run("new Attack(Swipe); Hero.setCurrentAttack(Swipe);");
   auto* swipe = dynamic_cast<Attack*>(mHero->getCurrentAttack());
   ASSERT_NE(swipe, nullptr);
   struct Case {
      std::int32_t block;
      std::int32_t level;
      FigureTrigger trigger;
      std::vector<std::string> events;
   };
   // An empty hit slot stays silent, while an empty block slot plays the default. With result 1
   // and level 2 nothing sounds, but with result 3 and level 3 gen_impact_block does.
   const Case cases[] = {
       {0, 1, Hit0, {"thud"}},
       {0, 3, Hit0, {"thud_l3"}},
       {1, 2, Hit0, {}}, // no level-2 hit sound and not blocked: nothing
       {2, 1, Hit0, {"clang"}},
       {3, 3, Hit0, {"gen_impact_block"}}, // countered, no level-3 block sound: the default
       {2, 1, Hit3, {"gen_impact_block"}},
       {0, 1, Hit3, {"lastHit"}},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.block) + " " + std::to_string(c.level) + " " + std::to_string(c.trigger));
      swipe->blockResult = c.block; // what the last attemptBlock gave
      mSoundRules->weaponLevel = c.level;
      EXPECT_EQ(frame({c.trigger}), c.events);
   }
   // Without a current attack nothing is blocked.
   swipe->blockResult = 2;
   // The attack still holds result 2, yet it no longer counts once it is not the current one. The
   // level is 1 from the last case, so the base hit sound plays.
   mHero->setCurrentAttack(nullptr);
   EXPECT_EQ(frame({Hit0}), std::vector<std::string>{"thud"});
   run("Swipe.delete();");
}

// The ghost keeps one handle for such sounds, and starting a new one stops the one it held.
TEST_F(PlayerSoundTriggers, InterruptibleSoundsReplaceEachOther)
{
   frame({Interruptible0});
   const Audio::EventHandle first = mGhost->mInterruptibleSound;
   ASSERT_TRUE(gFMODEventManager.getSystem()->isPlaying(first));
   // Fired without frame(), which stops every event itself and would hide whether the hit sound
   // did so.
   fire(Hit0);
   mGhost->processSoundTriggers();
   gFMODEventManager.update();
   EXPECT_FALSE(gFMODEventManager.getSystem()->isPlaying(first)) << "the hit sound took its place";
   EXPECT_EQ(gFMODEventManager.getSystem()->eventName(mGhost->mInterruptibleSound), "thud");
}

// The effects manager is shared by the whole process, so running shakes must be removed before the
// next test counts them.
class PlayerCameraShakes : public PlayerEffectsTest {
protected:
   void TearDown() override
   {
      CameraFXManager::shared().clear();
      PlayerEffectsTest::TearDown();
   }
};

TEST_F(PlayerCameraShakes, NamedDataThenTheDefaultThenNothing)
{
   CameraFXManager::shared().clear();
   run("Hero.doCameraShake(Quake);");
   EXPECT_EQ(CameraFXManager::shared().getCount(), 0u) << "neither the named nor the default data";
   run("datablock CameraShakeData(DefaultCameraShake) { shakeDuration = 1; };"
       "datablock CameraShakeData(Quake) { shakeDuration = 2; };");
   // Quake is found and lasts 2 seconds, while Unknown falls back to the default of 1 second, so
   // two shakes are running.
   run("Hero.doCameraShake(Quake); Hero.doCameraShake(Unknown);");
   EXPECT_EQ(CameraFXManager::shared().getCount(), 2u);

   // The controlled character's client player runs the effects each frame.
   mGhost->advanceEffects(1.5f);
   EXPECT_EQ(CameraFXManager::shared().getCount(), 2u) << "only the controlled character advances them";
   // After this the same 1.5 seconds do count: the 1 second shake ends and the 2 second one goes
   // on.
   mServer->setControlObject(mHero);
   mGhost->advanceEffects(1.5f);
   EXPECT_EQ(CameraFXManager::shared().getCount(), 1u) << "the 1 s fallback shake has ended";
}

class PlayerTrails : public PlayerEffectsTest {
protected:
   // Trailer fills only slot 1 with a pair of nodes, which leaves slot 0 as the case without any.
   void beforeHero() override
   {
      run("datablock PlayerData(Trailer : Bleeder) { motionNode0[1] = \"Lfoot_JNT\"; motionNode1[1] = \"Rfoot_JNT\";"
          "   motionLifetime[1] = 0.5; motionColor[1] = \"255 0 0 255\"; };");
   }
   const char* heroDataBlock() const override { return "Trailer"; }
};

TEST_F(PlayerTrails, ATrailStartsOnceAndEnds)
{
   mGhost->startMotionTrail(0);
   mGhost->startMotionTrail(1);
   mGhost->startMotionTrail(1);
   mGhost->startMotionTrail(7);
   // Counts the running trails by asking the shape for each slot, so a trail in an unexpected slot
   // is noticed too.
   const auto count = [&] {
      int n = 0;
      for (std::int32_t i = 0; i < TSShapeInstance::kMaxMotionTrails; ++i)
         n += ghostShape()->getMotionTrail(i) ? 1 : 0;
      return n;
   };
   EXPECT_EQ(count(), 1) << "slot 0 has no nodes; a running trail is not started twice";
   mGhost->endMotionTrail(1);
   EXPECT_EQ(count(), 0);
   mGhost->startMotionTrail(1);
   // The trail is started again first, so that ending all of them has one to end.
   mGhost->endAllTrails();
   EXPECT_EQ(count(), 0);
}

} // namespace
