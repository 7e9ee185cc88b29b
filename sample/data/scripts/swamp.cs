// The swamp at the front left of the floor: a patch of marsh with mist drifting over it, fireflies
// above its far side, and a lantern at its front edge. Clicking the lantern (it carries a context)
// lights it or puts it out; the "lit" state starts a flame and a glow, and every state the
// lantern adopts is echoed.

//------------------------------------------------------------------------------ the marsh
new TSStatic(SwampMarsh)
{
   shapeName = "shapes/marsh.dts";
   position = "-5.5 -2 0";
};

// Mist: soft puffs that fade in, drift slowly over the marsh and fade out, started at random
// points of a 3 x 3 square by a planar emitter held by an emitter node.
datablock SpriteParticleDataBlock(SwampMistParticle)
{
   textureName[0] = "swamp/mist";
   billboard = true;
   inverseAlpha = true;
   lifetime = 6000;
   lifetimeVariance = 2000;
   period = 110;
   particlesPerPeriod = 1;
   ejectionVelocity = 0.08;
   ejectionVelocityVariance = 0.05;
   phi = 75;
   phiVariance = 10;
   rho = 0;
   baseSizeX = 2.4;
   baseSizeY = 1.4;
   sizeVariance = 0.4;
   randomInitialSpin = true;
   spinRateVariance = 0.1;
   color[0] = "0.72 0.78 0.8 0";
   color[1] = "0.72 0.78 0.8 0.3";
   color[2] = "0.76 0.8 0.82 0.34";
   color[3] = "0.78 0.82 0.84 0.24";
   color[4] = "0.8 0.84 0.86 0";
};
datablock PlanarParticleEmitterDataBlock(SwampMistEmitter)
{
   extentX = 3;
   extentY = 3;
   name[0] = "SwampMistParticle";
};
datablock NewParticleEmitterNodeData(SwampMistNodeData) {};
new NewParticleEmitterNode(SwampMist)
{
   dataBlock = SwampMistNodeData;
   emitter = SwampMistEmitter;
   velocity = 0;
   position = "-4 -2 0.2";
};
// No camera scopes objects for the local client: the node is sent like the always-scoped ones.
GhostAlwaysSet.add(SwampMist);

//------------------------------------------------------------------------------ fireflies
// Each firefly is a particle light: a faint yellow point light that flickers with its noise and
// with the sparks its emitter throws out around it.
datablock SpriteParticleDataBlock(SwampFireflySpark)
{
   textureName[0] = "swamp/spark";
   billboard = true;
   lifetime = 1400;
   lifetimeVariance = 600;
   period = 220;
   periodVariance = 40;
   particlesPerPeriod = 1;
   ejectionVelocity = 0.2;
   ejectionVelocityVariance = 0.15;
   phi = 0;
   phiVariance = 180;
   rho = 0.1;
   rhoVariance = 0.3;
   baseSizeX = 0.14;
   baseSizeY = 0.14;
   color[0] = "0.9 0.95 0.3 0";
   color[1] = "1 1 0.45 1";
   color[2] = "0.95 0.95 0.35 0.9";
   color[3] = "0.7 0.75 0.2 0.6";
   color[4] = "0 0 0 0";
};
datablock NewParticleEmitterDataBlock(SwampFireflyEmitter)
{
   name[0] = "SwampFireflySpark";
};

function swampFirefly(%name, %position)
{
   new ParticleLight(%name)
   {
      emitter = SwampFireflyEmitter;
      color = "0.35 0.38 0.08 1";
      scale = "2 2 2";
      noiseFreq = 3;
      noiseScale = 0.6;
      particleColorScale = 0.4;
      position = %position;
   };
}
swampFirefly("SwampFirefly1", "-6 0.5 1.3");
swampFirefly("SwampFirefly2", "-4.8 -0.3 0.9");
swampFirefly("SwampFirefly3", "-3.2 0.4 1.4");

//------------------------------------------------------------------------------ the lantern
// "lit" starts its flame (an endless emitter at the shape's "flame" node) and its glow (an
// additive quad there, pulled towards the camera so that the cage never cuts it) the moment it
// is entered; leaving the state stops the flame's emission and takes the glow away.
datablock SpriteParticleDataBlock(SwampFlameParticle)
{
   textureName[0] = "swamp/flame";
   billboard = true;
   lifetime = 450;
   lifetimeVariance = 200;
   period = 25;
   particlesPerPeriod = 1;
   ejectionVelocity = 0.35;
   ejectionVelocityVariance = 0.15;
   phi = 0;
   phiVariance = 12;
   rho = 0;
   baseSizeX = 0.14;
   baseSizeY = 0.26;
   sizeVariance = 0.3;
   sizeX[0] = 1;
   sizeX[2] = 0.8;
   sizeX[4] = 0.3;
   sizeY[0] = 1;
   sizeY[2] = 0.8;
   sizeY[4] = 0.3;
   color[0] = "1 0.9 0.5 1";
   color[1] = "1 0.7 0.25 1";
   color[2] = "1 0.5 0.12 0.85";
   color[3] = "0.7 0.25 0.05 0.5";
   color[4] = "0 0 0 0";
};
datablock NewParticleEmitterDataBlock(SwampFlameEmitter)
{
   name[0] = "SwampFlameParticle";
};
datablock StatePropParticleEvent(SwampLanternFlame)
{
   stateName = "lit";
   triggerTime = 0;
   stateChangeKill = true;
   emitter = SwampFlameEmitter;
   nodeName = "flame";
};
datablock StatePropBillboardQuadEvent(SwampLanternGlow)
{
   stateName = "lit";
   triggerTime = 0;
   nodeName = "flame";
   textureName = "swamp/glow";
   color = "255 170 80 255";
   overrideColor = true;
   scaleX = 0.9;
   scaleY = 0.9;
   offset = 0.4;
};
datablock StatePropState(SwampLanternUnlit)
{
   name = "unlit";
};
datablock StatePropState(SwampLanternLit)
{
   name = "lit";
};
datablock ContextDatablock(SwampLanternContext)
{
   Command = "light";
};
datablock StateProp(SwampLanternProp)
{
   shapeName = "shapes/lantern.dts";
   states[0] = SwampLanternUnlit;
   states[1] = SwampLanternLit;
   events[0] = SwampLanternFlame;
   events[1] = SwampLanternGlow;
   contexts[0] = SwampLanternContext;
   saveState = true;
};
new StatePropInstance(SwampLantern)
{
   prop = SwampLanternProp;
   stateName = "unlit";
   position = "-2 -4 0";
};

// Every state the lantern takes (its prop saves states), by name.
function SwampLantern::onAdoptNewState(%this, %state)
{
   echo("Mirewatch sample: the lantern is " @ %state.name);
}

// A click on an object that carries a context: the lantern toggles between its two states.
function PlayGui::enableContext(%this, %x, %y, %height, %mouseX, %mouseY, %id)
{
   if (%id != SwampLantern.getId())
      return;
   if (SwampLantern.stateName $= "lit")
      SwampLantern.stateName = "unlit";
   else
      SwampLantern.stateName = "lit";
}
function PlayGui::disableContext(%this) {}
echo("Mirewatch sample: swamp placed");
