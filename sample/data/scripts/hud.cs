// The combat HUD on "PlayGui": a health bar for each member of the party (the leader's the
// largest), with status icons and a blocking pulse; for the fight an initiative button per hero
// on its timer bank over a ready button, the team-up button, the turn timer with its pulsing
// prompt and draining gauge, and a breathing glow with sparks over the leader's bar. The HUD polls: nothing pushes values to it.
// The bars show from the start; the buttons go on the heroes' timer banks (those of
// "InitiativeTimerGroup", by owner, initiative.cs) as soon as they are there. A hero's button
// that fills logs "hud ready NAME"; its ready button, clicked, spends the charge.

new GuiControlProfile(SampleHudProfile : GuiDefaultProfile)
{
   modal = false;
   fontType = "DejaVu Sans";
   fontSize = 20;
   fontColor = "240 230 200 255";
   fontOutline = 1;
   fontOutlineColor = "20 15 10 255";
   justify = "right";
};
// The bars and buttons take the mouse; the HUD's frame lets it through to the view.
new GuiControlProfile(SampleHudModalProfile : SampleHudProfile)
{
   modal = true;
};
new GuiControlProfile(SampleHudGlowProfile : SampleHudProfile)
{
   opaque = true;
   fillColor = "240 200 80 110";
};
new GuiControlProfile(SampleHudGaugeProfile : SampleHudProfile)
{
   opaque = true;
   fillColor = "230 180 60 255";
};
new GuiControlProfile(SampleHudChargeProfile : SampleHudProfile)
{
   opaque = true;
   fillColor = "40 30 10 200";
};
// The cursor over a bar (PlayGui::setAttackCursor names it).
new GuiCursor(SampleAttackCursor)
{
   bitmapName = "ui/cursor";
   hotSpot = "1 1";
   color = "255 140 120 255";
};

datablock SpriteParticleDataBlock(SampleHudSpark)
{
   textureName[0] = "swamp/spark";
   billboard = true;
   lifetime = 600;
   lifetimeVariance = 300;
   period = 40;
   particlesPerPeriod = 1;
   ejectionVelocity = 40;
   ejectionVelocityVariance = 20;
   phi = 0;
   phiVariance = 70;
   theta = 0;
   thetaVariance = 180;
   rho = 0;
   baseSizeX = 18;
   baseSizeY = 18;
   color[0] = "1 0.9 0.4 0";
   color[1] = "1 0.95 0.5 1";
   color[2] = "1 0.8 0.3 0.8";
   color[3] = "0.9 0.5 0.2 0.4";
   color[4] = "0 0 0 0";
};
datablock NewParticleEmitterDataBlock(SampleHudSparkEmitter)
{
   name[0] = "SampleHudSpark";
};

// Bar i for a hero: the leader's at (40, 600), 600 x 80, the others smaller above it.
function sampleHudBar(%index, %hero, %position, %extent, %meterHeight)
{
   %bar = new GuiHealthBar("SampleHealthBar" @ %index)
   {
      profile = SampleHudModalProfile;
      position = %position;
      extent = %extent;
      drawCentre = "0.2 0.5";
      meterHeight = %meterHeight;
      meterBorder = 0;
      statusIconSize = "24 24";
      statusIconSpacing = 2;
      posAttackIcon = "ui/hud/posAttack";
      negAttackIcon = "ui/hud/negAttack";
      posDefenseIcon = "ui/hud/posDefense";
      negDefenseIcon = "ui/hud/negDefense";
      posInitiativeIcon = "ui/hud/posInitiative";
      negInitiativeIcon = "ui/hud/negInitiative";
      stunnedIcon = "ui/hud/stunned";
      bleedingIcon = "ui/hud/bleeding";
      mustardGassedIcon = "ui/hud/mustardGassed";
   };
   %bar.hero = %hero;
   SampleHud.add(%bar);
   %bar.setControlObject(%hero);
   return %bar;
}

// Button i for a hero, right of its bar: the charge strip slides in as the timer runs; the
// ready button under it wakes when the charge is full.
function sampleHudInitiative(%index, %hero, %y)
{
   %ready = new GuiScalingBitmapButtonCtrl("SampleReady" @ %index)
   {
      profile = SampleHudModalProfile;
      bitmap = "ui/hud/ready";
      position = 660 SPC %y;
      extent = "64 32";
      scaleFactor = 1.2;
      command = "sampleHudSpend(" @ %index @ ");";
   };
   SampleHud.add(%ready);
   %charge = new GuiControl("SampleChargeFrame" @ %index)
   {
      profile = SampleHudProfile;
      position = 660 SPC (%y + 34);
      extent = "64 16";
   };
   SampleHud.add(%charge);
   %button = new GuiInitiativeButtonCtrl("SampleInitiative" @ %index)
   {
      profile = SampleHudChargeProfile;
      extent = "64 16";
      new GuiBitmapCtrl()
      {
         bitmap = "ui/hud/charge";
         extent = "64 16";
      };
   };
   %button.hero = %hero;
   %charge.add(%button);
   %button.setActive(true);
   %button.addOtherControl(%ready);
   return %button;
}

function GuiInitiativeButtonCtrl::onStateChange(%this, %full)
{
   if (%full $= "1")
      echo("hud ready " @ %this.hero.getName());
}

new GuiControl(SampleHud)
{
   profile = SampleHudProfile;
   position = "0 0";
   extent = "1280 800";
};
PlayGui.add(SampleHud);

sampleHudBar(0, Ruvi, "40 600", "600 80", 40);
sampleHudBar(1, Bram, "40 530", "480 60", 24);
sampleHudBar(2, SampleFollowerFar, "40 470", "480 60", 24);
sampleHudInitiative(0, Ruvi, 610);
sampleHudInitiative(1, Bram, 540);
sampleHudInitiative(2, SampleFollowerFar, 480);

new GuiTeamUpButtonCtrl(SampleTeamUp)
{
   profile = SampleHudModalProfile;
   bitmap = "ui/hud/teamup";
   position = "760 620";
   extent = "64 32";
};
SampleHud.add(SampleTeamUp);

// The turn timer drives the prompt: it pulses while the turn runs.
new GuiPulsingScalingBitmapButtonCtrl(SampleTurnPrompt)
{
   profile = SampleHudModalProfile;
   bitmap = "ui/hud/prompt";
   position = "860 620";
   extent = "96 32";
   minAlpha = 90;
   pulseRateMS = 1200;
};
SampleHud.add(SampleTurnPrompt);
new GuiTimerCtrl(SampleTurnTimer)
{
   profile = SampleHudProfile;
   extent = "1 1";
};
SampleHud.add(SampleTurnTimer);
SampleTurnTimer.setActive(true);
SampleTurnTimer.addOtherControl(SampleTurnPrompt);
// Beside the prompt the turn's gauge, full until the turn starts, then draining with it.
new GuiScalingCtrl(SampleTurnGauge)
{
   profile = SampleHudProfile;
   position = "964 600";
   extent = "12 72";
   scaleFromBottom = true;
   new GuiControl()
   {
      profile = SampleHudGaugeProfile;
      extent = "12 72";
   };
};
SampleHud.add(SampleTurnGauge);

// The leader's bar breathes a little and throws sparks from its meter's start.
new GuiPulsingCtrl(SampleHudGlow)
{
   profile = SampleHudGlowProfile;
   initialPos = "150 586";
   initialExtents = "20 20";
   maxPlusePctX = 1.4;
   minPlusePctX = 1;
   maxPlusePctY = 1.4;
   minPlusePctY = 1;
   pulseFreqMSX = 700;
   pulseFreqMSY = 700;
   pulsing = true;
   new GuiParticleEffect(SampleHudSparks)
   {
      profile = SampleHudProfile;
      position = "10 10";
      extent = "1 1";
      emitterData = SampleHudSparkEmitter;
   };
};
SampleHud.add(SampleHudGlow);

// The fight's banks, polled: each hero whose bank (in "InitiativeTimerGroup", by owner)
// appears or changes gets its button on a button timer of that bank, and the team-up button
// watches every bound bank; the turn timer starts with the first. Heroes without a bank keep
// their buttons empty (not drawn).
function sampleHudWatchBanks()
{
   %changed = false;
   for (%i = 0; %i < 3; %i++)
   {
      %button = "SampleInitiative" @ %i;
      %bank = sampleHudBankOf(%button.hero);
      if (%bank $= %button.bank && (%bank $= "" || isObject(%bank)))
         continue;
      %changed = true;
      %button.bank = %bank;
      if (%bank $= "")
         %button.clearTimer();
      else
         %button.setTimer(%bank, %bank.createButtonTimer(3, 0));
   }
   if (%changed)
   {
      SampleTeamUp.clearTimers();
      %bound = 0;
      for (%i = 0; %i < 3; %i++)
      {
         %button = "SampleInitiative" @ %i;
         %bank = %button.bank;
         if (%bank !$= "")
         {
            SampleTeamUp.addTimer(%bank);
            %bound++;
         }
      }
      if (%bound > 0 && !$sampleHudTurnStarted)
      {
         $sampleHudTurnStarted = true;
         SampleTurnTimer.setTime(30);
         SampleTurnGauge.setCurrentScalePercentage(1);
         SampleTurnGauge.targetScale = 0;
         SampleTurnGauge.scaleTime = 30;
         SampleTurnGauge.startScaling();
      }
   }
   schedule(500, 0, "sampleHudWatchBanks");
}

// The bank in "InitiativeTimerGroup" whose owner is the hero; "" when none.
function sampleHudBankOf(%hero)
{
   if (!isObject(InitiativeTimerGroup) || !isObject(%hero))
      return "";
   for (%i = 0; %i < InitiativeTimerGroup.getCount(); %i++)
   {
      %bank = InitiativeTimerGroup.getObject(%i);
      if (%bank.getClassName() $= "InitiativeTimerBank" && %bank.getPlayer() == %hero.getId())
         return %bank;
   }
   return "";
}
sampleHudWatchBanks();

// The ready button spends the hero's charge: its timer starts again.
function sampleHudSpend(%index)
{
   %button = "SampleInitiative" @ %index;
   if (!isObject(%button.bank))
      return;
   %button.bank.resetSingleTimerInitiative(%button.getHandle());
   echo("hud spend " @ %button.hero.getName());
}
