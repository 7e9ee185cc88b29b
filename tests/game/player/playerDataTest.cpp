// The character data blocks: fields and defaults, preload, the action table, the wire format
// and the blood picks; CrapPlayerData as a PlayerData of its own class name.
#include "charFixture.h"

#include "game/particles/particleEmitter.h"
#include "game/player/playerData.h"
#include "net/bitStream.h"
#include "sceneGraph/decalData.h"

#include <cmath>
#include <set>

using namespace ShapeBaseFixtures;
using namespace CharFixtures;

namespace {

// Fixture for the character data blocks. It installs the walker shape before any test names its
// path, so data blocks that use it find their sequences at preload. The tests declare blocks in
// script, fetch them by name and check the C++ fields, the console's view of them or the bytes
// they pack to.
class PlayerDataTest : public ShapeBaseTest {
protected:
   void SetUp() override
   {
      ShapeBaseTest::SetUp();
      installShape(kWalkerPath, kWalkerShape);
   }
   // The pointer starts as null, so a lookup that finds nothing reads as null to the caller. The
   // template argument picks the expected class, with PlayerData as the default.
   template <class T = PlayerData> static T* find(const char* name)
   {
      T* object = nullptr;
      Sim::findObject(name, object);
      return object;
   }
   static std::vector<std::uint8_t> packed(PlayerData* data)
   {
      // The buffer starts zeroed and is cut down to the bytes actually used, so two packings can
      // be compared as vectors.
      std::vector<std::uint8_t> buffer(16384);
      BitStream out(buffer.data(), buffer.size());
      data->packData(&out);
      // Rounds the bit position up to whole bytes: 13 bits give 20 / 8 = 2 bytes, and 16 bits give
      // exactly 2.
      buffer.resize((out.getBitPosition() + 7) / 8);
      return buffer;
   }
};

TEST_F(PlayerDataTest, DefaultsReadBackThroughTheConsole)
{
   run("datablock PlayerData(Defaults) {};");
   ASSERT_NE(find("Defaults"), nullptr);
   struct Case {
      const char* field;
      const char* value;
   };
   // Values are compared as the console's text, so a true flag reads "1" and a colour reads as its
   // components. Entries beyond the first element check that the defaults reach into the arrays
   // and not only their start.
   const Case cases[] = {
       {"shadowEnable", "1"},
       {"shadowCanMove", "1"},
       {"shadowCanAnimate", "1"},
       {"mass", "9"},
       {"renderFirstPerson", "1"},
       {"minLookAngle", "-1.4"},
       {"runForce", "360"},
       {"recoverDelay", "30"},
       {"minJumpSpeed", "500"},
       {"jumpDelay", "30"},
       {"boxHeadRightPercentage", "1"},
       {"boundingBox", "0 0 0"},
       {"groundImpactShakeAmp", "20 20 20"},
       {"bubbleOffset", "0 0 2.5"},
       {"bloodName", "BloodEmitter"},
       {"defaultHitJoint", "neck_JNT"},
       {"bloodGeyserName", "BloodEmitter3"},
       {"bloodPoolDecal", "BloodPoolData"},
       {"bloodColor[0]", "0.294 0.022 0.052 1"},
       {"bloodColor[5]", "0 0 0 0"},
       {"genericParticleAttackDirection", "0 0 1"},
       {"genericParticleAttackDirection5", "0 0 1"},
       {"genericParticleAttackUseNodeOrientation3", "1"},
       {"motionColor[2]", "255 255 255 255"},
       {"weaponMotionMountNumber[3]", "-1"},
       {"billboardScaleZ[1]", "1"},
       {"constantParticleDirection[0]", "0 0 1"},
       {"maxInitiativePercentAdded", "0.75"},
       {"stunEffectOffset", "0 0 1"},
       {"particleForce2D", "1"},
       {"particleForceAmount", "3"},
       {"particleForceRadius", "3"},
       {"combatSound0", ""},
   };
   for (const Case& c : cases)
      EXPECT_EQ(eval(std::string("return Defaults.") + c.field + ";"), c.value) << c.field;
   EXPECT_STREQ(find("Defaults")->footstepEvent, "korub_ep2/permanent/Global/footfall_flesh");
}

TEST_F(PlayerDataTest, SoundFieldsFollowTheirNamePattern)
{
   run("datablock PlayerData(Loud) { combatSound0 = \"a\"; combatSound24_level3 = \"b\"; interruptibleSound7_level2 = "
       "\"c\";"
       " combatHitSound3 = \"d\"; combatBlockSound0_level3 = \"e\"; };");
   PlayerData* loud = find("Loud");
   ASSERT_NE(loud, nullptr);
   // The getters take the slot, counted from 0, and the level, counted from 1. Level 1 is the
   // plain field name, while levels 2 and 3 carry a suffix.
   EXPECT_STREQ(loud->getCombatSound(0, 1), "a");
   EXPECT_STREQ(loud->getCombatSound(24, 3), "b");
   EXPECT_STREQ(loud->getInterruptibleSound(7, 2), "c");
   EXPECT_STREQ(loud->getCombatHitSound(3, 1), "d");
   EXPECT_STREQ(loud->getCombatBlockSound(0, 3), "e");
   // Slot 25 is one past the last slot and level 4 one past the last level. Both give null and do
   // not run on into a neighbouring entry.
   EXPECT_EQ(loud->getCombatSound(25, 1), nullptr);
   EXPECT_EQ(loud->getCombatSound(0, 4), nullptr);

   const auto has = [&](const char* name) { return loud->findField(StringTable::insert(name)) != nullptr; };
   for (const char* name :
        {"combatSound0", "combatSound24", "combatSound0_level2", "combatSound24_level3", "interruptibleSound12_level3",
         "combatHitSound0", "combatHitSound3_level2", "combatBlockSound3_level3"})
      EXPECT_TRUE(has(name)) << name;
   // The names just outside the pattern. "_level1" is among them because the first level exists
   // only under its plain name.
   for (const char* name : {"combatSound25", "combatSound0_level1", "combatSound0_level4", "combatHitSound4",
                            "combatBlockSound4_level2", "interruptibleSound25_level2"})
      EXPECT_FALSE(has(name)) << name;

   // 174 sound fields, registered last: per slot the plain pair, then the level 2 and 3 pairs.
   const auto& fields = loud->getFieldList();
   std::vector<std::string> names;
   // Group markers sit in the same list as the fields and would shift the positions checked below.
   for (const auto& field : fields)
      if (!field.isGroupStart() && !field.isGroupEnd())
         names.push_back(field.name);
   // Taking the tail steps back 174 entries from the end, which is valid only if there are that
   // many. The number is 25 slots * 2 kinds * 3 levels = 150, plus 4 slots * 2 kinds * 3 levels =
   // 24.
   ASSERT_GE(names.size(), 174u);
   const std::vector<std::string> tail(names.end() - 174, names.end());
   EXPECT_EQ(tail[0], "combatSound0");
   EXPECT_EQ(tail[1], "interruptibleSound0");
   EXPECT_EQ(tail[2], "combatSound0_level2");
   EXPECT_EQ(tail[5], "interruptibleSound0_level3");
   EXPECT_EQ(tail[6], "combatSound1");
   // Each of the 25 slots before it takes 6 names, so the hit sounds begin at 25 * 6 = 150.
   EXPECT_EQ(tail[150], "combatHitSound0");
   EXPECT_EQ(tail[173], "combatBlockSound3_level3");
   // The name just before the tail, which shows that the sound fields start exactly there.
   EXPECT_EQ(names[names.size() - 175], "particleForceRadius");
}

TEST_F(PlayerDataTest, PreloadClampsAndDerives)
{
   struct Case {
      const char* fields;
      const char* check;
      float expected;
      const char* line; // printed once, or null for none
   };
   // The delays stop at 127 and print a line only when they were above it. A maximum jump speed
   // not above the minimum becomes the minimum plus 0.1, so 10 and 10 give 10.1. The pickup radius
   // is held between the larger horizontal box side and twice that: with 0.6, a radius of 2
   // becomes 1.2, 0 becomes 0.6 and 1 stays. The minimum jump energy is raised to the drain of one
   // jump.
   const Case cases[] = {
       {"jumpDelay = 200;", "jumpDelay", 127, "PlayerData:: Jump delay exceeds range (0-127)"},
       {"recoverDelay = 128;", "recoverDelay", 127, "PlayerData:: Recover delay exceeds range (0-127)"},
       {"jumpDelay = 127;", "jumpDelay", 127, nullptr},
       {"minJumpSpeed = 10; maxJumpSpeed = 10;", "maxJumpSpeed", 10.1f, nullptr},
       {"minJumpSpeed = 11; maxJumpSpeed = 10;", "maxJumpSpeed", 11.1f, nullptr},
       {"boundingBox = \"0.4 0.6 2\"; pickupRadius = 2;", "pickupRadius", 1.2f, nullptr},
       {"boundingBox = \"0.4 0.6 2\"; pickupRadius = 0;", "pickupRadius", 0.6f, nullptr},
       {"boundingBox = \"0.4 0.6 2\"; pickupRadius = 1;", "pickupRadius", 1.0f, nullptr},
       {"jumpEnergyDrain = 5; minJumpEnergy = 2;", "minJumpEnergy", 5, nullptr},
   };
   int n = 0;
   for (const Case& c : cases) {
      // Each case gets a numbered name, so the blocks do not replace one another and Clamp7 can
      // still be looked up after the loop.
      const std::string name = "Clamp" + std::to_string(n++);
      lines();
      run("datablock PlayerData(" + name + ") { " + c.fields + " };");
      ASSERT_NE(find(name.c_str()), nullptr) << c.fields;
      // Other output may come up while a block is created, so only lines with the clamp messages'
      // prefix are compared. An empty list then means that no clamp message was printed.
      std::vector<std::string> clampLines;
      for (const std::string& line : lines())
         if (line.find("PlayerData::") != std::string::npos)
            clampLines.push_back(line);
      EXPECT_EQ(clampLines, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{}) << c.fields;
      EXPECT_NEAR(std::stof(eval("return " + name + "." + c.check + ";")), c.expected, 1e-5f) << c.fields;
   }
   PlayerData* last = find("Clamp7");
   EXPECT_EQ(last->pickupMargin, 0) << "1 - 0.6 truncated";
   // The surface angles are stored as cosines. This block sets neither angle, so the expected
   // values come from the defaults of 80 and 78 degrees.
   EXPECT_NEAR(last->runSurfaceCos, std::cos(80.0f * 3.14159265f / 180.0f), 1e-6f);
   EXPECT_NEAR(last->jumpSurfaceCos, std::cos(78.0f * 3.14159265f / 180.0f), 1e-6f);
}

TEST_F(PlayerDataTest, ActionsTakeTheirSpeedsFromTheGroundMotion)
{
   run(std::string("datablock PlayerData(Walker) { shapeFile = \"") + kWalkerPath +
       "\"; };"
       "datablock PlayerData(Shapeless) {};");
   PlayerData* walker = find("Walker");
   ASSERT_NE(walker, nullptr);
   ASSERT_NE(walker->getShape(), nullptr);
   EXPECT_EQ(walker->actionCount, PlayerData::kActionCount);
   struct Case {
      int index;
      const char* name;
      bool found;
      Point3F direction;
      float speed;
      bool velocityScale;
      bool death;
   };
   // The index is the action's fixed place in the table. A name the shape lacks keeps its place
   // with sequence -1, so later actions do not move up. A missing run3 keeps its direction but has
   // speed 0, whereas run2 is present without motion and gets speed 1 with scaling off.
   const Case cases[] = {
       {13, "run", true, {0, 1, 0}, 3.0f, true, false},   // 3 units in its one second
       {14, "run2", true, {0, 1, 0}, 1.0f, false, false}, // no motion: forward at speed 1, unscaled
       {15, "run3", false, {0, 1, 0}, 0.0f, true, false}, // missing
       {0, "root", true, {0, 0, 0}, 0.0f, true, false},   // no motion, no starting direction
       {52, "death", true, {0, 0, 0}, 0.0f, true, true},  // death ignores its ground motion
       {56, "manualAnim3", false, {0, 0, 0}, 0.0f, true, false},
   };
   for (const Case& c : cases) {
      const PlayerAction& action = walker->actionList[std::size_t(c.index)];
      EXPECT_STREQ(action.name, c.name);
      EXPECT_EQ(action.sequence >= 0, c.found) << c.name;
      EXPECT_NEAR((action.direction - c.direction).len(), 0.0f, 1e-4f) << c.name;
      EXPECT_NEAR(action.speed, c.speed, 1e-4f) << c.name;
      EXPECT_EQ(action.velocityScale, c.velocityScale) << c.name;
      EXPECT_EQ(action.death, c.death) << c.name;
   }
   // Sequences and nodes outside the action table are looked up by name as well, with -1 standing
   // for one the shape does not have.
   EXPECT_EQ(walker->recoilSequences[0], walker->getShape()->findSequence("light_recoil"));
   EXPECT_EQ(walker->recoilSequences[2], -1);
   EXPECT_EQ(walker->spineNodes[0], -1);

   PlayerData* shapeless = find("Shapeless");
   ASSERT_NE(shapeless, nullptr);
   // Without a shape the table is still filled to its full length, so code that indexes it by
   // action finds an entry, though no entry has a sequence.
   for (const PlayerAction& action : shapeless->actionList)
      EXPECT_EQ(action.sequence, -1) << action.name;
   EXPECT_EQ(shapeless->actionCount, PlayerData::kActionCount);
}

TEST_F(PlayerDataTest, BothClassesRoundTripTheWireFormatByteForByte)
{
   // Created first, because the fields below refer to Splat and Dust by name.
   run("datablock DecalData(Splat) { textureName = \"splat\"; };"
       "datablock NewParticleEmitterDataBlock(Dust) {};");
   // The values differ from the defaults and reach into later array elements, down to the last
   // combat and block sounds. A field written and read in a different order would shift what
   // follows it and show up in the comparison.
   const std::string fields =
       "shapeFile = \"" + std::string(kWalkerPath) +
       "\"; renderFirstPerson = false; runForce = 12.5; noPhysics = true;"
       " recoverDelay = 40; jumpDelay = 99; boundingBox = \"0.5 0.7 1.9\"; decalData = Splat; dustEmitter = Dust;"
       " bubbleOffset = \"1.25 -2 3\"; gameStateFieldName = \"hero\"; weaponName[12] = \"axe\";"
       " bloodColor[1] = \"0.5 0.25 1 1\"; bloodDecalData[2] = Splat; hairPivot = \"head\"; rightFacePart[7] = \"ear\";"
       " genericParticleAttackEffect4 = \"zap\"; genericParticleAttackOrientToTarget5 = true;"
       " motionColor[3] = \"1 2 3 4\"; weaponMotionMountNumber[1] = 2; colorAdjustments[7] = \"tan\";"
       " genericItemTypes4 = \"rags\"; attackSound = \"swing\"; initiativeTime = 7; billboardClampAll[2] = true;"
       " billboardColor[0] = \"9 8 7 6\"; billboardTextureName[1] = \"nothere\";"
       " constantParticleNodeOffset[3] = \"0.5 0 0\"; combatSound24_level3 = \"last\";"
       " combatBlockSound3_level3 = \"very last\"; pickupRadius = 5; unstunnable = true; particleForceActive = true;";
   run("datablock PlayerData(Sent) { " + fields + " };");
   run("datablock CrapPlayerData(SentHero) { " + fields + " };");
   for (const char* name : {"Sent", "SentHero"}) {
      PlayerData* sent = find(name);
      ASSERT_NE(sent, nullptr) << name;
      const std::vector<std::uint8_t> bytes = packed(sent);

      // Creates a bare object from the class name, the way a receiver would, so the copy has only
      // its constructor's values before it is unpacked.
      auto* copy = static_cast<PlayerData*>(AbstractClassRep::createByName(sent->getClassName()));
      ASSERT_NE(copy, nullptr);
      std::vector<std::uint8_t> buffer = bytes;
      // Adds eight zero bytes so the reader has room beyond the last packed bit. The untouched
      // original stays in bytes for the comparison.
      buffer.resize(buffer.size() + 8);
      BitStream in(buffer.data(), buffer.size());
      copy->unpackData(&in);
      // Packing the copy again must give the same bytes, which holds even for values that were
      // rounded the first time. It cannot reveal a field that is never sent, so some fields are
      // checked one by one below.
      EXPECT_EQ(packed(copy), bytes) << name;

      // What the client side sees, and what stays on the server.
      EXPECT_FALSE(copy->renderFirstPerson);
      EXPECT_EQ(copy->jumpDelay, 99);
      EXPECT_NEAR(copy->bubbleOffset.x, 1.25f, 0.01f);
      EXPECT_STREQ(copy->weaponName[12], "axe");
      // Colour components travel as 8 bits: 0.25 * 255 = 63.75 is rounded to 64, so 64 / 255 is
      // what arrives.
      EXPECT_NEAR(copy->bloodColor[1].green, 64.0f / 255.0f, 1e-6f);
      // The numbered field names count from 1 here, so genericParticleAttackEffect4 is element 3.
      EXPECT_STREQ(copy->genericParticleAttackEffect[3], "zap");
      // Slots and levels share one flat array, and the last level of the last slot is its last
      // element: 4 * 3 - 1 = 11.
      EXPECT_STREQ(copy->combatBlockSound[PlayerData::kHitSoundSlots * PlayerData::kSoundLevels - 1], "very last");
      // The sender set 5, but pickup radius, unstunnable and the particle force are not packed, so
      // the copy still has its constructor's values.
      EXPECT_EQ(copy->pickupRadius, 0.0f);
      EXPECT_FALSE(copy->unstunnable);
      EXPECT_FALSE(copy->particleForce.active);

      // The client resolves the ids at preload.
      char error[256] = "";
      lines();
      // A missing billboard texture only prints a line. Preload still succeeds, which is why the
      // message is checked separately.
      EXPECT_TRUE(copy->preload(false, error)) << error;
      EXPECT_EQ(copy->decalData, find<DecalData>("Splat"));
      EXPECT_EQ(copy->dustEmitter, find<NewParticleEmitterDataBlock>("Dust"));
      EXPECT_EQ(copy->bloodDecalData[2], find<DecalData>("Splat"));
      EXPECT_TRUE(printed("Missing player billboard texture: nothere"));
      // The copy was never registered under a name or put into a group here, so the test frees it
      // itself.
      delete copy;
   }
}

TEST_F(PlayerDataTest, AReceivedIdOfTheWrongClassIsDroppedWithItsLine)
{
   run("datablock PlayerData(Odd) {};");
   PlayerData* odd = find("Odd");
   ASSERT_NE(odd, nullptr);
   // The decal slot names a data block that is no decal: the PlayerData itself.
   odd->decalData = reinterpret_cast<DecalData*>(odd);
   std::vector<std::uint8_t> bytes = packed(odd);
   // Cleared as soon as the bytes are made, so nothing later follows the mistyped pointer. The
   // copy works only from the id in the packet.
   odd->decalData = nullptr;
   bytes.resize(bytes.size() + 8);
   PlayerData copy;
   BitStream in(bytes.data(), bytes.size());
   copy.unpackData(&in);
   char error[256] = "";
   lines();
   // A bad id is not an error for the whole block: preload returns true, prints the id in
   // hexadecimal and leaves the decal empty.
   EXPECT_TRUE(copy.preload(false, error));
   char expected[128];
   std::snprintf(expected, sizeof expected, "PlayerData::preload - Invalid packet, bad datablockId(decalData): 0x%x",
                 odd->getId());
   EXPECT_TRUE(printed(expected)) << expected;
   EXPECT_EQ(copy.decalData, nullptr);
}

TEST_F(PlayerDataTest, BloodPicksUseOnlyTheLeadingUsableEntries)
{
   run("datablock DecalData(SplatA) { textureName = \"a\"; }; datablock DecalData(SplatB) { textureName = \"b\"; };"
       "datablock PlayerData(Bleeder) { bloodColor[0] = \"1 0 0 1\"; bloodColor[1] = \"0 1 0 1\";"
       " bloodColor[2] = \"0 0 1 0\"; bloodColor[3] = \"1 1 1 1\"; bloodDecalData[0] = SplatA;"
       " bloodDecalData[1] = SplatB; bloodDecalData[3] = SplatA; };"
       "datablock PlayerData(Dry) { bloodColor[0] = \"0.5 0 0 0\"; };");
   PlayerData* bleeder = find("Bleeder");
   ASSERT_NE(bleeder, nullptr);
   // Counting stops at the first colour with alpha 0. Entry 2 ends the run, so entry 3 does not
   // count although its own alpha is 1.
   EXPECT_EQ(bleeder->countBloodColors(), 2);
   std::set<float> reds;
   std::set<DecalData*> decals;
   // Enough draws that both usable entries turn up; with even odds, missing one of them in 400
   // tries is practically impossible.
   for (int i = 0; i < 400; ++i) {
      const ColorF colour = bleeder->pickBloodColor();
      // Entries 2 and 3 both have blue at 1 and the first two have it at 0, so this one component
      // tells whether a pick went too far.
      EXPECT_EQ(colour.blue, 0.0f) << "entries 2 and beyond are never picked";
      reds.insert(colour.red);
      decals.insert(bleeder->pickBloodDecal());
   }
   EXPECT_EQ(reds, (std::set<float>{0.0f, 1.0f}));
   // The empty decal entry 2 ends the usable run in the same way, and the set shows that a null
   // decal is never picked.
   EXPECT_EQ(decals, (std::set<DecalData*>{find<DecalData>("SplatA"), find<DecalData>("SplatB")}));
   // Reading by index ignores the rule for usable entries, so the colour behind the gap can still
   // be reached.
   EXPECT_EQ(bleeder->getBloodColor(3).red, 1.0f);
   EXPECT_EQ(bleeder->getBloodColor(99).alpha, 0.0f) << "clamped to the last entry";

   PlayerData* dry = find("Dry");
   // The only colour set has alpha 0, so none is usable. Picking then falls back to entry 0 for
   // the colour but gives null for the decal, and callers must expect that null.
   EXPECT_EQ(dry->countBloodColors(), 0);
   EXPECT_EQ(dry->pickBloodColor().red, 0.5f) << "entry 0 when none is usable";
   EXPECT_EQ(dry->pickBloodDecal(), nullptr);
}

TEST_F(PlayerDataTest, BloodSplatterDataIsTheFirstDecalWhenItExists)
{
   // The order of the three declarations is the point. The default decal is looked up when a block
   // is created, so Before keeps its null even after the decal exists.
   run("datablock PlayerData(Before) {};"
       "datablock DecalData(BloodSplatterData) { textureName = \"splat\"; };"
       "datablock PlayerData(After) {};");
   EXPECT_EQ(find("Before")->bloodDecalData[0], nullptr);
   EXPECT_EQ(find("After")->bloodDecalData[0], find<DecalData>("BloodSplatterData"));
}

TEST_F(PlayerDataTest, CrapPlayerDataIsAPlayerDataWithMethodsOfItsOwn)
{
   run("datablock CrapPlayerData(Hero) { jumpDelay = 300; runForce = 5; combatSound3_level2 = \"yell\"; };"
       "datablock PlayerData(Guard) {};"
       "function PlayerData::describe(%this) { return \"player\"; }"
       "function PlayerData::onAttackComplete(%this, %obj) { return \"base\"; }"
       "function CrapPlayerData::describe(%this) { return \"hero\"; }");
   PlayerData* hero = find("Hero");
   ASSERT_NE(hero, nullptr);
   // The lookup used the base type, so the cast confirms that the object really is of the derived
   // class.
   EXPECT_NE(dynamic_cast<CrapPlayerData*>(hero), nullptr);
   EXPECT_STREQ(hero->getClassName(), "CrapPlayerData");
   EXPECT_EQ(hero->jumpDelay, 127) << "preloaded like a PlayerData";
   EXPECT_EQ(hero->runForce, 5.0f);
   EXPECT_STREQ(hero->getCombatSound(3, 2), "yell");
   // Equal list sizes show that the derived class registers no fields beyond those of PlayerData.
   EXPECT_EQ(hero->getFieldList().size(), find("Guard")->getFieldList().size());
   EXPECT_EQ(eval("return Hero.describe();"), "hero");
   EXPECT_EQ(eval("return Guard.describe();"), "player");
   // Script methods are looked up in the object's own class first and then in PlayerData. The
   // derived class defines describe but not this callback, so the base version answers.
   EXPECT_EQ(eval("return Hero.onAttackComplete(1);"), "base");
}

} // namespace
