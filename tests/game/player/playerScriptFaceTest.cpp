// The character's whole script face: the Player namespace holds exactly its methods with their
// argument bounds and result kinds, a call outside the bounds is refused, and the methods whose
// effects are settled by the face itself.
#include "playerFixture.h"
#include "support/consoleCapture.h"

#include "console/consoleNamespace.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace PlayerFixtures;

namespace {

using Kind = Namespace::Entry::Type;
// These aliases keep the rows of the tables narrow. None stands for a call without a result, not
// for a missing entry.
constexpr Kind None = Kind::VoidFunction;
constexpr Kind Bool = Kind::BoolFunction;
constexpr Kind Int = Kind::IntFunction;
constexpr Kind Float = Kind::FloatFunction;
constexpr Kind Text = Kind::StringFunction;

// One expected registration. The first test compares kind, minArgs and maxArgs with the mType,
// mMinArgs and mMaxArgs of the console entry of that name.
struct Bounds {
   const char* name;
   Kind kind;
   // A method with one required argument has 3 here: its own name, the object and the argument.
   // setDestination with 3 and 4 thus takes one required and one optional argument.
   int minArgs;
   // The bound is inclusive: with a maximum of 4, a call that counts 4 passes and one that counts
   // 5 is refused.
   int maxArgs;
};

// Counts include the method name and the object; 0 and 0 leave a call unchecked.
const Bounds kMethods[] = {
       {"stop", None, 2, 2},
       {"setMoveDestination", None, 3, 5},
       {"setDestination", Bool, 3, 4},
       {"getMoveDestination", Text, 2, 2},
       {"setSpeed", None, 3, 3},
       {"getETA", Float, 2, 2},
       {"setDestinationYaw", None, 3, 3},
       {"setDestinationFacing", None, 3, 3},
       {"faceTarget", None, 3, 3},
       {"getFacing", Text, 2, 2},
       {"getBasisVector", Text, 3, 3},
       {"setTransform", None, 3, 3},
       {"ignoreMovement", None, 3, 3},
       {"isPlayerMovementLocked", Bool, 2, 2},
       {"persistentStopOnContact", None, 2, 2},
       {"setContactNotification", None, 2, 2},
       {"enableGravityOnPlayer", None, 3, 3},
       {"clearPhysics", None, 2, 2},
       {"setFallResetPosition", None, 3, 3},
       {"getPlayerCapsuleFullHeight", Float, 2, 2},
       {"dumpOdeBodyPosition", None, 2, 2},
       {"dumpOdeGeomPosition", None, 2, 2},
       {"returnToReturnMarker", None, 2, 2},
       {"gotoRandomPedDestination", Bool, 3, 3},
       {"testForPartyProximity", Bool, 2, 2},
       {"setLeaderNavigation", None, 2, 2},
       {"setFollowerNavigation", None, 2, 2},
       {"setAsComrade", None, 2, 2},
       {"enableAIFollowMode", None, 2, 2},
       {"disableAIFollowMode", None, 2, 2},
       {"onCelltransition", None, 2, 2},
       {"getState", Text, 2, 2},
       {"isActuallyIdle", Bool, 2, 2},
       {"refreshAnimation", None, 2, 2},
       {"setIdleState", None, 2, 2},
       {"setAttackState", None, 2, 2},
       {"setPowerupState", None, 2, 2},
       {"setSpecialAttackState", None, 3, 3},
       {"setTeamUpAttackState", None, 3, 3},
       {"setVictoryState", None, 2, 2},
       {"setAnticipationState", None, 2, 2},
       {"setBlockState", None, 2, 2},
       {"setThrowState", None, 2, 2},
       {"setRecoverState", None, 2, 2},
       {"setHitState", None, 2, 2},
       {"setDeathState", None, 2, 3},
       {"setTalkState", None, 2, 2},
       {"setChangeableAnimState", None, 3, 5},
       {"getChangeableAnimIndex", Int, 2, 2},
       {"setIdleAnimationIndex", None, 3, 3},
       {"setCombatAnimationIndex", None, 3, 3},
       {"getCombatAnimationIndex", Int, 2, 2},
       {"setAttackAnimationIndex", None, 3, 3},
       {"setBlockAnimationIndex", None, 3, 3},
       {"setRunAnimationIndex", None, 3, 3},
       {"setActionThread", Bool, 3, 5},
       {"setClientActionThread", Bool, 3, 6},
       {"setActionThreadFromEditor", None, 3, 3},
       {"getActionCount", Int, 2, 2},
       {"getActionName", Text, 3, 3},
       {"setLockdownNode", None, 3, 3},
       {"setCurrentMountPropName", None, 3, 3},
       {"setAltCurrentMountPropName", None, 3, 3},
       {"StartTriggerSpew", None, 2, 2},
       {"setIsSummon", None, 3, 3},
       {"killedEnemyWithPerfectSpecialAttack", None, 2, 2},
       {"setAsPC", None, 2, 2},
       {"isPC", Bool, 2, 2},
       {"inParty", Bool, 2, 2},
       {"isEnemy", Bool, 2, 2},
       {"setBram", None, 3, 3},
       {"setOrrin", None, 3, 3},
       {"isBram", Bool, 2, 2},
       {"isOrrin", Bool, 2, 2},
       {"setCurrentAttack", None, 3, 3},
       {"getNextAttackID", Int, 2, 2},
       {"pickNextAttack", None, 2, 3},
       {"getAttackByIndex", Int, 3, 3},
       {"setOpponent", None, 3, 3},
       {"getOpponent", Int, 2, 2},
       {"onEndCombat", None, 2, 2},
       {"setFavouredTarget", None, 3, 3},
       {"getAITargetSelection", Int, 3, 3},
       {"setEncounter", None, 3, 3},
       {"getEncounter", Int, 2, 2},
       {"setReturnMarker", None, 3, 3},
       {"getReturnMarker", Int, 2, 2},
       {"getDistractionCount", Int, 2, 2},
       {"setDistractionCount", None, 3, 3},
       {"decrementDistractionCount", None, 2, 2},
       {"setWeapon", None, 3, 3},
       {"unmountWeapon", None, 3, 3},
       {"setWeaponByUpgradeNumber", None, 3, 3},
       {"getWeaponPowerRating", Float, 2, 2},
       {"getCurrentWeaponDamageBonus", Int, 2, 2},
       {"setPersistentPropName", None, 3, 3},
       {"throwItem", None, 4, 5},
       {"setBlockingStateOff", None, 2, 2},
       {"setBlockingStatePartial", None, 2, 2},
       {"setBlockingStateOn", None, 2, 2},
       {"setCannotAttack", None, 2, 3},
       {"getCannotAttack", Bool, 0, 0},
       {"setIsBlockedFromAttack", None, 3, 3},
       {"incrementHitCounter", Bool, 2, 2},
       {"resetHitCounter", None, 2, 2},
       {"getHitCounterMultiplier", Float, 2, 2},
       {"getHitCounter", Int, 2, 2},
       {"loadHitCounter", None, 3, 3},
       {"fillAttackInitiative", None, 2, 2},
       {"fillCriticalInitiative", None, 2, 2},
       {"doAttackMove", None, 6, 7},
       {"doPositionedAttackMove", None, 6, 6},
       {"getBasicAttackPosition", Text, 4, 5},
       {"finishMeleeAttack", None, 3, 3},
       {"resetCombatMovement", None, 2, 2},
       {"doCameraShake", None, 3, 3},
       {"doBasicHitEffect", None, 3, 4},
       {"doGoryHitEffect", None, 3, 3},
       {"doBloodGeyser", None, 2, 2},
       {"doGibs", None, 2, 2},
       {"doBloodSprayAt", None, 5, 5},
       {"doGenericSprayEmitter", Int, 4, 6},
       {"doDirectionalGenericSprayEmitter", Int, 5, 6},
       {"doGenericSprayEmitterNoOrient", Int, 4, 5},
       {"stopGenericSprayEmitter", None, 3, 3},
       {"setSprayEmissionWhenHidden", None, 4, 4},
       {"dropDecalUnderPlayer", None, 3, 3},
       {"showZZZs", None, 2, 2},
       {"wakeUp", None, 2, 2},
       {"setStunned", None, 3, 3},
       {"isStunned", Bool, 2, 2},
       {"PlayHypnoEffect", Int, 4, 4},
       {"StopGenericParticleEffect", None, 3, 3},
       {"activeateParticleForce", None, 3, 3},
       {"markAsSelected", None, 4, 4},
       {"showSelectibleHighlight", None, 3, 3},
       {"markContextIconsEnabled", None, 3, 3},
       {"setHasSomethingToSay", None, 3, 3},
       {"setSpeechBubble", None, 3, 3},
       {"clearSpeechBubble", None, 2, 2},
       {"requestSpeak", None, 5, 5},
       {"clearSpeak", None, 2, 2},
       {"getNeckJointPosition", Text, 2, 2},
       {"getJointPositionByName", Text, 3, 3},
       {"randomCrap", None, 2, 2},
       {"setCrap", None, 4, 4},
       {"setNextCrapItemType", None, 3, 4},
       {"dumpCrap", None, 2, 2},
       {"getCrapItems", Text, 2, 2},
       {"getCurrentCrapItemType", Text, 3, 3},
       {"getCurrentCrapMouth", Text, 2, 2},
       {"getCurrentCrapNose", Text, 2, 2},
       {"getCurrentCrapEyes", Text, 2, 2},
       {"getCurrentCrapEyebrows", Text, 2, 2},
       {"getItemColorIRGB", Text, 4, 4},
       {"getItemTypeColorHue", Text, 5, 5},
       {"getItemTypeColorIRGB", Text, 5, 6},
       {"SyncCrapWithGameState", None, 2, 2},
       {"getClientObject", Text, 2, 2},
};

// A global function's counts include its name only.
const Bounds kFunctions[] = {
    {"Player_resetLeftThumbstickInputs", None, 1, 1},
    {"toggleDestinationRendering", None, 0, 0},
    {"togglePlayerDebugStickRendering", None, 0, 0},
    {"toggleCombatProximityRendering", None, 0, 0},
};

// Each test gets a fresh Walker called Drover. Script text reaches it by that name, while mHero
// reaches the same object from C++, so a test can act through one side and check through the
// other.
class PlayerScriptFace : public PlayerTest {
protected:
   void SetUp() override
   {
      PlayerTest::SetUp();
      mHero = makePlayer("Walker", "Drover");
   }
   Player* mHero = nullptr;
};

// The comparison works in both directions. Each row that finds its entry removes it from the map,
// so a row without an entry is reported as missing and whatever is left at the end as extra. A new
// native method therefore needs a row in kMethods and a new total.
TEST_F(PlayerScriptFace, TheNamespaceHoldsExactlyItsMethodsWithTheirBounds)
{
   // The entries are read from the Player namespace itself. The ASSERT ends the test here, because
   // the next lines dereference the pointer.
   Namespace* player = Namespace::findExisting(StringTable::insert("Player"));
   ASSERT_NE(player, nullptr);
   std::vector<Namespace::Entry*> entries;
   player->getEntryList(entries);
   // The keys are std::string, so names are matched by their text and with case: a row spelled
   // "startTriggerSpew" would not find "StartTriggerSpew". The spelling in the table must be
   // exactly the registered one.
   std::map<std::string, const Namespace::Entry*> own;
   // The native methods of the class itself (other tests may define script ones).
   for (const Namespace::Entry* entry : entries)
      if (entry->mNamespace == player && entry->mType != Namespace::Entry::ScriptFunction)
         own[entry->mFunctionName] = entry;

   // Pins the size of the table as well. If a method and its row were removed together, the two
   // loops would still agree and only this line would fail.
   EXPECT_EQ(std::size(kMethods), 159u);
   for (const Bounds& method : kMethods) {
      // The iterator is kept for the erase below, so the entry is searched only once.
      const auto found = own.find(method.name);
      if (found == own.end()) {
         // A missing method is recorded without ending the test, and the continue keeps the end
         // iterator from being dereferenced. One run thus names all the missing methods.
         ADD_FAILURE() << "missing Player::" << method.name;
         continue;
      }
      EXPECT_EQ(found->second->mType, method.kind) << method.name;
      EXPECT_EQ(found->second->mMinArgs, method.minArgs) << method.name;
      EXPECT_EQ(found->second->mMaxArgs, method.maxArgs) << method.name;
      // Taking the entry out is what makes the leftover check work. It also means that a name
      // listed twice in the table is reported as missing at its second row.
      own.erase(found);
   }
   // Only entries that no row has claimed are still here, and each one fails the test by name.
   for (const auto& [name, entry] : own)
      ADD_FAILURE() << "extra Player::" << name;

   for (const Bounds& function : kFunctions) {
      // Global functions are looked up one by one and the global namespace is not checked for
      // extras, since it also holds functions that have nothing to do with the character.
      const Namespace::Entry* entry = Namespace::global()->lookupLocal(StringTable::insert(function.name));
      ASSERT_NE(entry, nullptr) << function.name;
      EXPECT_EQ(entry->mType, function.kind) << function.name;
      EXPECT_EQ(entry->mMinArgs, function.minArgs) << function.name;
      EXPECT_EQ(entry->mMaxArgs, function.maxArgs) << function.name;
   }
   // The shape base's methods apply through the class link.
   EXPECT_NE(player->lookup(StringTable::insert("setShapeName")), nullptr);
}

// A refused call gives an empty result, changes nothing and leaves a console message with the
// method's name. The second half shows the opposite for a method registered with 0 and 0.
TEST_F(PlayerScriptFace, ACallOutsideTheBoundsIsRefused)
{
   TestSupport::ConsoleCapture capture;
   // The call counts 2, the method name and the object, but the row asks for exactly 3.
   EXPECT_EQ(eval("return Drover.getBasisVector();"), "");
   // Four arguments make a count of 6, above the maximum of 4. A Bool method that ran would give
   // "0" or "1", so the empty text shows that it was not entered, and the check of isMoving below
   // confirms that no walk began.
   EXPECT_EQ(eval("return Drover.setDestination(\"0 5 0\", true, 1, 2);"), "");
   EXPECT_FALSE(mHero->isMoving());
   EXPECT_TRUE(capture.contains("getBasisVector"));
   EXPECT_TRUE(capture.contains("setDestination"));
   // Drops the two refusals, so that the last check sees only what the calls from here on print.
   capture.clear();
   // Unchecked: any count is taken.
   EXPECT_EQ(eval("return Drover.getCannotAttack(1, 2, 3, 4, 5);"), "0");
   // The optional argument is left out, which sets the flag: the same query gives "0" before this
   // call and "1" after it.
   run("Drover.setCannotAttack();");
   EXPECT_EQ(eval("return Drover.getCannotAttack();"), "1");
   EXPECT_FALSE(capture.contains("getCannotAttack"));
}

// Each script call is followed by a look at the state it should have changed, in C++ where there
// is an accessor or field for it and through another script method otherwise.
TEST_F(PlayerScriptFace, SpeedFacingsAndTheBodySwitches)
{
   // The destination is 5 units away, so at 10 units a second the walk takes 0.5 seconds.
   run("Drover.setSpeed(10); Drover.setDestination(\"0 5 0\");");
   EXPECT_EQ(eval("return Drover.getETA();"), "0.5");
   // Zero and negative speeds do not stop the walk but select the data block's speed: 5 units at 5
   // a second give 1. The walk begun above is still the one being measured, so the speed takes
   // effect without a new destination.
   for (const char* speed : {"0", "-3"}) {
      run(std::string("Drover.setSpeed(") + speed + ");");
      EXPECT_EQ(eval("return Drover.getETA();"), "1") << speed; // the data block's 5 a second
   }
   run("Drover.stop();");

   // A quarter turn points along +X, so a yaw of 0 lies along +Y and grows towards +X. The yaw is
   // a rounded number, hence the comparison by distance and not by equality.
   run("Drover.setDestinationYaw(1.5707963);");
   EXPECT_LT((mHero->getDestinationFacing() - Point3F(1, 0, 0)).len(), 1e-4f);
   run("Drover.setDestinationFacing(\"0 -1 0\");");
   EXPECT_LT((mHero->getDestinationFacing() - Point3F(0, -1, 0)).len(), 1e-4f);

   run("Drover.setFallResetPosition(\"1 2\");"); // missing numbers are 0
   EXPECT_EQ(mHero->mFallResetPosition, Point3F(1, 2, 0));
   run("Drover.persistentStopOnContact();");
   EXPECT_TRUE(mHero->mPersistentStopOnContact);
   run("Drover.markContextIconsEnabled(true);");
   EXPECT_TRUE(mHero->areContextIconsEnabled());

   // Gravity is switched off first so that clearPhysics has something to restore. The talk state
   // is set before that call for the same reason: it differs from the idle state, so a reset would
   // show in getState.
   run("Drover.enableGravityOnPlayer(false);");
   EXPECT_FALSE(mHero->isGravityEnabled());
   run("Drover.setTalkState(); Drover.clearPhysics();");
   EXPECT_TRUE(mHero->isGravityEnabled());
   EXPECT_EQ(eval("return Drover.getState();"), "Talk"); // the state is left as it is
}

// The two dump methods print three lines between them, one for the body and two for the geom,
// which also reports the body it belongs to.
TEST_F(PlayerScriptFace, BodyDumps)
{
   // Without a body the dumps print nothing, so the checks of the lines below would fail for the
   // wrong reason.
   ASSERT_NE(mHero->getBody(), nullptr);
   TestSupport::ConsoleCapture capture;
   run("Drover.dumpOdeBodyPosition(); Drover.dumpOdeGeomPosition();");
   const std::vector<std::string> lines = capture.texts();
   // An ASSERT, since the next lines index the vector and must not run when it is shorter.
   ASSERT_EQ(lines.size(), 3u);
   // rfind with position 0 can match only at the start, so this asks whether the line begins with
   // the label. The coordinates after it are left open.
   EXPECT_EQ(lines[0].rfind("Body position: ", 0), 0u) << lines[0];
   EXPECT_EQ(lines[1].rfind("Geom position: ", 0), 0u) << lines[1];
   EXPECT_EQ(lines[2].rfind("Associated body position: ", 0), 0u) << lines[2];

   // Without physics there is nothing to print.
   mHero->destroyPhysics();
   // The three lines from above would otherwise still be in the capture and the empty comparison
   // would fail.
   capture.clear();
   run("Drover.dumpOdeBodyPosition(); Drover.dumpOdeGeomPosition();");
   EXPECT_EQ(capture.texts(), std::vector<std::string>{});
}

// Covers the index setters with their range, the deprecated thread method that only reports an
// error, and the lookup of a node by name.
TEST_F(PlayerScriptFace, AnimationIndicesDeprecatedThreadsAndTheLockdownNode)
{
   // Pairs a script method with the Player field it writes. The pointer to member lets one loop
   // read a different field for each method.
   struct Case {
      const char* method;
      std::int32_t Player::* index;
   };
   // The values show a range of 0 to 3, with anything outside stored as 0. The order matters: 4
   // comes right after 3, so the stored 0 proves that a bad index replaces the old value and does
   // not leave the 3 in place. The final 2 shows that the field still takes a good index
   // afterwards.
   for (const Case& c : {Case{"setIdleAnimationIndex", &Player::mIdleAnimationIndex},
                         Case{"setRunAnimationIndex", &Player::mRunAnimationIndex},
                         Case{"setBlockAnimationIndex", &Player::mBlockAnimationIndex}})
      for (const auto& [given, stored] : {std::pair{3, 3}, std::pair{4, 0}, std::pair{-1, 0}, std::pair{2, 2}}) {
         run(std::string("Drover.") + c.method + "(" + std::to_string(given) + ");");
         EXPECT_EQ(mHero->*c.index, stored) << c.method << " " << given;
      }
   run("Drover.setChangeableAnimState(2);");
   EXPECT_EQ(eval("return Drover.getChangeableAnimIndex();"), "2");

   TestSupport::ConsoleCapture capture;
   // With the name and the object this counts 6, the maximum for the method, so the call is let
   // through and the error comes from the method itself.
   EXPECT_EQ(eval("return Drover.setClientActionThread(\"run\", 1, 2, 3);"), "0");
   EXPECT_EQ(capture.texts(Con::ConsoleLogLevel::Error),
             std::vector<std::string>{
                 "Drover->setClientActionThread( run ) is deprecated, use setState to drive player animations."});

   // The node index must be a real one, as -1 is also what an unknown name stores and the two
   // cases could not be told apart.
   const std::int32_t eye = mHero->getShapeInstance()->getShape()->findNode("eye");
   ASSERT_GE(eye, 0);
   run("Drover.setLockdownNode(\"eye\");");
   EXPECT_EQ(mHero->mLockdownNode, eye);
   // An unknown name does not keep the earlier node: the field goes from the eye's index to -1.
   run("Drover.setLockdownNode(\"noSuchNode\");");
   EXPECT_EQ(mHero->mLockdownNode, -1);
}

// Both methods receive an object that exists but has the wrong class, a plain ScriptObject, and
// neither may accept it.
TEST_F(PlayerScriptFace, EncounterAndThrownItemRefuseOtherObjects)
{
   run("new ScriptObject(Meeting);");
   // The field is written directly because setEncounter would not store a ScriptObject. This gives
   // getEncounter a nonzero answer that the refused call then has to clear.
   mHero->mEncounter = Sim::findObjectByPath("Meeting");
   EXPECT_NE(eval("return Drover.getEncounter();"), "0");
   run("Drover.setEncounter(Meeting);"); // not an Encounter: cleared
   EXPECT_EQ(eval("return Drover.getEncounter();"), "0");

   TestSupport::ConsoleCapture capture;
   // The first name belongs to an object that is no item, the second to no object at all, and both
   // give the same error. The calls count 4 and 5, the two ends of the allowed range.
   run("Drover.throwItem(Meeting, \"0 0 1\"); Drover.throwItem(NoSuchItem, \"0 0 1\", \"4 0 0\");");
   EXPECT_EQ(capture.texts(Con::ConsoleLogLevel::Error),
             (std::vector<std::string>{"throwItem - Could not find item!", "throwItem - Could not find item!"}));
}

// The callback is observed through the fixture's log, which records the name and the arguments of
// the call.
TEST_F(PlayerScriptFace, ABlockedHitTellsTheDataBlock)
{
   logCallbacks("Walker", {"onBlockOpponent"});
   // Set directly, so the reduction has damage to work on without a real attack having run.
   mHero->mPendingDamage = 10;
   mHero->applyBlockReduction(false);
   EXPECT_EQ(takeLog(), "onBlockOpponent(,);");
}

} // namespace
