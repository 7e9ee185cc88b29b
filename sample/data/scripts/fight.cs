// The sample's first fight: far ahead of the party stands an enemy, "SampleEnemy". Its group holds
// the encounter "SampleAmbush" (its script object starts the fight), a combat choreographer
// and a marker for each fighter. When the leader comes within the enemy's combat radius the
// encounter begins the fight ("fight begins") and enables the choreographer, which walks each
// fighter to its marker ("fighters in place" once they all stand there). Then the turns: a
// hero whose timer runs out is ready ("ready NAME X Y", the enemy's GUI point) and a click on
// the enemy queues its strike; the enemy queues its own when its timer runs out, which opens a
// block window on the attacked hero ("block now X Y"; a click on the hero blocks: "block R").
// Each dequeued attack is a turn ("turn N: ATTACKER ATTACK TARGET") and a hit ("hit TARGET
// BEFORE AFTER"); the enemy's fall wins the fight ("fight won"), which the story state keeps.
datablock PlayerData(SampleEnemyData : SampleCharacterData)
{
   characterType = "sampleEnemy";
};
datablock BehaviourBaseData(SampleStagingData) {};
LevelStatObjects.add(new LevelStats(SampleEnemyStats)
{
   name = "sampleEnemy";
   level = 1;
   XP = 0;
   hitPoints = 120;
   attackInitiativePoints = 1;
});
new Attack(SampleEnemyStrike);
SampleEnemyStrike.setBlockStateBlockable();

new ScriptObject(SampleAmbushScript)
{
   class = "SampleAmbushFight";
};
new SimGroup(SampleAmbushGroup)
{
   new Encounter(SampleAmbush)
   {
      active = true;
      script = SampleAmbushScript;
   };
   new SimGroup(SampleAmbushFighters)
   {
      // Marker 0 is the enemy's own place; the heroes' markers face it from the party's side.
      new Marker(SampleEnemyMark) { position = "0 8 0"; rotation = "0 0 1 180"; };
      new Marker(SampleHeroMark0) { position = "0 5.5 0"; };
      new Marker(SampleHeroMark1) { position = "2 5 0"; };
      new Marker(SampleHeroMark2) { position = "-2 5 0"; };
      new Player(SampleEnemy)
      {
         dataBlock = SampleEnemyData;
         position = "0 8 0";
         rotation = "0 0 1 180";
         testAgainstThisGuyForCombat = true;
         combatProximityRadius = 3;
      };
      new CombatChoreographer(SampleChoreographer)
      {
         dataBlock = SampleStagingData;
         defaultMovementType = "Walk";
      };
   };
};

sampleStartInitiative(SampleEnemy, SampleEnemyStrike);

// Proximity found the active encounter: the fight begins and every fighter walks to its marker.
function SampleAmbushFight::beginTransition(%this, %group, %who)
{
   echo("fight begins");
   if ($sampleAutoFight)
      Ruvi.enableAIFollowMode();
   SampleCombatDirector.beginCombat(SampleAmbushFighters);
   SampleChoreographer.enable();
   SampleChoreographer.addNPCToCombat(Ruvi, SampleHeroMark0);
   SampleChoreographer.addNPCToCombat(Bram, SampleHeroMark1);
   SampleChoreographer.addNPCToCombat(SampleFollowerFar, SampleHeroMark2);
}

function CombatChoreographer::onAttackPhaseStart(%this) {}
function CombatChoreographer::onAttackPhaseStarted(%this)
{
   echo("fighters in place");
   $sampleTurn = 0;
   $sampleFighting = true;
   // Every fighter's strike starts from a full timer.
   for (%i = 0; %i < InitiativeTimerGroup.getCount(); %i++)
      InitiativeTimerGroup.getObject(%i).restartTimers();
}

// A fighter's timer ran out during the fight: a hero is ready for the player's click (the
// "-autofight" run strikes at once), the enemy strikes a living hero.
function sampleFightTimerExpired(%who)
{
   if (%who == SampleEnemy.getId())
   {
      %target = sampleLivingHero();
      if (%target !$= "")
         SampleCombatDirector.addAICombatQueueItem(0, %who, %target, "", 0, 1, SampleEnemyStrike);
      return;
   }
   if (%who.getHitPoints() <= 0)
      return;
   %at = SampleEnemy.getPosition();
   %screen = PlayGui.project(getWord(%at, 0), getWord(%at, 1), getWord(%at, 2) + 1);
   echo("ready " @ %who.getName() SPC (getWord(%screen, 0) | 0) SPC (getWord(%screen, 1) | 0));
   $sampleReadyHeroes = trim($sampleReadyHeroes SPC %who.getId());
   // "-autoflee": the party flees at its first turn.
   if ($sampleAutoFlee)
   {
      if (!$sampleFleeing)
         SampleCombatDirector.addFleeingQueueItem();
      $sampleFleeing = true;
      return;
   }
   // The "-autofight" player takes a moment to click, as a player would.
   if ($sampleAutoFight)
      schedule(1500, 0, "sampleStrikeEnemy");
}

function sampleLivingHero()
{
   %heroes = Ruvi SPC Bram SPC SampleFollowerFar;
   // The enemy's targets take turns.
   %start = $sampleNextTarget;
   $sampleNextTarget = ($sampleNextTarget + 1) % 3;
   for (%i = 0; %i < 3; %i++)
   {
      %hero = getWord(%heroes, (%start + %i) % 3);
      if (%hero.getHitPoints() > 0)
         return %hero;
   }
   return "";
}

// A click on a fighter: on the hero whose block window is open it blocks; on the enemy the
// longest-ready hero's strike joins the queue.
function sampleFightClicked(%player)
{
   if ($sampleBlockHero !$= "" && %player == $sampleBlockHero)
      sampleBlock();
   else if (%player == SampleEnemy.getId())
      sampleStrikeEnemy();
}

// The longest-ready hero's strike joins the queue.
function sampleStrikeEnemy()
{
   if (!$sampleFighting || $sampleReadyHeroes $= "")
      return;
   %hero = getWord($sampleReadyHeroes, 0);
   $sampleReadyHeroes = removeWord($sampleReadyHeroes, 0);
   SampleCombatDirector.addCombatQueueItem(0, %hero, SampleEnemy, "", 0, 0, 0);
}

// The director hands over the next attack: the turn and its hit; the next one follows once it
// has played.
function AttackDequeued(%button, %attackers, %target, %extra, %flag, %ai, %name)
{
   %attacker = getWord(%attackers, 0);
   %attack = %ai ? %name : "SampleStrike";
   $sampleTurn++;
   echo("turn " @ $sampleTurn @ ": " @ %attacker.getName() SPC %attack SPC %target.getName());
   // The enemy's strike gives the attacked hero a block window of 1.5 seconds ("block now X
   // Y", the hero's GUI point); a click on the hero blocks.
   if (%ai)
   {
      SampleEnemyStrike.setTargetPosition(%target);
      SampleEnemyStrike.attackTrigger(%attacker, PlayerParty, 0);
      $sampleBlockHero = %target.getId();
      $sampleBlockResult = "";
      %at = %target.getPosition();
      %screen = PlayGui.project(getWord(%at, 0), getWord(%at, 1), getWord(%at, 2) + 1);
      echo("block now " @ (getWord(%screen, 0) | 0) SPC (getWord(%screen, 1) | 0));
      if ($sampleAutoFight)
         schedule(300, 0, "sampleBlock");
      schedule(1500, 0, "sampleEnemyStrikeLands", %attacker, %target);
      return;
   }
   %before = %target.getHitPoints();
   %after = %before - (%ai ? 10 : 20);
   if (%after < 0)
      %after = 0;
   %target.setHitPoints(%after);
   echo("hit " @ %target.getName() SPC %before SPC %after);
   if (%target.getId() == SampleEnemy.getId() && %after <= 0)
   {
      sampleFightWon();
      return;
   }
   schedule(300, 0, "sampleAttackPlayed", %attacker);
}

// A click on the attacked hero inside its block window.
function sampleBlock()
{
   if ($sampleBlockHero $= "" || $sampleBlockResult !$= "")
      return;
   $sampleBlockResult = SampleEnemyStrike.attemptBlock(0, 1);
   echo("block " @ $sampleBlockResult);
}

// The block window closed: a blocked strike (2) or a countered one (3) does half the harm.
function sampleEnemyStrikeLands(%attacker, %target)
{
   $sampleBlockHero = "";
   if (!$sampleFighting)
      return;
   %before = %target.getHitPoints();
   %after = %before - (($sampleBlockResult == 2 || $sampleBlockResult == 3) ? 5 : 10);
   if (%after < 0)
      %after = 0;
   %target.setHitPoints(%after);
   echo("hit " @ %target.getName() SPC %before SPC %after);
   sampleAttackPlayed(%attacker);
}

function sampleAttackPlayed(%attacker)
{
   if (!$sampleFighting)
      return;
   for (%i = 0; %i < InitiativeTimerGroup.getCount(); %i++)
      if (InitiativeTimerGroup.getObject(%i).getPlayer() == %attacker)
         InitiativeTimerGroup.getObject(%i).restartTimers();
   SampleCombatDirector.doNextAttack();
}

// The party's flight came up in the queue: the fight ends without a winner.
function FleeCombat()
{
   $sampleFighting = false;
   $sampleReadyHeroes = "";
   echo("fled");
   SampleCombatDirector.endCombat();
   SampleChoreographer.restart();
}

// The enemy fell: the story state keeps the won encounter, combat ends and the party walks again.
function sampleFightWon()
{
   $sampleFighting = false;
   $sampleReadyHeroes = "";
   echo("fight won");
   SampleStory.Encounter_SampleAmbush = "1";
   SampleAmbush.active = false;
   SampleCombatDirector.endCombat();
   SampleChoreographer.restart();
}

function CombatDirector::onPlayerCombatStart(%this, %who, %index, %enemy, %alone, %announce) {}
function CombatDirector::onCombatStart(%this) {}
function CombatDirector::onCombatEnd(%this) {}

// Where the enemy stands in the view, once it draws ("enemy at X Y": the GUI point of the floor
// just before its feet, where a click walks the party in).
function sampleReportEnemy()
{
   %at = SampleEnemy.getPosition();
   %screen = PlayGui.project(getWord(%at, 0), getWord(%at, 1) - 0.8, getWord(%at, 2));
   echo("enemy at " @ (getWord(%screen, 0) | 0) SPC (getWord(%screen, 1) | 0));
}

// "-autofight" (and "-autoflee"): the party walks to the enemy as a click near it would; the leader's navigator,
// which follows the mouse, rests until the fight begins.
function sampleAutoFight()
{
   Ruvi.disableAIFollowMode();
   Ruvi.setMoveDestination("0 6.5 0");
}
