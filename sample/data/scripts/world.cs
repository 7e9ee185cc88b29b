// The sample's level: the floor as a static shape, which collides through the physics world
// (its collision level is wooden ground, so the view's clicks walk on it), a tree, an imported
// waystone, the sample party (the character leading two followers) standing on it and two
// lights; and what "PlayGui" (screen.cs) asks of the scripts. main.cs connects the client that views it through the
// leader's "eye", a node of the character's skeleton above and behind it.
exec("shapes/character.cs");
exec("scripts/initiative.cs");
// Every character takes these attack odds when it is made.
datablock AIBehaviourModifierData(DefaultAIBehaviour) {};

datablock PlayerData(SampleCharacterData)
{
   shapeFile = "shapes/character.dts";
   boundingBox = "0.8 0.8 1.9";
   characterType = "sampleHero";
};

new TSStatic(SampleFloor)
{
   shapeName = "shapes/floor.dts";
   position = "0 0 0";
};
new TSStatic(SampleTree)
{
   shapeName = "shapes/tree.dts";
   position = "-4 3 0";
};
// A waystone imported from an OBJ model (sample/shapes/waystone.obj), ahead on the right.
new TSStatic(SampleWaystone)
{
   shapeName = "shapes/waystone.dts";
   position = "9 6 0";
};
// Soft light all round and a low sun from behind the party.
new Light(SampleAmbientLight)
{
   type = "Ambient";
   color = "0.55 0.55 0.6";
};
new Light(SampleSunLight)
{
   type = "Vector";
   color = "0.8 0.75 0.6";
   position = "0 -20 20";
   rotation = "1 0 0 45";
};
// The leader starts near the floor's front edge, facing along it: its eye (4.5 behind, 4 up)
// looks at the floor 8 units ahead of it.
new Player(Ruvi)
{
   dataBlock = SampleCharacterData;
   position = "0 -5 0";
};

// The party: the sample character leads (the control object, walking where the player clicks)
// and two followers stand on its right, where its eye sees them. Each keeps a loose place about 3
// units from the leader, turned from the party's mean offset by its data block's angle; the two
// angles differ so that they do not crowd one spot.
datablock PlayerData(SampleFollowerNearData : SampleCharacterData)
{
   followAngle = -0.9;
};
datablock PlayerData(SampleFollowerFarData : SampleCharacterData)
{
   followAngle = -1.9;
};
new Player(Bram)
{
   dataBlock = SampleFollowerNearData;
   position = "3.5 -4.5 0";
};
new Player(SampleFollowerFar)
{
   dataBlock = SampleFollowerFarData;
   position = "2.5 -1.5 0";
};
Ruvi.setAsPC();
Bram.setAsComrade();
SampleFollowerFar.setAsComrade();

// The combat director holds the party (the followers find it there) and an enemy party that
// waits for a fight.
new Party(PlayerParty);
new Party(SampleEnemyParty);
SampleEnemyParty.setEnemyParty(true);
PlayerParty.addMember(Ruvi);
PlayerParty.addMember(Bram);
PlayerParty.addMember(SampleFollowerFar);
new CombatDirector(SampleCombatDirector);
SampleCombatDirector.setParties(PlayerParty, SampleEnemyParty);
sampleStartInitiative(Ruvi, SampleStrike, SampleSweep);
sampleStartInitiative(Bram, SampleStrike);
sampleStartInitiative(SampleFollowerFar, SampleStrike);
// The party starts at full health (the level stats give the maxima).
Ruvi.refreshHitPoints();
Bram.refreshHitPoints();
SampleFollowerFar.refreshHitPoints();

exec("scripts/fight.cs");

// Attack tuning from the console: sampleShowAttackOutline() aims an area attack at the near
// follower and triggers it from the leader over the party, and a debug renderer draws the area
// it covers in red on the floor.
function sampleShowAttackOutline()
{
   if (!isObject(SampleTuningBlast))
      new AreaAttack(SampleTuningBlast) { radius = 2; };
   if (!isObject(SampleAttackOutline))
      new AttackDebugRenderer(SampleAttackOutline);
   SampleTuningBlast.setTargetPosition(Bram);
   SampleTuningBlast.attackTrigger(Ruvi, PlayerParty, 0, 0, SampleAttackOutline);
   echo("attack outline over " @ SampleTuningBlast.getNumTargets() @ " target(s)");
}

// Every arrival goes to the log with the character and where it stands.
function PlayerData::onReachDestination(%this, %player)
{
   echo("arrived " @ %player.getName() @ " " @ %player.getPosition());
}
echo("Mirewatch sample: floor placed");

// The view's cursor requests: the sample keeps its one arrow; the attack cursor's name is what
// the HUD's bars show while hovered (hud.cs defines it).
function PlayGui::setContextCursor(%this, %object) {}
function PlayGui::setGroundCursor(%this) {}
function PlayGui::setAttackCursor(%this) { return "SampleAttackCursor"; }
function PlayGui::setDefaultCursor(%this) {}

// The left button held over the floor (raised every frame while held): the character walks to
// the point under the cursor, and each new point goes to the log once.
function PlayGui::clientClickedMoveTo(%this, %point)
{
   if (%point $= $sampleLastClick)
      return;
   $sampleLastClick = %point;
   echo("clicked " @ %point);
   Ruvi.setMoveDestination(%point);
}

// Pointing at a character and clicking it: the log names it.
function PlayGui::onMouseOverPlayer(%this, %player)
{
   echo("Mirewatch sample: pointing at " @ %player.getName());
}
function PlayGui::onPlayerClicked(%this, %player, %x, %y)
{
   echo("Mirewatch sample: clicked character " @ %player.getName());
   sampleFightClicked(%player);
}

// The swamp: a marsh with mist and fireflies, and a lantern that a click lights.
exec("scripts/swamp.cs");

//------------------------------------------------------------------------------ fight objects
// A stack of crates ahead of the party serves as cover: it has 4 hit points, looks damaged at 2
// and below and collapses at 0. A selected cover shows a glowing ring on the ground and a blue outline;
// in a fight the view selects the cover under the cursor. From the console:
// sampleSelectCover(1) / sampleSelectCover(0), sampleDamageCover() (the next damaged band),
// sampleDestroyCover() and sampleThrowStone(), which has the leader throw a stone at a point
// ahead of it.
datablock StatePropState(SampleCoverStart) { name = "start"; };
datablock StatePropState(SampleCoverDamaged) { name = "damaged"; };
datablock StatePropState(SampleCoverDestroyed) { name = "destroyed"; };
datablock StateProp(SampleCoverProp)
{
   shapeName = "shapes/cover.dts";
   states[0] = SampleCoverStart;
   states[1] = SampleCoverDamaged;
   states[2] = SampleCoverDestroyed;
};
new CombatStatePropInstance(SampleCover)
{
   prop = SampleCoverProp;
   position = "1 2 0";
   hitPoints = 4;
   intermediateStates[0] = "damaged 2";
};
function sampleSelectCover(%on)
{
   SampleCover.markAsSelected(%on);
   echo("cover selected " @ %on);
}
function sampleDamageCover()
{
   SampleCover.selectNextDamagedState();
   echo("cover at " @ SampleCover.getHitPoints() @ " hit points, " @ SampleCover.stateName);
}
function sampleDestroyCover()
{
   SampleCover.setDestroyed();
   echo("cover at " @ SampleCover.getHitPoints() @ " hit points, " @ SampleCover.stateName);
}
function PlayGui::onMouseOverProp(%this, %prop) { %prop.markAsSelected(1); }
function PlayGui::onMouseLeftProp(%this, %prop) { %prop.markAsSelected(0); }
function onCoverDestroyed() { echo("cover destroyed"); }

datablock CombatItemData(SampleStoneData)
{
   shapeFile = "shapes/stone.dts";
   stopTime = 0.5;
};
function SampleStoneData::onCombatItemStop(%this, %item)
{
   echo("stone stopped at " @ %item.getPosition());
}
function sampleThrowStone()
{
   %stone = new CombatItem() { dataBlock = SampleStoneData; };
   %from = VectorAdd(Ruvi.getPosition(), "0 0 1.5");
   Ruvi.throwItem(%stone, %from, VectorAdd(Ruvi.getPosition(), "1 5 0"));
   echo("stone thrown");
}
