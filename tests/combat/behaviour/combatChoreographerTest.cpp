// The combat choreographer through the console: its fields, collecting with the name filter,
// mover choice, the launch (spawning, markers for every fighter), teleports, walks and jumps
// (full and half scale, the post-jump watch, jumps of no time), the attack phase once per
// enable, characters brought in later, and the movers' ghost over a loopback connection.
#include "behaviourFixture.h"

#include "combat/behaviour/combatChoreographer.h"
#include "combat/director/combatDirector.h"

using namespace BehaviourFixtures;

namespace {

// Drives a choreographer through console script and by hand-made ticks, then checks positions,
// movers and the order of callbacks. Most tests call stage() to build a group of markers and
// fighters, enable the choreographer, and step it with ticks(), so no real time passes. The script
// callbacks installed in SetUp append to $log, and takeLog() hands back what was gathered since it
// was last called, so an empty result means nothing new was announced. The last test builds its
// scene itself and also sends it over a connection, to compare the client's copy of the mover with
// the server's.
class Choreography : public BehaviourTest {
protected:
   void SetUp() override
   {
      BehaviourTest::SetUp();
      // The handlers only log, so a test can check both that a callback ran and its order. The
      // jump callback returns $postJump, which lets a test choose whether a landing is followed by
      // a post-jump phase.
      run("function CombatChoreographer::onAttackPhaseStart(%this) { $log = $log @ \"start;\"; }"
          "function CombatChoreographer::onAttackPhaseStarted(%this) { $log = $log @ \"started;\"; }"
          "function Fighter::startPostJumpAnimation(%db, %who) {"
          "   $log = $log @ \"postJump \" @ %who.getName() @ \";\"; return $postJump; }");
      Con::setVariable("log", "");
      // With 0 a landed jumper holds nothing up and the attack phase can follow on the next tick;
      // JumpsAtFullAndHalfScale sets 1 to get the wait.
      Con::setVariable("postJump", "0");
   }
   // A group "Fight" of markers at x = 10, 20, ... and the named characters at the origin,
   // with the choreographer last.
   CombatChoreographer* stage(int markers, std::initializer_list<const char*> characters, const std::string& fields = "")
   {
      // The group is put together as one piece of script text. Marker i stands at x = 10 * (i +
      // 1), so M0 is at 10 and M2 at 30, and no marker shares the origin with the waiting
      // characters.
      std::string group = "new SimGroup(Fight) {";
      for (int i = 0; i < markers; ++i)
         group += "new Marker(M" + std::to_string(i) + ") { position = \"" + std::to_string(10 * (i + 1)) + " 0 0\"; };";
      for (const char* name : characters)
         group += std::string("new Player(") + name + ") { dataBlock = Fighter; };";
      // The extra fields are pasted inside the object's braces, so they must be whole assignments,
      // each closed with its own semicolon.
      run(group + "}; Fight.add(new CombatChoreographer(Staging) { dataBlock = Idle; " + fields + " });");
      return find<CombatChoreographer>("Staging");
   }
   // The named player must exist, because the result of the lookup is used at once.
   static Point3F at(const char* name) { return find<Player>(name)->getTransform().getPosition(); }
   // Each call stands for one 32 ms tick. Only the choreographer is stepped; the players get no
   // ticks of their own from here.
   static void ticks(CombatChoreographer* c, int n)
   {
      for (int i = 0; i < n; ++i)
         c->processTick(nullptr);
   }
};

TEST_F(Choreography, FieldsAndMoverChoice)
{
   CombatChoreographer* c = stage(1, {"Hero"}, "teleportPlayers = \"Gu*\"; walkPlayers = \"Guard*\"; jumpPlayers = \"J?\";");
   ASSERT_NE(c, nullptr);
   // stage() was given none of these three fields, so this reads their defaults.
   EXPECT_EQ(eval("return Staging.defaultMovementType SPC Staging.jumpTime SPC Staging.provideDefaultReturnMarkers;"),
             "Teleport 1 1");
   EXPECT_TRUE(c->getType() & CombatChoreographer::kChoreographerTypeBit);
   struct Case {
      const char* defaultType;
      const char* name;
      std::int32_t expected;
   };
   // The patterns stay as staged while the default type changes by row. "guardian" matches "Gu*",
   // so letter case is ignored. "Walker" and "Hero" match no pattern and take the row's default,
   // and so does the empty name.
   const Case cases[] = {
      {"Teleport", "GuardA", CombatMover::TeleportType}, // both patterns match: teleport wins
      {"Teleport", "guardian", CombatMover::TeleportType}, {"Jump", "Walker", CombatMover::JumpType},
      {"Jump", "JX", CombatMover::JumpType},             {"Walk", "Hero", CombatMover::WalkType},
      {"Teleport", "Hero", CombatMover::TeleportType},   {"Jump", "", CombatMover::JumpType},
   };
   for (const Case& k : cases) {
      run(std::string("Staging.defaultMovementType = \"") + k.defaultType + "\";");
      EXPECT_EQ(c->chooseMoverType(k.name), k.expected) << k.defaultType << " " << k.name;
   }
   // The default type is still "Jump" from the last row, so a result of Walk can only come from
   // the walk pattern. It also shows that an emptied teleport pattern claims nobody.
   run("Staging.teleportPlayers = \"\"; Staging.walkPlayers = \"Guard*\";");
   EXPECT_EQ(c->chooseMoverType("guardA"), CombatMover::WalkType);
}

TEST_F(Choreography, NothingWithoutMarkersOrFighters)
{
   // A character is enough for enable() to return 1, but without a marker the ticks never launch.
   CombatChoreographer* empty = stage(0, {"Hero"});
   EXPECT_EQ(eval("return Staging.enable();"), "1");
   ticks(empty, 3);
   EXPECT_FALSE(empty->isLaunched());
   // Deleting the group takes its members with it and frees the names Fight, Staging and Hero for
   // the next stage; the pointer in empty must not be used after this.
   run("Fight.delete();");

   CombatChoreographer* lonely = stage(2, {});
   EXPECT_EQ(eval("return Staging.enable();"), "0");
   // enable() has just refused for want of characters, so the flag is set directly to make sure
   // that the tick itself also declines to launch.
   lonely->setEnabled(true);
   ticks(lonely, 3);
   EXPECT_FALSE(lonely->isLaunched());
   EXPECT_EQ(takeLog(), "");
}

TEST_F(Choreography, FourFightersThreeMarkersTeleportAndTheAttackPhaseOncePerEnable)
{
   run("datablock PlayerData(Tough : Fighter) {};");
   CombatChoreographer* c = stage(3, {"A", "B", "C", "D"});
   // Set before the launch, so that a character sent to M2 can be seen to take over the marker's
   // protection.
   run("M2.MeleeAttackProtected = 1;");
   ASSERT_EQ(c->getCharacterCount(), 4u);
   EXPECT_EQ(eval("return Staging.enable();"), "1");
   // The launch tick places the teleporting characters at once. Character k goes to marker k, so C
   // with index 2 gets M2; D has index 3, past the last marker, and shares M2 with C.
   ticks(c, 1);
   EXPECT_TRUE(c->isLaunched());
   EXPECT_EQ(at("A"), Point3F(10, 0, 0));
   EXPECT_EQ(at("C"), Point3F(30, 0, 0));
   EXPECT_EQ(at("D"), Point3F(30, 0, 0)) << "beyond the last marker: the last one";
   // The anticipating state lasts from the launch until the attack phase begins, when D is back to
   // idle.
   EXPECT_EQ(find<Player>("D")->getAnimState(), std::uint32_t(Player::CombatAnticipateState));
   EXPECT_EQ(eval("return D.isProtected(1);"), "1");
   EXPECT_EQ(takeLog(), "");

   ticks(c, 1); // the teleports are over
   EXPECT_EQ(takeLog(), "start;started;");
   EXPECT_EQ(find<Player>("D")->getAnimState(), std::uint32_t(Player::IdleState));
   ticks(c, 5);
   EXPECT_EQ(takeLog(), "") << "announced once";
   // Enabling again arms the announcement once more without a restart; nobody has to move, so a
   // single tick is enough.
   run("Staging.enable();");
   ticks(c, 1);
   EXPECT_EQ(takeLog(), "start;started;") << "once per enable";

   // A restart clears both the launched and the enabled flag, so a new enable() is needed before
   // anything runs again.
   run("Staging.restart();");
   EXPECT_FALSE(c->isLaunched());
   EXPECT_FALSE(c->isEnabled());
}

TEST_F(Choreography, TheNameFilterDropsACharacterWithTheMarkerInItsSlot)
{
   CombatChoreographer* c = stage(3, {"GuardA", "Cook", "GuardB"}, "Name = \"Guard*\";");
   run("Fight.add(new ScriptObject());"); // any change collects again with the filter
   // Cook in slot 1 is rejected and the last entry moves into the gap. GuardB moves from slot 2 to
   // slot 1 and M2 moves with it, so GuardB still goes to the marker it was paired with.
   ASSERT_EQ(c->getCharacterCount(), 2u);
   EXPECT_EQ(c->getCharacter(0), find<Player>("GuardA"));
   EXPECT_EQ(c->getCharacter(1), find<Player>("GuardB")) << "the last took the rejected one's slot";
   ASSERT_EQ(c->getMarkerCount(), 2u);
   EXPECT_EQ(c->getMarker(1), find<Marker>("M2")) << "the marker of that slot went the same way";
}

TEST_F(Choreography, MissingEnemiesSpawnAndAMarkerWithoutADataBlockWarns)
{
   CombatChoreographer* c = stage(3, {"Hero"});
   // Spot can spawn, while Empty has no data block. The handler replaces the one from the fixture
   // so that the new player has a name to look up.
   run("Fight.add(new NPCSpawnMarker(Spot) { PlayerDatablock = Fighter; });"
       "Fight.add(new NPCSpawnMarker(Empty));"
       "function NPCSpawnMarker::onSpawnNPC(%this, %tiny) {"
       "   %this.setSpawnedNPC(new Player(Spawned) { dataBlock = Fighter; }); }");
   ASSERT_EQ(c->getSpawnMarkerCount(), 2u);
   lines();
   run("Staging.enable();");
   ticks(c, 1);
   EXPECT_TRUE(printed("Couldn't spawn NPC for some reason.  Missing datablock?"));
   // Hero and one spawned fighter make two: the marker that failed adds no character and does not
   // stop the launch. The spawned one takes index 1 and therefore M1 at x = 20.
   ASSERT_EQ(c->getCharacterCount(), 2u);
   EXPECT_EQ(c->getCharacter(1), find<Player>("Spawned"));
   EXPECT_EQ(at("Spawned"), Point3F(20, 0, 0));
}

TEST_F(Choreography, WalkersWalkToTheirMarkerFacingItsWay)
{
   CombatChoreographer* c = stage(1, {"Hero"}, "defaultMovementType = \"Walk\";");
   // Turned by a quarter so that the facing differs from that of an unrotated marker.
   run("M0.rotation = \"0 0 1 90\";");
   run("Staging.enable();");
   ticks(c, 1);
   Player* hero = find<Player>("Hero");
   EXPECT_TRUE(hero->isMoving());
   EXPECT_EQ(hero->getDestination(), Point3F(10, 0, 0));
   // With an angle of 0 the expected facing is (0, 1), along +y. The quarter turn brings it onto
   // the x axis, so a walker that ignored the marker's rotation would fail here.
   const float a = find<Marker>("M0")->getTransform().toEuler().z;
   EXPECT_NEAR(hero->getDestinationFacing().x, std::sin(a), 1e-5f);
   EXPECT_NEAR(hero->getDestinationFacing().y, std::cos(a), 1e-5f);
   ASSERT_NE(c->getMover(0), nullptr);
   EXPECT_EQ(c->getMover(0)->getType(), CombatMover::WalkType);
   ticks(c, 3);
   EXPECT_EQ(takeLog(), "") << "no attack phase while walking";
   // Stopping the player from outside ends the walk as far as the mover is concerned, even though
   // he has not reached the marker.
   hero->haltMovement();
   ticks(c, 2);
   EXPECT_EQ(takeLog(), "start;started;");
}

TEST_F(Choreography, JumpsAtFullAndHalfScale)
{
   CombatChoreographer* c = stage(2, {"Big", "Tiny"}, "defaultMovementType = \"Jump\"; jumpTime = 0.5;");
   run("Tiny.setScale(\"0.5 0.5 0.5\");");
   // Makes the landing callback answer 1, which puts each jumper into the post-jump watch.
   Con::setVariable("postJump", "1");
   run("Staging.enable();");
   ticks(c, 1); // launch
   auto* tinyJump = dynamic_cast<CombatJumpMover*>(c->getMover(1));
   ASSERT_NE(tinyJump, nullptr);
   EXPECT_TRUE(tinyJump->isArcing());
   // Physics is switched off for the jump, so that it does not work against the positions the
   // mover sets; after landing it is on again.
   EXPECT_FALSE(find<Player>("Big")->isPhysicsDriven());
   ticks(c, 1);
   EXPECT_EQ(at("Big"), Point3F(10, 0, 0)) << "a full-size jumper stands at its marker from the first tick";

   float highest = 0.0f;
   float lastScale = 0.5f;
   // Starts at 1 because the tick just above already used 32 ms of the jump. 0.5 / 0.032 is 15.6,
   // so time is still left after 15 ticks and the 16th lands. The limit of 100 keeps a jump that
   // never ends from hanging the test.
   int ticksToLand = 1;
   while (tinyJump->getTimeLeft() > 0.0f && ticksToLand < 100) {
      highest = std::max(highest, at("Tiny").z);
      const float scale = find<Player>("Tiny")->getScale().x;
      // The jumper grows on the way and must never shrink between samples.
      EXPECT_GE(scale, lastScale);
      lastScale = scale;
      ticks(c, 1);
      ++ticksToLand;
   }
   EXPECT_EQ(ticksToLand, 16) << "0.5 s of 32 ms ticks";
   EXPECT_GT(highest, 5.0f) << "the arc rises 0.6 x the 20 units";
   // The last sample is taken after 15 ticks, with 0.02 s left, so the scale is nearly full. The
   // landing then sets scale and position exactly, which is why the next checks allow no
   // tolerance.
   EXPECT_GT(lastScale, 0.9f);
   EXPECT_EQ(find<Player>("Tiny")->getScale(), Point3F(1, 1, 1));
   EXPECT_EQ(at("Tiny"), Point3F(20, 0, 0));
   EXPECT_TRUE(find<Player>("Tiny")->isPhysicsDriven());
   EXPECT_EQ(takeLog(), "postJump Big;postJump Tiny;");

   // The post-jump animation holds the attack phase until the state changes.
   EXPECT_TRUE(tinyJump->isPostJump());
   ticks(c, 3);
   EXPECT_EQ(takeLog(), "");
   // Both callbacks answered 1, so both characters must leave the state before the attack phase
   // can start.
   find<Player>("Big")->setAnimState(Player::TalkState);
   find<Player>("Tiny")->setAnimState(Player::TalkState);
   ticks(c, 3);
   EXPECT_EQ(takeLog(), "start;started;");
}

TEST_F(Choreography, JumpsOfNoTimeOrWholeTicksLand)
{
   struct Case {
      const char* jumpTime;
      int ticksAfterLaunch;
   };
   // A time of whole ticks reaches exactly 0: it lands then, not in the air.
   for (const Case& k : {Case{"0", 0}, Case{"-1", 0}, Case{"0.064", 2}}) {
      CombatChoreographer* c = stage(1, {"Hero"}, std::string("defaultMovementType = \"Jump\"; jumpTime = ") + k.jumpTime + ";");
      run("Staging.enable();");
      // A time of 0 or below lands within the launch tick itself. 0.064 is two ticks of 0.032, so
      // it needs exactly two more.
      ticks(c, 1 + k.ticksAfterLaunch);
      EXPECT_EQ(at("Hero"), Point3F(10, 0, 0)) << k.jumpTime;
      EXPECT_TRUE(find<Player>("Hero")->isPhysicsDriven()) << k.jumpTime;
      EXPECT_EQ(takeLog(), "postJump Hero;") << k.jumpTime;
      // $postJump is 0 here, so one tick after the landing is enough for the announcement.
      ticks(c, 1);
      EXPECT_EQ(takeLog(), "start;started;") << k.jumpTime;
      run("Fight.delete();");
   }
}

TEST_F(Choreography, ALateFighterRestartsTheInitiativeWithoutASecondAnnouncement)
{
   CombatChoreographer* c = stage(2, {"Hero"}, "provideDefaultReturnMarkers = 1;");
   // Late and Later are created outside the group Fight, so the choreographer does not collect
   // them by itself.
   run("new Player(Late) { dataBlock = Fighter; }; new Player(Later) { dataBlock = Fighter; };"
       "new CombatDirector(Director); Staging.enable();");
   ticks(c, 2);
   EXPECT_EQ(takeLog(), "start;started;");

   // Not while no fight runs.
   run("Staging.addNPCToCombat(Late);");
   EXPECT_EQ(c->getCharacterCount(), 1u);

   // The initiative is stopped first so that its restart shows as a change from 0 to 1.
   run("Director.setCombatActive(1); Director.stopInitiative(); Staging.addNPCToCombat(Late);");
   ASSERT_EQ(c->getCharacterCount(), 2u);
   EXPECT_EQ(at("Late"), Point3F(20, 0, 0)) << "marker k: one character before it";
   EXPECT_EQ(find<CombatDirector>("Director")->initiativeRunning, 0);
   ticks(c, 2);
   EXPECT_EQ(find<CombatDirector>("Director")->initiativeRunning, 1);
   // The attack phase was already announced for this enable, so the late arrival restarts the
   // initiative silently.
   EXPECT_EQ(takeLog(), "");

   // Without default markers the mover stays unstarted and goes on the next tick.
   run("Director.stopInitiative(); Staging.provideDefaultReturnMarkers = 0; Staging.addNPCToCombat(Later);");
   EXPECT_EQ(at("Later"), Point3F(0, 0, 0));
   // The earlier movers are finished and gone, so slot 0 now holds Later's mover although Later is
   // not character 0.
   ASSERT_NE(c->getMover(0), nullptr);
   EXPECT_FALSE(c->getMover(0)->isStarted());
   ticks(c, 1);
   EXPECT_EQ(c->getMover(0), nullptr);

   lines();
   run("Staging.addNPCToCombat(Nobody); Staging.addNPCToCombat(Later, Nowhere);");
   EXPECT_TRUE(printed("addNPCToCombat: Nobody is no character"));
}

TEST_F(Choreography, ACallbackThatDeletesTheChoreographerEndsItsTick)
{
   // Each row deletes the choreographer from a different point inside its own tick: the attack
   // phase announcement, the landing of a jump, and the spawning during the launch.
   struct Case {
      const char* fields;
      const char* script;
   };
   const Case cases[] = {
      {"", "function CombatChoreographer::onAttackPhaseStart(%this) { %this.delete(); }"},
      {"defaultMovementType = \"Jump\"; jumpTime = 0.032;",
       "function Fighter::startPostJumpAnimation(%db, %who) { Staging.delete(); return 0; }"},
      {"", "function NPCSpawnMarker::onSpawnNPC(%this, %tiny) { Staging.delete(); }"},
   };
   for (const Case& k : cases) {
      CombatChoreographer* c = stage(2, {"Hero"}, k.fields);
      run("Fight.add(new NPCSpawnMarker(Spot) { PlayerDatablock = Fighter; });");
      run(k.script);
      run("Staging.enable();");
      // The id is taken while the object lives, since the pointer is invalid after the deletion.
      // The loop looks the id up before each tick and gives the deletion four ticks to happen.
      const SimObjectId id = c->getId();
      for (int i = 0; i < 4 && Sim::findObjectById(id); ++i)
         c->processTick(nullptr);
      EXPECT_EQ(Sim::findObjectById(id), nullptr) << k.script;
      run("Fight.delete();");
   }
}

// Only gives the connected test a suite name of its own; the set-up is the same.
class ChoreographyGhost : public Choreography {};

TEST_F(ChoreographyGhost, TheClientMirrorsAJumpThatEndsAtTheMarker)
{
   connectClient();
   mServer->activateGhosting();
   Player* hero = makePlayer("Fighter", "Hero", true);
   run("new SimGroup(Fight) { new Marker(M0) { position = \"10 4 0\"; }; }; Fight.add(Hero);"
       "Fight.add(new CombatChoreographer(Staging) { dataBlock = Idle; defaultMovementType = \"Jump\"; jumpTime = 1; });"
       "Hero.setScale(\"0.5 0.5 0.5\");");
   auto* c = find<CombatChoreographer>("Staging");
   // Lets the ghosts reach the client before the jump begins, so the mover has to arrive as an
   // update to an existing ghost.
   pump(4);
   auto* ghost = dynamic_cast<CombatChoreographer*>(mClient->getGhostObject(mServer->findGhostIndex(c)));
   ASSERT_NE(ghost, nullptr);
   auto* heroGhost = dynamic_cast<Player*>(mClient->getGhostObject(mServer->findGhostIndex(hero)));
   ASSERT_NE(heroGhost, nullptr);

   run("Staging.enable();");
   // One tick launches and two advance the jump, which leaves 1 - 2 * 0.032 = 0.936 s.
   ticks(c, 3);
   pump(2);
   auto* mirror = dynamic_cast<CombatJumpMover*>(ghost->getMover(0));
   ASSERT_NE(mirror, nullptr);
   EXPECT_EQ(mirror->getCharacter(), heroGhost);
   EXPECT_TRUE(mirror->isArcing());
   EXPECT_EQ(mirror->getStartScale(), Point3F(0.5f, 0.5f, 0.5f));
   EXPECT_FLOAT_EQ(mirror->getTotalTime(), 1.0f);
   EXPECT_NEAR(mirror->getTimeLeft(), 1.0f - 2 * 0.032f, 1e-4f);
   ASSERT_EQ(mirror->getKnotCount(), 3u);
   Point3F end;
   QuatF rotation;
   // The argument is the time left, so 0 gives the landing point.
   mirror->evaluateSpline(0.0f, end, rotation);
   EXPECT_EQ(end, Point3F(10, 4, 0)) << "the client's jump ends at the marker";

   // No packet arrives between these calls, so any drop in the time left comes from the client's
   // own interpolation.
   ghost->interpolateTick(0.0f);
   ghost->interpolateTick(0.5f);
   EXPECT_LT(mirror->getTimeLeft(), 1.0f - 2 * 0.032f);

   // Once the server's mover is done the slot empties on the client too.
   ticks(c, 40);
   pump(2);
   EXPECT_EQ(ghost->getMover(0), nullptr);
}

} // namespace
