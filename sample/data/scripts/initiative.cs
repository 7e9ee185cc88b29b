// Initiative: the party's level stats (world.cs gives the sample character their type), and for
// each member an inventory with the sample's strike (the leader also has a sweep, a special
// attack) and a timer bank in "InitiativeTimerGroup". The banks count down on the 32 ms ticks;
// when a timer runs out the log says which action is ready ("Ruvi can use
// SampleStrike", about two seconds in; the sweep after three).
new SimGroup(LevelStatObjects)
{
   new LevelStats(SampleHeroStats)
   {
      name = "sampleHero";
      level = 1;
      XP = 0;
      hitPoints = 100;
      attackInitiativePoints = 2;
      specialAttackInitiativePoints = 3;
   };
};
new Attack(SampleStrike);
new ArcAttack(SampleSweep);
new SimSet(InitiativeTimerGroup);

// The sample has no combat buttons: no action has a menu.
function findGUIDatablock(%object)
{
   return 0;
}

// The member's bank over an inventory of one or two actions.
function sampleStartInitiative(%member, %action, %secondAction)
{
   %inventory = new Inventory();
   %inventory.addObject(%action);
   if (%secondAction !$= "")
      %inventory.addObject(%secondAction);
   %bank = new InitiativeTimerBank();
   InitiativeTimerGroup.add(%bank);
   %bank.attachToInventory(%inventory, %member);
   %bank.activate();
}

function InitiativeTimerBank::onTimerExpiration(%this, %object, %menu, %handle)
{
   if ($sampleFighting)
   {
      sampleFightTimerExpired(%this.getPlayer());
      return;
   }
   echo("Mirewatch sample: " @ %this.getPlayer().getName() @ " can use " @ %object.getName());
}
