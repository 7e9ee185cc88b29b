// The sample's first fight: far ahead of the party stands an enemy, "SampleEnemy". Its group holds
// the encounter "SampleAmbush" (its script object starts the fight), a combat choreographer
// and a marker for each fighter. When the leader comes within the enemy's combat radius the
// encounter begins the fight ("fight begins") and enables the choreographer, which walks each
// fighter to its marker ("fighters in place" once they all stand there).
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
   hitPoints = 60;
   attackInitiativePoints = 3;
});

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

// Proximity found the active encounter: the fight begins and every fighter walks to its marker.
function SampleAmbushFight::beginTransition(%this, %group, %who)
{
   echo("fight begins");
   if ($sampleAutoFight)
      SamplePlayer.enableAIFollowMode();
   SampleCombatDirector.beginCombat(SampleAmbushFighters);
   SampleChoreographer.enable();
   SampleChoreographer.addNPCToCombat(SamplePlayer, SampleHeroMark0);
   SampleChoreographer.addNPCToCombat(SampleFollowerNear, SampleHeroMark1);
   SampleChoreographer.addNPCToCombat(SampleFollowerFar, SampleHeroMark2);
}

function CombatChoreographer::onAttackPhaseStart(%this) {}
function CombatChoreographer::onAttackPhaseStarted(%this)
{
   echo("fighters in place");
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

// "-autofight": the party walks to the enemy as a click near it would; the leader's navigator,
// which follows the mouse, rests until the fight begins.
function sampleAutoFight()
{
   SamplePlayer.disableAIFollowMode();
   SamplePlayer.setMoveDestination("0 6.5 0");
}
