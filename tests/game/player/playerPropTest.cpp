// State props on a character, with a real prop: the prop triggers of the animation, the
// weapon's props and the gun they fire, a spray on a mounted prop's node, and weapon trails on
// the image of the trail's image slot.
#include "playerAnimFixture.h"

#include "combat/combatRules.h"
#include "game/shapeBase/shapeBaseImage.h"
#include "game/stateProp/statePropInstance.h"

using namespace PlayerFixtures;

namespace {

// Weapons are script objects with kind = "Weapon" and the weapon fields.
class WeaponRules : public ShapeBaseFixtures::FakeCombatRules {
public:
   // Gives null for a missing field and for an empty one, so callers need a single test. Other
   // text is returned from the string table, which keeps the pointer usable after the next field
   // is read.
   static const char* field(SimObject* object, const char* name)
   {
      const char* text = object->readField(StringTable::insert(name), nullptr);
      return text && *text ? StringTable::insert(text) : nullptr;
   }
   // Answers false for null and for objects of another kind, and leaves the record untouched then.
   bool getWeapon(SimObject* object, WeaponRecord& out) override
   {
      const char* kind = object ? field(object, "kind") : nullptr;
      if (!kind || std::string(kind) != "Weapon")
         return false;
      out.propName = field(object, "propName");
      out.secondPropName = field(object, "secondPropName");
      // atoi must not get null, so missing mounts fall back to 0 for the first prop and 1 for the
      // second.
      out.propMountNodeIndex = std::atoi(field(object, "propMount") ? field(object, "propMount") : "0");
      out.secondPropMountNodeIndex = std::atoi(field(object, "secondMount") ? field(object, "secondMount") : "1");
      // Being set at all is what counts: even a value of 0 would make the weapon persistent. The
      // same holds for isGun.
      out.persistent = field(object, "persistent") != nullptr;
      out.isGun = field(object, "isGun") != nullptr;
      return true;
   }
};

// Adds weapon rules and a logging prop data block to the animated actor. The script callbacks
// append to $log in the order they run, so a test can check the sequence as one string. The
// players' own methods are reached through animation triggers on the ghost, while the results are
// read from mHero.
class PlayerProps : public ActorTest {
protected:
   void SetUp() override
   {
      ActorTest::SetUp();
      // Has to be in place before any setWeapon, which learns from these rules what a script
      // object carries.
      CombatRules::install(std::make_unique<WeaponRules>());
      run("datablock StatePropState(LanternDark) { name = \"dark\"; };"
          "datablock StatePropState(LanternOpen) { name = \"open\"; };"
          "datablock StateProp(Lantern) { shapeName = \"art/test/crate.dts\"; states[0] = LanternDark;"
          "   states[1] = LanternOpen; };"
          "datablock StateProp(Empty) {};"
          "function Lantern::createStateProp(%this, %argument) { $log = $log @ \"create\";"
          "   return new StatePropInstance() { prop = %this; stateName = \"dark\"; }; }"
          "function Empty::createStateProp(%this, %argument) { return 0; }"
          "function Lantern::fireGun(%this, %prop) { $log = $log @ \"fire(\" @ %prop.getClassName() @ \")\"; }"
          "function Actor::deleteStateProp(%db, %prop) { $log = $log @ \"delete\"; %prop.delete(); }"
          "function Actor::nonCombatOnHitProp(%db, %player) { $log = $log @ \"hit\"; }");
      Con::setVariable("log", "");
   }
   // Null when the mount is empty or holds something other than a prop instance.
   StatePropInstance* mounted(std::int32_t mountId) const
   {
      return dynamic_cast<StatePropInstance*>(mHero->findMountedStateProp(mountId));
   }
   // Raises the trigger and has the ghost process it at once, so the effect can be checked right
   // after the call without pumping the simulation.
   void trigger(const char* name, const char* first = nullptr)
   {
      fire(name, first);
      mGhost->processNamedTriggers();
   }
};

TEST_F(PlayerProps, TriggersMountSetAndUnmountARealProp)
{
   trigger("mountStateProp", "Lantern");
   StatePropInstance* lantern = mounted(1);
   ASSERT_NE(lantern, nullptr) << "mounted at the trigger's mount index";
   EXPECT_EQ(log(), "create");
   // The argument is an index into the data block's states: 1 picks LanternOpen, whose name is
   // open. The prop was created as dark, so a change is visible.
   trigger("setStatePropState", "1");
   EXPECT_STREQ(lantern->getStateName(), "open");

   // Clears itself when its object is deleted, unlike the raw lantern pointer, which must not be
   // used after the unmount.
   SimObjectPtr<SimObject> watch(lantern);
   // Here the argument is a mount index, the one at which the prop was found above.
   trigger("unmountStateProp", "1");
   EXPECT_EQ(mounted(1), nullptr);
   EXPECT_EQ(log(), "createdelete");
   EXPECT_FALSE(watch) << "the data block's deleteStateProp got the prop";

   // Nothing mounted, and a prop whose createStateProp answers no instance.
   lines();
   trigger("unmountStateProp", "1");
   trigger("setStatePropState", "1");
   trigger("mountStateProp", "Empty");
   // One message for each trigger, in the order they were raised. Each failure is reported and
   // otherwise does nothing.
   EXPECT_EQ(lines(), (std::vector<std::string>{"No prop found for unmountStateProp animation trigger for ",
                                                "No prop found for setStatePropState animation trigger for ",
                                                "No prop found for mountStateProp animation trigger for "}));
   EXPECT_EQ(mounted(0), nullptr);
}

TEST_F(PlayerProps, AWeaponMountsItsPropsAndAGunFiresThemOnAHit)
{
   // Neither weapon names its mounts, so the defaults apply: the rifle's props go to 0 and 1, and
   // the club's single one to 0. The club also lacks isGun, which is the difference the second hit
   // depends on.
   run("new ScriptObject(Rifle) { kind = \"Weapon\"; propName = \"Lantern\"; secondPropName = \"Lantern\";"
       "   persistent = 1; isGun = 1; };"
       "new ScriptObject(Club) { kind = \"Weapon\"; propName = \"Lantern\"; };"
       "Hero.setWeapon(Rifle);");
   // Held by watching pointers because the weapon change below deletes both props.
   SimObjectPtr<StatePropInstance> first(mounted(0));
   SimObjectPtr<StatePropInstance> second(mounted(1));
   ASSERT_TRUE(first && second);
   EXPECT_NE(first.get(), second.get());
   EXPECT_STREQ(mHero->mPersistentPropName, "Lantern") << "a persistent weapon keeps its second prop's name";

   // Mounting the props has logged their creation, which would otherwise stand in front of the
   // hit.
   Con::setVariable("log", "");
   trigger("hit");
   // The data block's hit callback runs first, then fireGun for each prop.
   EXPECT_EQ(log(), "hitfire(StatePropInstance)fire(StatePropInstance)") << "each prop of mounts 0 and 1 once";

   run("Hero.setWeapon(Club);");
   EXPECT_FALSE(first) << "the old weapon's props are deleted";
   EXPECT_FALSE(second);
   // The same mount is filled again at once, now by the club's own prop.
   ASSERT_NE(mounted(0), nullptr);
   Con::setVariable("log", "");
   trigger("hit");
   EXPECT_EQ(log(), "hit") << "a club is no gun";
}

TEST_F(PlayerProps, ASprayFollowsTheNodeOfAMountedProp)
{
   run("datablock NewParticleEmitterDataBlock(Spark) {};");
   MatrixF at;
   // Away from the origin, so a spray left at the world's origin could not pass the position
   // check. The hero and its ghost are moved alike, as the spray is on the ghost and the prop is
   // mounted on the hero.
   at.setPosition(Point3F(3, 4, 0));
   mHero->setWorldTransform(at);
   mGhost->setWorldTransform(at);
   trigger("mountStateProp", "Lantern");
   // The prop is made on the server side; the node lookup needs its client object, which takes
   // some rounds to appear.
   pump(4);
   StatePropInstance* lantern = mounted(1);
   ASSERT_NE(lantern, nullptr);
   ASSERT_NE(lantern->getClientObject(), nullptr) << "the prop has its client object";

   lines();
   // The last argument names the mount whose prop carries the node. The answer is a spray slot, or
   // -1 on failure, and comes back as text.
   const std::int32_t slot = std::atoi(eval("return Hero.doGenericSprayEmitter(Spark, \"mount0\", false, 1);").c_str());
   ASSERT_GE(slot, 0);
   EXPECT_EQ(mGhost->getSpray(slot).mountId, 1);
   const Point3F sprayAt = mGhost->getSprayTransform(slot).getPosition();
   const Point3F propAt = lantern->getClientObject()->getRenderTransform().getPosition();
   // The offset can be added as it stands because nothing here is rotated.
   EXPECT_TRUE(sprayAt.equal(propAt + Point3F(1, 0, 0), 1e-4f)) << "the crate's mount0 lies 1 along x";

   struct Case {
      const char* call;
      const char* line;
   };
   const Case cases[] = {
       {"Hero.doGenericSprayEmitter(Spark, \"nope\", false, 1);", "Could not find node nope for generic spray emitter"},
       {"Hero.doGenericSprayEmitter(Spark, \"mount0\", false, 2);", "Could not find state prop for mount ID 2"},
   };
   for (const Case& c : cases) {
      // Empties the captured console lines, so the message found below must come from this call.
      lines();
      EXPECT_EQ(eval(std::string("return ") + c.call), "-1") << c.call;
      EXPECT_TRUE(printed(c.line)) << c.line;
   }
}

TEST_F(PlayerProps, WeaponTrailsRunOnTheImageOfTheirSlot)
{
   // Ties trail slot 0 to image slot 0, with the trail drawn between two named nodes.
   run("datablock ShapeBaseImageData(Blade) { shapeFile = \"art/test/crate.dts\"; stateName[0] = \"Held\"; };"
       "Actor.weaponMotionMountNumber[0] = 0; Actor.weaponMotionNode0[0] = \"root\";"
       "Actor.weaponMotionNode1[0] = \"eye\"; Actor.weaponMotionLifetime[0] = 0.5;");
   trigger("startWeaponTrail", "0"); // no image yet: nothing
   run("Hero.mountImage(Blade, 0);");
   pump(4);
   const MountedImage* image = mGhost->getImageSlot(0);
   ASSERT_TRUE(image && image->shapeInstance);
   // Belongs to the mounted image, so the pointer and the lambda that captures it hold only while
   // the blade stays mounted.
   TSShapeInstance* blade = image->shapeInstance->getTSInstance();
   // Counts the trail places in use, so the checks do not depend on which place a trail was given.
   const auto trails = [blade] {
      int n = 0;
      for (std::int32_t i = 0; i < TSShapeInstance::kMaxMotionTrails; ++i)
         n += blade->getMotionTrail(i) ? 1 : 0;
      return n;
   };
   EXPECT_EQ(trails(), 0);
   trigger("startWeaponTrail", "0");
   trigger("startWeaponTrail", "0");
   EXPECT_EQ(trails(), 1) << "a running trail is not started twice";
   trigger("endWeaponTrail", "0");
   EXPECT_EQ(trails(), 0);

   // Starts one again after the regular end, so the next check has a trail to lose.
   trigger("startWeaponTrail", "0");
   ASSERT_EQ(trails(), 1);
   run("Hero.setTalkState();");
   EXPECT_EQ(trails(), 0) << "an action change removes every trail";
}

} // namespace
